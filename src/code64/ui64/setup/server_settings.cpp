// The print server's settings library: binding, connection state, download folders, file transfers, device
// settings and the server's DEVMODE.
#include "setup/server_settings.h"

#include <cstring>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "base/wide_text.h"
#include "devmode/stored_settings.h"
#include "storage/bidi_state.h"
#include "record/record.h"
#include "setup/data_folder.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/server_settings.h"
#include "storage/setting_fields.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace hlcs::core;

// The bidirectional state's apply step reads the server printer's name from the block itself.
static_assert(offsetof(ServerSettingsLibrary, serverPrinterName) == kServerBidiNameChar * sizeof(char16_t));

namespace {

constexpr char16_t kTascomIni[] = u"TascomIni";
constexpr char16_t kTascomConnection[] = u"TascomConnection";
constexpr char16_t kPresetRefresh[] = u"PresetRefresh";
constexpr char16_t kSystemDrivePrefix[] = u"%SYSTEMDRIVE%";
constexpr char16_t kDriverPrefix[] = u"%Driver%";
constexpr char16_t kServerDownloadSubfolder[] = u"hlcs";
// How the library is told where a downloaded file goes: below the system drive's "_hlcs" folder.
constexpr char16_t kServerDownloadTarget[] = u"%SystemDrive%\\_hlcs\\hlcs\\";
// The file table's source formats: servers of major version 5 or later, platform-1 servers, the rest.
constexpr char16_t kSourceSystemDrive[] = u"%SystemDrive%\\_hlcs\\";
constexpr char16_t kSourceSystemRoot[] = u"%SystemRoot%\\";
constexpr DWORD kOsMajorWithSystemDrive = 5;
constexpr uint8_t kNoServer = 0;
constexpr int kReloadBlock = 2;
// The entry points the feature-0 binding needs: slots 0-5, 8-10 and 12-14.
constexpr uint32_t kBasicBindingMask = 0x773f;
// One bit for each export: a count of 4 would give 0xF. The shift needs a count below 32.
constexpr uint32_t kFullBindingMask = (1u << kServerSettingsExportCount) - 1;

// Binds the entry points of the mask from the library file; the module stays in the block for the free.
int BindFromPath(ServerSettingsLibrary* lib, const char16_t* path, uint32_t required) {
  if (!lib || !path || !path[0]) return 0;
  lib->module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path));
  if (!lib->module) return 0;
  // The entry block is filled as a plain array, so its members must be pointers in exactly the
  // order of kServerSettingsExportNames. A member added to one must be added at the same place in
  // the other.
  auto* slots = reinterpret_cast<FARPROC*>(&lib->x);
  int all = 1;
  for (size_t i = 0; i < kServerSettingsExportCount; ++i) {
    // A slot outside the mask is not touched. It stays null in a block from AllocZero, and a
    // caller with the basic binding must not call through it.
    if (!(required & (1u << i))) continue;
    slots[i] = GetProcAddress(lib->module, kServerSettingsExportNames[i]);
    // One missing entry makes the result 0, but the loop goes on and the module stays loaded, so a
    // failed binding still needs FreeServerLibrary.
    if (!slots[i]) all = 0;
  }
  return all;
}

// The library's name of a downloaded file (prefix + name) and the file itself, resolved.
bool DownloadedFilePath(const char16_t* prefix, const char16_t* name, char16_t* out) {
  char16_t named[kServerPathChars] = {};
  return JoinTexts(named, kServerPathChars, prefix, name) && ResolveSystemDrivePath(named, out, kServerPathChars);
}

}  // namespace

// Call it after AskServerType, which fills the wide name. The ANSI copy made here is the one that
// the file, DEVMODE and reload calls use.
void ServerNameToAnsi(ServerSettingsLibrary* lib) {
  lib->serverPrinterName[kServerPathChars - 1] = 0;  // a library that left it unterminated gets it cut
  WideToAnsi(lib->serverPrinterName, lib->serverPrinterNameAnsi, kServerPathChars);
  lib->serverPrinterNameAnsi[kServerPathChars - 1] = 0;
}

// The call writes the server's printer name and data into the block and the type is kept there
// too, so this must come before the steps that use them. The size of the name buffer is given in
// bytes, not characters.
uint8_t AskServerType(ServerSettingsLibrary* lib, const char16_t* printerName) {
  lib->serverType = static_cast<uint8_t>(lib->x.TMGetServerType(reinterpret_cast<LPCWSTR>(printerName),
                                                                sizeof lib->serverPrinterName, kServerDataBytes,
                                                                reinterpret_cast<LPWSTR>(lib->serverPrinterName),
                                                                lib->serverData));
  lib->serverPrinterName[kServerPathChars - 1] = 0;
  return lib->serverType;
}

// The allocation can fail, so users of the session test the pointer before they bind.
ServerSession::ServerSession() : lib_(static_cast<ServerSettingsLibrary*>(AllocZero(sizeof(ServerSettingsLibrary)))) {}
ServerSession::~ServerSession() {
  if (lib_) {
    // The library goes first because its module handle is stored in the block that is freed next.
    FreeServerLibrary(lib_);
    FreeMem(lib_);
  }
}

// ---- Enabling and binding ----

int IsServerLibraryEnabledDirect() { return IsCommServiceLibraryInstalled(nullptr); }

void GetServerLibraryPathDirect(char16_t* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return;
  // The buffer is cleared in full, so it holds an empty text if the lookup writes nothing, and
  // BindFromPath refuses an empty path.
  std::memset(buffer, 0, capacity * sizeof(char16_t));
  GetCommServiceLibraryPath(buffer, capacity, nullptr);
}

int IsServerDownloadEnabled(SettingsSession* s) {
  // The process's per-user answer, as the session's settings INI was chosen by it: probing the driver's library
  // on every document session would cost a library load each time.
  return s && IsTerminalServerDriverCached(s->printer, nullptr) && IsCommServiceLibraryInstalled(s) ? 1 : 0;
}

// Works from the handle alone and asks anew on each call, where IsServerDownloadEnabled takes the
// cached answer of a session.
int IsServerDownloadEnabledDirect(HANDLE printer) {
  return IsTerminalServerDriver(printer) && IsServerLibraryEnabledDirect() ? 1 : 0;
}

// Success says only that the entries of the basic mask are there. A caller that needs another
// entry has to use BindServerLibraryEx, which fails if a single export is missing.
int BindServerLibrary(ServerSettingsLibrary* lib, SettingsSession* s) {
  char16_t path[kServerPathChars] = {};
  GetCommServiceLibraryPath(path, kServerPathChars, s);
  return BindFromPath(lib, path, kBasicBindingMask);
}

int BindServerLibraryEx(ServerSettingsLibrary* lib, SettingsSession* s) {
  char16_t path[kServerPathChars] = {};
  GetCommServiceLibraryPath(path, kServerPathChars, s);
  return BindFromPath(lib, path, kFullBindingMask);
}

int BindServerLibraryDirect(ServerSettingsLibrary* lib) {
  char16_t path[kServerPathChars] = {};
  GetServerLibraryPathDirect(path, kServerPathChars);
  return BindFromPath(lib, path, kFullBindingMask);
}

int FreeServerLibrary(ServerSettingsLibrary* lib) {
  if (lib && lib->module) {
    FreeLibrary(lib->module);
    // The cleared handle makes a second call harmless, so an explicit free may be followed by the
    // destructor of ServerSession. The bound slots keep their old addresses and must not be called
    // after this.
    lib->module = nullptr;
  }
  return 1;
}

int FreeServerLibraryDirect(ServerSettingsLibrary* lib) { return FreeServerLibrary(lib); }

// ---- Connection state ----

int ReadTascomIni(HANDLE printer, uint32_t* value) {
  // A null pointer gives 0 before printer data is read; the same holds for ReadTascomConnection.
  return value && GetPrinterDataValue(printer, value, sizeof *value, kTascomIni) ? 1 : 0;
}
int WriteTascomIni(HANDLE printer, uint32_t value) {
  return SetPrinterDataBinary(printer, &value, sizeof value, kTascomIni) ? 1 : 0;
}
int ReadTascomConnection(HANDLE printer, uint32_t* value) {
  return value && GetPrinterDataValue(printer, value, sizeof *value, kTascomConnection) ? 1 : 0;
}
int WriteTascomConnection(HANDLE printer, uint32_t value) {
  return SetPrinterDataBinary(printer, &value, sizeof value, kTascomConnection) ? 1 : 0;
}

// ---- Names and folders ----

int RemoveInvalidNameChars(char16_t* name, uint32_t capacity) {
  if (!name || capacity == 0) return 0;
  uint32_t n = 0;
  while (n < capacity && name[n]) ++n;
  if (n >= capacity) return 0;  // fills the capacity: left as it is
  // The text is closed up in place: out does not run ahead of i, so no character is overwritten
  // before it is read. A name made only of invalid characters ends up empty and still gives 1,
  // which leaves the caller to test for it.
  uint32_t out = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (!IsInvalidNameChar(name[i])) name[out++] = name[i];
  name[out] = 0;
  return 1;
}

int ResolveSystemDrivePath(const char16_t* path, char16_t* out, uint32_t capacity) {
  // A path without the prefix is refused, not copied as it is. The prefix matches without regard
  // to case, so "%SystemDrive%" works as well.
  if (!path || !out || capacity == 0 || !StartsWithNoCase(path, kSystemDrivePrefix)) return 0;
  char16_t windows[kServerPathChars] = {};
  if (GetWindowsDirectoryW(reinterpret_cast<LPWSTR>(windows), kServerPathChars) < 2) return 0;
  // Only the drive letter and colon are taken. With Windows in "C:\Windows",
  // "%SystemDrive%\_hlcs\a.ini" becomes "C:" plus "\_hlcs\a.ini"; a result shorter than two
  // characters above has no drive to take.
  const char16_t drive[3] = {windows[0], windows[1], 0};
  return JoinTexts(out, capacity, drive, path + WideLength(kSystemDrivePrefix)) ? 1 : 0;
}

// The result and not the buffer tells success: a name that fails the last test has already been
// copied in. Names that differ only in their invalid characters give the same text.
int GetCleanPrinterName(SettingsSession* s, char16_t* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  const char16_t* name = GetPrinterName(s);
  if (!name || !name[0] || WideLength(name) >= capacity) return 0;
  CopyTextBounded(buffer, capacity, name);
  // A name that fills the capacity keeps its separators: it names no folder.
  return RemoveInvalidNameChars(buffer, capacity) && IsPlainFileName(buffer) ? 1 : 0;
}

// One folder below the data folder, shared by the printers that use that data folder;
// GetPrinterDownloadFolder gives the one that belongs to a single printer.
int GetServerDownloadFolder(SettingsSession* s, char16_t* buffer, uint32_t capacity) {
  char16_t data[kServerPathChars] = {};
  if (!buffer || !GetDataFolder(s, data, kServerPathChars)) return 0;
  return JoinTexts(buffer, capacity, data, u"\\", kServerDownloadSubfolder) ? 1 : 0;
}

// A printer whose cleaned name is no plain file name has no folder of its own, and the result is
// 0.
int GetPrinterDownloadFolder(SettingsSession* s, char16_t* buffer, uint32_t capacity) {
  char16_t data[kServerPathChars] = {}, name[kServerPathChars] = {};
  if (!buffer || !GetDataFolder(s, data, kServerPathChars) || !GetCleanPrinterName(s, name, kServerPathChars))
    return 0;
  return JoinTexts(buffer, capacity, data, u"\\", name) ? 1 : 0;
}

namespace {
int CreateFolder(SettingsSession* s, int (*get)(SettingsSession*, char16_t*, uint32_t)) {
  char16_t folder[kServerPathChars] = {};
  if (!get(s, folder, kServerPathChars)) return 0;
  // The data folder has to exist first, because CreateDirectoryW makes only the last level of a
  // path.
  CreateDataFolderForSession(s);
  CreateDirectoryW(reinterpret_cast<LPCWSTR>(folder), nullptr);
  // The attributes decide, not the result of CreateDirectoryW, which also fails when the folder is
  // already there. A plain file of the same name gives 0.
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(folder));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}
}  // namespace

int CreateServerDownloadFolder(SettingsSession* s) { return CreateFolder(s, GetServerDownloadFolder); }
int CreatePrinterDownloadFolder(SettingsSession* s) { return CreateFolder(s, GetPrinterDownloadFolder); }

int GetServerSettingsIniCopy(SettingsSession* s, char16_t* buffer, uint32_t capacity) {
  char16_t folder[kServerPathChars] = {};
  const char16_t* user = GetUserIniPath(s);
  if (!buffer || !user || !user[0] || !GetPrinterDownloadFolder(s, folder, kServerPathChars)) return 0;
  // The pointer ends up behind the last backslash: "C:\a\b.ini" leaves "b.ini". A path without a
  // backslash is used whole.
  const char16_t* slash = user;
  for (const char16_t* p = user; *p; ++p)
    if (*p == u'\\') slash = p + 1;
  return JoinTexts(buffer, capacity, folder, u"\\", slash) ? 1 : 0;
}

// ---- Transfers ----

int CreateEmptyLocalFile(const char16_t* path) {
  char16_t local[kServerPathChars] = {};
  if (!ResolveSystemDrivePath(path, local, kServerPathChars)) return 0;
  if (FileExists(local)) DeleteFileForce(local);
  // OPEN_ALWAYS keeps the content of a file that exists, so it is the delete before it that makes
  // the file empty.
  HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(local), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

// Needs a bound library, an open connection and the names filled by AskServerType and
// ServerNameToAnsi. The size is asked first and then handed to the transfer; a failure of either
// call gives 0.
int DownloadServerFile(ServerSettingsLibrary* lib, const char16_t* source, const char16_t* target,
                       const char16_t* fileName) {
  if (!lib || !source || !target || !fileName || !IsPlainFileName(fileName)) return 0;
  std::memset(lib->sourceAnsi, 0, sizeof lib->sourceAnsi);
  std::memset(lib->targetAnsi, 0, sizeof lib->targetAnsi);
  // The conversions get one place less than kServerPathChars, so a cleared byte is left to end
  // each text.
  WideToAnsi(source, lib->sourceAnsi, kServerPathChars - 1);
  WideToAnsi(target, lib->targetAnsi, kServerPathChars - 1);
  DWORD size = 0;
  // Only a source below "%Driver%" is looked up with the server's printer name; for other sources
  // the size call gets none.
  const char* printer = StartsWithNoCase(source, kDriverPrefix) ? lib->serverPrinterNameAnsi : nullptr;
  DWORD rc = lib->x.TMRegFileGetSize(lib->connection, lib->serverType, lib->sourceAnsi, 1, printer, &size);
  if (rc != 0) return 0;
  // A size of 0 is no failure: rc is still 0 and the method gives 1. For a file other than the
  // bidirectional INI that means success without a local file.
  if (size != 0) {
    rc = lib->x.TMGetDataFile(lib->connection, lib->serverType, lib->sourceAnsi, lib->targetAnsi, nullptr, nullptr,
                              size);
  } else if (StartsWithNoCase(fileName, kServerBidiIniName)) {
    // The server keeps no bidirectional state for the printer: an empty local file stands for it.
    CreateEmptyLocalFile(target);
  }
  return rc == 0 ? 1 : 0;
}

const char16_t* ServerSourceFormat(const OSVERSIONINFOW& os) {
  // The version must have been asked from the server before. In a freshly zeroed block the major
  // version is 0, which would pick the Windows folder; with 5 or 10 it is the system drive.
  if (os.dwMajorVersion >= kOsMajorWithSystemDrive) return kSourceSystemDrive;
  return kSourceSystemRoot;  // platform-1 servers and older ones keep it in the Windows folder
}

int DownloadServerFileTable(ServerSettingsLibrary* lib, SettingsSession* s) {
  if (!lib || !CreateServerDownloadFolder(s)) return 0;
  char16_t source[kServerPathChars] = {}, target[kServerPathChars] = {};
  // Both paths keep their variable unexpanded, since the library is handed the text as it stands.
  // The folder was created above because the download goes into it.
  if (!JoinTexts(source, kServerPathChars, ServerSourceFormat(lib->serverOs), kServerBidiIniName) ||
      !JoinTexts(target, kServerPathChars, kServerDownloadTarget, kServerBidiIniName))
    return 0;
  return DownloadServerFile(lib, source, target, kServerBidiIniName);
}

int ApplyDownloadedFileTable(ServerSettingsLibrary* lib, SettingsSession* s) {
  char16_t path[kServerPathChars] = {};
  // The path is built from the same target and name as in DownloadServerFileTable, so a change to
  // one must be made in both.
  if (!lib || !DownloadedFilePath(kServerDownloadTarget, kServerBidiIniName, path)) return 0;
  return ApplyServerBidiIni(path, lib, s);
}

int ReloadDeviceSettingsFromServer(ServerSettingsLibrary* lib, SettingsSession* s) {
  if (!lib || !s) return 0;
  ServerSettingsRecord record{};
  // The record passes on two entry points and the open connection, so the reload has to run before
  // the disconnect.
  record.getPrinterDataSize = lib->x.TMGetPrinterDataSize;
  record.getPrinterData = lib->x.TMGetPrinterData;
  record.connection = lib->connection;
  record.serverType = lib->serverType;
  // The copy takes the full size of the record's field whatever the length of the name, and the
  // last byte is then set to zero to cut a name that fills it.
  std::memcpy(record.serverPrinterName, lib->serverPrinterNameAnsi, sizeof record.serverPrinterName);
  record.serverPrinterName[kServerNameBytes - 1] = 0;
  LoadStoredSettingsCore(s, s->printer, kReloadBlock, kFieldModeServer, &record);
  const uint32_t one = 1;
  // The mark goes to printer data and, if the session has a settings INI, to the printer's section
  // there. The result is 1 whatever these writes gave.
  SetPrinterDataBinary(s->printer, &one, sizeof one, kPresetRefresh);
  if (const char16_t* ini = GetUserIniPath(s); ini && ini[0])
    IniWriteString(GetPrinterName(s), kPresetRefresh, u"1", ini);
  return 1;
}

// ---- Requests ----


int ClearServerSavedInformation(SettingsSession* s) {
  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  const char16_t* name = GetPrinterName(s);
  if (!lib || !name || !BindServerLibraryEx(lib, s)) return 0;
  uint8_t type = AskServerType(lib, name);
  const bool suppressed = type == kServerTypeSuppressed;
  // A suppressed server is cleared as an ordinary settings server, but the result below is 0 even
  // when the clear worked.
  if (suppressed) type = kServerTypeSettings;
  if (!IsServerType(type)) return 0;
  ServerNameToAnsi(lib);
  const DWORD rc = lib->x.TMSaveInformationClear(reinterpret_cast<LPCWSTR>(name), type);
  return rc == 0 && !suppressed ? 1 : 0;
}

// A result of 1 means that the server was asked, not that it is of a known type, so the caller has
// to look at the type. On 0 the type is left as it was.
int GetServerTypeOfPrinter(HANDLE printer, const char16_t* printerName, uint8_t* type) {
  if (!printerName || !type || !IsServerDownloadEnabledDirect(printer)) return 0;
  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  if (!lib || !BindServerLibraryDirect(lib)) return 0;
  *type = AskServerType(lib, printerName);
  return 1;
}

int DownloadServerDevmodeBlock(SettingsSession* s, uint8_t* buffer, uint8_t* serverType) {
  // Set before the first test, so the caller finds a defined type on each way out. Once the server
  // has been asked it gets the real type, even if no DEVMODE is copied.
  if (serverType) *serverType = kNoServer;
  if (!buffer || !IsServerDownloadEnabled(s)) return 0;
  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  const char16_t* name = GetPrinterName(s);
  if (!lib || !name || !BindServerLibraryEx(lib, s)) return 0;
  const uint8_t type = AskServerType(lib, name);
  if (serverType) *serverType = type;
  if (type != kServerTypeSettingsDevmode) return 0;
  ServerNameToAnsi(lib);
  DWORD scratch = 0;
  // A failed connect returns at once, since there is no connection to close.
  if (lib->x.TMPrintConfigConnectEx(type, &lib->connection, lib->connectionData, lib->serverData, &scratch) != 0)
    return 0;
  DWORD size = 0;
  int copied = 0;
  // The server's DEVMODE is taken only if its size is exactly the driver's own, which is also the
  // room the caller's buffer must have. Another size leaves the buffer untouched.
  if (lib->x.TMDevmodeSize(lib->connection, type, lib->serverPrinterNameAnsi, &size) == 0 &&
      size == GetDevmodeSize())
    copied = lib->x.TMDevmode(lib->connection, type, lib->serverPrinterNameAnsi, size, buffer) == 0 ? 1 : 0;
  // Reached on each path after a successful connect, so a wrong size or a failed transfer still
  // closes the connection.
  lib->x.TMPrintConfigDisConnect(lib->connection, lib->connectionData, type);
  return copied;
}

// Gives the type to connect with, or 0 when there is nothing to download. The library stays bound
// in both cases and is freed with the caller's session.
uint8_t StartServerDownload(ServerSettingsLibrary* lib, SettingsSession* s, const char16_t* printer, bool allEntries) {
  if (!lib || !printer || !printer[0] || !(allEntries ? BindServerLibraryEx(lib, s) : BindServerLibrary(lib, s)))
    return 0;
  uint8_t type = AskServerType(lib, printer);
  const bool suppressed = type == kServerTypeSuppressed;
  if (suppressed) type = kServerTypeSettings;
  if (!IsServerType(type)) return 0;
  // AskServerType stored the type as the server gave it. The mapped one replaces it because
  // DownloadServerFile and the reload read it from the block.
  lib->serverType = type;
  ServerNameToAnsi(lib);
  // The server's saved information is cleared for a suppressed server too; only after that does
  // the suppression end the download.
  if (lib->x.TMSaveInformationClear(reinterpret_cast<LPCWSTR>(printer), type) != 0 || suppressed) return 0;
  return type;
}

int DownloadServerSettings(SettingsSession* s) {
  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  char16_t printer[kServerPathChars] = {};
  CopyTextBounded(printer, kServerPathChars, GetPrinterName(s));
  const uint8_t type = StartServerDownload(lib, s, printer, false);
  if (!type) return 0;
  const bool connected = lib->x.TMPrintConfigConnect(type, &lib->connection, lib->connectionData) == 0;
  // The order is fixed: the server's system version selects the source folder of the file table,
  // and the reload runs only once that file has been fetched. The first failure skips the rest.
  const int ok = connected && lib->x.TMClientOSType(lib->connection, type, &lib->serverOs) == 0 &&
                 DownloadServerFileTable(lib, s) && ReloadDeviceSettingsFromServer(lib, s);
  if (connected) lib->x.TMPrintConfigDisConnect(lib->connection, lib->connectionData, type);
  // The file table is applied after the disconnect, from the local copy, and its result is the
  // result of the whole download.
  return ok ? ApplyDownloadedFileTable(lib, s) : 0;
}

// The states 0 and 1 are returned as they are, without asking the server. Another state starts a
// download, and only its success is stored as TascomConnection 1; after a failure the stored value
// stays as it was.
int SyncServerSettingsOnEntry(SettingsSession* s) {
  const int connection = GetCommServiceConnection(s);
  if (connection == 0 || connection == 1) return connection;
  const int downloaded = DownloadServerSettings(s);
  if (downloaded == 1) WriteTascomConnection(s->printer, 1);
  return downloaded;
}

}  // namespace hlcs::ui
