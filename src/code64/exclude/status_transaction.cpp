// The status items' rows and their transaction: a plain read, and a set with snapshots, the lock map, the
// propagation through the model's rules, verification and a whole rollback.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "base/memory.h"
#include "base/wide_text.h"
#include "caps_items.h"
#include "devmode_export.h"
#include "modules/chapter_api.h"
#include "modules/chapter_module.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"
#include "rules/model_refresh.h"
#include "rules/predicates.h"
#include "devmode/public_devmode.h"
#include "shared_services.h"
#include "status_item_support.h"
#include "status_items.h"
#include "status_items_b.h"
#include "storage/identity.h"
#include "storage/printer_data.h"
#include "rules/validation.h"
#include "devmode/stored_settings.h"
#include "session/session_open.h"
#include "storage/setting_fields.h"

namespace hlcs::exc {
namespace {

using namespace core;

namespace rows {
using namespace core::Setting;
// The trailing arguments become the row's related settings; places left out are zero, and the
// loops over related stop at the first zero.
#define STATUS_ITEM(id, supported, latest, primary, set, verify, get, ...) \
  {id, supported, latest, primary, set, verify, get, {__VA_ARGS__}},
// The rows have to stand in id order, 1 to 79 and then 257 to 269, because GetStatusItemRow finds
// a row by its position and does not search for the id.
const StatusItemRow kAll[] = {
#include "tables/status_items.def"
};
#undef STATUS_ITEM
}  // namespace rows
constexpr size_t kLowCount = 79, kHighCount = 13;
static_assert(sizeof rows::kAll / sizeof rows::kAll[0] == kLowCount + kHighCount, "ids 1-79 and 257-269");
const StatusItemRow* const kLow = rows::kAll;
// The high ids follow the 79 low rows directly, so id 257 is row 79 of kAll and kHigh[0].
const StatusItemRow* const kHigh = rows::kAll + kLowCount;

// The job fields whose rules a set of the job type item applies again, by job type.
struct ReappliedJobField {
  // ReapplyForItem takes a row when its job type equals the record's and its flags share at least
  // one bit with the record's flags: a row with flags 6 matches record flags 2.
  uint32_t jobType, setting, flags;
};
constexpr ReappliedJobField kReappliedJobFields[] = {
#define REAPPLIED_JOB_FIELD(type, setting, flags) {type, Setting::setting, flags},
#include "tables/reapplied_job_fields.def"
#undef REAPPLIED_JOB_FIELD
};

constexpr uint32_t kPresetNoneCode = 255;  // pdmPresetNo: the settings match no preset
constexpr DWORD kPrinterAllAccess = 0x000F000C;
constexpr int kJournalSize = 16;
// A printer-data value longer than this is not journalled, so a rollback leaves it as it is.
constexpr DWORD kJournalValueBytes = 520;

// The lock map entry of an item's related setting j: {hidden, denied}.
uint32_t* LockEntry(SettingsSession* s, uint32_t id, int j) {
  ApiSessionBlock* block = s->work ? s->work->apiBlock : nullptr;
  if (!block || !block->itemState) return nullptr;
  // Id 1 gives index 0, id 79 gives 78 and the first high id gives 79, so the two ranges lie next
  // to each other without a gap.
  uint32_t index = id >= kHighItemBase ? id - kHighItemBase + kLowCount : id - 1;
  // The array holds an entry for every status id (269 of 64 bytes); the high ids follow the 79 low ones.
  if (index >= kStatusIdLimit) return nullptr;
  // Each related setting has a pair of 32-bit words; j = 3 starts at word 6, with hidden in word 6
  // and denied in word 7.
  return reinterpret_cast<uint32_t*>(block->itemState + index * kItemStateBytes) + 2 * j;
}

// Stores written outside the session during the current set (one set runs at a time on a session).
constexpr size_t kRememberedBytes = 200;  // the longest remembered text (the authentication name) with room
// RunStatusSet keeps one of these on its stack and points t_journal at it, so the store helpers
// reach it without a parameter. For ordinary fields it notes which field was written and by which
// writer, not the old value: the rollback writes the restored session value again.
struct StoreJournal {
  SettingsSession* s = nullptr;
  // The settings-INI path, found once for the set at its first store (its data folder is a registry read); null
  // when there is none.
  bool iniPathFound = false;
  const char16_t* iniPath = nullptr;
  char16_t iniPathText[MAX_PATH] = {};
  const char16_t* IniPath() {
    if (!iniPathFound) TakeIniPath(GetUserIniPath(s));
    return iniPath;
  }
  // A null path also counts as found, so it is not looked up a second time. The text is copied,
  // which keeps iniPath valid whatever happens to the caller's buffer.
  void TakeIniPath(const char16_t* path) {
    iniPathFound = true;
    if (!path) return;
    CopyTextBounded(iniPathText, MAX_PATH, path);
    iniPath = iniPathText;
  }
  int count = 0;
  // The rollback tests these in turn: a nonzero rememberedBit first, then printerData, then
  // actionWord; an entry with none of them goes back to the settings INI through WriteField.
  struct Entry {
    uint32_t id;
    bool actionWord;
    bool printerData;
    uint32_t rememberedBit;  // a remembered job field: its text before the set
    char remembered[kRememberedBytes];
  } entries[kJournalSize];
  // One printer-data value written directly, with the bytes it held before.
  struct Value {
    // Null while no value is journalled. The pointer is kept and the text is not copied, so the
    // name must live until the set has ended.
    const char16_t* name = nullptr;
    DWORD type = 0;
    DWORD bytes = 0;
    // When false, the value did not exist before the set, and the rollback deletes it instead of
    // writing data.
    bool present = false;
    uint8_t data[kJournalValueBytes];
  } value;
};

// SwapText - a text setting's bytes exchanged with a buffer of kRememberedBytes.
void SwapText(SettingsSession* s, SettingRow* row, char* buffer) {
  // A second call with the same buffer undoes the first, which the journal relies on to put a text
  // in, use it and take it out again. Without an address for the setting, both sides stay as they
  // are.
  uint8_t* value = GetSettingAddress(s, row);
  if (!value) return;
  char now[kRememberedBytes] = {};
  const size_t size = row->Size() < kRememberedBytes ? row->Size() : kRememberedBytes;
  std::memcpy(now, value, size);
  char next[kRememberedBytes] = {};
  std::memcpy(next, buffer, size);
  // A text that fills the whole size loses its last byte here, so what reaches the setting is
  // terminated.
  next[size - 1] = 0;
  WriteSetting(s, row, reinterpret_cast<uint64_t>(next));
  std::memcpy(buffer, now, kRememberedBytes);
}
// Null outside a set. The journal helpers also compare its session with theirs, so a store made
// for another session is not noted.
thread_local StoreJournal* t_journal = nullptr;

// ChapterCopy - the chapter list by its capacity (never by the live entry count or maximum).
struct ChapterCopy {
  ChapterEntry* copy = nullptr;
  size_t bytes = 0;
  bool ok = false;
  explicit ChapterCopy(SettingsSession* s) {
    SessionWorkArea* w = s->work;
    // A session without a list is a success with a null copy; ok stays false only when the
    // allocation fails.
    if (!w->chapterList) {
      ok = true;
      return;
    }
    // The list has one entry more than its capacity: a capacity of 10 means 11 entries.
    bytes = sizeof(ChapterEntry) * (static_cast<size_t>(w->chapterCapacity) + 1);
    copy = static_cast<ChapterEntry*>(AllocZero(bytes));
    if (copy) std::memcpy(copy, w->chapterList, bytes);
    ok = copy != nullptr;
  }
  ~ChapterCopy() { FreeMem(copy); }
  void RestoreInto(SettingsSession* s) const {
    SessionWorkArea* w = s->work;
    // Nothing is put back when there was no list at the time of the copy or there is none now.
    if (!copy || !w->chapterList) return;
    // The capacity may have changed since the copy was taken, so the smaller size limits the
    // copying. With 11 entries copied and room for 21 now, the last 10 stay zero.
    const size_t now = sizeof(ChapterEntry) * (static_cast<size_t>(w->chapterCapacity) + 1);
    std::memset(w->chapterList, 0, now);
    std::memcpy(w->chapterList, copy, bytes < now ? bytes : now);
  }
};

// Values of these types are compared as bytes over the row's whole size, the others as a single
// number.
bool IsTextType(unsigned type) {
  return type == 7 || type == 10 || type == 11 || type == 13 || type == 14 || type == 15;
}

// Changed - the current value differs from the saved copy's.
bool Changed(SettingsSession* s, uint32_t id) {
  // An unknown setting counts as unchanged, and so does a text with no current or saved address.
  // The comparison is with the copy taken by RefreshLockMap, so during propagation it shows what
  // the set and its rules did.
  SettingRow* row = FindSettingById(s, id);
  if (!row) return false;
  if (IsTextType(row->Type())) {
    const uint8_t* now = GetSettingAddress(s, row);
    const uint8_t* saved = GetSavedSettingAddress(s, row);
    return now && saved && std::memcmp(now, saved, row->Size()) != 0;
  }
  return ReadSetting(s, row) != ReadSavedSetting(s, row);
}

// A setting the model has no node for is neither hidden nor denied.
bool NodeHiddenOrDenied(SettingsSession* s, uint32_t id) {
  ModelItemRef node = FindSettingNodeForApi(s, id);
  return node && (IsItemOptionHidden(s, node, 0) || IsItemOptionDenied(s, node, 0));
}

void ReapplySetting(SettingsSession* s, uint32_t id) { ReapplySettingRules(s, id); }

uint32_t RecordU32(const uint8_t* record, int offset) {
  // Copying the bytes lets the record have any alignment.
  uint32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}

void SetBit(uint8_t* bitmap, uint32_t id) {
  // Callers may pass a null bitmap, and an id past the end of the bitmap is dropped.
  if (bitmap && ItemByte(id) < ItemBitmapBytes()) bitmap[ItemByte(id)] |= ItemMask(id);
}

// BuildLockMap - which related settings of every supported item are hidden or denied now.
void BuildLockMap(SettingsSession* s) {
  ApiSessionBlock* block = s->work ? s->work->apiBlock : nullptr;
  if (!block || !block->itemState) return;
  // Clearing first makes a setting without a node read as neither hidden nor denied.
  std::memset(block->itemState, 0, size_t{kStatusIdLimit} * kItemStateBytes);
  const int version = GetApiVersion();
  auto mark = [&](uint32_t id) {
    const StatusItemRow* row = GetStatusItemRow(id, version);
    if (!row || !row->supported) return;
    // The position j in the row's list is also the position in the lock map; RelatedCounts looks
    // the entry up with the same j.
    for (int j = 0; j < kRelatedSettings && row->related[j]; ++j) {
      ModelItemRef node = FindSettingNodeForApi(s, row->related[j]);
      uint32_t* entry = node ? LockEntry(s, id, j) : nullptr;
      if (!entry) continue;
      entry[0] = IsItemOptionHidden(s, node, 0) ? 1 : 0;
      entry[1] = IsItemOptionDenied(s, node, 0) ? 1 : 0;
    }
  };
  for (uint32_t id = 1, last = GetLastStatusItemId(kLowRange, version); id <= last; ++id) mark(id);
  for (uint32_t id = kHighItemBase, last = GetLastStatusItemId(kHighRange, version); id <= last; ++id) mark(id);
}

void RefreshLockMap(SettingsSession* s) {
  // Without a saved copy there is nothing to compare with, and PropagateAfterSet skips its work on
  // the same condition.
  if (!s->work->saved) return;
  // The saved copy owns copies of the font lists: they are freed before the copy is taken anew.
  FreeSnapshotLists(s);
  // The saved record and the lock map are the state before the set. They must be taken after the
  // stored settings are re-read and before the SET handler runs, or changes from the re-read would
  // be reported as effects of the set.
  SnapshotSavedRecord(s);
  BuildLockMap(s);
}

// OwnItemChanged - the cases in which the set item's own bit is raised.
bool OwnItemChanged(SettingsSession* s, uint32_t item, const uint8_t* record) {
  // A pair is the value the settings hold after the rules have run, then the value the record
  // asked for. Only the listed combinations raise the bit.
  auto pairIn = [](uint32_t now, uint32_t asked, std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
    for (auto& p : pairs)
      if (p.first == now && p.second == asked) return true;
    return false;
  };
  const uint32_t asked = RecordU32(record, 4);
  switch (item) {
    // Asking for 3 and ending at 1 matches {1, 3} and raises the bit; asking for 1 and ending at 1
    // matches no pair.
    case 14:
      return pairIn(static_cast<uint32_t>(GetSetting(s, Setting::pdmNUPType)), asked,
                    {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}});
    case 15:
      return pairIn(static_cast<uint32_t>(GetSetting(s, Setting::pdmDuplexType)), asked,
                    {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}});
    case 19: {
      // Both 0 and -1 from the capability query mean the sheet cycle is not compared.
      int32_t sheets = CapsAnswer(s, 76, nullptr);
      return sheets != 0 && sheets != -1 && GetSetting(s, Setting::pdmExtOutput2SeparationSheet) &&
             RecordU32(record, 12) != GetSetting(s, Setting::pdmSeparationSheetCycle);
    }
    case 28:
      return GetApiVersion() >= 14 && Changed(s, Setting::pdmRotationMode) &&
             (Changed(s, Setting::pdmNupLayout) || Changed(s, Setting::pdmBookLayout));
    case 67: return asked != GetSetting(s, Setting::pdmFuncSelectChapter);
    default: return false;
  }
}

// RelatedCounts - whether a change of related setting j of another item raises that item's bit.
bool RelatedCounts(SettingsSession* s, const StatusItemRow& row, int j, uint32_t id, bool* switchChanged) {
  const uint32_t item = row.id;
  auto* dm = reinterpret_cast<const DEVMODEW*>(s->record->bytes);
  if ((id == Setting::pdmExtOutput2SeparationSheet || id == Setting::pdmSeparationSheetCycle) && GetApiVersion() < 10)
    return false;
  // A paper dimension counts only while the public record has both dimensions nonzero and both
  // field bits set; a width with a zero length raises nothing.
  if (item == 7 && (id == Setting::dmPaperWidth || id == Setting::dmPaperLength)) {
    if (!dm->dmPaperWidth || !dm->dmPaperLength ||
        (dm->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) != (DM_PAPERWIDTH | DM_PAPERLENGTH))
      return false;
    return Changed(s, id);
  }
  if (item == 11) {
    // With scale types 0 to 2 the vertical scale is ignored. With type 2 a changed horizontal
    // scale counts at once, without the hidden and denied tests below.
    uint64_t type = GetSetting(s, Setting::pdmScaleType);
    if (type <= 2 && id == Setting::pdmScaleV) return false;
    if (type == 2 && id == Setting::pdmScaleH) return Changed(s, id);
  }
  if (item == 34) {
    // The node's mode decides which resolution setting is ignored: mode 1 leaves out the width,
    // mode 0 the combined one, and -1 leaves out all of them.
    int mode = GetResolutionNodeMode(s);
    if (mode == -1) return false;
    if (mode == 1 && id == Setting::pdmDstResolutionW) return false;
    if (mode == 0 && id == Setting::pdmDstResolutionBoth) return false;
  }
  if (item == 18) {
    // The margin switch does not raise the bit itself. It records whether it changed, and the
    // item's other settings count only after that, so the switch has to come before them in the
    // row's related list.
    if (id == Setting::pdmFuncSelectMargin) {
      *switchChanged = Changed(s, id);
      return false;
    }
    if (!*switchChanged) return false;
  }
  // For these two items a change is enough, whatever the state of the nodes.
  if (item == 265 || item == 268) return Changed(s, id);
  if (!Changed(s, id)) return false;
  switch (id) {
    // A change of one of these texts counts even if its node is hidden or denied.
    case Setting::pdmUserID:
    case Setting::pdmJOBPassword:
    case Setting::pdmStoredPassword:
    case Setting::pdmOwnerName:
    case Setting::pdmDocumentName:
    case Setting::pdmMergeFileName:
    case Setting::wdmOvlPath: return true;
    default: break;
  }
  const ItemFunctionRow* function = nullptr;
  // The item's function switch can silence its other settings: flag 1 when the switch itself is
  // hidden or denied, flag 2 when it is off, the latter for the cover and mark paper types alone.
  const uint32_t switchId = FindItemFeatureSetting(item, &function);
  if (function && switchId != id) {
    if ((function->flags & 1) && NodeHiddenOrDenied(s, switchId)) return false;
    if ((function->flags & 2) && !GetSetting(s, switchId) &&
        (id == Setting::pdmCoverType || id == Setting::pdmMarkPaperType))
      return false;
  }
  ModelItemRef node = FindSettingNodeForApi(s, id);
  if (node && IsItemOptionHidden(s, node, 0)) return false;
  // A setting denied both before and after the set does not count, but one that has become denied
  // does: a changed setting with the entry {0, 0} that is denied now raises the bit, with {0, 1}
  // it does not.
  const uint32_t* before = LockEntry(s, item, j);
  if (node && IsItemOptionDenied(s, node, 0) && before && before[1]) return false;
  return true;
}

bool ExaminesVariants(uint32_t item) {
  return (item >= 39 && item <= 43) || item == 46 || item == 267 || item == 269;
}

void FillChangedBitmap(SettingsSession* s, uint8_t* bitmap, uint32_t setItem) {
  const int version = GetApiVersion();
  auto examine = [&](uint32_t id) {
    // The set item's own bit follows the narrower rules of OwnItemChanged.
    if (id == setItem) return;
    const StatusItemRow* row = GetStatusItemRow(id, version);
    if (!row || !row->supported || !IsApiItemSupported(kStatusKind, id)) return;
    bool switchChanged = false, counts = false;
    // The loop does not stop at the first hit. switchChanged starts false for each item and is
    // carried along its related settings.
    for (int j = 0; j < kRelatedSettings && row->related[j]; ++j) {
      const uint32_t setting = row->related[j];
      counts |= RelatedCounts(s, *row, j, setting, &switchChanged);
      for (int object = 0; ExaminesVariants(id) && object < 3; ++object) {
        // An answer equal to the setting itself means there is no separate variant, and it is not
        // examined twice.
        uint32_t variant = GetObjectVariantSetting(s, setting, object);
        if (variant != setting) counts |= RelatedCounts(s, *row, j, variant, &switchChanged);
      }
    }
    if (counts) SetBit(bitmap, id);
  };
  for (uint32_t id = 1, last = GetLastStatusItemId(kLowRange, version); id <= last; ++id) examine(id);
  for (uint32_t id = kHighItemBase, last = GetLastStatusItemId(kHighRange, version); id <= last; ++id) examine(id);
}

}  // namespace

void ReapplyForItem(SettingsSession* s, uint32_t item, const uint8_t* record) {
  switch (item) {
    case 3:
      // The flag is up only while the media type's rules run, and it ends at 0 whatever it was
      // before.
      SetSetting(s, Setting::wdmUIStart, 1);
      ReapplySetting(s, Setting::pdmMediaType);
      SetSetting(s, Setting::wdmUIStart, 0);
      break;
    case 11: {
      ReapplySetting(s, Setting::pdmScaleType);
      // The type is read after its own rules have run, since they may change it. Type 3 then
      // applies both directions, type 1 the horizontal one, and other types neither.
      uint64_t type = GetSetting(s, Setting::pdmScaleType);
      if (type == 3) ReapplySetting(s, Setting::pdmScaleV);
      if (type == 1 || type == 3) ReapplySetting(s, Setting::pdmScaleH);
      break;
    }
    case 14:
      ReapplySetting(s, Setting::pdmNUPPOSTKind);
      ReapplySetting(s, Setting::pdmNUPType);
      break;
    case 15: ReapplySetting(s, Setting::pdmDuplexType); break;
    case 19: ReapplySetting(s, Setting::pdmSortType); break;
    case 20: ReapplySetting(s, Setting::pdmStapleType); break;
    case 21: ReapplySetting(s, Setting::pdmPunchType); break;
    case 35:
      ReapplySetting(s, Setting::pdmPlaneUseCMYKMagenta);
      ReapplySetting(s, Setting::pdmPlaneUseCMYKYellow);
      ReapplySetting(s, Setting::pdmPlaneUseCMYKBlack);
      break;
    case 51: ReapplySetting(s, Setting::pdmFoldType); break;
    case 79:
      for (uint32_t id : {Setting::pdmFunc2SelectFoldingPunch, Setting::pdmFunc2SelectFoldingCorner,
                          Setting::pdmFoldingType, Setting::pdmFoldingLongFanType, Setting::pdmFoldingCustomType,
                          Setting::pdmFoldingProgramType})
        ReapplySetting(s, id);
      break;
    case 262:
      SetSetting(s, Setting::wdmCtrlWorkPrompt, 1);
      for (uint32_t id : {Setting::pdmUseUserMacro, Setting::pdmPrintMacro, Setting::pdmBalanceMacro,
                          Setting::pdmUserPrintMacro})
        ReapplySetting(s, id);
      SetSetting(s, Setting::wdmCtrlWorkPrompt, 0);
      break;
    default: break;
  }
  if (item == 10) {
    // The job fields the record gives for its job type, as its version keeps them, have their rules applied again.
    const uint32_t type = RecordU32(record, 4), flags = JobRecordFlags(record);
    for (const ReappliedJobField& field : kReappliedJobFields)
      if (field.jobType == type && (flags & field.flags)) ReapplySetting(s, field.setting);
  }
}

namespace {

// PropagateAfterSet - the model's rules and the public fields after a set; the changed-items bitmap. False when
// the chapter list cannot be copied to compare (the set then fails and rolls back).
bool PropagateAfterSet(SettingsSession* s, const StatusItemRow& row, const uint8_t* record, uint8_t* bitmap) {
  // With no saved copy the set passes without propagation, and the bitmap is left as the caller
  // gave it.
  if (!s->work || !s->work->saved) return true;
  // Without the copy the chapter list cannot be compared, and a set that was not carried through must not pass.
  ChapterCopy before(s);
  // This copy is made after the SET handler has run, unlike the one in RunStatusSet, so the
  // comparison further down finds only what the rules changed in the list.
  if (!before.ok) return false;
  // The flag is lowered while the rules run and raised again at the end. A return added in between
  // would leave it lowered.
  const bool uiModeChange = GetSetting(s, Setting::pdmUIModeChange) == 1;
  if (uiModeChange) SetSetting(s, Setting::pdmUIModeChange, 0);
  {
    if (row.primary) ReapplySetting(s, row.primary);
    ReapplyForItem(s, row.id, record);
    // The field is noted before it is written, so that a later failure of the set writes the
    // restored value back to the INI.
    JournalFieldStore(s, Setting::pdmPrnMethod, false);
    if (SettingRow* method = FindSettingById(s, Setting::pdmPrnMethod)) WriteField(s->printer, s, method, SetIniPath(s));
    auto* dm = reinterpret_cast<DEVMODEW*>(s->record->bytes);
    // The sync below may overwrite the public paper size and dimensions, so they are taken first.
    // 256 is DMPAPER_USER.
    const bool userSize = dm->dmPaperSize == 256;
    const short width = dm->dmPaperWidth, length = dm->dmPaperLength;
    SyncPublicFromSettings(s, s->record, 3);
    if (row.id == 7 && RecordU32(record, 4) == 256) {
      // The public fields are in tenths of a millimetre, the record in the user's unit.
      uint8_t tenths[16];
      // The first 8 bytes, version and paper size, go over unchanged; only the width and length at
      // bytes 8 and 12 are converted.
      std::memcpy(tenths, record, 8);
      const uint32_t width = UserUnitsToTenths(s, RecordU32(record, 8)), length = UserUnitsToTenths(s, RecordU32(record, 12));
      std::memcpy(tenths + 8, &width, 4);
      std::memcpy(tenths + 12, &length, 4);
      ApplyCustomPaperFromRecord(s, tenths);
    } else if (dm->dmPaperSize == 256 && userSize) {
      // The paper was a user size before the sync and still is: its earlier dimensions return, and
      // the field bits say that the dimensions define the paper and not the size code.
      dm->dmPaperWidth = width;
      dm->dmPaperLength = length;
      dm->dmFields = (dm->dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    }
    if (GetApiVersion() < 6 && row.id == 35) SetSetting(s, Setting::pdmUseUserMacro, 1);
    ReapplyKeepingFinishing(s, nullptr);
    NotifySettingsRefreshed(s);
    if (bitmap) {
      // The bitmap is built after the last rule has run, from an empty state, so it describes the
      // final settings.
      std::memset(bitmap, 0, static_cast<size_t>(ItemBitmapBytes()));
      if (OwnItemChanged(s, row.id, record)) SetBit(bitmap, row.id);
      if (row.id == 66 && Changed(s, Setting::pdmExtOutput2ReverseCoverOutside)) {
        // At most one of the two bits is raised, and item 64 goes first when its setting is
        // available.
        if (IsApiSettingAvailable(s, Setting::pdmFuncSelectBack, 0, 3)) SetBit(bitmap, 64);
        else if (IsApiSettingAvailable(s, Setting::pdmFuncSelectReverseCover, 0, 3)) SetBit(bitmap, 65);
      }
      FillChangedBitmap(s, bitmap, row.id);
    }
    // A changed chapter list is saved with or without a bitmap: the next get reloads the list from the store.
    CompareBlock compare{before.copy, s->work->chapterList, 0};
    ChapterApiOperation(s, ChapterApi::Compare, &compare);
    if (compare.result && bitmap) SetBit(bitmap, 67);
    if (row.id == 67 || compare.result) SaveAllSettings(s);
  }
  if (uiModeChange) SetSetting(s, Setting::pdmUIModeChange, 1);
  return true;
}

// Gate - the availability checks before the SET handler; the error code, or 0 to go on.
uint32_t Gate(SettingsSession* s, const StatusItemRow& row, const uint8_t* record) {
  const uint32_t item = row.id;
  switch (item) {
    case 5: case 35: case 39: case 42: case 43: case 46: case 48: case 51: case 79:
      // These items need their primary setting's node enabled before the general hidden and denied
      // test is reached.
      if (!IsSettingNodeEnabled(s, row.primary)) return ApiError::NotSupported;
      break;
    default: break;
  }
  if (((item >= 29 && item <= 33) || (item >= 76 && item <= 78)) && IsTerminalServerSession(s))
    return ApiError::TerminalServerLock;
  const bool macroItem = item == 34 || item == 35 || (item >= 38 && item <= 43) || item == 46 || item == 49 ||
                         item == 257 || (item >= 265 && item <= 269);
  if (macroItem) {
    // An answer of -1 or 0 skips the test; any other answer lets these items be set only while
    // user macros are in use.
    int32_t offered = CapsAnswer(s, 270, nullptr);
    if (offered != -1 && offered != 0 && !IsUserMacroInUse(s)) return ApiError::MacrosNotInUse;
  }
  if ((item == 70 || item == 71) && GetApiVersion() < 15) return ApiError::NotSupported;
  // With no primary setting, or no node for it, there is no state that could refuse the set.
  if (!row.primary) return 0;
  ModelItemRef node = FindSettingNodeForApi(s, row.primary);
  if (!node) return 0;
  const bool hidden = IsItemOptionHidden(s, node, 0) != 0;
  const bool denied = IsItemOptionDenied(s, node, 0) != 0;
  if (!hidden && !denied) return 0;
  // A denied item 19 can still be set if the record's word at byte 28 is nonzero and the sort type
  // is neither hidden nor denied. If it is hidden as well, it falls through to the refusal at the
  // end.
  if (item == 19 && denied && !hidden) {
    ModelItemRef sort = FindSettingNodeForApi(s, Setting::pdmSortType);
    bool sortFree = !sort || (!IsItemOptionHidden(s, sort, 0) && !IsItemOptionDenied(s, sort, 0));
    if (RecordU32(record, 28) != 0 && sortFree) return 0;
    return ApiError::Refused;
  }
  if (item == 28 && denied && !hidden) return 0;
  // Items 265 to 269 go on even when their primary setting is hidden; item 28 above goes on only
  // when it is denied but visible.
  if (item >= 265 && item <= 269) return 0;
  if (item == 15 && IsDuplexLocked(s)) return 0;
  if (item == 14 && IsNupKindLocked(s)) return 0;
  return ApiError::Refused;
}

// The code is read without changing it, so that a successful call can put back what was there
// before. Without a block it reads as 0.
uint32_t RawLastError(SettingsSession* s) { return s->work && s->work->apiBlock ? s->work->apiBlock->lastError : 0; }

}  // namespace

void ReapplySettingRules(SettingsSession* s, uint32_t id) {
  // The walk does not end at the first match: if several model items carry the setting, each has
  // its assignments applied.
  for (ModelItemRef item = FirstModelItem(s); item; item = ItemNext(item))
    if (ItemSettingId(item) == id) ApplyItemAssignments(s, item);
}

const StatusItemRow* GetStatusItemRow(uint32_t id, int version) {
  if (id == 0) return nullptr;
  // Both limits are needed, the interface version's last id and the table's own size. Id 0 is
  // turned away first because id - 1 would wrap around.
  if (id <= GetLastStatusItemId(kLowRange, version) && id <= kLowCount) return &kLow[id - 1];
  if (id >= kHighItemBase && id <= GetLastStatusItemId(kHighRange, version) && id < kHighItemBase + kHighCount)
    return &kHigh[id - kHighItemBase];
  return nullptr;
}

bool HasSupportedStatusRow(uint32_t id, int version) {
  const StatusItemRow* row = GetStatusItemRow(id, version);
  return row && row->supported;
}

int CheckItemRecordVersion(uint32_t, const uint8_t* record, uint32_t latest, int mode) {
  if (!record) return 2;
  // With latest 1, a record of version 2 gives 1 in most modes, and the set runs and returns the
  // latest version; in mode 2 it gives 2, and RunStatusSet returns the latest version without
  // changing anything.
  if (RecordU32(record, 0) > latest) return mode == 2 ? 2 : 1;
  return 0;
}

int CompareRecordVersion(uint32_t, uint32_t latest, int32_t version) {
  // The answer is 0 for the latest version, 1 for an older one and 2 for a newer one; a version of
  // 0 stands for the latest.
  if (version == 0 || static_cast<uint32_t>(version) == latest) return 0;
  // A negative version is no version a caller can have been written for: it reads as newer than any.
  if (version < 0) return 2;
  return static_cast<uint32_t>(version) < latest ? 1 : 2;
}

const char16_t* SetIniPath(SettingsSession* s) {
  StoreJournal* journal = t_journal;
  // During a set on this session the path comes from the journal, which looks it up at most once;
  // at other times it is looked up on each call.
  return journal && journal->s == s ? journal->IniPath() : GetUserIniPath(s);
}

void JournalFieldStore(SettingsSession* s, uint32_t id, bool actionWord, bool printerData) {
  StoreJournal* journal = t_journal;
  if (!journal || journal->s != s) return;
  // One entry per field and writer is enough, because the rollback writes the restored value and
  // not a history. Entries for remembered texts are no match here, as they are rolled back
  // differently.
  for (int i = 0; i < journal->count; ++i)
    if (journal->entries[i].id == id && journal->entries[i].actionWord == actionWord &&
        journal->entries[i].printerData == printerData && !journal->entries[i].rememberedBit)
      return;
  if (journal->count < kJournalSize) journal->entries[journal->count++] = {id, actionWord, printerData, 0, {}};
}

void JournalPrinterDataValue(SettingsSession* s, const char16_t* name) {
  StoreJournal* journal = t_journal;
  // One value is kept per set, the first one named. The call has to come before the write, since
  // the old bytes are read from the printer here.
  if (!journal || journal->s != s || journal->value.name) return;
  StoreJournal::Value& v = journal->value;
  v.name = name;
  DWORD needed = 0;
  const DWORD status = GetPrinterDataW(s->printer, const_cast<LPWSTR>(name), &v.type, v.data, sizeof v.data, &needed);
  v.present = status == ERROR_SUCCESS;
  v.bytes = v.present ? needed : 0;
  // A value too long to keep is left alone rather than removed.
  if (status == ERROR_MORE_DATA) v.name = nullptr;
}

void JournalRememberedField(SettingsSession* s, uint32_t bit, uint32_t id) {
  StoreJournal* journal = t_journal;
  SettingRow* row = FindSettingById(s, id);
  if (!journal || journal->s != s || !row || !bit) return;
  for (int i = 0; i < journal->count; ++i)
    if (journal->entries[i].rememberedBit == bit) return;
  if (journal->count >= kJournalSize) return;
  StoreJournal::Entry& entry = journal->entries[journal->count++];
  entry = {id, false, false, bit, {}};
  // The remembered text as the store holds it: read into the emptied setting, then the setting put back.
  char session[kRememberedBytes] = {};
  // With A in the session and B in the store: this swap leaves the setting empty and A in the
  // buffer, the load brings B into the setting, and the last swap returns A to the setting and
  // leaves B in the entry.
  SwapText(s, row, session);
  LoadRememberedJobFields(s, bit);
  std::memcpy(entry.remembered, session, kRememberedBytes);
  SwapText(s, row, entry.remembered);
}

int32_t GetStatusItem(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version) {
  const StatusItemRow* row = GetStatusItemRow(item);
  if (!row) {
    SetApiLastError(s, ApiError::Internal);
    return -1;
  }
  if (!row->supported) {
    SetApiLastError(s, ApiError::NotSupported);
    return -1;
  }
  // An item without a GET handler fails here with the last error unchanged.
  if (!row->get) return -1;
  ApiPrinter printer(s);
  if (!printer.ok()) {
    SetApiLastError(s, ApiError::Internal);
    return -1;
  }
  const uint32_t before = RawLastError(s);
  // A handler that fails without setting a code of its own thus reports Internal; after a success
  // the earlier code is put back.
  SetApiLastError(s, ApiError::Internal);
  const int comparison = CompareRecordVersion(item, row->latest, version);
  if (comparison == 2) {
    SetApiLastError(s, ApiError::RecordTooNew);
    return -1;
  }
  int32_t result = row->get(s, item, record, version);
  if (record) {
    // A caller of an older version gets its own version stamped, one that passed 0 or the latest
    // gets the latest. The stamp is written even when the handler failed.
    uint32_t stamped = comparison == 1 ? static_cast<uint32_t>(version) : row->latest;
    std::memcpy(record, &stamped, 4);
  }
  if (result != -1) SetApiLastError(s, before);
  return result;
}

namespace {

// SetRowFor - the row of an item a set can run for; null with the last error set otherwise.
const StatusItemRow* SetRowFor(SettingsSession* s, uint32_t item, const uint8_t* record) {
  // The order of the tests decides which error is reported: an unsupported item given no record
  // answers NotSupported, not NoRecord.
  const StatusItemRow* row = GetStatusItemRow(item);
  if (!row) return SetApiLastError(s, ApiError::Internal), nullptr;
  if (!row->supported) return SetApiLastError(s, ApiError::NotSupported), nullptr;
  if (!record) return SetApiLastError(s, ApiError::NoRecord), nullptr;
  if (!row->set) return SetApiLastError(s, ApiError::Internal), nullptr;
  return row;
}

// RunStatusSet - the transaction on a session whose printer is open: the snapshots, the stored settings re-read
// (when asked), the set, its propagation and verification, and the whole rollback when any of it fails.
int32_t RunStatusSet(SettingsSession* s, const StatusItemRow* row, uint8_t* record, uint8_t* bitmap, int mode,
                     bool reread) {
  const uint32_t item = row->id;
  // The handle is kept for the rollback, which passes it to every direct writer.
  const HANDLE printer = s->printer;
  const int versionCheck = CheckItemRecordVersion(item, record, row->latest, mode);
  if (versionCheck == 2) return static_cast<int32_t>(row->latest);

  // Every snapshot is taken before anything changes; one that cannot be had ends the call untouched.
  void* settings = SnapshotSettings(s);
  void* third = SnapshotThirdBlock(s);
  ChapterCopy chapters(s);
  if (!settings || !third || !chapters.ok) {
    RestoreSettingsSnapshot(s, settings, 0);
    RestoreThirdBlockSnapshot(s, third, 0);
    SetApiLastError(s, ApiError::Internal);
    return -1;
  }
  StoreJournal journal;
  journal.s = s;
  // The previous pointer is put back at the end, so a set started inside another leaves the outer
  // one's journal in place.
  StoreJournal* outer = t_journal;
  // From here until the pointer is put back there must be no return, or t_journal would point at a
  // dead stack frame. For that reason a failed allocation of the second block is handled inside
  // the loop below.
  t_journal = &journal;

  // This is noted before the set changes anything and used after it, to reset the shift if the
  // margin has ended up off.
  const int marginNoted = NoteMarginForLayoutItem(s, item);
  if (reread) {
    LoadStoredSettings(s, printer, 1);
    // The re-read has just found the settings-INI path and left it in the session: the set's stores take it.
    if (s->work && s->modelInfo && s->record && s->rows) journal.TakeIniPath(s->work->settingsIniPath);
  }
  // The device configuration as just re-read: the set may change it (the authentication mode of item 60).
  void* second = GlobalAlloc(GPTR, kSecondBlockSize);
  if (second) std::memcpy(second, GetSecondBlock(s), kSecondBlockSize);
  RefreshLockMap(s);

  // The result stays -1 until every step has passed, so each break leads to the one rollback
  // below.
  int32_t result = -1;
  do {
    if (!second) {
      SetApiLastError(s, ApiError::Internal);
      break;
    }
    if (uint32_t code = Gate(s, *row, record)) {
      SetApiLastError(s, code);
      break;
    }
    const uint32_t before = RawLastError(s);
    // As in the get, a handler that fails without a code of its own reports Refused.
    SetApiLastError(s, ApiError::Refused);
    if (row->set(s, item, record, bitmap, mode) != 1) break;
    SetApiLastError(s, before);
    if (!PropagateAfterSet(s, *row, record, bitmap)) {
      SetApiLastError(s, ApiError::Internal);
      break;
    }
    if (bitmap && CapsAnswer(s, 34, nullptr) == 0) bitmap[ItemByte(18)] &= ~ItemMask(18);
    // Verification comes after propagation, because the rules may have moved the value away from
    // what the record asked for. A row without a verifier passes.
    if (row->verify && row->verify(s, item, record, bitmap, mode) != 1) {
      SetApiLastError(s, ApiError::Refused);
      break;
    }
    if (marginNoted && !GetSetting(s, Setting::pdmFuncSelectMargin)) ResetShiftIfMarginOff(s);
    result = versionCheck == 1 ? static_cast<int32_t>(row->latest) : 0;
    // After a successful set the settings no longer count as a preset, except for items 50 and 56.
    if (item != 50 && item != 56) SetSettingCode(s, Setting::pdmPresetNo, kPresetNoneCode);
  } while (false);

  const bool failed = result == -1;
  // The journal is unhooked before the rollback, so the rollback's own writes are not noted in it.
  t_journal = outer;
  // The session values must be back before the journal is replayed, since the writers below store
  // what the session holds at that moment.
  RestoreSettingsSnapshot(s, settings, failed);
  RestoreThirdBlockSnapshot(s, third, failed);
  if (second) {
    if (failed) std::memcpy(GetSecondBlock(s), second, kSecondBlockSize);
    GlobalFree(second);
  }
  if (failed) {
    chapters.RestoreInto(s);
    // A failed set reports no changed items, even if the bitmap had been filled before
    // verification failed.
    if (bitmap) std::memset(bitmap, 0, static_cast<size_t>(ItemBitmapBytes()));
    // What the set stored outside the session goes back to the restored values.
    for (int i = journal.count - 1; i >= 0; --i) {
      SettingRow* stored = FindSettingById(s, journal.entries[i].id);
      if (!stored) continue;
      if (uint32_t bit = journal.entries[i].rememberedBit) {
        // The old text is swapped into the setting, stored from there and swapped out again, so
        // the session ends with its restored text.
        SwapText(s, stored, journal.entries[i].remembered);
        StoreRememberedJobField(s, bit);
        SwapText(s, stored, journal.entries[i].remembered);
        continue;
      }
      if (journal.entries[i].printerData) WriteFieldToPrinterData(printer, s, stored);
      else if (journal.entries[i].actionWord) WriteActionField(printer, s, stored, journal.IniPath());
      else WriteField(printer, s, stored, journal.IniPath());
    }
    if (const StoreJournal::Value& v = journal.value; v.name) {
      if (v.present) SetPrinterDataValue(printer, v.data, v.bytes, v.type, v.name);
      else DeletePrinterDataW(printer, const_cast<LPWSTR>(v.name));
    }
    // This comes last, when the session and the direct stores are both back at their earlier
    // values.
    SaveAllSettings(s);
  }
  return result;
}

}  // namespace

int32_t SetStatusItem(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode) {
  const StatusItemRow* row = SetRowFor(s, item, record);
  if (!row) return -1;
  // Full access is tried first. If the printer does not open that way, the set still runs on a
  // handle with the default access, and it fails here only if both fail.
  ApiPrinter full(s, kPrinterAllAccess);
  ApiPrinter plain(full.ok() ? nullptr : s);
  if (!full.ok() && !plain.ok()) return SetApiLastError(s, ApiError::Internal), -1;
  return RunStatusSet(s, row, record, bitmap, mode, true);
}

int32_t SetStatusItemInMemory(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode) {
  const StatusItemRow* row = SetRowFor(s, item, record);
  if (!row) return -1;
  // The session's own open printer is used and the stored settings are not re-read, so values that
  // exist only in memory stay and are what the set works on.
  if (!s->printer) return SetApiLastError(s, ApiError::Internal), -1;
  return RunStatusSet(s, row, record, bitmap, mode, false);
}

// The single-value items ---------------------------------------------------------------------------------------

namespace {

constexpr int32_t kValueRecordSize = 32;

uint32_t ValueSetting(uint32_t item) {
  // The row is taken without asking for the interface version, and ids outside 1 to 79 give 0,
  // which the set and the verifier treat as a failure.
  const StatusItemRow* row = item >= 1 && item <= kLowCount ? &kLow[item - 1] : nullptr;
  return row ? row->primary : 0;
}

// These items have a public DEVMODE counterpart whose dmFields bit must be raised with the value;
// 0 means there is none.
DWORD FieldBitOf(uint32_t item) {
  switch (item) {
    case 2: return DM_DEFAULTSOURCE;
    case 5: return DM_COLOR;
    case 6: return DM_ORIENTATION;
    case 9: return DM_COPIES;
    default: return 0;
  }
}

}  // namespace

int32_t ValueItemSet(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const uint32_t id = ValueSetting(item);
  const uint32_t value = RecordU32(record, 4);
  // Both refusals come before the first write, so a value that is not allowed leaves the settings
  // as they were.
  if (!id || !Allowed(s, id, value)) return -1;
  if (item == 29 && !IsCompanionToolInstalled(s, kCompanionGatherDesk)) return -1;
  SetSetting(s, id, value);
  if (DWORD bit = FieldBitOf(item)) reinterpret_cast<DEVMODEW*>(s->record->bytes)->dmFields |= bit;
  if (item >= 29 && item <= 33) {
    // Items 29 to 33 are written to the store at once, outside the session's snapshots, so the
    // field goes into the journal first.
    JournalFieldStore(s, id, true);
    WriteActionField(s->printer, s, FindSettingById(s, id), SetIniPath(s));
  }
  return 1;
}

int32_t ValueItemVerify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const uint32_t id = ValueSetting(item);
  // The value is read again after the rules have run, so a set whose value a rule has replaced
  // fails and is rolled back.
  return id && RecordU32(record, 4) == static_cast<uint32_t>(GetSetting(s, id)) ? 1 : -1;
}

int32_t ValueItemGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t) {
  // A null record asks for the size alone. Otherwise only bytes 4 to 7 are filled; the version at
  // byte 0 is stamped by GetStatusItem.
  if (!record) return kValueRecordSize;
  uint32_t value = static_cast<uint32_t>(GetSetting(s, ValueSetting(item)));
  std::memcpy(record + 4, &value, 4);
  return kValueRecordSize;
}

int32_t VerifyItemAlways(SettingsSession*, uint32_t, uint8_t*, uint8_t*, int) { return 1; }

int32_t VerifyItemFeatureFlag(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t*, int) {
  const uint32_t id = FindItemFeatureSetting(item);
  if (!id) return -1;
  // The word at byte 28 is the function switch. A record that turns the function off passes
  // unchecked, while one that turns it on needs the feature's setting to be nonzero after the
  // rules.
  if (RecordU32(record, 28) == 0) return 1;
  return GetSetting(s, id) ? 1 : -1;
}

}  // namespace hlcs::exc
