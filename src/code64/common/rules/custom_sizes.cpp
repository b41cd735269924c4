// Custom paper sizes: index table, the session's size table and its sync, unit conversions, sort-option test.
#include "rules/custom_sizes.h"

#include <cstring>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "model/model_pack.h"
#include "record/access.h"
#include "record/history.h"
#include "record/paper_codes.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"

namespace hlcs::core {

namespace {

struct IndexPair {
  int index;
  uint32_t code;
};
constexpr IndexPair kIndexTable[] = {
#define CUSTOM_SIZE_INDEX(index, code) {index, code},
#include "rules/tables/custom_size_index.def"
#undef CUSTOM_SIZE_INDEX
    {0, 0}};

struct SlotSettings {
  uint32_t width, length, tray, orientation;
};
constexpr SlotSettings kSlotSettings[] = {
#define CUSTOM_SIZE_SLOT(width, length, tray, orientation) {width, length, tray, orientation},
#include "rules/tables/custom_size_slots.def"
#undef CUSTOM_SIZE_SLOT
    {0, 0, 0, 0}};

constexpr int kCustomSizeSlots = 10;
static_assert(sizeof kSlotSettings / sizeof kSlotSettings[0] == kCustomSizeSlots + 1);
static_assert(sizeof kIndexTable / sizeof kIndexTable[0] == kCustomSizeEntries + 1);

// The edit fields of one custom size.
enum : uint32_t { kEditName = 915, kEditWidth = 916, kEditLength = 917, kEditTray = 918, kEditOrient = 919 };
constexpr uint32_t kSyncedBit = 0x4000000;  // change word: the custom sizes are synchronised

// Display strings: the default name of custom size n is 109 + n; the two user-size names.
constexpr uint32_t kSlotNameString = 109;
constexpr uint32_t kPaperUserSizeString = 752;
constexpr uint32_t kPaperPrintUserSizeString = 753;

CustomSizeEntry* EntryOf(SettingsSession* s, int n) {
  if (n < 0 || n >= kCustomSizeEntries) return nullptr;
  CustomSizeEntry* table = GetCustomSizeTable(s);
  return table ? &table[n] : nullptr;
}

// AnsiName - a 64-byte ANSI name field as UTF-16 (buffer of 260 characters).
void AnsiName(const char* name, char16_t* out) {
  size_t n = 0;
  while (n < 64 && name[n]) ++n;
  out[0] = 0;
  AnsiToWide(name, static_cast<int>(n), out, 260);
}

// StoreAnsiName - a UTF-16 text into a 64-byte ANSI name field: at most 63 bytes and a terminator.
void StoreAnsiName(const char16_t* text, char* field) {
  std::memset(field, 0, 64);
  WideToAnsi(text, field, 63);
}

// CopyEditFieldsToSlot - the edit fields' width, length, tray and orientation into the settings of slot n.
void CopyEditFieldsToSlot(SettingsSession* s, int n) {
  if (n < 0 || n >= kCustomSizeSlots) return;
  const SlotSettings& slot = kSlotSettings[n];
  SetSetting(s, slot.width, GetSetting(s, kEditWidth));
  SetSetting(s, slot.length, GetSetting(s, kEditLength));
  SetSetting(s, slot.tray, GetSetting(s, kEditTray));
  SetSetting(s, slot.orientation, GetSetting(s, kEditOrient));
}

}  // namespace

int GetCustomSizeSlotCount(const SettingsSession*) { return kCustomSizeSlots; }

int GetCustomSizeIndexCount(const SettingsSession* s) { return GetCustomSizeSlotCount(s) + 2; }

int IsCustomSizeCode(uint32_t code) {
  const auto c = static_cast<uint16_t>(code);
  return c >= kPaperCustomFirst && c <= kPaperCustomLast ? 1 : 0;
}

int CustomSizeIndexOfCode(const SettingsSession* s, uint32_t code) {
  const int count = GetCustomSizeIndexCount(s);
  for (int i = 0; i < count && kIndexTable[i].code; ++i)
    if (kIndexTable[i].code == code) return kIndexTable[i].index;
  return 0;
}

uint32_t CustomSizeCodeOfIndex(const SettingsSession*, int index, int count) {
  if (count < index) return 0;
  for (int i = 0; i < count && kIndexTable[i].code; ++i)
    if (kIndexTable[i].index == index) return kIndexTable[i].code;
  return 0;
}

CustomSizeEntry* GetCustomSizeTable(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  if (!s->work->customSizes)
    s->work->customSizes = static_cast<CustomSizeEntry*>(AllocZero(sizeof(CustomSizeEntry) * kCustomSizeEntries));
  return s->work->customSizes;
}

// SyncCustomSizes - once per session: every stored size into the table (the record is put back afterwards),
// then the table into the slot settings.
void SyncCustomSizes(SettingsSession* s) {
  if (!s || !s->work) return;
  if (GetChangeFlags(s) & kSyncedBit) return;
  const int count = GetCustomSizeSlotCount(s);
  PushSettingsHistory(s);
  for (int n = 0; n < count; ++n) {
    LoadCustomSize(s, n);
    SettingsToCustomSize(s, n);
  }
  PopSettingsHistory(s, 1);
  for (int n = 0; n < count; ++n) ApplyCustomSizeEntry(s, n);
  RaiseChangeFlags(s, kSyncedBit);
}

// LoadCustomSize - size n into the edit fields and the settings of its slot.
void LoadCustomSize(SettingsSession* s, int n) {
  if (!s || !s->work) return;
  for (uint32_t id = kEditName; id <= kEditOrient; ++id) SetSetting(s, id, 0);
  // Until settings files can be read every size is empty, as for a missing section.
  // TODO: section FreeSize<n><language> of the settings INI into 915-919 (RestoreSettingsFile, flags 128).
  CopyEditFieldsToSlot(s, n);
}

// CustomSizeToSettings - table entry n into the edit fields.
void CustomSizeToSettings(SettingsSession* s, int n) {
  CustomSizeEntry* e = EntryOf(s, n);
  if (!e) return;
  char16_t name[260];
  AnsiName(e->userName, name);
  WriteSettingString(s, FindSettingById(s, kEditName), name);
  SetSettingCode(s, kEditWidth, static_cast<uint32_t>(e->width));
  SetSettingCode(s, kEditLength, static_cast<uint32_t>(e->length));
  SetSetting(s, kEditTray, static_cast<uint16_t>(e->tray));
  SetSetting(s, kEditOrient, static_cast<uint16_t>(e->orientation));
}

// SettingsToCustomSize - the edit fields into table entry n, with its list and second names: the slot's
// display name, or in the graphics library the user's name.
void SettingsToCustomSize(SettingsSession* s, int n) {
  CustomSizeEntry* e = EntryOf(s, n);
  if (!e) return;
  e->width = static_cast<int32_t>(GetSettingCode(s, kEditWidth));
  e->length = static_cast<int32_t>(GetSettingCode(s, kEditLength));
  e->tray = static_cast<int16_t>(GetSetting(s, kEditTray));
  e->orientation = static_cast<int16_t>(GetSetting(s, kEditOrient));
  char16_t text[260] = {};
  SettingRow* nameRow = FindSettingById(s, kEditName);
  if (nameRow && nameRow->Size() <= 260) ReadSettingString(s, nameRow, text);
  StoreAnsiName(text, e->userName);
  if (CurrentVariant().customSizeNamesFromUser) {
    std::memcpy(e->secondName, e->userName, sizeof e->userName);
    std::memcpy(e->listName, e->userName, sizeof e->userName);
    return;
  }
  LoadDisplayString(s, kSlotNameString + static_cast<uint32_t>(n), text, 260, 1);
  StoreAnsiName(text, e->secondName);
  std::memcpy(e->listName, e->secondName, sizeof e->secondName);
}

// ApplyCustomSizeEntry - table entry n into the four settings of slot n.
void ApplyCustomSizeEntry(SettingsSession* s, int n) {
  if (n < 0 || n >= GetCustomSizeSlotCount(s)) return;
  CustomSizeEntry* e = EntryOf(s, n);
  if (!e) return;
  const SlotSettings& slot = kSlotSettings[n];
  SetSetting(s, slot.width, static_cast<uint32_t>(e->width));
  SetSetting(s, slot.length, static_cast<uint32_t>(e->length));
  SetSetting(s, slot.tray, static_cast<uint16_t>(e->tray));
  SetSetting(s, slot.orientation, static_cast<uint16_t>(e->orientation));
}

// CopyFreeSizeToSlot - the paper or print user size into table entry n: its display name as
// UTF-16 in the list name, then its width, length, tray and orientation. Other codes change nothing.
void CopyFreeSizeToSlot(SettingsSession* s, uint32_t code, int n) {
  uint32_t stringId, first;
  if (code == kPaperUserSize) {
    stringId = kPaperUserSizeString;
    first = 340;  // pdmPaperFreeSizeWidth .. pdmPaperFreeSizeOrient
  } else if (code == kPaperPrintUserSize) {
    stringId = kPaperPrintUserSizeString;
    first = 344;  // pdmPrintFreeSizeWidth .. pdmPrintFreeSizeOrient
  } else {
    return;
  }
  CustomSizeEntry* e = EntryOf(s, n);
  if (!e) return;
  char16_t name[32] = {};
  LoadDisplayString(s, stringId, name, 32, 1);
  static_assert(sizeof name == sizeof e->listName);
  std::memcpy(e->listName, name, sizeof name);
  e->width = static_cast<int32_t>(GetSettingCode(s, first));
  e->length = static_cast<int32_t>(GetSettingCode(s, first + 1));
  e->tray = static_cast<int16_t>(GetSetting(s, first + 2));
  e->orientation = static_cast<int16_t>(GetSetting(s, first + 3));
}

// HundredthsInchToTenthMm - rounded up far enough that converting back gives x again; the arithmetic is wide
// enough for any input, and a result beyond 32 bits is held at the largest value.
uint32_t HundredthsInchToTenthMm(uint32_t x) {
  uint64_t result = static_cast<uint64_t>(x) * 254 / 100;
  while (result * 100 / 254 < x) ++result;
  return result > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(result);
}

uint32_t TenthMmToHundredthsInch(uint32_t x) { return static_cast<uint32_t>(static_cast<uint64_t>(x) * 100 / 254); }

// HasOption119 - whether the sort-type item offers a choice: its options not hidden now, mapped to their
// stored values, are neither none nor only the value 0.
int HasOption119(SettingsSession* s) {
  // TODO: the enabled values of ListOptionValues (application-interface option lists) instead of the item's.
  ModelItemRef item = GetItemNode(s, Setting::pdmSortType);
  if (!item || OptionLayoutOf(ItemTypeFlags(item)) != OptionLayout::kList) return 0;
  const SettingRow* row = FindSettingById(s, Setting::pdmSortType);
  int count = 0;
  uint32_t firstValue = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const auto code = static_cast<uint32_t>(Load64(o + 8));
    if (IsItemOptionHidden(s, item, code)) continue;
    if (count++ == 0) firstValue = row ? MapCodeToValue(s, row, code) : code;
  }
  return count > 1 || (count == 1 && firstValue != 0) ? 1 : 0;
}

}  // namespace hlcs::core
