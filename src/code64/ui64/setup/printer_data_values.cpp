// The printer-data values hlcsui publishes about the installed driver, the lock data and font-table values, and the
// few machine-wide registry values it keeps.
#include "printer_data_values.h"

#include <cstring>
#include <string>

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "devmode/font_lists.h"
#include "devmode/stored_settings.h"
#include "record/access.h"
#include "record/features.h"
#include "rules/option_lists.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_data.h"
#include "printer_setup.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kDriverEDNameMax = 26;  // characters of "DriverEDFileName"
constexpr uint32_t kScratchChars = 1025;
// The size of one font table in the block that LoadDefaultFontTable allocates.
constexpr uint32_t kFontTableBytes = 128;
constexpr char16_t kPrintLogKey[] = u"Software\\TALVO\\PrintLog";
constexpr char16_t kHlcsDrvKey[] = u"SOFTWARE\\TALVO\\HlcsDrv";
constexpr DWORD kDefaultMaxLogFileSize = 64;

// Printer data and registry sizes are in bytes, not characters: "ab" gives 4 without the NUL and 6
// with it.
uint32_t TextBytes(const char16_t* text, bool withNul) {
  return static_cast<uint32_t>((WideLength(text) + (withNul ? 1 : 0)) * sizeof(char16_t));
}

// A text value (REG_SZ) of 2 x length + 2 bytes.
int WriteTextValue(HANDLE printer, const char16_t* text, const char16_t* valueName) {
  return SetPrinterDataString(printer, text, TextBytes(text, true), valueName);
}

// The lock values: a lock bit and the settings whose current values its printer-data values take.
struct LockRow {
  // Despite its name this is a setting id read through GetSetting, like settingId, and not a mask.
  uint32_t lockBit;
  const char16_t* valueName;
  uint32_t settingId;
};
// A lock may have several rows: the N-up kind lock publishes both the kind and the type.
constexpr LockRow kLockRows[] = {
    {Setting::pdmLock000InfoBitTray, u"LockTrayData", Setting::dmDefaultSource},
    {Setting::pdmLock000InfoBitMedia, u"LockMediaData", Setting::pdmMediaType},
    {Setting::pdmLock000InfoBitPrintType, u"LockPrnMethodData", Setting::pdmLockPrnMethod},
    {Setting::pdmLock001InfoBitColor, u"LockColorData", Setting::dmColor},
    {Setting::pdmLock000InfoBitNupKind, u"LockNUPPOSTKindData", Setting::pdmNUPPOSTKind},
    {Setting::pdmLock000InfoBitNupKind, u"LockNUPTypeData", Setting::pdmNUPType},
    {Setting::pdmLock000InfoBitDuplex, u"LockDuplexTypeData", Setting::pdmDuplexType},
};

}  // namespace

int WriteLockData(HANDLE printer, SettingsSession* s) {
  if (!s) return 0;
  for (const LockRow& row : kLockRows) {
    // A lock that is off is passed over, so a value published for it earlier stays in the printer
    // data.
    if (!GetSetting(s, row.lockBit)) continue;
    const uint32_t value = static_cast<uint32_t>(GetSetting(s, row.settingId));
    // Each value is written as four bytes, whatever the size of the setting. The first failure
    // ends the loop, and the rows before it stay written.
    if (!SetPrinterDataBinary(printer, &value, sizeof value, row.valueName)) return 0;
  }
  return 1;
}

int SetPrinterDataString(HANDLE printer, const char16_t* text, uint32_t size, const char16_t* valueName) {
  if (!printer || !text || !valueName) return 0;
  // The size is in bytes and is passed on as given, so the caller decides whether the terminating
  // NUL is stored.
  return SetPrinterDataValue(printer, text, size, REG_SZ, valueName) ? 1 : 0;
}

int WriteDriverFileNames(HANDLE printer, SettingsSession* s) {
  if (!s || !s->modelInfo) return 0;
  // The two model names are stored without their terminating NUL; readers go by the returned size.
  const char16_t* output = s->modelInfo->Text(ModelSlot::OutputLibraryName);
  const char16_t* ini = s->modelInfo->Text(ModelSlot::SettingsIniName);
  // The INI name is written only when the output name was. The two file name values below are
  // attempted either way, and their results do not count.
  const int ok = SetPrinterDataString(printer, output, TextBytes(output, false), u"SPLUserModePrinterDriver") &&
                 SetPrinterDataString(printer, ini, TextBytes(ini, false), u"DriverIniFileName");
  WriteDriverGRFileName(s);
  WriteDriverEDFileName(s);
  return ok ? 1 : 0;
}

int GetDriverGraphicsFileName(HANDLE printer, char16_t* buffer, uint32_t capacity, SettingsSession* s) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  // There are two possible sources with different owners: own is filled from the session and needs
  // no freeing, while fetched is an allocated block that does. info points to whichever was
  // obtained.
  DRIVER_INFO_3W own{};
  DRIVER_INFO_3W* fetched = nullptr;
  const DRIVER_INFO_3W* info = nullptr;
  if (s && SessionDriverInfo(s, &own)) {
    info = &own;
  } else {
    fetched = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer, 3));
    info = fetched;
  }
  const char16_t* path = info ? info->pDriverPath : nullptr;
  const char16_t* name = path ? FindFileNamePart(path) : nullptr;
  // A path without a folder part is refused. The length must stay below the capacity to leave room
  // for the NUL: a name of 12 characters needs a buffer of 13.
  const bool ok = name && name != path && WideLength(name) < capacity;  // the part after a backslash
  if (ok) CopyTextBounded(buffer, capacity, name);
  // Freed only after the copy, because path and name point to text that belongs to the fetched
  // information.
  FreeMem(fetched);
  return ok ? 1 : 0;
}

int WriteDriverGRFileName(SettingsSession* s) {
  if (!s || !s->work) return 0;
  char16_t* scratch = s->work->scratch;
  // The scratch text belongs to the session and is shared, so whatever a caller kept there is lost
  // by this call and by WriteDriverEDFileName.
  std::memset(scratch, 0, sizeof s->work->scratch);
  // Without a name nothing is written, and an earlier DriverGRFileName value stays.
  if (!GetDriverGraphicsFileName(s->printer, scratch, kScratchChars, s)) return 0;
  return WriteTextValue(s->printer, scratch, u"DriverGRFileName");
}

int WriteDriverEDFileName(SettingsSession* s) {
  if (!s || !s->work) return 0;
  char16_t* scratch = s->work->scratch;
  std::memset(scratch, 0, sizeof s->work->scratch);
  const char16_t* ini = GetModelIniPath(s);
  // The limit of 27 is the 26 characters allowed plus the NUL.
  if (ini && *ini) IniGetString(u"DriversFileName", u"DriverEDFileName", u"", scratch, kDriverEDNameMax + 1, ini);
  // Written even when there is no model INI; the cleared scratch then replaces the old value with
  // an empty text.
  return WriteTextValue(s->printer, scratch, u"DriverEDFileName");
}

int WriteTCapability(HANDLE printer, DWORD value) {
  return printer && SetPrinterDataValue(printer, &value, sizeof value, REG_DWORD, u"TCapability") ? 1 : 0;
}

int WriteDriverNameValue(HANDLE printer, const PRINTER_INFO_2W* info2) {
  // Passing info2 saves a query. Only a block fetched here is freed, after its driver name has
  // been written; the caller's stays the caller's.
  PRINTER_INFO_2W* fetched = info2 ? nullptr : static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const PRINTER_INFO_2W* info = info2 ? info2 : fetched;
  const int ok = info && info->pDriverName ? WriteTextValue(printer, info->pDriverName, u"DriverName") : 0;
  FreeMem(fetched);
  return ok;
}

int ReadHlcsPrinterNameInto(HANDLE printer, char16_t* buffer) {
  if (!buffer) return 0;
  // 522 bytes at most: the value may come without a terminator, so the last character stays 0.
  std::memset(buffer, 0, kPrinterNameChars * sizeof(char16_t));
  return GetPrinterDataValue(printer, buffer, (kPrinterNameChars - 1) * sizeof(char16_t), u"HLCSPrinterName") ? 1 : 0;
}

int ReadHlcsPrinterName(HANDLE printer, char16_t* buffer, SettingsSession* s) {
  if (!buffer && (!s || !s->work)) return 0;
  // The caller's buffer goes before the session's printerName. It must hold kPrinterNameChars
  // characters, because the whole of that length is cleared first.
  return ReadHlcsPrinterNameInto(printer, buffer ? buffer : s->work->printerName);
}

int ReadPrinterBidiExFlag(HANDLE printer, uint32_t* out, SettingsSession*) {
  if (!out) return 0;
  // Read into a local, so *out keeps its old value when the flag cannot be read.
  uint32_t value = 0;
  if (!GetPrinterDataValue(printer, &value, sizeof value, u"BidiExFlag")) return 0;
  *out = value;
  return 1;
}

int IsPrinterBidiExFlagBit0(HANDLE printer, SettingsSession* s) {
  uint32_t value = 0;
  // Only the lowest bit counts: flags 1 and 3 give 1, flag 2 gives 0, and so does a flag that
  // cannot be read.
  return ReadPrinterBidiExFlag(printer, &value, s) && (value & 1) ? 1 : 0;
}

int WritePrinterBidiExFlag(HANDLE printer, uint32_t value, SettingsSession*) {
  return printer && SetPrinterDataBinary(printer, &value, sizeof value, u"BidiExFlag") ? 1 : 0;
}

int LoadDefaultFontTable(HANDLE printer, SettingsSession* s) {
  if (!s || !s->record) return 0;
  const int slot = ListSlotIndex(Setting::pdmFontTable);
  // The old list is freed, its slot emptied and the count set to 0 before anything is read. Every
  // later return then leaves an empty list with a matching count instead of a pointer to freed
  // memory.
  FreeMem(LoadListSlot(s->record, slot));
  StoreListSlot(s->record, slot, nullptr);
  SetSetting(s, Setting::pdmFontTableNum, 0);
  uint16_t announced = 0;
  // No announced tables is a valid state, so it returns 1 with the empty list.
  if (!GetPrinterDataValue(printer, &announced, sizeof announced, u"DefFontTableNum") || announced == 0) return 1;
  // Three announced tables take 3 x 128 = 384 bytes.
  void* block = AllocZero(SIZE_T(announced) * kFontTableBytes);
  if (!block) return 0;
  // This call reports success as 0, unlike the functions around it. On failure the block is still
  // owned here and must be freed.
  if (ReadFontSubstitutionTables(printer, block, announced, kFontsDefaultForm) != 0) {
    FreeMem(block);
    return 0;
  }
  // From here the record owns the block, and the next load frees it. The count follows only once
  // the list is in place.
  StoreListSlot(s->record, slot, block);
  SetSetting(s, Setting::pdmFontTableNum, announced);
  return 1;
}

int DeleteFontTableData(HANDLE printer) {
  uint16_t last = 0;
  if (!GetPrinterDataValue(printer, &last, sizeof last, u"LastFontTableNum") || last == 0) return 1;
  // The counter is wider than last on purpose: a 16-bit one would wrap from 65535 to 0 and the
  // loop would never end.
  for (unsigned n = 1; n <= last; ++n) {
    const std::string digits = std::to_string(n);
    for (const char16_t* stem : {u"TTFontTable", u"DevFontTable"}) {
      // Number 3 gives TTFontTable3 and DevFontTable3. The digits are plain ASCII, so they can be
      // widened one by one.
      std::u16string name(stem);
      name.append(digits.begin(), digits.end());
      // The result is not looked at, so a gap in the numbering does not stop the rest. The call
      // takes a non-const name, hence data() and not c_str().
      DeletePrinterDataW(printer, name.data());
    }
  }
  return 1;
}

// The results of the three saves are dropped and 1 is returned in any case; SavePrinterFontLists
// does the same.
int SaveChangedFontLists(HANDLE printer, SettingsSession* s) {
  SaveDeviceFontList(s, printer, kFontsIfChanged);
  SaveOptionFontList(s, printer, kFontsIfChanged);
  SaveFontSubstitutionData(s, printer, kFontsIfChanged);
  return 1;
}

int SaveStoredSettingsAndChangedFonts(HANDLE printer, SettingsSession* s) {
  const int stored = SaveStoredSettings(s, printer, 2, 0);
  // Called even when the stored settings failed, so the font lists get their chance. As it returns
  // 1 in any case, the combined result is that of SaveStoredSettings.
  const int fonts = SaveChangedFontLists(printer, s);
  return stored && fonts ? 1 : 0;
}

int SavePrinterFontLists(HANDLE printer, SettingsSession* s) {
  SaveDeviceFontList(s, printer, kFontsFromModel);
  SaveOptionFontList(s, printer, kFontsFromModel);
  SaveFontSubstitutionData(s, printer, kFontsFromModel);
  return 1;
}

int SaveStoredSettingsAndFonts(HANDLE printer, SettingsSession* s) {
  const int stored = SaveStoredSettings(s, printer, 2, 0);
  // Runs whatever the settings save gave; the difference from SaveStoredSettingsAndChangedFonts is
  // the source flag, kFontsFromModel instead of kFontsIfChanged.
  const int fonts = SavePrinterFontLists(printer, s);
  return stored && fonts ? 1 : 0;
}

int SaveFontSubstitutionIfMissing(HANDLE printer, SettingsSession* s) {
  uint16_t count = 0;
  // The read only tests whether the value exists. The count is not used, so a stored 0 also keeps
  // the tables from being written.
  if (GetPrinterDataValue(printer, &count, sizeof count, u"DefFontTableNum")) return 1;
  return SaveFontSubstitutionData(s, printer, kFontsDefaultForm | kFontsFromModel);
}

int WriteHklmValue(const char16_t* key, const char16_t* name, const void* data, uint32_t size, DWORD type) {
  // A null name is let through, because RegSetValueExW then sets the key's default value.
  if (!key || !data) return 0;
  HKEY h = nullptr;
  // Opens the key or creates it when missing. An account without write access to the machine hive
  // gets 0 here.
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, key, &h) != ERROR_SUCCESS) return 0;
  const LSTATUS rc = RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? 1 : 0;
}

int WriteHlcsDrvValue(const char16_t* name, const char16_t* text, uint32_t size) {
  // The size is in bytes and is not computed from the text; for REG_SZ the caller has to count the
  // terminating NUL.
  return WriteHklmValue(kHlcsDrvKey, name, text, size, REG_SZ);
}

int ReadHlcsDrvValue(const char16_t* name, void* buffer, uint32_t size) {
  return ReadHklmValue(kHlcsDrvKey, name, buffer, size);
}

int WritePrintLogDefaults(SettingsSession*) {
  char16_t dir[kPathChars] = {};
  // One character less than the buffer is offered, so a stored text without a NUL still ends in 0.
  // A directory already set is kept.
  if (!ReadHklmValue(kPrintLogKey, u"LogFileDirectory", dir, sizeof dir - sizeof(char16_t)) || dir[0] == 0) {
    char16_t windows[kPathChars] = {};
    const UINT n = GetWindowsDirectoryW(windows, kPathChars);
    // A Windows folder of C:\Windows gives C:\Windows\temp\PrintLog.
    if (n == 0 || !JoinTexts(dir, kPathChars, windows, u"\\temp\\PrintLog")) return 0;
    if (!WriteHklmValue(kPrintLogKey, u"LogFileDirectory", dir, TextBytes(dir, true), REG_SZ)) return 0;
  }
  DWORD size = 0;
  if (!ReadHklmValue(kPrintLogKey, u"MaxLogFileSize", &size, sizeof size)) {
    const DWORD value = kDefaultMaxLogFileSize;
    if (!WriteHklmValue(kPrintLogKey, u"MaxLogFileSize", &value, sizeof value, REG_DWORD)) return 0;
  }
  return 1;
}

int WriteLogFileName(int flag, SettingsSession* s) {
  // The defaults are written on every call, also with flag 0 or a null session, and their result
  // does not affect the one returned.
  WritePrintLogDefaults(s);
  if (!flag) return 1;
  if (!s) return 0;
  char16_t name[kPathChars] = {};
  if (!GetDriverGraphicsFileName(s->printer, name, kPathChars, s)) return 0;
  // The search goes to the end of the name, so the last dot counts: abc.x.dll is cut to abc.x. and
  // becomes abc.x.log, while a name without a dot gets .log appended.
  char16_t* dot = nullptr;
  for (char16_t* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  if (dot) dot[1] = 0;
  if (!JoinTexts(name, kPathChars, name, dot ? u"log" : u".log")) return 0;
  WriteTextValue(s->printer, name, u"LogFileName");
  return 1;
}

char16_t* ReplaceBrackets(char16_t* text) {
  // Changed in place with the length kept: [a]b becomes ,a,b. A null text is returned as null.
  for (char16_t* p = text; p && *p; ++p)
    if (*p == u'[' || *p == u']') *p = u',';
  return text;
}

int HasEnabledOptionValue(SettingsSession* s, uint32_t modelKey) {
  uint32_t count = 0;
  // No list buffer is passed, since only the count is wanted. Running out of memory gives 0, the
  // same as no enabled value.
  return ListOptionValuesEx(s, modelKey, 0, nullptr, &count, 1) != kListNoMemory && count > 0 ? 1 : 0;
}

}  // namespace hlcs::ui
