// The finishing, cover, page-layout, copy-guard, preset and user-macro status items, and the trial of a value
// with its function switched on.
#include <cstring>

#include "base/units.h"
#include "caps_items.h"
#include "constraint.h"
#include "devmode_export.h"
#include "modules/chapter_module.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "rules/paper_sync.h"
#include "rules/validation.h"
#include "shared_services.h"
#include "status_items.h"
#include "status_items_b.h"
#include "status_records_b.h"
#include "storage/user_lists.h"

namespace hlcs::exc {

using namespace core;
using namespace records;
using item::PutU32;
using item::U32;

namespace {

// Size answered by the gets below, apart from the header and footer record, whose size depends on
// its version.
constexpr int32_t kValueSize = 32;
constexpr uint32_t kCreepResolution = kInch1200;

bool Available(SettingsSession* s, uint32_t id) { return IsApiSettingAvailable(s, id, 0, 3) != 0; }

}  // namespace

// Header and footer ----------------------------------------------------------------------------------------------

namespace {

constexpr int kHeaderFooterLowest[] = {8, 10};  // record versions 1 and 2
// Form of the text part that takes its string from the record; with other forms pdmHFString is
// left as it is.
constexpr uint32_t kOwnText = 2;
// Links one part's settings to the byte offsets of its values in the record, so that set, verify
// and get can each run the same loop over the parts.
struct HeaderFooterPart {
  uint32_t on, position, form;
  size_t positionAt, formAt;
};
// The index is the bit in the record's parts word: date 1, page 2, text 4. The text entry has to
// stay last, since the code below also tests parts & 4 for it directly.
constexpr HeaderFooterPart kParts[3] = {
    {Setting::pdmHFFuncSelectDate, Setting::pdmHFDatePosi, Setting::pdmHFDateForm,
     offsetof(HeaderFooterRecord, datePosition), offsetof(HeaderFooterRecord, dateForm)},
    {Setting::pdmHFFuncSelectPage, Setting::pdmHFPagePosi, Setting::pdmHFPageForm,
     offsetof(HeaderFooterRecord, pagePosition), offsetof(HeaderFooterRecord, pageForm)},
    {Setting::pdmHFFuncSelectString, Setting::pdmHFStrPosi, Setting::pdmHFStrForm,
     offsetof(HeaderFooterRecord, textPosition), offsetof(HeaderFooterRecord, textForm)},
};

// The order field counts only from version 2 on and while gate 79 is open. Set and verify both ask
// here, so a version 1 record does not reach the order setting.
bool HeaderFooterOrder(SettingsSession* s, uint32_t version) { return version >= 2 && item::Gate(s, 79); }

int32_t HeaderFooterSize(uint32_t version) {
  return version == 1 ? kHeaderFooterSizeV1 : static_cast<int32_t>(sizeof(HeaderFooterRecord));
}

}  // namespace

// Checks everything first and writes afterwards, so a -1 leaves the header and footer settings
// unwritten. Position and form are validated only for the parts that are asked for.
int32_t HeaderFooterItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t version = item::RecordVersion(record);
  if (!item::IsRecordVersionUsable(version, kHeaderFooterLowest, 2)) return -1;
  ModelItemRef margin = FindSettingNodeForApi(s, Setting::pdmFuncSelectMargin);
  // A missing margin node is no obstacle, but a denied option refuses the record even when it asks
  // for no part.
  if (margin && IsItemOptionDenied(s, margin, 0)) return -1;
  const uint32_t parts = U32(record, 4) & 7;
  // The masked bits go back into the caller's record, so bits other than the three parts are gone
  // when it is read again.
  PutU32(record, 4, parts);
  const auto r = item::Read<HeaderFooterRecord>(record, version >= 2 ? sizeof(HeaderFooterRecord) : kHeaderFooterSizeV1);
  const char* text = "";
  const char* font = nullptr;
  for (int i = 0; i < 3; ++i) {
    if (!(parts & (1u << i))) continue;
    if (!Allowed(s, kParts[i].position, U32(record, static_cast<int>(kParts[i].positionAt))) ||
        !Allowed(s, kParts[i].form, U32(record, static_cast<int>(kParts[i].formAt))))
      return -1;
  }
  // Only the own-text form needs a string, which must then pass FieldText and not be empty.
  const bool ownText = (parts & 4) && r.textForm == kOwnText;
  if (ownText && (!item::FieldText(r.text, kHeaderFooterTextBytes, &text) || !*text)) return -1;
  // Every part needs an existing font, so one is demanded as soon as any part is asked for.
  // Without parts the font pointer stays null, and the length test below relies on its parts
  // condition to keep that null from strlen.
  if (parts) {
    if (!item::FieldText(r.font, kHeaderFooterFontBytes, &font) || !*font) return -1;
    if (!FontFamilyExists(s, font)) {
      SetApiLastError(s, ApiError::FontMissing);
      return -1;
    }
    if (!Allowed(s, Setting::pdmHFFontPoint, r.point)) return -1;
    if (HeaderFooterOrder(s, version) && !Allowed(s, Setting::pdmHFFuncSelectOrder, r.order)) return -1;
  }
  // The texts are checked against their settings before anything is written.
  SettingRow* textRow = FindSettingById(s, Setting::pdmHFString);
  SettingRow* fontRow = FindSettingById(s, Setting::pdmHFFontName);
  // The >= leaves room for the terminator: a 32-byte row takes at most 31 characters.
  if ((ownText && (!textRow || std::strlen(text) >= textRow->Size())) ||
      (parts && (!fontRow || std::strlen(font) >= fontRow->Size())))
    return -1;
  // A part that is not asked for is only switched off; its position and form keep their values.
  for (int i = 0; i < 3; ++i) {
    const bool asked = parts & (1u << i);
    SetSetting(s, kParts[i].on, asked);
    if (!asked) continue;
    SetSetting(s, kParts[i].position, U32(record, static_cast<int>(kParts[i].positionAt)));
    SetSetting(s, kParts[i].form, U32(record, static_cast<int>(kParts[i].formAt)));
  }
  if (ownText) item::SetTextSetting(s, Setting::pdmHFString, text);
  // With no part left on, the margin switch, font, point size and order stay as they are.
  if (!parts) return 1;
  SetSetting(s, Setting::pdmFuncSelectMargin, 1);
  item::SetTextSetting(s, Setting::pdmHFFontName, font);
  SetSetting(s, Setting::pdmHFFontPoint, r.point);
  if (HeaderFooterOrder(s, version)) SetSetting(s, Setting::pdmHFFuncSelectOrder, r.order);
  return 1;
}

// Each part's switch must match the record, on or off. Position, form, string, font and order are
// compared only where the set would have written them.
int32_t HeaderFooterItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t version = item::RecordVersion(record);
  const auto r = item::Read<HeaderFooterRecord>(record, version >= 2 ? sizeof(HeaderFooterRecord) : kHeaderFooterSizeV1);
  for (int i = 0; i < 3; ++i) {
    const bool asked = r.parts & (1u << i);
    if ((GetSetting(s, kParts[i].on) != 0) != asked) return -1;
    if (!asked) continue;
    if (GetSetting(s, kParts[i].position) != U32(record, static_cast<int>(kParts[i].positionAt)) ||
        GetSetting(s, kParts[i].form) != U32(record, static_cast<int>(kParts[i].formAt)))
      return -1;
  }
  if ((r.parts & 4) && r.textForm == kOwnText) {
    // One byte longer than the field and zero-filled, so the copy is terminated even when the
    // field is full.
    char text[kHeaderFooterTextBytes + 1] = {};
    std::memcpy(text, r.text, kHeaderFooterTextBytes);
    if (!item::TextSettingEquals(s, Setting::pdmHFString, text)) return -1;
  }
  if (!(r.parts & 7)) return 1;
  char font[kHeaderFooterFontBytes + 1] = {};
  std::memcpy(font, r.font, kHeaderFooterFontBytes);
  if (!item::TextSettingEquals(s, Setting::pdmHFFontName, font) || GetSetting(s, Setting::pdmHFFontPoint) != r.point)
    return -1;
  if (HeaderFooterOrder(s, version) && GetSetting(s, Setting::pdmHFFuncSelectOrder) != r.order) return -1;
  return 1;
}

// A version-0 get fills the record as version 1 and answers its size; the transaction stamps the latest version.
int32_t HeaderFooterItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t version) {
  const uint32_t v = version <= 0 ? 1 : static_cast<uint32_t>(version);
  if (!item::IsRecordVersionUsable(v, kHeaderFooterLowest, 2)) {
    SetApiLastError(s, ApiError::RecordTooNew);
    return -1;
  }
  const int32_t size = HeaderFooterSize(v);
  if (!record) return size;
  HeaderFooterRecord r{};
  // The caller's bytes are copied in first so that fields not assigned below survive the copy
  // back. Both copies move only the size of the requested version, which keeps a version 1 get
  // within its shorter record.
  std::memcpy(&r, record, static_cast<size_t>(size));
  r.parts = 0;
  for (int i = 0; i < 3; ++i) {
    // Position and form are reported for switched-off parts too; the parts word alone tells which
    // are on.
    if (GetSetting(s, kParts[i].on)) r.parts |= 1u << i;
    const uint32_t position = static_cast<uint32_t>(GetSetting(s, kParts[i].position));
    const uint32_t form = static_cast<uint32_t>(GetSetting(s, kParts[i].form));
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + kParts[i].positionAt, &position, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + kParts[i].formAt, &form, 4);
  }
  item::GetTextSetting(s, Setting::pdmHFString, r.text, kHeaderFooterTextBytes);
  item::GetTextSetting(s, Setting::pdmHFFontName, r.font, kHeaderFooterFontBytes);
  r.point = static_cast<uint32_t>(GetSetting(s, Setting::pdmHFFontPoint));
  // With the gate shut the order is reported as 0, whatever the setting holds.
  if (v >= 2) r.order = item::Gate(s, 79) ? static_cast<uint32_t>(GetSetting(s, Setting::pdmHFFuncSelectOrder)) : 0;
  std::memcpy(record, &r, static_cast<size_t>(size));
  return size;
}

// Fold, edge corner, toner save: the function record --------------------------------------------------------------

int32_t FoldItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  // Turning the fold off touches the switch alone, so the fold type is kept. Turning it on needs a
  // type that is allowed by itself and that also passes the trial with the function; both tests
  // come before the first write.
  const auto r = item::Read<SwitchRecord>(record);
  if (!r.on) {
    SetSetting(s, Setting::pdmFuncSelectFold, 0);
    return 1;
  }
  if (!Allowed(s, Setting::pdmFoldType, r.value) ||
      TrySettingWithFeature(s, item, Setting::pdmFuncSelectFold, Setting::pdmFoldType, r.value) != 1)
    return -1;
  SetSetting(s, Setting::pdmFoldType, r.value);
  SetSetting(s, Setting::pdmFuncSelectFold, r.on);
  return 1;
}
int32_t FoldItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode) {
  return VerifyItemFeatureFlag(s, item, record, bitmap, mode);
}
int32_t FoldItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  PutU32(record, offsetof(SwitchRecord, value), static_cast<uint32_t>(GetSetting(s, Setting::pdmFoldType)));
  PutU32(record, offsetof(SwitchRecord, on), static_cast<uint32_t>(GetSetting(s, Setting::pdmFuncSelectFold)));
  return kValueSize;
}

// Edge corner depends on the margin function: the record is refused, even for switching off,
// unless the margin switch is usable, and switching on sets pdmFuncSelectMargin as well. Switching
// off leaves the margin as it is.
int32_t EdgeCornerItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<SwitchRecord>(record);
  if (!item::MarginSwitchUsable(s)) return -1;
  if (!r.on) {
    SetSetting(s, Setting::pdmFunc2SelectEdgeCorner, 0);
    return 1;
  }
  if (!Allowed(s, Setting::pdmCornerPosi, r.value)) return -1;
  SetSetting(s, Setting::pdmFuncSelectMargin, 1);
  SetSetting(s, Setting::pdmFunc2SelectEdgeCorner, r.on);
  SetSetting(s, Setting::pdmCornerPosi, r.value);
  return 1;
}
int32_t EdgeCornerItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<SwitchRecord>(record);
  // A record that asks for off passes without a look at the setting.
  if (!r.on) return 1;
  return GetSetting(s, Setting::pdmFunc2SelectEdgeCorner) && GetSetting(s, Setting::pdmCornerPosi) == r.value ? 1 : -1;
}
int32_t EdgeCornerItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  PutU32(record, offsetof(SwitchRecord, value), static_cast<uint32_t>(GetSetting(s, Setting::pdmCornerPosi)));
  PutU32(record, offsetof(SwitchRecord, on), static_cast<uint32_t>(GetSetting(s, Setting::pdmFunc2SelectEdgeCorner)));
  return kValueSize;
}

namespace {
constexpr int32_t kTonerSaveOnMacroPage = 2;  // capability 274: toner saving offered on the user-macro page
}

int32_t TonerSaveItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  // The capability decides before the record is read, so an answer of 0, or of 2 without user
  // macros in use, also refuses a request to switch off.
  const int32_t offered = CapsAnswer(s, 274, nullptr);
  if (offered == 0) return -1;
  if (offered == kTonerSaveOnMacroPage && !IsUserMacroInUse(s)) {
    SetApiLastError(s, ApiError::MacrosNotInUse);
    return -1;
  }
  const auto r = item::Read<SwitchRecord>(record);
  if (!r.on) {
    SetSetting(s, Setting::pdmFuncSelectTonerSave, 0);
    return 1;
  }
  // When capability 275 answers 1, this item cannot change the level: the record must name the
  // current value, and only the switch is written.
  if (CapsAnswer(s, 275, nullptr) == 1) {
    if (GetSetting(s, Setting::pdmTonerSave) != r.value) return -1;
  } else {
    if (!Allowed(s, Setting::pdmTonerSave, r.value)) return -1;
    SetSetting(s, Setting::pdmTonerSave, r.value);
  }
  SetSetting(s, Setting::pdmFuncSelectTonerSave, r.on);
  return 1;
}
int32_t TonerSaveItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const auto r = item::Read<SwitchRecord>(record);
  if (!r.on) return 1;
  return GetSetting(s, Setting::pdmFuncSelectTonerSave) == r.on && GetSetting(s, Setting::pdmTonerSave) == r.value ? 1
                                                                                                                   : -1;
}
int32_t TonerSaveItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  PutU32(record, offsetof(SwitchRecord, value), static_cast<uint32_t>(GetSetting(s, Setting::pdmTonerSave)));
  PutU32(record, offsetof(SwitchRecord, on), static_cast<uint32_t>(GetSetting(s, Setting::pdmFuncSelectTonerSave)));
  return kValueSize;
}

// Manual-tray orientation ------------------------------------------------------------------------------------------

int32_t ManualTrayItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  // The switch sits at offset 4 and the orientation at 8. The orientation is checked and written
  // only when the switch is non-zero, so switching off keeps the last one.
  const uint32_t on = U32(record, 4), orientation = U32(record, 8);
  if (!on) {
    SetSetting(s, Setting::pdmExtOutput2OrientationManualTray, 0);
    return 1;
  }
  if (!Allowed(s, Setting::pdmExtOutput2OrientationManualTray, on) ||
      !Allowed(s, Setting::pdmOrientationManualTray, orientation))
    return -1;
  SetSetting(s, Setting::pdmExtOutput2OrientationManualTray, on);
  SetSetting(s, Setting::pdmOrientationManualTray, orientation);
  return 1;
}
int32_t ManualTrayItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t on = U32(record, 4);
  // Here off has to match too, unlike the edge corner and toner save items.
  if (GetSetting(s, Setting::pdmExtOutput2OrientationManualTray) != on) return -1;
  return !on || GetSetting(s, Setting::pdmOrientationManualTray) == U32(record, 8) ? 1 : -1;
}
int32_t ManualTrayItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  PutU32(record, 4, static_cast<uint32_t>(GetSetting(s, Setting::pdmExtOutput2OrientationManualTray)));
  PutU32(record, 8, static_cast<uint32_t>(GetSetting(s, Setting::pdmOrientationManualTray)));
  return kValueSize;
}

// Back and reverse covers -------------------------------------------------------------------------------------------

namespace {

// Describes a cover by its settings and by how the record's kind number maps to the stored cover
// type.
struct CoverItem {
  uint32_t on, type, tray;
  uint32_t kinds;            // kinds 1 to kinds
  // Index 0 is a filler: kind 0 means no cover and is handled before the table is used.
  uint32_t typeOfKind[4];    // cover type by kind
};
// Back kinds 1, 2 and 3 become types 0, 2 and 3, so kind and type differ only for kind 1.
constexpr CoverItem kBack{Setting::pdmFuncSelectBack, Setting::pdmBackCoverType, Setting::pdmBackCoverInputTray, 3,
                          {0, 0, 2, 3}};
// Reverse kinds 1 and 2 map to themselves; the last 0 is out of reach because kinds is 2.
constexpr CoverItem kReverse{Setting::pdmFuncSelectReverseCover, Setting::pdmReverseCoverType,
                             Setting::pdmReverseCoverInputTray, 2, {0, 1, 2, 0}};
// Item 64 is the back cover; any other number gets the reverse cover.
const CoverItem& CoverOf(uint32_t item) { return item == 64 ? kBack : kReverse; }
constexpr uint32_t kDuplexBackCover = 3;
// The one CheckValueAgainstModel answer that counts as a refusal below; other answers pass.
constexpr int kModelDenied = 5;

}  // namespace

// Kind 0 just switches the cover off. Any other kind goes through a trial: the settings are saved,
// the cover is put on them, type and outside value are judged in that state, and the settings are
// restored before the accepted values are written for good.
int32_t BackCoverItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const CoverItem& c = CoverOf(item);
  const uint32_t kind = U32(record, 4), tray = U32(record, 8), outside = U32(record, 12);
  if (kind == 0) {
    SetSetting(s, c.on, 0);
    return 1;
  }
  // Keeps the index into typeOfKind in range.
  if (kind > c.kinds) return -1;
  // Kind 3 of the back cover needs duplex to be on already; this item does not turn it on.
  if (item == 64 && kind == kDuplexBackCover && !GetSetting(s, Setting::pdmFuncSelectDuplex)) {
    SetApiLastError(s, ApiError::Combination);
    return -1;
  }
  if (!Allowed(s, c.tray, tray)) return -1;
  const uint32_t type = c.typeOfKind[kind];
  // Asked once before the trial, so the trial and the final write go by the same answer.
  const bool outsideAvailable = Available(s, Setting::pdmExtOutput2ReverseCoverOutside);
  // The cover is tried on the settings and the settings put back before the final writes.
  void* snapshot = SnapshotSettings(s);
  if (!snapshot) {
    SetApiLastError(s, ApiError::Internal);
    return -1;
  }
  SetSetting(s, c.on, 1);
  SetSetting(s, c.tray, tray);
  int32_t result = 1;
  if (item == 64 && kind == kDuplexBackCover &&
      CheckValueAgainstModel(s, FindSettingById(s, c.type), c.type, static_cast<int32_t>(type)) == kModelDenied) {
    SetApiLastError(s, ApiError::Combination);
    result = -1;
  } else {
    // The type has to be in place here, because Allowed judges the outside value against settings
    // that already have the cover on with its tray and type.
    SetSetting(s, c.type, type);
    if (outsideAvailable && !Allowed(s, Setting::pdmExtOutput2ReverseCoverOutside, outside)) result = -1;
  }
  // Both outcomes of the trial pass through here. A return added between the snapshot and this
  // call would leave trial values in the settings.
  RestoreSettingsSnapshot(s, snapshot, 1);
  if (result != 1) return -1;
  SetSetting(s, c.on, 1);
  SetSetting(s, c.type, type);
  SetSetting(s, c.tray, tray);
  if (outsideAvailable) SetSetting(s, Setting::pdmExtOutput2ReverseCoverOutside, outside);
  return 1;
}

int32_t BackCoverItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const CoverItem& c = CoverOf(item);
  const uint32_t kind = U32(record, 4);
  if (kind == 0) return GetSetting(s, c.on) ? -1 : 1;
  // The range test guards the table lookup; a kind beyond the table skips the type comparison.
  if (kind <= c.kinds && GetSetting(s, c.type) != c.typeOfKind[kind]) return -1;
  if (GetSetting(s, c.tray) != U32(record, 8)) return -1;
  if (Available(s, Setting::pdmExtOutput2ReverseCoverOutside) &&
      GetSetting(s, Setting::pdmExtOutput2ReverseCoverOutside) != U32(record, 12))
    return -1;
  return 1;
}

int32_t BackCoverItemGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  const CoverItem& c = CoverOf(item);
  if (!GetSetting(s, c.on)) {
    PutU32(record, 4, 0);
  } else {
    const uint64_t type = GetSetting(s, c.type);
    // Turns the stored type back into a kind by searching the table: for the back cover, type 0
    // gives kind 1 and type 2 gives kind 2.
    for (uint32_t kind = 1; kind <= c.kinds; ++kind)
      if (c.typeOfKind[kind] == type) PutU32(record, 4, kind);
  }
  PutU32(record, 8, static_cast<uint32_t>(GetSetting(s, c.tray)));
  PutU32(record, 12, static_cast<uint32_t>(GetSetting(s, Setting::pdmExtOutput2ReverseCoverOutside)));
  return kValueSize;
}

int32_t CoverMediaItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t media = U32(record, 4);
  // Only pdmCoverMediaType is asked whether the medium is allowed, and its answer stands for all
  // five settings written below. The get reads back just one of them, pdmMPInputMediaType.
  if (!Allowed(s, Setting::pdmCoverMediaType, media)) return -1;
  for (uint32_t id : {Setting::pdmCoverMediaType, Setting::pdmBackCoverMediaType, Setting::pdmMPInputMediaType,
                      Setting::pdmChapterMediaType, Setting::pdmReverseCoverMediaType})
    SetSetting(s, id, media);
  return 1;
}
int32_t CoverMediaItemVerify(SettingsSession*, uint32_t, uint8_t*, uint8_t*, int) { return 1; }
int32_t CoverMediaItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (record) PutU32(record, 4, static_cast<uint32_t>(GetSetting(s, Setting::pdmMPInputMediaType)));
  return kValueSize;
}

// Crop marks and creep margins ---------------------------------------------------------------------------------------

int32_t CropsItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  // The second value counts only with crops at 1; otherwise it is neither checked nor written, and
  // the verify passes over it too.
  const uint32_t crops = U32(record, 4), first = U32(record, 8);
  if (!item::MarginSwitchUsable(s) || !Allowed(s, Setting::pdmFuncSelectCrops, crops)) return -1;
  if (crops == 1 && !Allowed(s, Setting::pdmFuncSelectCropsFirst, first)) return -1;
  SetSetting(s, Setting::pdmFuncSelectCrops, crops);
  if (crops == 1) SetSetting(s, Setting::pdmFuncSelectCropsFirst, first);
  // Turned on for each accepted record, crops 0 included.
  SetSetting(s, Setting::pdmFuncSelectMargin, 1);
  return 1;
}
int32_t CropsItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  const uint32_t crops = U32(record, 4);
  if (GetSetting(s, Setting::pdmFuncSelectCrops) != crops) return -1;
  return crops != 1 || GetSetting(s, Setting::pdmFuncSelectCropsFirst) == U32(record, 8) ? 1 : -1;
}
int32_t CropsItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  PutU32(record, 4, static_cast<uint32_t>(GetSetting(s, Setting::pdmFuncSelectCrops)));
  PutU32(record, 8, static_cast<uint32_t>(GetSetting(s, Setting::pdmFuncSelectCropsFirst)));
  return kValueSize;
}

int32_t CreepItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  // The settings hold dots, so the conversion has to come before Allowed, which judges the
  // converted value. At 1200 dots per inch a tenth of a millimetre is about 4.7 dots.
  const uint32_t inside = ConvertUserToDots(kUnitTenthMm, U32(record, 4), kCreepResolution);
  const uint32_t outside = ConvertUserToDots(kUnitTenthMm, U32(record, 8), kCreepResolution);
  if (!item::MarginSwitchUsable(s) || !Allowed(s, Setting::pdmCreepMarginInside, inside) ||
      !Allowed(s, Setting::pdmCreepMarginOutside, outside))
    return -1;
  SetSetting(s, Setting::pdmCreepMarginInside, inside);
  SetSetting(s, Setting::pdmCreepMarginOutside, outside);
  SetSetting(s, Setting::pdmFuncSelectMargin, 1);
  return 1;
}
namespace {
uint32_t CreepInUser(SettingsSession* s, uint32_t id) {
  return ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(GetSetting(s, id)), kCreepResolution);
}
}  // namespace
// Compares in the record's units by converting the stored dots back, with the same helper that the
// get uses.
int32_t CreepItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  return U32(record, 4) == CreepInUser(s, Setting::pdmCreepMarginInside) &&
                 U32(record, 8) == CreepInUser(s, Setting::pdmCreepMarginOutside)
             ? 1
             : -1;
}
int32_t CreepItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  // With the margin function off both margins are reported as 0, though the settings keep their
  // values.
  const bool on = GetSetting(s, Setting::pdmFuncSelectMargin) != 0;
  PutU32(record, 4, on ? CreepInUser(s, Setting::pdmCreepMarginInside) : 0);
  PutU32(record, 8, on ? CreepInUser(s, Setting::pdmCreepMarginOutside) : 0);
  return kValueSize;
}

// Folding ---------------------------------------------------------------------------------------------------------

namespace {
// Type value that stands for no folding in the record. It is not written to pdmFoldingType: the
// set answers it by clearing the switch, and the get reports it while the switch is clear.
constexpr uint32_t kNoFolding = 255;
// Types 5, 6 and 7 keep a variant in a setting of their own. A 0 tells the callers that there is
// none, and the record's sub value is then passed over.
uint32_t FoldingSubType(uint32_t type) {
  switch (type) {
    case 5: return Setting::pdmFoldingLongFanType;
    case 6: return Setting::pdmFoldingCustomType;
    case 7: return Setting::pdmFoldingProgramType;
    default: return 0;
  }
}
}  // namespace

int32_t FoldingItemSet(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  // Bit 0 of the flags is punch and bit 1 is corner: flags 2 gives punch 0 and corner 1, and
  // higher bits are dropped.
  const uint32_t type = U32(record, 4), sub = U32(record, 8), flags = U32(record, 12);
  if (type == kNoFolding) {
    // Type, variant, punch and corner keep their values when folding is switched off.
    SetSetting(s, Setting::pdmFunc2SelectFolding, 0);
    return 1;
  }
  const uint32_t subId = FoldingSubType(type);
  // All values, the variant included, are checked before the first write, so a refusal leaves the
  // folding settings as they were.
  if (!Allowed(s, Setting::pdmFunc2SelectFolding, 1) || !Allowed(s, Setting::pdmFunc2SelectFoldingPunch, flags & 1) ||
      !Allowed(s, Setting::pdmFunc2SelectFoldingCorner, (flags >> 1) & 1) || !Allowed(s, Setting::pdmFoldingType, type) ||
      (subId && !Allowed(s, subId, sub)))
    return -1;
  SetSetting(s, Setting::pdmFunc2SelectFolding, 1);
  SetSetting(s, Setting::pdmFunc2SelectFoldingPunch, flags & 1);
  SetSetting(s, Setting::pdmFunc2SelectFoldingCorner, (flags >> 1) & 1);
  SetSetting(s, Setting::pdmFoldingType, type);
  if (subId) SetSetting(s, subId, sub);
  return 1;
}
int32_t FoldingItemVerify(SettingsSession* s, uint32_t, uint8_t* record, uint8_t*, int) {
  // Tests the main switch alone; type, variant and flags are not compared, and a record for no
  // folding passes as it is.
  return U32(record, 4) == kNoFolding || GetSetting(s, Setting::pdmFunc2SelectFolding) ? 1 : -1;
}
int32_t FoldingItemGet(SettingsSession* s, uint32_t, uint8_t* record, int32_t) {
  if (!record) return kValueSize;
  const bool on = GetSetting(s, Setting::pdmFunc2SelectFolding) != 0;
  const uint32_t type = on ? static_cast<uint32_t>(GetSetting(s, Setting::pdmFoldingType)) : kNoFolding;
  // With folding off the type is 255, which has no variant setting, so the sub value comes out as
  // 0. Punch and corner are still reported from their settings, and only a value of exactly 1 sets
  // its bit.
  const uint32_t subId = FoldingSubType(type);
  PutU32(record, 4, type);
  PutU32(record, 8, subId ? static_cast<uint32_t>(GetSetting(s, subId)) : 0);
  PutU32(record, 12, (GetSetting(s, Setting::pdmFunc2SelectFoldingPunch) == 1 ? 1u : 0u) |
                         (GetSetting(s, Setting::pdmFunc2SelectFoldingCorner) == 1 ? 2u : 0u));
  return kValueSize;
}

}  // namespace hlcs::exc
