// The font lists in printer data: device and option fonts as counted arrays, the substitution table as pairs of
// values; each made from the model's list the first time a printer has none.
#include "devmode/font_lists.h"

#include <cstring>
#include <initializer_list>
#include <optional>

#include "base/memory.h"
#include "record/access.h"
#include "rules/model_queries.h"
#include "storage/printer_data_snapshot.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

constexpr uint32_t kNameChars = 32;
constexpr int32_t kMaxCount = 0x7fff;  // the counts are 16-bit settings

// One counted list of 68-byte font records.
struct FontList {
  uint32_t countId, listId;
  const char16_t* countValue;
  const char16_t* listValue;
  DeviceFontRecord* (*fromModel)(const SettingsSession* s, int32_t* count);
};
constexpr FontList kDeviceFonts = {Setting::pdmDeviceFontNum, Setting::pdmDeviceFont, u"DeviceFontNum", u"DeviceFont",
                                   GetDeviceFontList};
constexpr FontList kOptionFonts = {Setting::pdmOptionFontNum, Setting::pdmOptionFont, u"OptionFontNum", u"OptionFont",
                                   GetFontCartridgeList};

// Reads answer from the walk's printer-data snapshot when one is current on this thread, else from the spooler.
DWORD ReadValueCode(HANDLE printer, const char16_t* name, void* out, DWORD size, DWORD* needed) {
  DWORD type = 0;
  if (const PrinterDataSnapshot* snapshot = PrinterDataSnapshot::Current())
    return snapshot->Read(printer, name, &type, out, size, needed);
  return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, static_cast<LPBYTE>(out), size, needed);
}
DWORD ReadValueCode(HANDLE printer, const char16_t* name, void* out, DWORD size) {
  DWORD needed = 0;
  return ReadValueCode(printer, name, out, size, &needed);
}
bool ReadValue(HANDLE printer, const char16_t* name, void* out, DWORD size, DWORD* got = nullptr) {
  DWORD needed = 0;
  const bool ok = ReadValueCode(printer, name, out, size, &needed) == ERROR_SUCCESS;
  if (got) *got = ok ? needed : 0;
  return ok;
}
bool WriteValue(HANDLE printer, const char16_t* name, const void* data, DWORD size) {
  PrinterDataSnapshot::Changed();
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)),
                         size) == ERROR_SUCCESS;
}

// ClearList - the record no longer points at its list (a history copy may still hold it: it is not freed).
void ClearList(SettingsSession* s, uint32_t countId, uint32_t listId) {
  SetSetting(s, listId, 0);
  SetSetting(s, countId, 0);
}

// HeldElsewhere - whether a history copy, the saved or defaults copy or the table the editor took out also points
// at list.
bool HeldElsewhere(const SettingsSession* s, uint32_t listId, const void* list) {
  const SessionWorkArea* w = s->work;
  if (!w) return false;
  const int slot = ListSlotIndex(listId);
  for (const SettingsRecord* h : w->history)
    if (h && LoadListSlot(h, slot) == list) return true;
  for (const SettingsRecord* copy : {w->saved, w->defaults})
    if (copy && LoadListSlot(copy, slot) == list) return true;
  return w->fontSubstList && static_cast<const void*>(w->fontSubstList) == list;
}

// ReleaseList - before a reload: the record's list is freed unless another copy still points at it, and cleared.
void ReleaseList(SettingsSession* s, uint32_t countId, uint32_t listId) {
  void* list = reinterpret_cast<void*>(static_cast<uintptr_t>(GetSetting(s, listId)));
  if (list && !HeldElsewhere(s, listId, list)) FreeMem(list);
  ClearList(s, countId, listId);
}

// FreeList - frees the record's list and clears its settings.
void FreeList(SettingsSession* s, uint32_t countId, uint32_t listId) {
  FreeMem(reinterpret_cast<void*>(static_cast<uintptr_t>(GetSetting(s, listId))));
  ClearList(s, countId, listId);
}

// The list and its count in the current record, or in the saved copy.
struct ListView {
  const uint8_t* bytes;
  int32_t count;
};
ListView CurrentList(const SettingsSession* s, uint32_t countId, uint32_t listId) {
  return {reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(GetSetting(s, listId))),
          static_cast<int16_t>(GetSetting(s, countId))};
}
ListView SavedList(const SettingsSession* s, uint32_t countId, uint32_t listId) {
  return {reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(GetSavedSetting(s, listId))),
          static_cast<int16_t>(GetSavedSetting(s, countId))};
}
// UnchangedSinceOpen - in a session of open mode 0, the list equals the saved copy's.
bool UnchangedSinceOpen(const SettingsSession* s, const ListView& list, const FontList& l, size_t element) {
  if (!s->work->saved || s->work->openMode != OpenMode::Full) return false;
  const ListView saved = SavedList(s, l.countId, l.listId);
  return saved.count == list.count && saved.bytes && list.bytes &&
         std::memcmp(saved.bytes, list.bytes, static_cast<size_t>(list.count) * element) == 0;
}

// TerminateNames - no name of a list read from printer data runs past its 32 characters.
void TerminateNames(DeviceFontRecord* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) list[i].name[kNameChars - 1] = 0;
}

int LoadList(SettingsSession* s, HANDLE printer, const FontList& l, uint32_t saveFlags,
             int (*save)(SettingsSession*, HANDLE, uint32_t)) {
  if (!s || !s->record) return 0;
  ReleaseList(s, l.countId, l.listId);
  uint16_t stored = 0;
  if (!ReadValue(printer, l.countValue, &stored, 2)) {
    if (!save(s, printer, saveFlags)) return 1;
    if (!ReadValue(printer, l.countValue, &stored, 2)) stored = 0;
  }
  const int32_t count = stored > kMaxCount ? kMaxCount : stored;
  DeviceFontRecord* list = nullptr;
  int32_t taken = 0;
  if (count > 0) {
    const DWORD bytes = static_cast<DWORD>(count) * sizeof(DeviceFontRecord);
    list = static_cast<DeviceFontRecord*>(AllocZero(bytes));
    DWORD got = 0;
    // A stored list longer than its count is refused; a shorter one keeps its whole records.
    if (list && ReadValue(printer, l.listValue, list, bytes, &got)) taken = static_cast<int32_t>(got / sizeof *list);
  }
  if (taken == 0) {
    FreeMem(list);
    return 0;
  }
  TerminateNames(list, taken);
  SetSetting(s, l.countId, static_cast<uint16_t>(taken));
  SetSetting(s, l.listId, reinterpret_cast<uintptr_t>(list));
  return 1;
}

int SaveList(SettingsSession* s, HANDLE printer, uint32_t flags, const FontList& l) {
  if (!s || !s->record) return 0;
  DeviceFontRecord* model = nullptr;
  ListView list;
  if (flags & kFontsFromModel) {
    int32_t count = 0;
    model = l.fromModel(s, &count);
    list = {reinterpret_cast<const uint8_t*>(model), count > kMaxCount ? kMaxCount : count};
  } else {
    list = CurrentList(s, l.countId, l.listId);
  }
  int answer = 0;
  if (list.bytes && list.count > 0) {
    if ((flags & kFontsIfChanged) && UnchangedSinceOpen(s, list, l, sizeof(DeviceFontRecord))) {
      answer = 1;
    } else {
      const uint16_t count = static_cast<uint16_t>(list.count);
      answer = WriteValue(printer, l.countValue, &count, 2) &&
                       WriteValue(printer, l.listValue, list.bytes,
                                  static_cast<DWORD>(list.count) * sizeof(DeviceFontRecord))
                   ? 1
                   : 0;
    }
  }
  if (model) GlobalFree(model);
  return answer;
}

void PairNames(int n, uint32_t flags, char16_t* first, char16_t* second) {
  const bool defaults = flags & kFontsDefaultForm;
  hlcs_snwprintf(first, 32, defaults ? u"TTFontDefTable%d" : u"TTFontTable%d", n);
  hlcs_snwprintf(second, 32, defaults ? u"DevFontDefTable%d" : u"DevFontTable%d", n);
}

constexpr uint32_t kHalfBytes = kNameChars * sizeof(char16_t);

}  // namespace

int LoadDeviceFontList(SettingsSession* s, HANDLE printer) {
  return LoadList(s, printer, kDeviceFonts, kFontsFromModel, SaveDeviceFontList);
}
int LoadOptionFontList(SettingsSession* s, HANDLE printer) {
  return LoadList(s, printer, kOptionFonts, kFontsFromModel, SaveOptionFontList);
}
int SaveDeviceFontList(SettingsSession* s, HANDLE printer, uint32_t flags) { return SaveList(s, printer, flags, kDeviceFonts); }
int SaveOptionFontList(SettingsSession* s, HANDLE printer, uint32_t flags) { return SaveList(s, printer, flags, kOptionFonts); }

int LoadFontSubstitutionData(SettingsSession* s, HANDLE printer) {
  if (!s || !s->record) return 0;
  ReleaseList(s, Setting::pdmFontTableNum, Setting::pdmFontTable);
  uint16_t stored = 0;
  if (!ReadValue(printer, u"FontTableNum", &stored, 2)) {
    if (!SaveFontSubstitutionData(s, printer, kFontsFromModel)) return 1;
    if (!ReadValue(printer, u"FontTableNum", &stored, 2)) stored = 0;
  }
  const int32_t count = stored > kMaxCount ? kMaxCount : stored;
  if (count == 0) return 1;
  auto* table = static_cast<FontSubstitutionRecord*>(AllocZero(static_cast<size_t>(count) * sizeof(FontSubstitutionRecord)));
  if (!table || ReadFontSubstitutionTables(printer, table, count, 0) != 0) {
    FreeMem(table);  // one missing pair discards the table
    return 0;
  }
  SetSetting(s, Setting::pdmFontTableNum, static_cast<uint16_t>(count));
  SetSetting(s, Setting::pdmFontTable, reinterpret_cast<uintptr_t>(table));
  return 1;
}

int SaveFontSubstitutionData(SettingsSession* s, HANDLE printer, uint32_t flags) {
  if (!s || !s->record) return 0;
  FontSubstitutionRecord* model = nullptr;
  ListView table;
  if (flags & kFontsFromModel) {
    int32_t count = 0;
    model = GetFontSubstitutionTable(s, &count);
    table = {reinterpret_cast<const uint8_t*>(model), count > kMaxCount ? kMaxCount : count};
  } else {
    table = CurrentList(s, Setting::pdmFontTableNum, Setting::pdmFontTable);
  }
  int answer;
  if (!table.bytes || table.count <= 0) {
    answer = (flags & kFontsFromModel) ? 1 : 0;  // a model without a table has nothing to keep
  } else if (!(flags & kFontsDefaultForm) && (flags & kFontsIfChanged) &&
             UnchangedSinceOpen(s, table, FontList{Setting::pdmFontTableNum, Setting::pdmFontTable, nullptr, nullptr, nullptr},
                                sizeof(FontSubstitutionRecord))) {
    answer = 1;
  } else {
    const uint16_t count = static_cast<uint16_t>(table.count);
    answer = WriteValue(printer, (flags & kFontsDefaultForm) ? u"DefFontTableNum" : u"FontTableNum", &count, 2) &&
                     WriteFontSubstitutionTables(printer, table.bytes, table.count, flags & kFontsDefaultForm)
                 ? 1
                 : 0;
  }
  if (model) GlobalFree(model);
  return answer;
}

int WriteFontSubstitutionTables(HANDLE printer, const void* table, int count, uint32_t flags) {
  const auto* pairs = static_cast<const FontSubstitutionRecord*>(table);
  bool ok = true;
  for (int n = 1; pairs && n <= count; ++n) {
    char16_t first[32], second[32];
    PairNames(n, flags, first, second);
    ok = WriteValue(printer, first, pairs[n - 1].from, kHalfBytes) && ok;
    ok = WriteValue(printer, second, pairs[n - 1].to, kHalfBytes) && ok;
  }
  const uint16_t written = static_cast<uint16_t>(count < 0 ? 0 : count);
  ok = WriteValue(printer, (flags & kFontsDefaultForm) ? u"DefFontTableNum" : u"LastFontTableNum", &written, 2) && ok;
  return ok ? 1 : 0;
}

DWORD ReadFontSubstitutionTables(HANDLE printer, void* table, int count, uint32_t flags) {
  if (!table) return ERROR_NOT_ENOUGH_MEMORY;
  auto* pairs = static_cast<FontSubstitutionRecord*>(table);
  // A table holds up to 32,767 pairs, two values each: they are read from one listing of the printer's data, not
  // with a spooler call apiece (each of which reads the printer's store again); the listing is the walk's when one
  // still answers for this printer, else one taken for this pass.
  std::optional<PrinterDataSnapshot> listing;
  if (!PrinterDataSnapshot::Answers(printer)) listing.emplace(printer);
  DWORD last = 0;
  for (int n = 1; n <= count; ++n) {
    char16_t first[32], second[32];
    PairNames(n, flags, first, second);
    FontSubstitutionRecord& pair = pairs[n - 1];
    std::memset(&pair, 0, sizeof pair);
    if (DWORD rc = ReadValueCode(printer, first, pair.from, kHalfBytes)) {
      std::memset(pair.from, 0, sizeof pair.from);
      last = rc;
    }
    if (DWORD rc = ReadValueCode(printer, second, pair.to, kHalfBytes)) {
      std::memset(pair.to, 0, sizeof pair.to);
      last = rc;
    }
    pair.from[kNameChars - 1] = 0;
    pair.to[kNameChars - 1] = 0;
  }
  return last;
}

int LoadFontLists(SettingsSession* s, HANDLE printer) {
  const int devices = LoadDeviceFontList(s, printer);
  const int options = LoadOptionFontList(s, printer);
  const int substitutes = LoadFontSubstitutionData(s, printer);
  return devices && options && substitutes ? 1 : 0;
}

void FreeFontLists(SettingsSession* s) {
  if (!s || !s->record) return;
  FreeList(s, Setting::pdmDeviceFontNum, Setting::pdmDeviceFont);
  FreeList(s, Setting::pdmOptionFontNum, Setting::pdmOptionFont);
  FreeList(s, Setting::pdmFontTableNum, Setting::pdmFontTable);
}

}  // namespace hlcs::core
