// The user code: the print server's code from printer data, a registered provider library's code, and the
// per-user INI that remembers the last code of each printer.
#include "user_code.h"

#include <cstring>

#include "base/ansi_text.h"
#include "base/file_names.h"
#include "base/memory.h"
#include "../core_variant.h"
#include "record/access.h"
#include "record/features.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/setting_fields.h"
#include "storage/user_code_memory.h"
#include "usercode_abi.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kServerCodeBytes = 9;    // up to 8 ANSI characters and a zero
constexpr uint32_t kProviderCodeBytes = 32;
constexpr uint32_t kProviderPathBytes = 1025;
constexpr uint32_t kCodeChars = 64;

// A printer-data value of at most size bytes; false when missing.
bool PrinterData(HANDLE printer, const char16_t* name, void* out, DWORD size) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name)), &type,
                         static_cast<LPBYTE>(out), size, &needed) == ERROR_SUCCESS &&
         needed > 0;
}

void WriteCodeText(SettingsSession* s, uint32_t id, const char16_t* text) {
  WriteSettingString(s, FindSettingById(s, id), text);
}
void WriteAnsiCode(SettingsSession* s, uint32_t id, const char* code, int bytes) {
  char16_t wide[kProviderCodeBytes + 1] = {};
  AnsiToWide(code, bytes, wide, kProviderCodeBytes + 1);
  WriteCodeText(s, id, wide);
}
void ReadCodeText(SettingsSession* s, uint32_t id, char16_t (&out)[kCodeChars]) {
  char16_t text[1024] = {};  // any text setting with its zero
  ReadSettingString(s, FindSettingById(s, id), text);
  std::memcpy(out, text, sizeof out - sizeof(char16_t));
  out[kCodeChars - 1] = 0;
}

void WriteNumber(const char16_t* section, const char16_t* key, uint64_t value, const char16_t* ini) {
  char16_t text[24];
  hlcs_snwprintf(reinterpret_cast<LPWSTR>(text), 24, reinterpret_cast<LPCWSTR>(u"%u"),
                 static_cast<unsigned>(value));
  IniWriteString(section, key, text, ini);
}

// The user-code INI's path and the printer's section; false when either is not known.
struct UserCodeIni {
  char16_t* path = static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)));
  const char16_t* section = nullptr;
  UserCodeIni() = default;
  UserCodeIni(const UserCodeIni&) = delete;
  UserCodeIni& operator=(const UserCodeIni&) = delete;
  ~UserCodeIni() { FreeMem(path); }
  bool Open(SettingsSession* s) {
    section = GetPrinterName(s);
    return path && section && DataFolderFile(s, path, kPathChars, kUserCodeIniFile) && path[0];
  }
};

// WriteNoCode - the INI's "no code" state of the printer, and an empty most recent code.
void WriteNoCode(const UserCodeIni& ini) {
  IniWriteString(ini.section, kUserCodeUseKey, u"0", ini.path);
  IniWriteString(ini.section, kUserCodeTextKey, u"", ini.path);
  IniWriteString(ini.section, kUserCodeFixKey, u"0", ini.path);
  IniWriteString(kUserCodeRecentSection, kUserCodeRecentKey, u"", ini.path);
}

LibrarySessionState* Provider(SettingsSession* s) { return SessionState(s); }

// InstallerSetUserCode - 1 when the installer presets set or cleared the user code of the session's printer.
int InstallerSetUserCode(SettingsSession* s) {
  const LibrarySessionState* st = SessionState(s);
  return st && st->installerSetUserCode;
}

}  // namespace

int ReadServerUserCode(SettingsSession* s) {
  if (!s || !s->work || IsConnectionPrinter(s)) return 0;
  uint8_t serverUse = 0;
  if (!PrinterData(s->printer, u"ServerUse", &serverUse, 1) || serverUse == 0) return LoadUserCodeMemory(s);
  uint8_t use = 0;
  PrinterData(s->printer, u"UserCodeUse", &use, 1);
  SetSetting(s, Setting::pdmLogCodeUse, use);
  char code[kServerCodeBytes + 1] = {};
  PrinterData(s->printer, u"UserCode", code, kServerCodeBytes);
  WriteAnsiCode(s, Setting::pdmLogCode, code, kServerCodeBytes);
  return 1;
}

int SyncUserCodeIniIfEnabled(SettingsSession* s) { return IsUserCodeSwitchOn() ? SyncUserCodeIni(s) : 1; }

int SetUserCodeProviderFlags(SettingsSession* s) {
  if (!IsUserCodeSwitchOn()) return 0;
  const uint32_t got = GetProviderUserCodeAndMark(s) == 1 ? 1 : 0;
  SetSetting(s, Setting::pdmUserCodeGet, got);
  SetSetting(s, Setting::pdmUserCodeDLL, got);
  return 1;
}

int SaveProviderUserCodeAtClose(SettingsSession* s) {
  if (!IsUserCodeSwitchOn()) return 0;
  LibrarySessionState* p = Provider(s);
  if (!p || GetSetting(s, Setting::pdmUserCodeGet) != 1) return WriteUserCodeMemory(s);
  // The provider's code is what the user printed with: it is remembered, the code it stood in for comes back.
  WriteAnsiCode(s, Setting::pdmLogCode, p->providerCode, kProviderCodeBytes);
  const int answer = WriteUserCodeMemory(s);
  WriteAnsiCode(s, Setting::pdmLogCode, p->replacedLogCode, kProviderCodeBytes);
  return answer;
}

int GetProviderUserCodeAndMark(SettingsSession* s) {
  const int answered = GetProviderUserCode(s);
  const uint8_t mark = answered == 1 ? 1 : 0;
  SetPrinterDataBinary(s ? s->printer : nullptr, &mark, 1, u"DllUserCodeUse");
  return answered;
}

uint32_t LoadUserCodeProvider(LibrarySessionState* p, SettingsSession*) {
  if (!p) return ERROR_FILE_NOT_FOUND;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(kUserCodeProviderKey), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  char16_t path[kProviderPathBytes / 2 + 1] = {};
  DWORD type = 0, bytes = kProviderPathBytes - 1;
  const LSTATUS rc = RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(kUserCodeProviderValue), nullptr, &type,
                                      reinterpret_cast<LPBYTE>(path), &bytes);
  RegCloseKey(key);
  // The registration names the library; it is loaded only from a full local path, as every registered library.
  if (rc != ERROR_SUCCESS || type != REG_SZ || !IsLoadableLibraryPath(path)) return ERROR_FILE_NOT_FOUND;
  p->providerModule = LoadLibraryW(reinterpret_cast<LPCWSTR>(path));
  if (p->providerModule) {
    p->providerOpen = reinterpret_cast<void*>(GetProcAddress(p->providerModule, kTUCOpenUCDataExport));
    p->providerClose = reinterpret_cast<void*>(GetProcAddress(p->providerModule, kTUCCloseUCDataExport));
    p->providerGetCode = reinterpret_cast<void*>(GetProcAddress(p->providerModule, kTUCGetClientUserCodeExport));
    if (p->providerOpen && p->providerClose && p->providerGetCode) return 0;
  }
  if (p->providerModule) FreeLibrary(p->providerModule);
  p->providerModule = nullptr;
  p->providerOpen = p->providerClose = p->providerGetCode = nullptr;
  return ERROR_FILE_NOT_FOUND;
}

uint32_t OpenUserCodeProvider(SettingsSession* s) {
  LibrarySessionState* p = Provider(s);
  if (!p) return ERROR_INVALID_PARAMETER;
  uint32_t rc = 0;
  if (!p->providerModule) rc = LoadUserCodeProvider(p, s);
  if (rc == 0) {
    TUC_HANDLE handle = 0;
    rc = reinterpret_cast<PFN_TUCOpenUCDataA>(p->providerOpen)(nullptr, kUserCodeProviderVersion, nullptr, &handle);
    if (rc == 0) p->providerHandle = handle;
  }
  if (rc != 0) CloseUserCodeProvider(s);
  return rc;
}

void CloseUserCodeProvider(SettingsSession* s) {
  LibrarySessionState* p = Provider(s);
  if (!p) return;
  if (p->providerHandle && p->providerClose)
    reinterpret_cast<PFN_TUCCloseUCDataA>(p->providerClose)(p->providerHandle, 0);
  if (p->providerModule) FreeLibrary(p->providerModule);
  p->providerModule = nullptr;
  p->providerOpen = p->providerClose = p->providerGetCode = nullptr;
  p->providerHandle = 0;
}

int GetProviderUserCode(SettingsSession* s) {
  LibrarySessionState* p = Provider(s);
  if (!p) return 0;
  int answered = 0;
  if (OpenUserCodeProvider(s) == 0) {
    std::memset(p->providerCode, 0, sizeof p->providerCode);
    DWORD length = kProviderCodeBytes;
    const DWORD rc = reinterpret_cast<PFN_TUCGetClientUserCodeA>(p->providerGetCode)(p->providerHandle, nullptr,
                                                                                   nullptr, 0, p->providerCode,
                                                                                   &length);
    p->providerCode[kProviderCodeBytes - 1] = 0;  // a provider that fills the buffer still gives a text
    if (rc == 0 || rc == kUserCodeNone) {
      const bool none = rc == kUserCodeNone || !p->providerCode[0];
      if (none) std::memset(p->providerCode, 0, sizeof p->providerCode);
      SetSetting(s, Setting::pdmUserCodeFIX, none ? 0 : 1);
      SetSetting(s, Setting::pdmLogCodeUse, none ? 0 : 1);
      char16_t own[kCodeChars] = {};
      ReadCodeText(s, Setting::pdmLogCode, own);
      std::memset(p->replacedLogCode, 0, sizeof p->replacedLogCode);
      WideToAnsi(own, p->replacedLogCode, sizeof p->replacedLogCode - 1);
      WriteAnsiCode(s, Setting::pdmLogCode, p->providerCode, kProviderCodeBytes);
      WriteAnsiCode(s, Setting::pdmDllLogCode, p->providerCode, kProviderCodeBytes);
      WriteFieldToPrinterData(s->printer, s, FindSettingById(s, Setting::pdmDllLogCode));
      answered = 1;
    }
  }
  if (!IsConnectionPrinter(s)) WriteUserCodeMemory(s);
  CloseUserCodeProvider(s);
  return answered;
}

int WriteUserCodeMemory(SettingsSession* s) {
  if (IsConnectionPrinter(s) && GetSetting(s, Setting::pdmServerLogCode) != 0) return 1;
  UserCodeIni ini;
  if (!ini.path) return 0;
  if (!ini.Open(s)) return 1;
  char16_t code[kCodeChars] = {};
  ReadCodeText(s, Setting::pdmLogCode, code);
  WriteNumber(ini.section, kUserCodeUseKey, GetSetting(s, Setting::pdmLogCodeUse), ini.path);
  IniWriteString(ini.section, kUserCodeTextKey, code, ini.path);
  SetSetting(s, Setting::pdmUserCodeFIX, code[0] ? 1 : 0);
  IniWriteString(ini.section, kUserCodeFixKey, code[0] ? u"1" : u"0", ini.path);
  IniWriteString(kUserCodeRecentSection, kUserCodeRecentKey, code, ini.path);
  return 1;
}

int SyncUserCodeIni(SettingsSession* s) {
  UserCodeIni ini;
  if (!ini.path) return 0;
  if (!ini.Open(s)) return 1;
  char16_t code[kCodeChars] = {};
  if (IsConnectionPrinter(s)) {
    if (GetSetting(s, Setting::pdmServerLogCode) == 0) {
      SetSetting(s, Setting::pdmLogCodeUse, 0);
      WriteCodeText(s, Setting::pdmLogCode, u"");
    }
    IniWriteString(ini.section, kUserCodeUseKey, u"0", ini.path);
    IniWriteString(ini.section, kUserCodeFixKey, u"0", ini.path);
    return 1;
  }
  if (GetSetting(s, Setting::pdmPrintLog) != 0) {
    ReadCodeText(s, Setting::pdmLogCode, code);
    IniWriteString(ini.section, kUserCodeUseKey, u"1", ini.path);
    IniWriteString(ini.section, kUserCodeFixKey, u"1", ini.path);
    IniWriteString(ini.section, kUserCodeTextKey, code, ini.path);
    if (code[0]) IniWriteString(kUserCodeRecentSection, kUserCodeRecentKey, code, ini.path);
    return 1;
  }
  if (!FileExists(ini.path)) {
    WriteNoCode(ini);
    return 1;
  }
  char16_t use[kCodeChars] = {}, recent[kCodeChars] = {};
  IniGetString(ini.section, kUserCodeUseKey, u"", use, kCodeChars, ini.path);
  IniGetString(kUserCodeRecentSection, kUserCodeRecentKey, u"", recent, kCodeChars, ini.path);
  const bool a = use[0] != 0, b = recent[0] != 0;
  const char16_t* installerIni = GetInstallerIniPath(s);
  const bool c = a && installerIni && FileExists(installerIni) && InstallerSetUserCode(s);
  if (!a && b) {
    SetSetting(s, Setting::pdmLogCodeUse, 0);
    WriteCodeText(s, Setting::pdmLogCode, recent);
    IniWriteString(ini.section, kUserCodeUseKey, u"0", ini.path);
    IniWriteString(ini.section, kUserCodeTextKey, recent, ini.path);
    IniWriteString(ini.section, kUserCodeFixKey, u"0", ini.path);
  } else if (!a) {
    WriteNoCode(ini);
  } else if (!c) {
    IniGetString(ini.section, kUserCodeTextKey, u"", code, kCodeChars, ini.path);
    IniWriteString(ini.section, kUserCodeUseKey, u"0", ini.path);
    SetSetting(s, Setting::pdmLogCodeUse, 0);
    WriteCodeText(s, Setting::pdmLogCode, code);
    IniWriteString(ini.section, kUserCodeFixKey, u"0", ini.path);
    if (code[0]) IniWriteString(kUserCodeRecentSection, kUserCodeRecentKey, code, ini.path);
  }
  return 1;
}

}  // namespace hlcs::ui
