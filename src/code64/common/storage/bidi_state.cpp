// The bidirectional state between sessions: the printer's section of the bidirectional-state INI, the state a
// print server hands over and the communication service's connection.
#include "storage/bidi_state.h"

#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/wide_text.h"
#include "record/fixed_fields.h"
#include "storage/bidi_flag.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/files.h"
#include "record/features.h"
#include "storage/printer_name_loan.h"
#include "storage/server_settings.h"
#include "storage/settings_files.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

// Moves a printer's bidirectional state between the session record, an INI in the data folder and
// printer data. The INI has one section per printer name, and the functions here build its path
// afresh for each access. State from a print server is first read into the record under the
// server's name and then saved under the local one, so the record is the meeting point of both
// directions. The remaining functions answer whether the communication service is present, from a
// registry switch, a library file and a printer-data value.
constexpr char16_t kBidiIniName[] = u"TV00C171.ini";
constexpr char16_t kBidiFlag[] = u"BidiFlag";
constexpr char16_t kBidiFunc[] = u"BidiFunc";
constexpr char16_t kBidiExFlag[] = u"BidiExFlag";
constexpr char16_t kPresetRefresh[] = u"PresetRefresh";
// Passed as the default of the INI reads, so getting it back means the key is absent. The flag
// writers below put only 0 or 1 in the file, so their values cannot be confused with it.
constexpr int kMissingFlag = 7;

int WriteIniKey(SettingsSession* s, const char16_t* key, const char16_t* value);

// The bidirectional-state INI in the data folder, in a heap buffer of kPathChars characters (freed on destruction).
class BidiIniPath {
 public:
  explicit BidiIniPath(SettingsSession* s) : path_(static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)))) {
    if (path_) DataFolderFile(s, path_, kPathChars, kBidiIniName);
  }
  ~BidiIniPath() { FreeMem(path_); }
  // The object owns its buffer, and a copy would free it a second time.
  BidiIniPath(const BidiIniPath&) = delete;
  BidiIniPath& operator=(const BidiIniPath&) = delete;
  // One null test covers both a failed allocation and a path that was left empty.
  const char16_t* get() const { return path_ && path_[0] ? path_ : nullptr; }

 private:
  char16_t* path_;
};

int WriteIniKey(SettingsSession* s, const char16_t* key, const char16_t* value) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  return IniWriteString(GetPrinterName(s), key, value, ini.get());
}

std::u16string Decimal(uint32_t value) {
  std::u16string out;
  // std::to_string yields only ASCII characters for an unsigned number, so widening each one is a
  // complete conversion.
  for (char c : std::to_string(value)) out += static_cast<char16_t>(c);
  return out;
}

bool SwitchValueOfBuild(const char16_t** value, const char16_t** library) {
  // The bidirectional service wins when both features are on. On false the outputs are left
  // untouched, so callers initialise them first.
  if (IsBuildFeature(BuildFeature::BidiCommunicationService)) {
    *value = kServerSettingsSwitchValue;
    *library = kServerSettingsLibraryFile;
  } else if (IsBuildFeature(BuildFeature::CommunicationService)) {
    *value = kServerSettingsSwitchValueOld;
    *library = kServerSettingsLibraryFileOld;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int HasIniBidiFlag(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  // Presence is asked separately from the value because HasStoredBidiState treats an absent key
  // and a stored 0 differently.
  return IniGetInt(GetPrinterName(s), kBidiFlag, kMissingFlag, ini.get()) != kMissingFlag ? 1 : 0;
}

int HasIniBidiExFlag(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  return IniGetInt(GetPrinterName(s), kBidiExFlag, kMissingFlag, ini.get()) != kMissingFlag ? 1 : 0;
}

int IsIniBidiExFlagSet(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  return IniGetInt(GetPrinterName(s), kBidiExFlag, 0, ini.get()) != 0 ? 1 : 0;
}

int IsIniBidiFlagSet(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  return IniGetInt(GetPrinterName(s), kBidiFlag, 0, ini.get()) != 0 ? 1 : 0;
}

int HasStoredBidiState(SettingsSession* s) {
  if (!s) return 0;
  // A key in the INI is final: when it reads 0 the answer is 0, even if bit 0 is set in printer
  // data. Printer data decides only when the key is absent or the server-client mode is 1, and in
  // that mode the INI is not opened at all.
  return GetPdmServerClientMode(s) == 1 || !HasIniBidiFlag(s) ? IsPrinterBidiFlagBit0(s->printer, s)
                                                               : IsIniBidiFlagSet(s);
}

int RestoreBidiStateFromIni(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get() || !s->record) return 0;
  const int result = RestoreSettingsFile(s, s->printer, ini.get(), kBidiStateFileFlags);
  // Set after the restore, so the section's own key has the last word over whatever the restore
  // put in this field. It is set even when the restore reports failure.
  SetPdmBidiFunc(s, static_cast<uint8_t>(IniGetInt(GetPrinterName(s), u"BidiFunc", 0, ini.get())));
  return result;
}

int SaveBidiStateToIni(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get() || !s->record) return 0;
  const int result = SaveSettingsFile(s, s->printer, ini.get(), kBidiStateFileFlags);
  // The flags mark the section as holding state, which HasIniBidiFlag and HasStoredBidiState look
  // for later. Their results do not affect the answer, which is that of SaveSettingsFile.
  WriteIniBidiFlag(s, 1);
  WriteIniBidiFunc(s, GetPdmBidiFunc(s));
  WriteIniBidiExFlag(s, 1);
  return result;
}

int WriteIniBidiFlag(SettingsSession* s, int flag) { return WriteIniKey(s, kBidiFlag, flag ? u"1" : u"0"); }
int WriteIniBidiFunc(SettingsSession* s, uint32_t value) {
  return WriteIniKey(s, kBidiFunc, Decimal(value & 0xff).c_str());
}
int WriteIniBidiExFlag(SettingsSession* s, int flag) { return WriteIniKey(s, kBidiExFlag, flag ? u"1" : u"0"); }

int ApplyServerBidiIni(const char16_t* iniPath, const void* serverPrinterRecord, SettingsSession* s) {
  if (!iniPath || !serverPrinterRecord || !s || !s->work || !s->record) return 0;
  // The server's name, bounded by the section names the INI can hold and always ended.
  char16_t server[sizeof(SessionWorkArea::printerName) / sizeof(char16_t)] = {};
  // The cast comes before the addition, so the offset counts UTF-16 characters: character 65
  // starts at byte 130.
  const auto* name = static_cast<const char16_t*>(serverPrinterRecord) + kServerBidiNameChar;
  for (size_t i = 0; i + 1 < sizeof server / sizeof server[0] && name[i]; ++i) server[i] = name[i];
  // Without the server's flag there is nothing to take over. Removing the local section keeps
  // older state from being used, and the return comes before the save and the refresh marks.
  if (IniGetInt(server, kBidiFlag, kMissingFlag, iniPath) == kMissingFlag) {
    DeleteIniBidiSection(s);
    return 1;
  }
  {
    // The inner block limits the loan of the server's name to the reads from the server's INI. It
    // must end before SaveBidiStateToIni, which picks its section by GetPrinterName and would
    // otherwise save under the borrowed name.
    PrinterNameLoan loan(s, server);
    RestoreSettingsFile(s, s->printer, iniPath, kBidiStateFileFlags);
    SetPdmBidiFunc(s, static_cast<uint8_t>(IniGetInt(GetPrinterName(s), kBidiFunc, 0, iniPath)));
  }
  SaveBidiStateToIni(s);
  const uint32_t one = 1;
  // The refresh mark is left in two places, as a four-byte 1 in printer data and as text in the
  // user's INI when that has a path. Neither write changes the answer.
  SetPrinterDataBinary(s->printer, &one, 4, kPresetRefresh);
  if (const char16_t* settingsIni = GetUserIniPath(s); settingsIni && settingsIni[0])
    IniWriteString(GetPrinterName(s), kPresetRefresh, u"1", settingsIni);
  return 1;
}

int IsCommServiceLibraryInstalled(SettingsSession* s) {
  const char16_t *value = nullptr, *library = nullptr;
  if (!SwitchValueOfBuild(&value, &library)) return 0;
  uint32_t on = 0;
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, kServerSettingsSwitchKey, &key) != ERROR_SUCCESS) return 0;
  // Goes in as the buffer's capacity and comes back as the stored size, which is why it is
  // compared again after the query.
  DWORD bytes = sizeof on;
  const LONG rc = RegQueryValueExW(key, value, nullptr, nullptr, reinterpret_cast<LPBYTE>(&on), &bytes);
  // Closed before the result is examined, so the early return below cannot leak the key.
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || bytes != sizeof on || on != 1) return 0;
  char16_t path[kPathChars] = {};
  return GetCommServiceLibraryPath(path, kPathChars, s) && FileExists(path) ? 1 : 0;
}

char16_t* GetCommServiceLibraryPath(char16_t* buffer, uint32_t capacity, SettingsSession*) {
  if (!buffer || capacity == 0) return nullptr;
  const char16_t *value = nullptr, *library = nullptr;
  // Only the file name is needed here. The registry switch and the file's existence are not
  // checked, so a returned path does not mean that the service is installed.
  if (!SwitchValueOfBuild(&value, &library)) library = u"";
  return SystemDirFile(buffer, capacity, library);
}

int GetCommServiceConnection(SettingsSession* s) {
  if (!s || !IsTerminalServerDriver(s->printer) || !IsCommServiceLibraryInstalled(s)) return 0;
  uint32_t connection = 0;
  // A value that is missing or cannot be read gives 2, the same as any number other than 1.
  return GetPrinterDataValue(s->printer, &connection, sizeof connection, u"TascomConnection") && connection == 1 ? 1
                                                                                                                : 2;
}

int DeleteIniBidiSection(SettingsSession* s) {
  BidiIniPath ini(s);
  if (!ini.get()) return 0;
  // A null key asks for the whole section to go, not a single entry. The answer 1 says only that a
  // path was available.
  IniWriteString(GetPrinterName(s), nullptr, nullptr, ini.get());
  return 1;
}

}  // namespace hlcs::core
