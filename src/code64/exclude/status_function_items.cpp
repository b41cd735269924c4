// The function status items (scale, cover, slip sheet, N-up, duplex, watermark choice, shift, sort, staple,
// punch): one 32-byte record, a switch setting and per-item type rules.
#include <cstddef>

#include "base/units.h"
#include "caps_items.h"
#include "devmode_export.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/validation.h"
#include "shared_services.h"
#include "status_item_support.h"

namespace hlcs::exc {
namespace {

using namespace core;

// The function record: type, three per-item values, eight bytes unused, the switch.
struct FunctionRecord {
  // The setters compare this only with 1, so a raw 0 acts like version 1; words added by version 2
  // are then ignored.
  uint32_t version;
  uint32_t type;
  // What this word and the next two hold depends on the item: a tray for cover and slip sheet, the
  // line for N-up, a margin for duplex, the separation sheet for sort.
  uint32_t second;
  uint32_t third;
  uint32_t fourth;
  uint8_t unused[8];
  uint32_t switchValue;
};
// The code reads and writes by literal byte offsets such as 4, 8 and 28, never through the struct,
// so these asserts are what ties the numbers to the layout.
static_assert(sizeof(FunctionRecord) == 32);
static_assert(offsetof(FunctionRecord, second) == 8 && offsetof(FunctionRecord, third) == 12);
static_assert(offsetof(FunctionRecord, fourth) == 16 && offsetof(FunctionRecord, switchValue) == 28);

constexpr int kRecordBytes = 32;
constexpr int kSwitchAt = 28;
// This number is the same in the record and in the setting; the other watermark numbers are
// shifted by one between the two.
constexpr uint32_t kOwnWatermark = 256;
constexpr int kUnitTenthMm = 1;
constexpr uint32_t kDots = 1200;

// Margins are tenths in the record and dots in the settings. Both directions share one unit and
// resolution, so a stored margin reads back on the scale it was given in.
uint32_t ToDots(uint32_t tenths) { return ConvertUserToDots(kUnitTenthMm, tenths, kDots); }
uint32_t ToTenths(uint64_t dots) { return ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(dots), kDots); }
uint32_t Get(SettingsSession* s, uint32_t id) { return static_cast<uint32_t>(GetSetting(s, id)); }

// SwitchOff - the common start: a record switch of 0 writes 0 to the switch setting and ends the set.
bool SwitchOff(SettingsSession* s, uint32_t item, const uint8_t* record) {
  // An item without a switch setting answers false here, so its setter goes on as if the item were
  // on.
  const uint32_t sw = FindItemFeatureSetting(item);
  if (!sw || RecU32(record, kSwitchAt) != 0) return false;
  SetSetting(s, sw, 0);
  // Duplex needs the same sync with s->record after its switch goes off as DuplexSet runs after
  // switching it on.
  if (item == 15) SyncDuplexFromSettings(s, s->record);
  return true;
}

int32_t End(SettingsSession* s, uint32_t item, const uint8_t* record) {
  // The switch word is stored as given, not reduced to 1. SwitchOff has already dealt with 0, and
  // an item without a switch setting still succeeds.
  if (uint32_t sw = FindItemFeatureSetting(item)) SetSetting(s, sw, RecU32(record, kSwitchAt));
  return 1;
}

// OptionAvailable - the value's model option exists and is available.
bool OptionAvailable(SettingsSession* s, uint32_t id, uint32_t value) {
  // A key of 0 means that no option carries the value, so the availability question is not asked.
  const uint16_t key = FindOptionKeyOfValue(s, id, value);
  return key && IsApiSettingAvailable(s, id, key, 3) == 1;
}

// Groups N-up types under the kind stored beside them: type 34 gives kind 2, 161 gives 10, 32770
// gives 9. A type such as 4 gives -1, which makes NupSet leave the kind setting alone.
int32_t NupKind(uint32_t type) {
  switch (type) {
    case 1: case 2: case 3: return 1;
    case 33: case 34: case 37: case 38: return 2;
    case 65: case 66: case 69: case 70: return 3;
    case 97: case 98: case 101: case 102: return 4;
    case 129: case 130: return 11;
    case 161: case 162: case 163: return 10;
    default: return type >= 32769 && type <= 32772 ? 9 : -1;
  }
}

int32_t ScaleSet(SettingsSession* s, uint8_t* r) {
  const uint32_t type = RecU32(r, 4), version = RecU32(r, 0);
  // The switch comes before the type check, so a record that turns scaling off succeeds whatever
  // its other words hold.
  if (SwitchOff(s, 11, r)) return 1;
  if (!Allowed(s, Setting::pdmScaleType, type)) return -1;
  // Type 1 uses only the horizontal value and type 3 uses both; for other types these words are
  // neither checked nor stored. All checks come before the first write, so a refused record
  // changes nothing.
  const bool h = type == 1 || type == 3, v = type == 3, centering = version > 1;
  if ((h && !Allowed(s, Setting::pdmScaleH, RecU32(r, 8))) || (v && !Allowed(s, Setting::pdmScaleV, RecU32(r, 12))) ||
      (centering && !Allowed(s, Setting::pdmScaleCentering, RecU32(r, 16))))
    return -1;
  SetSetting(s, Setting::pdmScaleType, type);
  if (h) SetSetting(s, Setting::pdmScaleH, RecU32(r, 8));
  if (v) SetSetting(s, Setting::pdmScaleV, RecU32(r, 12));
  if (centering) SetSetting(s, Setting::pdmScaleCentering, RecU32(r, 16));
  End(s, 11, r);
  // Runs after the type and switch are stored, because the paper sync has to see the new scaling.
  // FunctionItemGet repeats it before it reads the values.
  if (type == 2) SyncPaperSettings(s, 1);
  return 1;
}

int32_t CoverSet(SettingsSession* s, uint8_t* r) {
  const uint32_t type = RecU32(r, 4), tray = RecU32(r, 8);
  if (SwitchOff(s, 12, r)) return 1;
  if (!Allowed(s, Setting::pdmCoverType, type) || !Allowed(s, Setting::pdmCoverInputTray, tray)) return -1;
  // The tray is written on trial so that the model checks for the cover type run against the new
  // tray. The snapshot lets that write be undone.
  void* snapshot = SnapshotSettings(s);
  if (!snapshot) return SetApiLastError(s, ApiError::Internal), -1;
  SetSetting(s, Setting::pdmCoverInputTray, tray);
  bool ok = true;
  SettingRow* row = FindSettingById(s, Setting::pdmCoverType);
  if (type == 3 && CheckValueAgainstModel(s, row, Setting::pdmCoverType, static_cast<int32_t>(type)) == 5) ok = false;
  const uint32_t duplex = Get(s, Setting::pdmDuplexType);
  // The cover option must also be available while duplex is on with type 17, 18 or 19; with duplex
  // off or another type this test is skipped.
  if (ok && Get(s, Setting::pdmFuncSelectDuplex) && duplex >= 17 && duplex <= 19)
    ok = OptionAvailable(s, Setting::pdmCoverType, type);
  // Reached on success and refusal alike, so no return may be added between the snapshot and this
  // call. An accepted tray is therefore written a second time below.
  RestoreSettingsSnapshot(s, snapshot, 1);
  if (!ok) return -1;
  SetSetting(s, Setting::pdmCoverType, type);
  SetSetting(s, Setting::pdmCoverInputTray, tray);
  return End(s, 12, r);
}

int32_t SlipSheetSet(SettingsSession* s, uint8_t* r) {
  const uint32_t type = RecU32(r, 4), tray = RecU32(r, 8);
  if (SwitchOff(s, 13, r)) return 1;
  // Passing the value rules is not enough for a slip sheet: the model must also have an available
  // option for the type.
  if (!Allowed(s, Setting::pdmMarkPaperType, type) || !Allowed(s, Setting::pdmMPInputTray, tray) ||
      !OptionAvailable(s, Setting::pdmMarkPaperType, type))
    return -1;
  SetSetting(s, Setting::pdmMarkPaperType, type);
  SetSetting(s, Setting::pdmMPInputTray, tray);
  return End(s, 13, r);
}

int32_t NupSet(SettingsSession* s, uint8_t* r) {
  const uint32_t type = RecU32(r, 4), version = RecU32(r, 0);
  // Tested before SwitchOff, so with the kind locked a record of type 0 is refused even when it
  // only turns N-up off.
  if (type == 0 && IsNupKindLocked(s)) return -1;
  if (SwitchOff(s, 14, r)) return 1;
  if (!Allowed(s, Setting::pdmNUPType, type)) return -1;
  // The kind is stored before the type is tried, so the trial sees the matching kind. The old one
  // is kept to be put back if the trial or the line check fails.
  const uint32_t kindBefore = Get(s, Setting::pdmNUPPOSTKind);
  const int32_t kind = NupKind(type);
  if (kind != -1) {
    // Types 129, 130 and 161 to 163 need interface version 15.
    if ((kind == 10 || kind == 11) && GetApiVersion() < 15) return -1;
    if (!Allowed(s, Setting::pdmNUPPOSTKind, static_cast<uint32_t>(kind))) return -1;
    SetSetting(s, Setting::pdmNUPPOSTKind, static_cast<uint32_t>(kind));
  }
  // Types from 32769 up have no line word: a version 2 record of type 32770 is accepted with its
  // line value unread.
  const bool line = version > 1 && type < 32769;
  if (TrySettingWithFeature(s, 14, FindItemFeatureSetting(14), Setting::pdmNUPType, type) != 1 ||
      (line && !Allowed(s, Setting::pdmNUPLine, RecU32(r, 8)))) {
    SetSetting(s, Setting::pdmNUPPOSTKind, kindBefore);
    return -1;
  }
  SetSetting(s, Setting::pdmNUPType, type);
  if (line) SetSetting(s, Setting::pdmNUPLine, RecU32(r, 8));
  return End(s, 14, r);
}

int32_t DuplexSet(SettingsSession* s, uint8_t* r) {
  const uint32_t type = RecU32(r, 4);
  // While duplex is locked only types listed by capability 104 pass. This precedes SwitchOff, so
  // it binds records that turn duplex off too.
  if (IsDuplexLocked(s) && CapsListHolds(s, 104, type) != 1) return -1;
  if (SwitchOff(s, 15, r)) return 1;
  const uint32_t sw = FindItemFeatureSetting(15);
  if (!Allowed(s, Setting::pdmDuplexType, type) || TrySettingWithFeature(s, 15, sw, Setting::pdmDuplexType, type) != 1)
    return -1;
  // Only types 1 to 3 carry margins. They are converted first because the allowed range is checked
  // in dots.
  const bool binding = type >= 1 && type <= 3;
  const uint32_t odd = ToDots(RecU32(r, 8)), even = ToDots(RecU32(r, 12));
  if (binding && (!Allowed(s, Setting::pdmMarginOdd, odd) || !Allowed(s, Setting::pdmMarginEven, even))) return -1;
  SetSetting(s, Setting::pdmDuplexType, type);
  End(s, 15, r);
  SyncDuplexFromSettings(s, s->record);
  if (binding) {
    // The margins count only with the margin switch on; FunctionItemGet reports 0 for both while
    // it is off.
    SetSetting(s, Setting::pdmFuncSelectMargin, 1);
    SetSetting(s, Setting::pdmMarginOdd, odd);
    SetSetting(s, Setting::pdmMarginEven, even);
  }
  return 1;
}

int32_t WatermarkChoiceSet(SettingsSession* s, uint8_t* r) {
  const uint32_t number = RecU32(r, 4);
  if (SwitchOff(s, 17, r)) return 1;
  // The own watermark must already exist as an entry; any other number has to appear in capability
  // list 32.
  if (number == kOwnWatermark) {
    if (!WatermarkEntryExists(s)) return -1;
  } else if (CapsListHolds(s, 32, number) != 1) {
    return -1;
  }
  // Record numbers start at 1 and the setting at 0, so 3 is stored as 2, while 256 is stored
  // unchanged. FunctionItemGet reverses this.
  SetSetting(s, Setting::pdmWmID, number == kOwnWatermark ? kOwnWatermark : number - 1);
  return End(s, 17, r);
}

int32_t ShiftSet(SettingsSession* s, uint8_t* r) {
  // Shift neither reads nor writes the record's switch word. Storing a shift turns on the margin
  // switch, which it shares with the duplex margins.
  const uint32_t dir = RecU32(r, 4), x = ToDots(RecU32(r, 8)), y = ToDots(RecU32(r, 12));
  if (!Allowed(s, Setting::pdmShiftDir, dir) || !Allowed(s, Setting::pdmShiftMarginX, x) ||
      !Allowed(s, Setting::pdmShiftMarginY, y))
    return -1;
  SetSetting(s, Setting::pdmShiftDir, dir);
  SetSetting(s, Setting::pdmShiftMarginX, x);
  SetSetting(s, Setting::pdmShiftMarginY, y);
  SetSetting(s, Setting::pdmFuncSelectMargin, 1);
  return 1;
}

bool SeparationSheetsOffered(SettingsSession* s) {
  const int32_t answer = CapsAnswer(s, 76, nullptr);
  return answer != -1 && answer != 0;
}

int32_t SortSet(SettingsSession* s, uint8_t* r) {
  const uint32_t type = RecU32(r, 4), sheet = RecU32(r, 8), cycle = RecU32(r, 12);
  if (SwitchOff(s, 19, r)) return 1;
  if (!Allowed(s, Setting::pdmSortType, type)) return -1;
  // With a version 1 record, or when the sheets are not offered, the two sheet words are ignored
  // and the sort type alone is stored.
  const bool sheets = RecU32(r, 0) > 1 && SeparationSheetsOffered(s);
  if (sheets && (!Allowed(s, Setting::pdmExtOutput2SeparationSheet, sheet) ||
                 (sheet == 1 && !Allowed(s, Setting::pdmSeparationSheetCycle, cycle))))
    return -1;
  SetSetting(s, Setting::pdmSortType, type);
  if (sheets) {
    SetSetting(s, Setting::pdmExtOutput2SeparationSheet, sheet);
    // The cycle matters only with sheet value 1; otherwise a cycle outside the rules neither
    // refuses the record nor gets stored.
    if (sheet == 1) SetSetting(s, Setting::pdmSeparationSheetCycle, cycle);
  }
  return End(s, 19, r);
}

int32_t TypeWithFeatureSet(SettingsSession* s, uint32_t item, uint32_t id, uint8_t* r) {
  const uint32_t type = RecU32(r, 4);
  if (SwitchOff(s, item, r)) return 1;
  // The type is tried together with the item's switch before anything is stored for good, so a
  // refused combination leaves through -1 ahead of the writes.
  if (!Allowed(s, id, type) || TrySettingWithFeature(s, item, FindItemFeatureSetting(item), id, type) != 1) return -1;
  SetSetting(s, id, type);
  return End(s, item, r);
}

// VerifyStart - the shared first steps: no switch -1, record switch 0 1, switch off -1; 0 to go on.
int32_t VerifyStart(SettingsSession* s, uint32_t item, const uint8_t* r) {
  const uint32_t sw = FindItemFeatureSetting(item);
  if (!sw) return -1;
  if (RecU32(r, kSwitchAt) == 0) return 1;
  // Only on or off is tested; the setting is not compared with the value in the record's switch
  // word.
  if (!GetSetting(s, sw)) return -1;
  return 0;
}

}  // namespace

int32_t FunctionItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  // A record version of 0 is checked as version 1.
  if (!RecordVersionServed(item, RecU32(record, 0) ? RecU32(record, 0) : 1)) return -1;
  switch (item) {
    case 11: return ScaleSet(s, record);
    case 12: return CoverSet(s, record);
    case 13: return SlipSheetSet(s, record);
    case 14: return NupSet(s, record);
    case 15: return DuplexSet(s, record);
    case 17: return WatermarkChoiceSet(s, record);
    case 18: return ShiftSet(s, record);
    case 19: return SortSet(s, record);
    case 20: return TypeWithFeatureSet(s, 20, Setting::pdmStapleType, record);
    case 21: return TypeWithFeatureSet(s, 21, Setting::pdmPunchType, record);
    default: return -1;
  }
}

int32_t FunctionItemVerify(SettingsSession* s, uint32_t item, uint8_t* r, uint8_t*, int) {
  // Both 1 and -1 are nonzero and end the verify here; only 0 lets the comparison go on.
  if (int32_t start = VerifyStart(s, item, r)) return start;
  const uint32_t type = RecU32(r, 4), version = RecU32(r, 0);
  auto equal = [&](int offset, uint32_t id) { return RecU32(r, offset) == Get(s, id); };
  switch (item) {
    case 11:
      if (type != Get(s, Setting::pdmScaleType)) return -1;
      if (type != 1 && type != 3) return 1;
      if (!equal(8, Setting::pdmScaleH) || (type == 3 && !equal(12, Setting::pdmScaleV))) return -1;
      return version <= 1 || equal(16, Setting::pdmScaleCentering) ? 1 : -1;
    case 12: return equal(4, Setting::pdmCoverType) && equal(8, Setting::pdmCoverInputTray) ? 1 : -1;
    case 13: return equal(4, Setting::pdmMarkPaperType) && equal(8, Setting::pdmMPInputTray) ? 1 : -1;
    // The line word is compared under the same conditions under which NupSet stores it.
    case 14: return version <= 1 || type > 32768 || equal(8, Setting::pdmNUPLine) ? 1 : -1;
    case 19:
      if (version <= 1 || !SeparationSheetsOffered(s)) return 1;
      return equal(8, Setting::pdmExtOutput2SeparationSheet) ? 1 : -1;
    default: return -1;
  }
}

int32_t FunctionItemGet(SettingsSession* s, uint32_t item, uint8_t* r, int32_t version) {
  // The version is tested before the null record, so even a size query is refused for a version
  // the item does not serve.
  if (GetVersionRefused(s, item, version)) return -1;
  if (!r) return kRecordBytes;
  const uint32_t sw = FindItemFeatureSetting(item);
  auto put = [&](int offset, uint32_t id) { PutU32(r, offset, Get(s, id)); };
  const bool v2 = version >= 2;
  switch (item) {
    case 11:
      if (Get(s, Setting::pdmScaleType) == 2) SyncPaperSettings(s, 1);
      put(4, Setting::pdmScaleType);
      put(8, Setting::pdmScaleH);
      put(12, Setting::pdmScaleV);
      // Words that a version 1 record does not define are left as the caller put them.
      if (v2) put(16, Setting::pdmScaleCentering);
      break;
    case 12: put(4, Setting::pdmCoverType); put(8, Setting::pdmCoverInputTray); break;
    case 13: put(4, Setting::pdmMarkPaperType); put(8, Setting::pdmMPInputTray); break;
    case 14:
      put(4, Setting::pdmNUPType);
      if (v2) put(8, Setting::pdmNUPLine);
      break;
    case 15: {
      put(4, Setting::pdmDuplexType);
      const bool margin = GetSetting(s, Setting::pdmFuncSelectMargin) != 0;
      PutU32(r, 8, margin ? ToTenths(GetSetting(s, Setting::pdmMarginOdd)) : 0);
      PutU32(r, 12, margin ? ToTenths(GetSetting(s, Setting::pdmMarginEven)) : 0);
      break;
    }
    case 17: {
      const uint32_t id = Get(s, Setting::pdmWmID);
      // Turns the zero-based setting back into the record's number: 2 becomes 3 and 256 stays 256.
      PutU32(r, 4, id == kOwnWatermark ? kOwnWatermark : id + 1);
      break;
    }
    case 18: {
      put(4, Setting::pdmShiftDir);
      const bool margin = GetSetting(s, Setting::pdmFuncSelectMargin) != 0;
      PutU32(r, 8, margin ? ToTenths(GetSetting(s, Setting::pdmShiftMarginX)) : 0);
      PutU32(r, 12, margin ? ToTenths(GetSetting(s, Setting::pdmShiftMarginY)) : 0);
      return kRecordBytes;  // the switch word is not written
    }
    case 19: {
      put(4, Setting::pdmSortType);
      // Version 2 gets zeros when the sheets are not offered; version 1 leaves both words
      // untouched.
      if (v2) {
        const bool sheets = SeparationSheetsOffered(s);
        PutU32(r, 8, sheets ? Get(s, Setting::pdmExtOutput2SeparationSheet) : 0);
        PutU32(r, 12, sheets ? Get(s, Setting::pdmSeparationSheetCycle) : 0);
      }
      break;
    }
    case 20: put(4, Setting::pdmStapleType); break;
    case 21: put(4, Setting::pdmPunchType); break;
    default: return -1;
  }
  if (sw) put(kSwitchAt, sw);
  return kRecordBytes;
}

}  // namespace hlcs::exc
