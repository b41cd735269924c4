// Installer presets: the installer INI's one-shot keys applied and consumed, the default bundles, the install
// lists, the done marks and the working folders.
#include "setup/installer_presets.h"

#include <cstring>
#include <string>

#include "base/ansi_text.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "core_variant.h"
#include "devmode/stored_settings.h"
#include "engine/message_boxes.h"
#include "engine/sub_dialog.h"
#include "session_state.h"
#include "devmode/install_presets.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "rules/custom_sizes.h"
#include "rules/settings_file_filters.h"
#include "session_state.h"
#include "setup/bundles.h"
#include "setup/data_folder.h"
#include "setup/display_defaults.h"
#include "setup/driver_paths.h"
#include "setup/entry_helpers.h"
#include "setup/job_info.h"
#include "setup/printer_data_values.h"
#include "setup/printer_setup.h"
#include "setup/user_list_ops.h"
#include "setup/user_list_seeding.h"
#include "storage/expand.h"
#include "storage/files.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/preset_files.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/setting_fields.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr char16_t kUnset[] = u"*";
// Wide enough that an over-long value is seen whole and refused rather than cut to a valid one.
constexpr uint32_t kValueChars = 260;
// The byte limits of the installer's texts in the system code page.
constexpr int kUserIdBytes = 8, kOwnerIdBytes = 16, kNetworkKeyBytes = 32, kAuthUserNameBytes = 128;
// The longest folders the folder keys may name (before "_hlcs" is added for the data folder).
constexpr size_t kSpoolFolderLimit = 239, kDataFolderLimit = 214;
// Lists: a missing count reads 0xFFFF; at most 0xFFFE entries are visited.
constexpr int kNoList = 0xFFFF, kMostListEntries = 0xFFFE;
constexpr char16_t kHlcsDrvKey[] = u"SOFTWARE\\TALVO\\HlcsDrv";
// The once-per-printer preset refresh: its switch (on in this build), modes, message and the dialog it opens.
constexpr bool kPresetRefreshOn = true;
constexpr int kRefreshAsk = 0, kRefreshSilent = 1, kRefreshInformed = 2;
constexpr uint16_t kPresetRefreshMessage = 7004, kDeviceOptionsDialog = 1011;

struct Key {
  const char16_t* name;
  const char16_t* unset;  // the default it reads as when absent
};
// The keys whose presence makes an installer section non-empty.
constexpr Key kPresetKeys[] = {
    {u"DefaultRst", u""},
    {u"SetUserID", u""},
    {u"SetOwnerID", u""},
    {u"SetUserCode", kUnset},
    {u"SetAuthenticationMode", kUnset},
    {u"SetAuthenticationSecureMode", kUnset},
    {u"SetAuthenticationNetworkKey", kUnset},
    {u"SetAuthenticationUserName", kUnset},
    {u"HLCSDirectory", kUnset},
    {u"HLCSDirectoryClient", kUnset},
};

bool Same(const char16_t* a, const char16_t* b) { return std::char_traits<char16_t>::compare(a, b, WideLength(b) + 1) == 0; }

// ReadKey - the key's value (kValueChars) and whether it counts as given.
bool ReadKey(const char16_t* ini, const char16_t* section, const Key& key, char16_t* out) {
  IniGetString(section, key.name, key.unset, out, kValueChars, ini);
  return key.unset[0] ? !Same(out, key.unset) : out[0] != 0;
}

void DeleteKey(const char16_t* ini, const char16_t* section, const char16_t* key) {
  IniWriteString(section, key, nullptr, ini);
}

// The value in the system code page; false when it does not fit in limit bytes.
bool ToAnsi(const char16_t* text, char* out, int limit) {
  char buffer[kValueChars * 2 + 1] = {};
  const int n = WideToAnsi(text, buffer, sizeof buffer);
  if (n < 0) return false;
  const size_t len = std::strlen(buffer);
  if (len > static_cast<size_t>(limit)) return false;
  std::memcpy(out, buffer, len + 1);
  return true;
}

bool AllDigits(const char* text) {
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}
bool AllAlphanumeric(const char* text) {
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}
// A user code: one to eight digits.
bool IsUserCode(const char16_t* text, char* ansi) {
  return text[0] && ToAnsi(text, ansi, kUserCodeDigits) && AllDigits(ansi);
}
// Letters and digits of at most limit bytes.
bool IsAlnumText(const char16_t* text, int limit) {
  char ansi[kValueChars * 2 + 1];
  return ToAnsi(text, ansi, limit) && AllAlphanumeric(ansi);
}

void SetText(SettingsSession* s, uint32_t id, const char16_t* text) {
  if (SettingRow* row = FindSettingById(s, id)) WriteSettingString(s, row, text);
}
void GetText(SettingsSession* s, uint32_t id, char16_t* out) {
  out[0] = 0;
  if (SettingRow* row = FindSettingById(s, id)) ReadSettingString(s, row, out);
}

// SetUserCodeSetting - the user code into the settings, the job-code library, the job information and printer data.
void SetUserCodeSetting(SettingsSession* s, const char16_t* code) {
  SetText(s, Setting::pdmLogCode, code);
  SetText(s, Setting::pdmUserCode, code);
  JobCodeStoreIfEnabled(s, JobItem::UserCode);
  SaveJobInfoFields(s, JobItem::UserCode);
  WriteFieldToPrinterData(s, Setting::pdmLogCodeUse);
  WriteFieldToPrinterData(s, Setting::pdmLogCode);
}

LibrarySessionState* State(SettingsSession* s) { return SessionState(s); }

const char16_t* Section(SettingsSession* s) { return GetPrinterSectionName(s, nullptr); }

// The installer INI path and the session printer's section; false when either is missing.
bool InstallerIni(SettingsSession* s, std::u16string& ini, std::u16string& section) {
  const char16_t* path = GetInstallerIniPath(s);
  const char16_t* name = Section(s);
  if (!path || !path[0] || !name || !name[0]) return false;
  ini = path;
  section = name;
  return true;
}

// The named file of a list, expanded as a driver file; false when the entry is missing or has no short extension.
bool ListEntry(SettingsSession* s, const char16_t* file, const char16_t* section, const char16_t* format, int n,
               char16_t* out) {
  char16_t key[48];
  hlcs_snwprintf(key, 48, format, n);
  IniGetString(section, key, u"", out, kPathChars, file);
  return out[0] && ExpandDriverFilePath(s, out, kPathChars) && HasShortExtension(out);
}

int ListCount(const char16_t* file, const char16_t* section, const char16_t* key) {
  const int n = IniGetInt(section, key, kNoList, file);
  return n == kNoList || n <= 0 ? 0 : (n > kMostListEntries ? kMostListEntries : n);
}

// A folder key's deletion, keeping the INI's time (a missing INI made empty unless the file must exist).
void ConsumeFolderKey(const char16_t* ini, const char16_t* section, const char16_t* key, int openRequired) {
  WriteIniKeepingFileTime(section, key, nullptr, ini, openRequired ? 1 : 0);
}

bool FolderExists(const char16_t* path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A leading token replaced (ignoring case) by a value; false when the result does not fit.
bool ReplaceLeading(char16_t* path, const char16_t* token, const char16_t* value) {
  if (!StartsWithNoCase(path, token)) return true;
  std::u16string rest(path + WideLength(token));
  return JoinTexts(path, kPathChars, value, rest.c_str());
}

// The Windows directory and its drive ("C:").
void WindowsDirAndDrive(char16_t* dir, char16_t* drive) {
  dir[0] = drive[0] = 0;
  GetWindowsFolder(dir, kPathChars);
  if (dir[0] && dir[1] == u':') {
    drive[0] = dir[0];
    drive[1] = u':';
    drive[2] = 0;
  }
}

}  // namespace

// ---- Presence tests -------------------------------------------------------------------------------------------

int IsInstallerSectionEmpty(const char16_t* iniPath, const char16_t* section) {
  if (!iniPath || !section) return 1;
  char16_t value[kValueChars];
  for (const Key& k : kPresetKeys)
    if (ReadKey(iniPath, section, k, value)) return 0;
  return 1;
}

int HasInstallerPresets(SettingsSession* s) {
  std::u16string ini, section;
  return InstallerIni(s, ini, section) && FileExists(ini.c_str()) &&
                 !IsInstallerSectionEmpty(ini.c_str(), section.c_str())
             ? 1
             : 0;
}

int HasInstallerPresetsForPrinter(const char16_t* printerName) {
  char16_t ini[kPathChars] = {};
  if (!printerName || !printerName[0] || !GetInstallerIniPathInto(ini, kPathChars) || !FileExists(ini)) return 0;
  return IsInstallerSectionEmpty(ini, printerName) ? 0 : 1;
}

int HasDriverIniPresets(const char16_t* printerName, HANDLE printer) {
  char16_t ini[kPathChars] = {};
  if (!printerName || !printerName[0] || !GetDriverIniPath(printer, ini) || !FileExists(ini)) return 0;
  return IsInstallerSectionEmpty(ini, printerName) ? 0 : 1;
}

int HasInstallerSection(HANDLE printer) {
  char16_t ini[kPathChars] = {}, section[kPrinterNameChars] = {};
  if (!GetInstallerIniPathInto(ini, kPathChars) || !FileExists(ini)) return 0;
  GetConnectionPrinterNameOf(printer, section, kPrinterNameChars);
  if (!section[0] || IsInstallerSectionEmpty(ini, section)) return 0;
  char16_t sanitised[kPrinterNameChars], probe[16] = {};
  if (!SanitiseIniSection(section, sanitised, kPrinterNameChars)) return 0;
  return GetPrivateProfileSectionW(sanitised, probe, 16, ini) != 0 ? 1 : 0;
}

int GetInstallerDefaultRst(char16_t* buffer, SettingsSession* s) {
  if (!buffer) return 0;
  buffer[0] = 0;
  std::u16string ini, section;
  if (!InstallerIni(s, ini, section)) return 0;
  IniGetString(section.c_str(), u"DefaultRst", u"", buffer, kPathChars, ini.c_str());
  return buffer[0] && IsDriveLetterPath(ini.c_str()) ? 1 : 0;
}

int IsRsbBundle(const char16_t* fileName) {
  int length = 0;
  const char16_t* ext = fileName ? FindExtension(fileName, &length) : nullptr;
  if (!ext || length < 1 || length > 3) return 0;
  const char16_t rsb[] = u"rsb";
  if (length != 3) return 0;
  for (int i = 0; i < 3; ++i)
    if (FoldAscii(ext[i]) != rsb[i]) return 0;
  return FileExists(fileName) ? 1 : 0;
}

int IsExistingSettingsFile(const char16_t* fileName) {
  return fileName && HasShortExtension(fileName) && FileExists(fileName) ? 1 : 0;
}

// ---- Marks ----------------------------------------------------------------------------------------------------

int SetBatchInstallDone(const char16_t* iniPath, const char16_t* section, int value) {
  if (!iniPath || !section) return 0;
  char16_t text[16];
  hlcs_snwprintf(text, 16, u"%d", value);
  return IniWriteString(section, u"BatchInstallDone", text, iniPath);
}

int SetPrinterBatchInstallDone(HANDLE printer, uint32_t value) {
  return SetPrinterDataBinary(printer, &value, sizeof value, u"BatchInstallDone") ? 1 : 0;
}

int MarkBatchInstallDone(const char16_t* iniPath, const char16_t* section, int value, int alsoPrinterData,
                         SettingsSession* s) {
  const int ok = SetBatchInstallDone(iniPath, section, value);
  if (alsoPrinterData && s) SetPrinterBatchInstallDone(s->printer, static_cast<uint32_t>(value));
  return ok;
}

int IsBatchInstallDone(HANDLE printer, int) {
  DWORD done = 0;
  return GetPrinterDataValue(printer, &done, sizeof done, u"BatchInstallDone") && done != 0;
}

// ---- User code and IDs ----------------------------------------------------------------------------------------

int ApplyPresetUserCode(const char16_t* iniPath, const char16_t* section, int* given, SettingsSession* s) {
  LibrarySessionState* st = State(s);
  if (given) *given = 0;
  if (!iniPath || !section || !st) return 1;
  char16_t code[kValueChars];
  char ansi[kValueChars * 2 + 1];
  const bool present = ReadKey(iniPath, section, {u"SetUserCode", kUnset}, code);
  st->installerSetUserCode = 0;
  SetPdmPrintLog(s, 0);
  if (present) {
    if (given) *given = 1;
    if (!code[0]) {
      WriteUserCodeIni(section, kUserCodeReset, s);
      SetSetting(s, Setting::pdmLogCodeUse, 0);
      SetPdmUserCodeFIX(s, 0);
      st->installerSetUserCode = 1;
      SetUserCodeSetting(s, u"");
    } else if (IsUserCode(code, ansi)) {
      // A code longer than the field is refused whole; cut to its first digits it would be another user's.
      SetSetting(s, Setting::pdmLogCodeUse, 1);
      SetUserCodeSetting(s, code);
      st->installerSetUserCode = 1;
      SetPdmPrintLog(s, 1);
    }
  }
  DeleteKey(iniPath, section, u"SetUserCode");
  return 1;
}

int ApplyPresetUserIds(const char16_t* iniPath, const char16_t* section, SettingsSession* s) {
  LibrarySessionState* st = State(s);
  if (!iniPath || !section || !st) return 0;
  uint8_t bits = 0;
  uint32_t mask = 0;
  bool any = false, modeTaken = false;
  char16_t v[kValueChars];

  if (ReadKey(iniPath, section, {u"SetUserID", u""}, v)) {
    any = true;
    if (IsAlnumText(v, kUserIdBytes)) {
      SetText(s, Setting::pdmUserID, v);
      mask |= JobItem::UserId;
    }
  }
  DeleteKey(iniPath, section, u"SetUserID");

  if (ReadKey(iniPath, section, {u"SetOwnerID", u""}, v)) {
    any = true;
    char ansi[kValueChars * 2 + 1];
    if (ToAnsi(v, ansi, kOwnerIdBytes)) {
      SetText(s, Setting::pdmOwnerName, v);
      mask |= JobItem::OwnerName;
    }
  }
  DeleteKey(iniPath, section, u"SetOwnerID");

  bool modeDeleted = false;
  if (ReadKey(iniPath, section, {u"SetAuthenticationNetworkKey", kUnset}, v)) {
    any = true;
    if (!v[0]) {
      SetText(s, Setting::wdmAuthenticationNetworkKey, u"");
      bits |= InstallerAuth::ModeGiven | InstallerAuth::SecureModeGiven | InstallerAuth::NetworkKeyGiven |
              InstallerAuth::NetworkKeyEmpty;
      mask |= JobItem::AuthenticationNetworkKey;
    } else if (IsAlnumText(v, kNetworkKeyBytes)) {
      SetText(s, Setting::wdmAuthenticationNetworkKey, v);
      bits |= InstallerAuth::ModeGiven | InstallerAuth::SecureModeGiven | InstallerAuth::NetworkKeyGiven;
      mask |= JobItem::AuthenticationNetworkKey;
    }
    SetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode, 1);
    SetSetting(s, Setting::pdmPrnFuncAuthenticationMode, 1);
    DeleteKey(iniPath, section, u"SetAuthenticationSecureMode");
    DeleteKey(iniPath, section, u"SetAuthenticationMode");
    modeDeleted = true;
    // The key's value must not stay in the file: overwritten before it goes.
    IniWriteString(section, u"SetAuthenticationNetworkKey", u" ", iniPath);
  }
  DeleteKey(iniPath, section, u"SetAuthenticationNetworkKey");

  if (!modeDeleted && ReadKey(iniPath, section, {u"SetAuthenticationSecureMode", kUnset}, v)) {
    any = true;
    if (!v[0] || Same(v, u"0") || Same(v, u"1")) {
      SetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode, v[0] == u'1' ? 1 : 0);
      bits |= InstallerAuth::ModeGiven | InstallerAuth::SecureModeGiven;
      modeTaken = true;
    }
    SetSetting(s, Setting::pdmPrnFuncAuthenticationMode, 1);
    DeleteKey(iniPath, section, u"SetAuthenticationMode");
    modeDeleted = true;
  }
  DeleteKey(iniPath, section, u"SetAuthenticationSecureMode");

  if (ReadKey(iniPath, section, {u"SetAuthenticationUserName", kUnset}, v)) {
    any = true;
    if (!v[0]) {
      SetText(s, Setting::wdmAuthenticationUserName, u"");
      bits |= InstallerAuth::ModeGiven | InstallerAuth::UserNameGiven | InstallerAuth::UserNameEmpty;
      mask |= JobItem::AuthenticationUserName;
    } else if (IsAlnumText(v, kAuthUserNameBytes)) {
      SetText(s, Setting::wdmAuthenticationUserName, v);
      bits |= InstallerAuth::ModeGiven | InstallerAuth::UserNameGiven;
      mask |= JobItem::AuthenticationUserName;
    }
    SetSetting(s, Setting::pdmPrnFuncAuthenticationMode, 1);
  }
  DeleteKey(iniPath, section, u"SetAuthenticationUserName");

  if (!modeDeleted && ReadKey(iniPath, section, {u"SetAuthenticationMode", kUnset}, v)) {
    any = true;
    if (!v[0] || Same(v, u"0") || Same(v, u"1")) {
      SetSetting(s, Setting::pdmPrnFuncAuthenticationMode, v[0] == u'1' ? 1 : 0);
      bits |= InstallerAuth::ModeGiven;
      modeTaken = true;
    }
  }
  DeleteKey(iniPath, section, u"SetAuthenticationMode");

  st->installerAuthBits = bits;
  if (mask || modeTaken) {
    if (bits & InstallerAuth::NetworkKeyEmpty) {
      JobCodeStoreIfEnabled(s, JobItem::AuthenticationNetworkKey);
      mask &= ~uint32_t(JobItem::AuthenticationNetworkKey);
    }
    if (bits & InstallerAuth::UserNameEmpty) {
      CallJobCodeNotify(s, 9);
      mask &= ~uint32_t(JobItem::AuthenticationUserName);
    }
    JobCodeStoreIfEnabled(s, mask);
    SaveJobInfoFields(s, mask);
    ClearReadOnlyAttribute(iniPath);
    SetDrvInstSet(iniPath, section, 1);
  }
  return any ? 1 : 0;
}

// ---- Presets --------------------------------------------------------------------------------------------------

int ApplyInstallerPresets(SettingsSession* s) {
  std::u16string ini, section;
  if (!s || !InstallerIni(s, ini, section) || !FileExists(ini.c_str())) return 0;
  const char16_t* language = GetLanguageSection(s);
  int result = 1;
  if (!IsInstallerSectionEmpty(ini.c_str(), section.c_str())) {
    char16_t file[kPathChars] = {};
    if (GetInstallerDefaultRst(file, s)) {
      MakeDriverRelativePath(file, kPathChars, s);
      if (file[0] && language) {
        const uint32_t flags = PresetImport::CopyFiles | PresetImport::Installer;
        ImportPresetFiles(file, language, flags, s, 0, nullptr);
        ImportQualityFiles(file, language, flags, s);
      }
    } else {
      ClearReadOnlyAttribute(ini.c_str());
      SetBatchInstallDone(ini.c_str(), section.c_str(), 1);
      MarkBatchInstallDone(GetUserIniPath(s), section.c_str(), 1, 1, s);
      result = 0;
    }
  }
  int given = 0;
  ApplyPresetUserCode(ini.c_str(), section.c_str(), &given, s);
  ApplyPresetUserIds(ini.c_str(), section.c_str(), s);
  const char16_t* model = GetModelIniPathEx(s, nullptr);
  if (model && model[0]) {
    const std::u16string modelIni(model);
    PrepareSpoolDirectory(modelIni.c_str(), section.c_str(), s, 1);
  }
  PrepareSpoolDirectory(ini.c_str(), section.c_str(), s, 0);
  return result;
}

namespace {

// The values an installer gave that a default settings file must not override.
struct InstallerValues {
  char16_t userId[16], ownerName[24], networkKey[40], userName[136];
  uint64_t mode, secureMode;
  void Read(SettingsSession* s) {
    GetText(s, Setting::pdmUserID, userId);
    GetText(s, Setting::pdmOwnerName, ownerName);
    GetText(s, Setting::wdmAuthenticationNetworkKey, networkKey);
    GetText(s, Setting::wdmAuthenticationUserName, userName);
    mode = GetSetting(s, Setting::pdmPrnFuncAuthenticationMode);
    secureMode = GetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode);
  }
};

}  // namespace

int ApplyDefaultRstFile(uint32_t flags, SettingsSession* s, int perUserMark) {
  LibrarySessionState* st = State(s);
  std::u16string ini, section;
  if (!st || !s->record || !InstallerIni(s, ini, section)) return 0;
  const bool empty = IsInstallerSectionEmpty(ini.c_str(), section.c_str());
  const bool terminalServer = perUserMark && IsTerminalServerCached(s->printer);
  if (empty && !(terminalServer && IniGetInt(section.c_str(), u"BatchInstallDone", 0, ini.c_str()) != 0)) return 0;

  char16_t file[kPathChars] = {};
  if (empty)
    GetDefaultRstPath(file, s);
  else
    GetInstallerDefaultRst(file, s);
  if (!file[0]) {
    WritePrinterIniDefaults(s, kIniSetBatchRst, u"");
    return 0;
  }
  MakeDriverRelativePath(file, kPathChars, s);
  const char16_t* language = GetLanguageSection(s);
  const std::u16string lang = language ? language : u"";
  int result = 0;
  if (IsExistingSettingsFile(file) && !lang.empty()) {
    auto* saved = static_cast<SettingsRecord*>(AllocZero(sizeof(SettingsRecord)));
    if (!saved) return 0;
    std::memcpy(saved, s->record, sizeof(SettingsRecord));
    InstallerValues before{};
    before.Read(s);
    ApplyBundleSettings(file, lang.c_str(), s);
    if (before.userId[0]) SetText(s, Setting::pdmUserID, before.userId);
    if (before.ownerName[0]) SetText(s, Setting::pdmOwnerName, before.ownerName);
    if (st->installerAuthBits & InstallerAuth::NetworkKeyGiven)
      SetText(s, Setting::wdmAuthenticationNetworkKey, before.networkKey);
    if (st->installerAuthBits & InstallerAuth::UserNameGiven)
      SetText(s, Setting::wdmAuthenticationUserName, before.userName);
    result = 1;
    if (!ImportBundleLists(file, lang.c_str(), flags | PresetImport::Installer, s)) {
      std::memcpy(s->record, saved, sizeof(SettingsRecord));
      result = 0;
    }
    FreeMem(saved);
    if (st->installerAuthBits & InstallerAuth::ModeGiven)
      SetSetting(s, Setting::pdmPrnFuncAuthenticationMode, before.mode);
    if (st->installerAuthBits & InstallerAuth::SecureModeGiven)
      SetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode, before.secureMode);
    WritePrinterIniDefaults(s, kIniSetDefaultAndBatchRst, file);
  } else {
    WritePrinterIniDefaults(s, kIniSetBatchRst, u"");
  }

  if (result) {
    ApplyBundleFreeSizes(file, lang.c_str(), s);
    ApplyBundleStamps(file, lang.c_str(), s);
    uint32_t mask = JobItem::InstallerFields;
    char16_t again[kPathChars] = {};
    if (!st->installerSetUserCode && GetInstallerDefaultRst(again, s)) {
      // Read the name as the first time: relative to the driver directory.
      MakeDriverRelativePath(again, kPathChars, s);
      CopyTextBounded(file, kPathChars, again);
      char16_t code[kValueChars];
      char ansi[kValueChars * 2 + 1];
      IniGetString(lang.c_str(), u"pdmUserCode", u"", code, kValueChars, file);
      if (IsUserCode(code, ansi)) {
        SetPdmPrintLog(s, 0);
        mask |= JobItem::UserCode;
      }
    }
    JobCodeStoreIfEnabled(s, mask);
    SaveJobInfoFields(s, mask);
    ClearReadOnlyAttribute(ini.c_str());
    SetDrvInstSet(ini.c_str(), section.c_str(), 1);
    if (mask & JobItem::UserCode) {
      WriteFieldToPrinterData(s, Setting::pdmLogCodeUse);
      WriteFieldToPrinterData(s, Setting::pdmLogCode);
    }
  }

  // The file was named: it is never tried again, applied or not.
  ClearReadOnlyAttribute(ini.c_str());
  SetBatchInstallDone(ini.c_str(), section.c_str(), 1);
  MarkBatchInstallDone(GetUserIniPath(s), section.c_str(), 1, 1, s);
  IniWriteString(section.c_str(), u"DefaultRstName", file, ini.c_str());
  DeleteKey(ini.c_str(), section.c_str(), u"DefaultRst");
  return result;
}

int ApplyInstallerPresetsShared(uint32_t flags, int kind, SettingsSession* s) {
  if (!s) return 1;
  char16_t bundle[kPathChars] = {};
  GetModelDefaultRstEx(bundle, s, nullptr);
  if (bundle[0]) MakeDriverRelativePathEx(bundle, kPathChars, s, nullptr);
  const char16_t* language = GetLanguageSection(s);
  const char16_t* sectionName = Section(s);
  const std::u16string section = sectionName ? sectionName : u"";
  if (bundle[0] && IsRsbBundle(bundle) && language && language[0]) {
    const std::u16string lang(language);
    // The driver's bundle also holds the settings a new printer of the model starts from (the sample's header and
    // footer at 10 pt among them): a printer being set up takes them as an installer's default file would give
    // them, before the bundle's printer items and lists. A rename leaves the user's settings as they are.
    if (kind != kSharedPresetsAtRename) ApplyBundleSettings(bundle, lang.c_str(), s);
    const int ok = ImportBundleLists(bundle, lang.c_str(), flags, s);
    MarkBatchInstallDone(GetUserIniPath(s), section.c_str(), ok ? 1 : 0, kind != 2, s);
    SetPdmBatchInst(s, ok ? 1 : 0);
    WritePrinterIniDefaults(s, kIniSetDefaultRst, bundle);
  }
  WritePrinterIniDefaults(s, kIniSetBatchRst, u"");
  const char16_t* ini = GetInstallerIniPath(s);
  if (ini && ini[0] && !section.empty()) {
    const std::u16string installer(ini);
    DeleteKey(installer.c_str(), section.c_str(), u"DefaultRstName");
    DeleteKey(installer.c_str(), section.c_str(), u"BatchInstallDone");
  }
  return 1;
}

// ---- Bundles and lists ----------------------------------------------------------------------------------------

namespace {
// The transfer of a bundle's printer items: read from its language section, without the user codes.
constexpr uint32_t kBundlePrinterItems = FileFlag::Read | FileFlag::LanguageRead;
}  // namespace

int ImportBundleLists(const char16_t* file, const char16_t* languageSection, uint32_t flags, SettingsSession* s) {
  if (!s || !file || !languageSection) return 0;
  TransferPrinterItemsFileSection(s, file, kBundlePrinterItems);
  const int presets = ImportPresetFiles(file, languageSection, flags | PresetImport::AddToList, s, 0, nullptr);
  const int quality = ImportQualityFiles(file, languageSection, flags | QualityImport::AddToList, s);
  return presets && quality ? 1 : 0;
}

int ImportQualityFiles(const char16_t* file, const char16_t* languageSection, uint32_t flags, SettingsSession* s) {
  if (!s || !file || !languageSection) return 0;
  if (flags & QualityImport::AddToList) ClearQualityList(s);
  const int count = ListCount(file, languageSection, u"NumDefqualityfiles");
  if (count == 0) return 1;
  const char16_t* settingsIni = GetUserIniPath(s);
  if (!settingsIni || !IsDriveLetterPath(settingsIni)) return 0;
  int result = 1;
  for (int n = 1; n <= count; ++n) {
    char16_t listed[kPathChars] = {}, rsr[kPathChars] = {};
    if (!ListEntry(s, file, languageSection, u"Defqualityfiles%u", n, listed)) continue;
    MakeRsrName(s, rsr, listed, kPathChars);
    if (!rsr[0]) continue;
    if (flags & QualityImport::AddToList) {
      char16_t name[kPathChars] = {};
      IniGetString(languageSection, u"qualityname", u"NoName", name, kPathChars, listed);
      AppendQualityListEntry(0, rsr, name, 0, s);
      if (flags & QualityImport::RebuildConditions) CopyConditionSections(s, rsr, listed, FileFlag::Quality);
    }
    if (flags & QualityImport::CopyFiles) {
      const char16_t* name = FindFileNamePart(listed);
      int copied = CopyDriverFileTo(s, listed, name, 2);
      if (!copied && (flags & QualityImport::Installer)) copied = CopyDriverFileTo(s, listed, name, 2);
      if (!FileExists(rsr)) {
        if (flags & QualityImport::Installer) CopyDriverFileTo(s, rsr, FindFileNamePart(rsr), 1);
        char16_t version[16] = {};
        const char16_t* lang = GetLanguageSection(s);
        if (lang) IniGetString(lang, u"RstVersion", u"", version, 16, rsr);
        if (!version[0]) CopyConditionSections(s, rsr, listed, FileFlag::Quality);
      } else if (!(flags & QualityImport::KeepConditions)) {
        CopyConditionSections(s, rsr, listed, FileFlag::Quality);
      }
    }
    if (flags & QualityImport::DeleteCopies) DeleteFileW(rsr);
  }
  if ((flags & QualityImport::Installer) && result) IniWriteString(languageSection, u"DrvInstQualityDone", u"1", file);
  return result;
}

int ApplyBundleSettings(const char16_t* file, const char16_t* languageSection, SettingsSession* s) {
  if (!s || !file || !languageSection) return 0;
  const int ok = RestoreSettingsFile(s, s->printer, file, FileFlag::LanguageRead);
  TransferPrinterItemsFileSection(s, file, kBundlePrinterItems);
  SetPdmPresentUIMode(s, GetSetting(s, Setting::pdmUIModeChange) ? 1 : 0);
  return ok;
}

int ApplyBundleFreeSizes(const char16_t* file, const char16_t* languageSection, SettingsSession* s) {
  if (!s || !s->work || !file || !languageSection) return 0;
  // The bundle's count is bounded by the printer's custom-size slots.
  int count = IniGetInt(languageSection, u"FreeSizeCount", 0, file);
  const int slots = GetCustomSizeSlotCount(s);
  if (count > slots) count = slots;
  static constexpr uint32_t kFields[] = {Setting::wdmFreeSizeName, Setting::wdmFreeSizeWidth,
                                         Setting::wdmFreeSizeLength, Setting::wdmFreeSizeTray,
                                         Setting::wdmFreeSizeOrient};
  char16_t printerName[kPrinterNameChars];
  CopyTextBounded(printerName, kPrinterNameChars, s->work->printerName);
  for (int n = 0; n < count; ++n) {
    char16_t section[kPrinterNameChars];
    hlcs_snwprintf(section, kPrinterNameChars, u"FreeSize%d%s", n, languageSection);
    CopyTextBounded(s->work->printerName, kPrinterNameChars, section);
    for (uint32_t id : kFields) {
      SettingRow* row = FindSettingById(s, id);
      if (row) WriteSetting(s, row, 0);
    }
    const int ok = RestoreSettingsFile(s, s->printer, file, FileFlag::CustomSize);
    CopyTextBounded(s->work->printerName, kPrinterNameChars, printerName);
    if (ok) SaveCustomSize(s, n);
  }
  return 1;
}

int ApplyBundleStamps(const char16_t* file, const char16_t* languageSection, SettingsSession* s) {
  if (!s || !file || !languageSection) return 0;
  const char16_t* ini = GetUserIniPath(s);
  if (!ini) return 0;
  const std::u16string settingsIni(ini);
  const int count = GetStampCountOf(file, languageSection, s);  // bounded by the stamp list's size
  const int own = GetStampCountOf(settingsIni.c_str(), languageSection, s);
  if (count > own) {
    char16_t text[16];
    hlcs_snwprintf(text, 16, u"%d", count);
    IniWriteString(languageSection, u"StampCount", text, settingsIni.c_str());
  }
  const uint64_t wmId = GetSetting(s, Setting::pdmWmID);
  for (int n = 0; n < count; ++n)
    if (LoadStampFromFileByIndex(file, 0, n, s)) SaveStamp(s, n);
  SetSetting(s, Setting::pdmWmID, wmId);
  return 1;
}

int ImportInstallFileList(const char16_t* file, const char16_t* section, SettingsSession* s) {
  if (!s || !file || !section) return 0;
  const int count = ListCount(file, section, u"NumInstallfiles");
  for (int n = 1; n <= count; ++n) {
    char16_t key[48], listed[kPathChars] = {};
    hlcs_snwprintf(key, 48, u"Installfiles%u", n);
    IniGetString(section, key, u"", listed, kPathChars, file);
    if (!listed[0]) continue;
    char16_t target[kPathChars];
    CopyTextBounded(target, kPathChars, listed);
    if (!ExpandDriverFilePath(s, target, kPathChars) || !target[0]) continue;
    CopyDriverFileToPath(s, target, FindFileNamePart(listed), 2, 1);
  }
  return 1;
}

namespace {
// A file the model record names: an absolute name refreshed from the driver directory and used as is, any other
// taken from the driver directory.
bool DriverFile(SettingsSession* s, const char16_t* name, char16_t* out) {
  if (!name || !name[0]) return false;
  if (IsAbsolutePath(name)) {
    CopyTextBounded(out, kPathChars, name);
    CopyDriverFileTo(s, out, FindFileNamePart(name), 2);
    return true;
  }
  const char16_t* dir = GetDriverDirOfInfo(s, nullptr);
  return dir && JoinTexts(out, kPathChars, dir, name);
}
}  // namespace

int ImportInstallFiles(SettingsSession* s, uint32_t flags) {
  if (!s || !s->modelInfo) return 0;
  DistributeBundleSections(s);
  const char16_t* language = GetLanguageSection(s);
  if (!language || !language[0]) return 1;
  const std::u16string lang(language);
  char16_t modelIni[kPathChars] = {};
  if (!DriverFile(s, s->modelInfo->Text(ModelSlot::ModelIniName), modelIni)) return 1;
  ImportInstallFileList(modelIni, lang.c_str(), s);
  char16_t name[kPathChars] = {}, file[kPathChars] = {};
  if (GetModelDefaultRst(name, s) && DriverFile(s, name, file)) {
    ImportPresetFiles(file, lang.c_str(), flags | PresetImport::CopyFiles, s, 0, nullptr);
    ImportQualityFiles(file, lang.c_str(), flags | QualityImport::CopyFiles, s);
  }
  return 1;
}

// ---- Working folders ------------------------------------------------------------------------------------------

int PrepareSpoolDirectory(const char16_t* iniPath, const char16_t* section, SettingsSession* s, int openRequired) {
  if (!iniPath || !section || !s) return 1;
  GlobalMutexHold hold(s);
  if (!hold.ok()) return 0;
  char16_t folder[kPathChars] = {}, all[32] = {};
  const bool given = ReadKey(iniPath, section, {u"SpoolDirectory", kUnset}, folder);
  IniGetString(section, u"SpoolDirectoryAll", u"OFF", all, 32, iniPath);
  const bool forAll = Same(all, u"ON");
  if (given && folder[0]) {
    char16_t dir[kPathChars], drive[4];
    WindowsDirAndDrive(dir, drive);
    const size_t length = ReplaceLeading(folder, u"%SYSTEMDRIVE%", drive) ? WideLength(folder) : 0;
    if (length && length < kSpoolFolderLimit && FolderExists(folder)) {
      const uint32_t bytes = static_cast<uint32_t>((length + 1) * sizeof(char16_t));
      if (forAll)
        WriteHlcsDrvValue(u"SpoolDirectory", folder, bytes);
      else
        SetPrinterDataValue(s->printer, folder, bytes, REG_SZ, u"SpoolDirectory");
    }
  } else if (given && forAll) {
    WriteHlcsDrvValue(u"SpoolDirectory", u"", sizeof(char16_t));
  }
  ConsumeFolderKey(iniPath, section, u"SpoolDirectory", openRequired);
  ConsumeFolderKey(iniPath, section, u"SpoolDirectoryAll", openRequired);
  return 1;
}

int PrepareHlcsDirectory(HANDLE printer, const char16_t* section, const char16_t* iniPath,
                         const PRINTER_INFO_2W* info2, int openRequired) {
  if (!iniPath || !section) return 1;
  GlobalMutexHold hold(nullptr);
  if (!hold.ok()) return 0;
  char16_t folder[kPathChars] = {};
  if (ReadKey(iniPath, section, {u"HLCSDirectory", kUnset}, folder)) {
    if (!folder[0]) {
      WriteHklmValue(kHlcsDrvKey, u"_HLCSDirectory", u"", sizeof(char16_t), REG_SZ);
    } else {
      char16_t dir[kPathChars], drive[4];
      WindowsDirAndDrive(dir, drive);
      if (ReplaceLeading(folder, u"%SYSTEMDRIVE%", drive) && ReplaceLeading(folder, u"%SYSTEMROOT%", dir) &&
          FolderExists(folder)) {
        std::u16string path(folder);
        if (path.back() != u'\\') path += u'\\';
        if (path.size() < kDataFolderLimit) {
          path += u"_hlcs";
          WriteHklmValue(kHlcsDrvKey, u"_HLCSDirectory", path.c_str(),
                         static_cast<uint32_t>((path.size() + 1) * sizeof(char16_t)), REG_SZ);
        }
      }
    }
  }
  ConsumeFolderKey(iniPath, section, u"HLCSDirectory", openRequired);
  const bool local = info2 ? IsLocalPrinterByInfo(info2) : !IsConnectionPrinterOfHandle(printer);
  if (local && ReadKey(iniPath, section, {u"HLCSDirectoryClient", kUnset}, folder)) {
    SetPrinterDataValue(printer, folder, static_cast<uint32_t>((WideLength(folder) + 1) * sizeof(char16_t)), REG_SZ,
                        u"_HLCSDirectoryClient");
  }
  if (local) ConsumeFolderKey(iniPath, section, u"HLCSDirectoryClient", openRequired);
  return 1;
}

void RefreshPresets(SettingsSession* s, int mode) {
  if (!kPresetRefreshOn || !s || !s->work) return;
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!ini || !ini[0] || !section || !section[0]) return;
  const bool packageInstalled = IniGetInt(section, u"PackInstallDone", 0, ini) == 1;
  if (mode == kRefreshInformed && packageInstalled) return;
  if (mode == kRefreshAsk && (GetSetting(s, Setting::pdmBiDirect) == 1 || packageInstalled)) mode = kRefreshSilent;
  if (IniGetInt(section, u"PresetRefresh", 0, ini)) return;

  const bool terminalServer = IsTerminalServerDriver(s->printer) != 0;
  if (mode == kRefreshInformed && !terminalServer) {
    ShowMessageFlags(s, nullptr, kPresetRefreshMessage, MB_ICONINFORMATION, 0);
  } else if (mode == kRefreshAsk && !terminalServer) {
    ShowMessageFlags(s, nullptr, kPresetRefreshMessage, MB_ICONINFORMATION, 0);
    PageEngineState* engine = Engine(s);
    if (!engine) return;
    engine->firstUseOptions = 1;
    const int answer = OpenSubDialog(s, 0, kDeviceOptionsDialog, nullptr);
    engine->firstUseOptions = 0;
    if (answer != IDOK) return;
    core::SaveStoredSettings(s, s->printer, 2, 0);
  } else if (mode != kRefreshSilent) {
    return;
  }
  ImportInstallPresets(s, 0);
  IniWriteString(section, u"PresetRefresh", u"1", ini);
  const uint32_t done = 1;
  SetPrinterDataValue(s->printer, &done, sizeof done, REG_DWORD, u"PresetRefresh");
}

int PrepareFoldersFromDriverIni(HANDLE printer, const char16_t* section, const PRINTER_INFO_2W* info2) {
  char16_t ini[kPathChars] = {};
  if (!GetDriverIniPath(printer, ini) || !ini[0]) return 1;
  return PrepareHlcsDirectory(printer, section, ini, info2, 1);
}

int PrepareFoldersFromInstallerIni(HANDLE printer, const char16_t* section, const PRINTER_INFO_2W* info2) {
  char16_t ini[kPathChars] = {};
  if (!GetInstallerIniPathInto(ini, kPathChars)) return 1;
  return PrepareHlcsDirectory(printer, section, ini, info2, 0);
}

}  // namespace hlcs::ui
