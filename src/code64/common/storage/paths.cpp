// Folders of the core's files: directory joins, the data folder, the per-user folder and the user profile.
#include "storage/paths.h"

#include "base/file_names.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "storage/identity.h"
#include "storage/language.h"
#include "storage/platform_services.h"
#include "storage/printer_info.h"
#include "win/security.h"
#include "win/sysinfo.h"

namespace hlcs::core {
namespace {

// Works out where the core keeps its files and builds full paths from a folder and a name. A data
// folder comes from a chain of sources (a connection's printer data, the registry, the system
// drive), and a per-user folder comes from the profile of the calling thread's user. The two
// lookups can call each other, so a flag passed down the calls breaks the loop. Session variants
// take the printer handle and any chosen settings-INI path from the session, while the OfPrinter
// variants need only a handle.
constexpr char16_t kClientValue[] = u"_HLCSDirectoryClient";
constexpr char16_t kFolderName[] = u"_hlcs";

// DirectoryJoin - a directory call that fills buffer, then "\" and the name; empty when it does not fit.
template <typename Directory>
char16_t* DirectoryJoin(char16_t* buffer, uint32_t size, const char16_t* name, Directory directory) {
  // A buffer of size 0 has no room even for a terminator, so it is returned before anything is
  // written.
  if (!buffer || !name || size == 0) return buffer;
  uint32_t n = directory(buffer, size);
  // The Windows directory calls return the needed size when the buffer is too small, so n >= size
  // means nothing usable was written. The sum counts the folder, the backslash, the name and the
  // terminator: "C:\Windows" (10) with "a.ini" (5) needs 10 + 1 + 5 + 1 = 17 characters. The
  // folder already stands in buffer, which is therefore both source and target of the join.
  if (n > 0 && n < size && size >= n + 1 + WideLength(name) + 1) JoinTexts(buffer, size, buffer, u"\\", name);
  else buffer[0] = 0;
  return buffer;
}

// SystemDriveFolder - the system drive's root followed by "_hlcs" (C:\_hlcs); 0 when there is no system folder.
uint32_t SystemDriveFolder(char16_t* buffer, uint32_t size) {
  char16_t system[kPathChars];
  UINT n = GetSystemDirectoryW(system, kPathChars);
  // Fewer than 3 characters cannot hold a drive root, and the cut at index 3 below relies on one
  // being there.
  if (n < 3 || n >= kPathChars) return 0;
  // Cuts "C:\Windows\system32" down to "C:\", which already ends in the backslash the folder name
  // needs.
  system[3] = 0;
  return JoinTexts(buffer, size, system, kFolderName) ? static_cast<uint32_t>(WideLength(buffer)) : 0;
}

// RegistryDataFolder - HKLM "SOFTWARE\TALVO\HlcsDrv" "_HLCSDirectory" (type ignored), kept terminated.
uint32_t RegistryDataFolder(char16_t* buffer, uint32_t size) {
  if (size < 2) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TALVO\\HlcsDrv", &key) != ERROR_SUCCESS) return 0;
  // One character is held back for the terminator, since registry strings may be stored without
  // one. With size 260 at most 518 bytes are read, so the index written below is at most 259. A
  // longer value makes the query fail and counts as no answer.
  DWORD bytes = (size - 1) * sizeof(char16_t);
  LONG rc = RegQueryValueExW(key, u"_HLCSDirectory", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    buffer[0] = 0;
    return 0;
  }
  buffer[bytes / sizeof(char16_t)] = 0;
  return static_cast<uint32_t>(WideLength(buffer));
}

// DataFolderChain - client value (connections only), registry value, system drive: the first that answers.
uint32_t DataFolderChain(char16_t* buffer, uint32_t size, HANDLE printer, bool connection,
                         const PRINTER_INFO_2W* printerInfo2, bool ex) {
  if (!buffer || size == 0) return 0;
  if (connection) {
    int found = ex ? FindUserHlcsFolderEx(printer, kClientValue, buffer, size, printerInfo2)
                   : FindUserHlcsFolder(printer, kClientValue, buffer, size);
    // Both 0 and -1 fall through to the registry; only 1 means that buffer holds a complete path.
    // An empty registry value has length 0 and likewise passes the search on to the system drive.
    if (found == 1) return static_cast<uint32_t>(WideLength(buffer));
  }
  if (uint32_t n = RegistryDataFolder(buffer, size)) return n;
  uint32_t n = SystemDriveFolder(buffer, size);
  // SystemDriveFolder can fail without touching buffer, so it is emptied here to match the
  // returned 0.
  if (!n) buffer[0] = 0;
  return n;
}

// ProfileDirectory - GetUserProfileDirectoryW of the thread's (or the process's) token, through UserEnv.dll.
bool ProfileDirectory(char16_t* buffer, uint32_t size) {
  using ProfileFn = BOOL(WINAPI*)(HANDLE, LPWSTR, LPDWORD);
  HMODULE userenv = LoadLibraryW(u"UserEnv.dll");
  ProfileFn fn = userenv ? reinterpret_cast<ProfileFn>(GetProcAddress(userenv, "GetUserProfileDirectoryW")) : nullptr;
  HANDLE token = nullptr;
  bool ok = false;
  // The process token is used only when the thread has no token of its own. If the thread
  // impersonates a user but its token cannot be opened for another reason, the lookup fails
  // instead of answering with the profile of the process's user.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) ||
      (GetLastError() == ERROR_NO_TOKEN && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))) {
    // The call takes the capacity in characters through this variable and overwrites it, so it
    // gets a copy of size.
    DWORD chars = size;
    ok = fn && fn(token, buffer, &chars) && buffer[0];
    CloseHandle(token);
  }
  if (userenv) FreeLibrary(userenv);
  if (!ok && size) buffer[0] = 0;
  return ok;
}

// UserIniFolderOfPrinter - the per-user folder of a printer. While a client value is being expanded
// the profile may not fall back to the data folder: that is how the two lookups stop asking each other.
uint32_t UserIniFolderOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer, const PRINTER_INFO_2W* printerInfo2,
                                bool allowFallback) {
  if (!buffer || size == 0) return 0;
  char16_t profile[kPathChars] = {};
  // With the fallback allowed, a missing profile leads through GetUserProfileDirEx and
  // DataFolderChain to ClientFolder, which comes back here with allowFallback false, and the
  // circle ends there. When the fallback answers, profile holds a data folder, so C:\_hlcs becomes
  // C:\_hlcs\_hlcs below.
  if (!GetUserProfileDirEx(profile, kPathChars, printer, allowFallback ? 0 : 1, printerInfo2)) {
    buffer[0] = 0;
    return 0;
  }
  if (IsNt5OrLater()) {
    if (!JoinTexts(buffer, size, profile, u"\\", kFolderName)) return 0;
  } else {
    char16_t system[kPathChars];
    UINT n = GetSystemDirectoryW(system, kPathChars);
    // Before NT 5 the folder lies under the system directory, and what FindFileNamePart takes from
    // the profile path tells the users apart.
    if (n == 0 || n >= kPathChars || !JoinTexts(buffer, size, system, u"\\talvo\\_hlcs\\", FindFileNamePart(profile))) {
      buffer[0] = 0;
      return 0;
    }
  }
  return static_cast<uint32_t>(WideLength(buffer));
}

// FolderOfCachedIniPath - the folder of the session's settings-INI path once one was chosen.
uint32_t FolderOfCachedIniPath(const SettingsSession* s, char16_t* buffer, uint32_t size) {
  const char16_t* path = s->work->settingsIniPath;
  // Only a drive-letter path counts; an empty or a UNC path makes the caller work the folder out
  // from the profile.
  if (path[0] == 0 || path[1] != u':') return 0;
  size_t cut = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == u'\\') cut = i;
  // cut is the index of the last backslash and so also the folder's length: "C:\a\b.ini" gives 4
  // and the folder "C:\a". The extra 1 is for the terminator.
  if (cut == 0 || cut + 1 > size) return 0;
  for (size_t i = 0; i < cut; ++i) buffer[i] = path[i];
  buffer[cut] = 0;
  return static_cast<uint32_t>(cut);
}

int ClientFolder(HANDLE printer, const char16_t* valueName, char16_t* buffer, uint32_t size,
                 const PRINTER_INFO_2W* printerInfo2) {
  // The value as stored: at most 520 bytes, kept terminated.
  char16_t value[kPathChars + 1] = {};
  DWORD type = 0, needed = 0;
  if (!valueName || GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, reinterpret_cast<LPBYTE>(value),
                                    kPathChars * sizeof(char16_t), &needed) != ERROR_SUCCESS || !value[0])
    return 0;
  char16_t folder[kPathChars] = {};
  if (StartsWithNoCase(value, u"%USERPROFILE%")) {
    // The per-user folder already ends in "_hlcs", so nothing is appended to it, and any text
    // after %USERPROFILE% in the value is ignored.
    uint32_t n = UserIniFolderOfPrinter(folder, kPathChars, printer, printerInfo2, false);
    if (!n) return -1;
    // Leaves spare room behind the folder: with 260 characters, a length of 218 passes and 219 is
    // refused.
    if (n + 41 >= kPathChars) return 0;
  } else {
    if (StartsWithNoCase(value, u"%SYSTEMROOT%")) {
      char16_t windows[kPathChars];
      UINT n = GetWindowsDirectoryW(windows, kPathChars);
      // "%SYSTEMROOT%" is 12 characters long, so value + 12 is the rest of the path:
      // "%SYSTEMROOT%\data" becomes "C:\Windows\data".
      if (n == 0 || n >= kPathChars || !JoinTexts(folder, kPathChars, windows, value + 12)) return 0;
    } else {
      CopyTextBounded(folder, kPathChars, value);
    }
    size_t n = WideLength(folder);
    if (n + 47 >= kPathChars) return 0;
    // The folder must exist (taken as a name, never as a search pattern).
    if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) return 0;
    // The existence check above covers the base folder only, not "_hlcs" below it. The separator
    // is left out after a root, so "D:\" gives "D:\_hlcs" and "D:\data" gives "D:\data\_hlcs".
    if (!JoinTexts(folder, kPathChars, folder, folder[n - 1] == u'\\' ? u"" : u"\\", kFolderName)) return 0;
  }
  // A folder that does not fit the caller's buffer is no answer: never a partial or stale path.
  if (WideLength(folder) >= size) return 0;
  // The caller's buffer is written only here, so after 0 or -1 it still holds what it held before.
  CopyTextBounded(buffer, size, folder);
  return 1;
}

}  // namespace

const char16_t* GetPrinterSection(SettingsSession* s) { return GetPrinterName(s); }
const char16_t* GetLanguageSection(SettingsSession* s) { return CopyLanguageCode(s); }
const char16_t* GetLanguageCodeOfSession(const SettingsSession* s) { return GetLanguageCode(s); }

char16_t* WindowsDirFile(char16_t* buffer, uint32_t size, const char16_t* name) {
  return DirectoryJoin(buffer, size, name, [](char16_t* b, uint32_t n) { return GetWindowsDirectoryW(b, n); });
}

char16_t* SystemDirFile(char16_t* buffer, uint32_t size, const char16_t* name) {
  return DirectoryJoin(buffer, size, name, [](char16_t* b, uint32_t n) { return GetSystemDirectoryW(b, n); });
}

char16_t* DataFolderFile(SettingsSession* s, char16_t* buffer, uint32_t size, const char16_t* name) {
  return DirectoryJoin(buffer, size, name, [s](char16_t* b, uint32_t n) { return GetDataFolderOrSystemDir(s, b, n); });
}

char16_t* DataFolderFileEx(SettingsSession* s, char16_t* buffer, uint32_t size, const char16_t* name,
                           const PRINTER_INFO_2W* printerInfo2) {
  return DirectoryJoin(buffer, size, name,
                       [&](char16_t* b, uint32_t n) { return GetDataFolderOrSystemDirEx(s, b, n, printerInfo2); });
}

char16_t* DriverDirFile(char16_t* buffer, uint32_t size, const char16_t* name, HANDLE printer) {
  return DriverDirFileEx(buffer, size, name, printer, nullptr);
}

char16_t* DriverDirFileEx(char16_t* buffer, uint32_t size, const char16_t* name, HANDLE printer,
                          const DRIVER_INFO_3W* driverInfo3) {
  if (!buffer || !name || size == 0) return buffer;
  void* owned = nullptr;
  const DRIVER_INFO_3W* info =
      driverInfo3 ? driverInfo3 : static_cast<const DRIVER_INFO_3W*>(owned = GetDriverInfo(printer, 3));
  if (info && info->pDriverPath) {
    char16_t dir[kPathChars];
    GetDriverDirOfPrinterEx(printer, dir, kPathChars, info);
    if (!dir[0] || !JoinTexts(buffer, size, dir, name)) buffer[0] = 0;
  }
  FreeMem(owned);
  return buffer;
}

// Passes on the system call's own result: for a buffer that is too small this is the size needed,
// not 0.
uint32_t GetSystemDir(const SettingsSession*, char16_t* buffer, uint32_t size) {
  return GetSystemDirectoryW(buffer, size);
}

uint32_t GetDataFolder(SettingsSession* s, char16_t* buffer, uint32_t size) {
  if (!s) return 0;
  return DataFolderChain(buffer, size, s->printer, IsConnectionPrinter(s) != 0, nullptr, false);
}

uint32_t GetDataFolderEx(SettingsSession* s, char16_t* buffer, uint32_t size, const PRINTER_INFO_2W* printerInfo2) {
  if (!s) return 0;
  PRINTER_INFO_2W cached;
  // The caller's printer information comes first, then the session's; cached lives on this stack
  // frame, so info must not outlast the call. With neither, the session itself is asked whether
  // the printer is a connection.
  const PRINTER_INFO_2W* info = printerInfo2 ? printerInfo2 : SessionPrinterInfo(s, &cached) ? &cached : nullptr;
  bool connection = info ? IsConnectionByInfo(info) != 0 : IsConnectionPrinter(s) != 0;
  return DataFolderChain(buffer, size, s->printer, connection, info, true);
}

uint32_t GetDataFolderOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer) {
  return DataFolderChain(buffer, size, printer, IsConnectionPrinterOfHandle(printer) != 0, nullptr, false);
}

uint32_t GetDataFolderOfPrinterEx(char16_t* buffer, uint32_t size, HANDLE printer,
                                  const PRINTER_INFO_2W* printerInfo2) {
  bool connection = printerInfo2 ? IsConnectionByInfo(printerInfo2) != 0 : IsConnectionPrinterOfHandle(printer) != 0;
  return DataFolderChain(buffer, size, printer, connection, printerInfo2, true);
}

namespace {
uint32_t SystemDirectoryFolder(char16_t* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  UINT n = GetSystemDirectoryW(buffer, size);
  // Turns the "size needed" answer into 0 and an empty buffer, so that callers can test for 0
  // alone.
  if (n == 0 || n >= size) {
    buffer[0] = 0;
    return 0;
  }
  return n;
}
}  // namespace

uint32_t GetDataFolderOrSystemDir(SettingsSession* s, char16_t* buffer, uint32_t size) {
  // Before NT 5 the data-folder chain is not consulted at all, and the files lie directly in the
  // system directory.
  return IsNt5OrLater() ? GetDataFolder(s, buffer, size) : SystemDirectoryFolder(buffer, size);
}

uint32_t GetDataFolderOrSystemDirEx(SettingsSession* s, char16_t* buffer, uint32_t size,
                                    const PRINTER_INFO_2W* printerInfo2) {
  return IsNt5OrLater() ? GetDataFolderEx(s, buffer, size, printerInfo2) : SystemDirectoryFolder(buffer, size);
}

uint32_t GetDataFolderOrSystemDirOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer) {
  return IsNt5OrLater() ? GetDataFolderOfPrinter(buffer, size, printer) : SystemDirectoryFolder(buffer, size);
}

uint32_t GetUserIniFolder(SettingsSession* s, char16_t* buffer, uint32_t size) {
  if (!s || !s->work || !buffer || size == 0) return 0;
  // Once a settings INI was chosen, its folder wins over the profile, so the answer stays with
  // that file even if the thread later runs as another user.
  if (uint32_t n = FolderOfCachedIniPath(s, buffer, size)) return n;
  return UserIniFolderOfPrinter(buffer, size, s->printer, nullptr, true);
}

uint32_t GetUserIniFolderEx(SettingsSession* s, char16_t* buffer, uint32_t size, const PRINTER_INFO_2W* printerInfo2) {
  if (!s || !s->work || !buffer || size == 0) return 0;
  if (uint32_t n = FolderOfCachedIniPath(s, buffer, size)) return n;
  return UserIniFolderOfPrinter(buffer, size, s->printer, printerInfo2, true);
}

uint32_t GetUserIniFolderOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer) {
  return UserIniFolderOfPrinter(buffer, size, printer, nullptr, true);
}

uint32_t GetUserIniFolderOfPrinterEx(char16_t* buffer, uint32_t size, HANDLE printer,
                                     const PRINTER_INFO_2W* printerInfo2) {
  return UserIniFolderOfPrinter(buffer, size, printer, printerInfo2, true);
}

int FindUserHlcsFolder(HANDLE printer, const char16_t* valueName, char16_t* buffer, uint32_t size) {
  return FindUserHlcsFolderEx(printer, valueName, buffer, size, nullptr);
}

int FindUserHlcsFolderEx(HANDLE printer, const char16_t* valueName, char16_t* buffer, uint32_t size,
                         const PRINTER_INFO_2W* printerInfo2) {
  if (!buffer || size == 0) return 0;
  return ClientFolder(printer, valueName, buffer, size, printerInfo2);
}

int GetUserProfileDir(char16_t* buffer, uint32_t size, HANDLE printer) {
  return GetUserProfileDirEx(buffer, size, printer, 0, nullptr);
}

int GetUserProfileDirEx(char16_t* buffer, uint32_t size, HANDLE printer, int noFallback,
                        const PRINTER_INFO_2W* printerInfo2) {
  if (!buffer || size == 0) return 0;
  if (ProfileDirectory(buffer, size)) return 1;
  // ClientFolder's lookup ends here with 0; going on to the data folder would read the same client
  // value again and never finish.
  if (noFallback) return 0;
  return GetDataFolderOfPrinterEx(buffer, size, printer, printerInfo2) ? 1 : 0;
}

}  // namespace hlcs::core
