// Custom paper sizes: index table, the session's size table and its sync, unit conversions, sort-option test.
#include "rules/custom_sizes.h"

#include <cstring>
#include <iterator>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "model/model_pack.h"
#include "record/access.h"
#include "record/history.h"
#include "record/paper_codes.h"
#include "record/value_codes.h"
#include "record/user_units.h"
#include "record/variant.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/option_lists.h"
#include "storage/identity.h"
#include "storage/language.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"
#include "win/windows.h"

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

// The edit fields of one custom size, and the source set in the same order.
enum : uint32_t { kEditName = 915, kEditWidth = 916, kEditLength = 917, kEditTray = 918, kEditOrient = 919 };
constexpr uint32_t kSourceOffset = uint32_t{Setting::wdmSrcFreeSizeName} - uint32_t{kEditName};
static_assert(uint32_t{Setting::wdmFreeSizeName} == uint32_t{kEditName} &&
              uint32_t{Setting::wdmSrcFreeSizeOrient} == uint32_t{kEditOrient} + kSourceOffset);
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

// AnsiName - a 64-byte ANSI name field as UTF-16 (buffer of kPathChars characters).
void AnsiName(const char* name, char16_t* out) {
  size_t n = 0;
  while (n < 64 && name[n]) ++n;
  out[0] = 0;
  AnsiToWide(name, static_cast<int>(n), out, kPathChars);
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

int IsSlotCustomSizeCode(const SettingsSession* s, uint32_t code) {
  const int count = GetCustomSizeSlotCount(s);
  // One pass: an entry of the code counts when it is the first entry of a slot's index.
  for (int i = 0; i < count && kIndexTable[i].code; ++i) {
    const int index = kIndexTable[i].index;
    if (kIndexTable[i].code == code && index >= 0 && index < count && CustomSizeCodeOfIndex(s, index, count) == code)
      return 1;
  }
  return 0;
}

CustomSizeEntry* GetCustomSizeTable(SettingsSession* s) {
  if (!s || !s->work) return nullptr;
  if (!s->work->customSizes)
    s->work->customSizes = static_cast<CustomSizeEntry*>(AllocZero(sizeof(CustomSizeEntry) * kCustomSizeEntries));
  return s->work->customSizes;
}

namespace {

// ReadSizeSection - the five fields of a size (edit or source set) from its section of the settings INI, lent the
// printer's name for the transfer; the fields are cleared first, so a missing section leaves them empty. With
// reads, through them (the file read once for several sizes).
void ReadSizeSection(SettingsSession* s, const char16_t* section, uint32_t first, uint32_t flags,
                     SettingsFileReads* reads = nullptr) {
  if (!s || !s->work || !section) return;
  PrinterNameLoan loan(s, section);
  for (uint32_t id = first; id < first + 5; ++id) SetSetting(s, id, 0);
  if (reads) reads->Restore(s->printer, flags);
  else RestoreSettingsFile(s, s->printer, GetUserIniPath(s), flags);
}

// LoadSize - LoadCustomSizeEntry of section through reads (or alone without them).
void LoadSize(SettingsSession* s, const char16_t* section, SettingsFileReads* reads) {
  if (!s || !s->work || !section) return;
  ReadSizeSection(s, section, kEditName, FileFlag::CustomSize, reads);
  ApplyFreeSizeToSlotSettings(s, section);
}

}  // namespace

// SyncCustomSizes - once per session: every stored size into the table (the record is put back afterwards),
// then the table into the slot settings. The settings INI is read once, under one hold of the mutex, for all.
void SyncCustomSizes(SettingsSession* s) {
  if (!s || !s->work) return;
  if (GetChangeFlags(s) & kSyncedBit) return;
  const int count = GetCustomSizeSlotCount(s);
  PushSettingsHistory(s);
  {
    SettingsFileReads reads(s, GetUserIniPath(s));
    for (int n = 0; n < count; ++n) {
      char16_t section[64];
      FormatFreeSizeKey(section, n, s);
      LoadSize(s, section, &reads);
      SettingsToCustomSize(s, n);
    }
  }
  PopSettingsHistory(s, 1);
  for (int n = 0; n < count; ++n) ApplyCustomSizeEntry(s, n);
  RaiseChangeFlags(s, kSyncedBit);
}

void FormatFreeSizeKey(char16_t* buffer, int n, SettingsSession* s) {
  if (!buffer) return;
  const char16_t* code = GetLanguageCode(s);
  hlcs_snwprintf(buffer, 64, u"FreeSize%d%s", n, code ? code : u"");
}

// LoadCustomSize - size n into the edit fields and the settings of its slot.
void LoadCustomSize(SettingsSession* s, int n) {
  char16_t section[64];
  FormatFreeSizeKey(section, n, s);
  LoadCustomSizeEntry(s, section);
}

void LoadCustomSizeEntry(SettingsSession* s, const char16_t* section) { LoadSize(s, section, nullptr); }

void LoadSourceCustomSize(SettingsSession* s, int n) {
  char16_t section[64];
  FormatFreeSizeKey(section, n, s);
  LoadSourceCustomSizeEntry(s, section);
}

void LoadSourceCustomSizeEntry(SettingsSession* s, const char16_t* section) {
  ReadSizeSection(s, section, kEditName + kSourceOffset, FileFlag::SourceSize);
}

void SaveCustomSize(SettingsSession* s, int n) {
  char16_t section[64];
  FormatFreeSizeKey(section, n, s);
  SaveCustomSizeEntry(s, section);
}

void SaveCustomSizeEntry(SettingsSession* s, const char16_t* section) {
  if (!s || !s->work || !section) return;
  {
    PrinterNameLoan loan(s, section);
    SaveSettingsFile(s, s->printer, GetUserIniPath(s), FileFlag::CustomSize);
  }
  ApplyFreeSizeToSlotSettings(s, section);
}

int ApplyFreeSizeToSlotSettings(SettingsSession* s, const char16_t* section) {
  if (!s || !section) return 0;
  for (int n = 0; kSlotSettings[n].width; ++n) {
    char16_t key[64];
    FormatFreeSizeKey(key, n, s);
    if (lstrcmpW(key, section) != 0) continue;
    CopyEditFieldsToSlot(s, n);
    return 1;
  }
  return 0;
}

int IsUserPaperInInch(const SettingsSession* s) {
  return !IsDisplayUnitMm(s) && GetSetting(s, Setting::dmPaperSize) == kPaperUserSize ? 1 : 0;
}

namespace {

// EntryToFields - table entry n into the five fields that start at first (edit or source set).
void EntryToFields(SettingsSession* s, int n, uint32_t first) {
  CustomSizeEntry* e = EntryOf(s, n);
  if (!e) return;
  char16_t name[kPathChars];
  AnsiName(e->userName, name);
  WriteSettingString(s, FindSettingById(s, first), name);
  SetSettingCode(s, first + 1, static_cast<uint32_t>(e->width));
  SetSettingCode(s, first + 2, static_cast<uint32_t>(e->length));
  SetSetting(s, first + 3, static_cast<uint16_t>(e->tray));
  SetSetting(s, first + 4, static_cast<uint16_t>(e->orientation));
}

// FieldsToEntry - the five fields that start at first into table entry n, with its list and second names: the
// slot's display name, or in the graphics library the user's name.
void FieldsToEntry(SettingsSession* s, int n, uint32_t first) {
  CustomSizeEntry* e = EntryOf(s, n);
  if (!e) return;
  e->width = static_cast<int32_t>(GetSettingCode(s, first + 1));
  e->length = static_cast<int32_t>(GetSettingCode(s, first + 2));
  e->tray = static_cast<int16_t>(GetSetting(s, first + 3));
  e->orientation = static_cast<int16_t>(GetSetting(s, first + 4));
  char16_t text[kPathChars] = {};
  SettingRow* nameRow = FindSettingById(s, first);
  if (nameRow && nameRow->Size() <= std::size(text)) ReadSettingString(s, nameRow, text);
  StoreAnsiName(text, e->userName);
  if (CurrentVariant().customSizeNamesFromUser) {
    std::memcpy(e->secondName, e->userName, sizeof e->userName);
    std::memcpy(e->listName, e->userName, sizeof e->userName);
    return;
  }
  LoadDisplayString(s, kSlotNameString + static_cast<uint32_t>(n), text, kPathChars, 1);
  StoreAnsiName(text, e->secondName);
  std::memcpy(e->listName, e->secondName, sizeof e->secondName);
}

}  // namespace

// CustomSizeToSettings - table entry n into the edit fields.
void CustomSizeToSettings(SettingsSession* s, int n) { EntryToFields(s, n, kEditName); }
void SourceCustomSizeToSettings(SettingsSession* s, int n) { EntryToFields(s, n, kEditName + kSourceOffset); }
void SettingsToCustomSize(SettingsSession* s, int n) { FieldsToEntry(s, n, kEditName); }
void SourceSettingsToCustomSize(SettingsSession* s, int n) { FieldsToEntry(s, n, kEditName + kSourceOffset); }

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

// HasOption119 - whether the application interface offers a sort type: its selectable values of pdmSortType
// are neither none nor only the value 0.
int HasOption119(SettingsSession* s) {
  int32_t values[2] = {};
  uint32_t count = 0;
  const int answer = ListOptionValues(s, Setting::pdmSortType, 2, values, &count);
  if (answer == kListNoMemory || count == 0) return 0;
  return count > 1 || values[0] != 0 ? 1 : 0;
}

}  // namespace hlcs::core
