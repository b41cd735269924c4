// Stand-in of the server-settings library (the communication service): answers for a printer fed
// by an emulated print server from that server's scripted printer data, DEVMODE and files.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include <type_traits>

#include "serversettings_abi.h"
#include "serversettings_script.h"
#include "standin_common.h"
#include "hlcs/server_tree.h"
#include "win/kernel.h"
#include "win/file.h"
#include "win/sysinfo.h"

namespace hlcs::standin::serversettings {
namespace {

using hlcs::ServerTreeScope;

// The longest name without its zero: 259 characters where MAX_PATH is 260.
constexpr size_t kMaxAnsiName = MAX_PATH - 1;
// 1 << 20 is 1,048,576 bytes, the limit handed to ReadWholeFile for a server file.
constexpr size_t kMaxServerFile = 1 << 20;
constexpr char16_t kDefaultCsd[] = u"";

// The script of a local printer: its server, its name there and the server's system.
struct ServerOfPrinter {
  DWORD type = kServerTypeNone;
  std::u16string localName, server, printer;
  OSVERSIONINFOW os{};
  // An empty optional here or below means the script sets no such quirk, and the exports answer
  // with the real name or size.
  std::optional<std::vector<BYTE>> nameBytes;
  std::optional<uint32_t> devmodeSize, fileSize;
};

// Without a script the result keeps type kServerTypeNone and carries only the local name, so
// callers must test the type before using the rest. A script without a Server key leaves server
// empty, which Connect refuses.
ServerOfPrinter ReadServerOf(std::u16string_view localName) {
  ServerOfPrinter s;
  s.localName = localName;
  KeyFile f;
  if (!f.Load(EntryFilePath(kLibrary, kPrinters, localName))) return s;
  s.type = f.Number(kServerSection, kTypeKey, kServerTypeNone);
  if (const std::string* server = f.Find(kServerSection, kServerKey)) s.server = Utf8ToWide(*server);
  const std::string* printer = f.Find(kServerSection, kPrinterKey);
  s.printer = printer ? Utf8ToWide(*printer) : s.localName;
  s.os.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  s.os.dwMajorVersion = f.Number(kOsSection, kMajorKey, 10);
  s.os.dwMinorVersion = f.Number(kOsSection, kMinorKey, 0);
  s.os.dwBuildNumber = f.Number(kOsSection, kBuildKey, 19045);
  s.os.dwPlatformId = f.Number(kOsSection, kPlatformKey, 2);
  const std::string* csd = f.Find(kOsSection, kCsdKey);
  std::u16string text = csd ? Utf8ToWide(*csd) : kDefaultCsd;
  // szCSDVersion holds 128 characters. At most 127 are copied, so the last one keeps the zero from
  // os{}: a text of 200 characters ends after 127.
  memcpy(s.os.szCSDVersion, text.c_str(), std::min<size_t>(text.size(), 127) * sizeof(WCHAR));
  s.nameBytes = f.Bytes(kQuirksSection, kNameBytesKey);
  s.devmodeSize = f.OptionalNumber(kQuirksSection, kDevmodeSizeKey);
  s.fileSize = f.OptionalNumber(kQuirksSection, kFileSizeKey);
  return s;
}

// The library's process state: open connections, and the printer TMGetServerType named last
// (the plain connect call has no server data to tell it).
struct State {
  // Guards both members below. It is not recursive, so a function holding it must not call
  // Connect, ConnectionOf or the ServerPrinter constructor, which lock it themselves.
  std::mutex mu;
  // The key is the address of the record its own entry owns. Erasing an entry therefore frees the
  // record and ends the handle together.
  std::map<TM_CONNECTION, std::unique_ptr<ServerOfPrinter>> connections;
  std::u16string lastPrinter;
};

State& Global() {
  static State state;
  return state;
}

// Error - the code the library-wide script makes an export answer; 0 for none.
DWORD Error(const char* exportName) {
  // The script is loaded anew for each call, so a test can change the errors while the library
  // stays loaded.
  KeyFile f;
  f.Load(LibraryScriptPath(kLibrary));
  return f.Number(kErrorsSection, exportName, 0);
}

DWORD Logged(DWORD rc, const std::string& line) {
  LogCall(kLibrary, line + " -> " + std::to_string(rc));
  return rc;
}

// Ansi - a bounded ANSI argument as UTF-16; false when missing or too long.
bool Ansi(LPCSTR text, std::u16string& out) {
  // Reads at most 260 bytes, one more than allowed, to tell a full name from one that is too long:
  // 259 characters pass, while 260 or more give n = 260 and are refused without looking for their
  // end.
  size_t n = text ? strnlen(text, kMaxAnsiName + 1) : 0;
  if (!text || n > kMaxAnsiName) return false;
  out = AnsiToWide(std::string_view(text, n));
  return true;
}

// Copies a text with its zero into a buffer of the given bytes, cut to fit; nothing for none.
// The buffer may lie at any address.
void PutText(std::u16string_view text, void* buffer, DWORD bytes) {
  // A buffer of 0 or 1 bytes cannot hold even the closing zero and is left untouched.
  if (!buffer || bytes < sizeof(WCHAR)) return;
  // One character is kept back for the zero: 10 bytes hold 5 characters, so at most 4 of the text
  // are copied. With an odd size such as 11 the spare byte is left alone.
  size_t n = std::min<size_t>(text.size(), bytes / sizeof(WCHAR) - 1);
  // Bytes are copied instead of WCHARs being stored, because the buffer need not be aligned for
  // WCHAR.
  auto* out = static_cast<BYTE*>(buffer);
  memcpy(out, text.data(), n * sizeof(WCHAR));
  memset(out + n * sizeof(WCHAR), 0, sizeof(WCHAR));
}

// TreePath - where a source path lies in the server's own file tree: a leading "%SystemDrive%" is the drive and
// "%SystemRoot%" the Windows folder; empty for any other form.
std::u16string TreePath(std::u16string_view sourcePath) {
  static constexpr char16_t kDrive[] = u"%systemdrive%";
  static constexpr char16_t kRoot[] = u"%systemroot%";
  // Lowering the case makes the prefix match ignore ASCII case. It changes no length, so a prefix
  // length found in key also cuts sourcePath, whose own spelling is kept in the result.
  const std::u16string key = ServerFileKey(sourcePath);
  WCHAR windows[MAX_PATH] = {};
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  // GetWindowsDirectoryW answers 0 on failure and the needed size when the buffer is too small.
  // Less than 3 characters could not hold a drive and its backslash.
  if (n < 3 || n >= MAX_PATH) return {};
  // With the Windows folder C:\Windows, "%SystemRoot%\inf\a.inf" becomes "C:\Windows\inf\a.inf",
  // and "%SystemDrive%\a.txt" becomes "C:\a.txt" from the folder's first two characters.
  for (const auto& [prefix, base] : {std::pair<std::u16string_view, std::u16string>{kDrive, std::u16string(windows, 2)},
                                     std::pair<std::u16string_view, std::u16string>{kRoot, std::u16string(windows, n)}}) {
    if (key.compare(0, prefix.size(), prefix) != 0) continue;
    std::u16string rest(sourcePath.substr(prefix.size()));
    // The prefix must be a whole path component: "%SystemRoot%x" is refused, not joined to
    // "C:\Windowsx".
    if (!rest.empty() && rest[0] != u'\\') return {};
    return base + rest;
  }
  return {};
}

// The server's file a source path names: the one scripted for the test, else the file in the server's own tree;
// false when the server has neither.
bool ServerFile(const std::u16string& server, std::u16string_view sourcePath, std::string& bytes) {
  std::u16string path = EntryFilePath(kLibrary, ServerFilesGroup(server), ServerFileKey(sourcePath));
  // The scripted file comes first so that a test can replace a file the tree also has. If it
  // cannot be read, the search goes on in the tree.
  if (!path.empty() && ReadWholeFile(path, kMaxServerFile, bytes)) return true;
  const std::u16string inTree = TreePath(sourcePath);
  if (inTree.empty()) return false;
  // The scope object must stand until the read is over, so it is a local variable that ends with
  // the function; ok() is tested before the path is opened.
  ServerTreeScope tree(WideToUtf8(server).c_str());
  return tree.ok() && ReadWholeFile(inTree, kMaxServerFile, bytes);
}

// ServerPrinter - the scripted printer of the server a connection reaches; not loaded (error()
// tells why) for an unknown connection, a bad name or a printer the server does not have.
class ServerPrinter {
 public:
  // Checks the connection, then the name, then the script, and stops at the first failure. An
  // unknown connection is thus reported as ERROR_INVALID_HANDLE even when the name is bad too.
  // Callers must test ok() before they ask for values.
  ServerPrinter(TM_CONNECTION connection, LPCSTR serverPrinterName) {
    {
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      auto it = s.connections.find(connection);
      if (it == s.connections.end()) {
        error_ = ERROR_INVALID_HANDLE;
        return;
      }
      // The record is copied under the lock, so a disconnect on another thread cannot free it
      // while this object is in use.
      of_ = *it->second;
    }
    std::u16string name;
    if (!Ansi(serverPrinterName, name) || name.empty()) {
      error_ = ERROR_INVALID_PARAMETER;
      return;
    }
    if (!script_.Load(EntryFilePath(kLibrary, ServerGroup(of_.server), name))) error_ = ERROR_INVALID_PRINTER_NAME;
  }
  bool ok() const { return error_ == 0; }
  DWORD error() const { return error_; }
  const ServerOfPrinter& of() const { return of_; }

  // Value - a printer-data value's bytes; false when the printer has none of that name.
  bool Value(std::string_view key, std::string_view valueName, std::vector<BYTE>& out) const {
    auto bytes = script_.Bytes(key, valueName);
    if (!bytes) return false;
    out = std::move(*bytes);
    return true;
  }
  // Devmode - the printer's DEVMODE bytes (none when it has no DEVMODE).
  std::vector<BYTE> Devmode() const { return script_.Bytes(kDevmodeSection, kBytesKey).value_or(std::vector<BYTE>{}); }

 private:
  DWORD error_ = 0;
  ServerOfPrinter of_;
  KeyFile script_;
};

// Value - reads a printer-data value of a server printer (size 0 and no buffer: only its size).
DWORD ReadValue(TM_CONNECTION connection, LPCSTR serverPrinterName, LPCSTR key, LPCSTR valueName, DWORD size,
                LPVOID buffer, DWORD& needed) {
  // Cleared first, so failures before the value is found report a size of 0.
  needed = 0;
  std::u16string wideKey, wideValue;
  if (!Ansi(key, wideKey) || !Ansi(valueName, wideValue)) return ERROR_INVALID_PARAMETER;
  ServerPrinter printer(connection, serverPrinterName);
  if (!printer.ok()) return printer.error();
  std::vector<BYTE> value;
  if (!printer.Value(WideToUtf8(wideKey), WideToUtf8(wideValue), value)) return ERROR_FILE_NOT_FOUND;
  // The size is set before the room is checked, which makes a call with size 0 a size query: a
  // value of 12 bytes gives needed = 12 and ERROR_MORE_DATA.
  needed = static_cast<DWORD>(value.size());
  if (size < needed) return ERROR_MORE_DATA;
  // An empty value succeeds without touching the buffer, which may then be null. When there are
  // bytes to copy, size is above 0, and TMGetPrinterData has already refused a null buffer for
  // that.
  if (needed) memcpy(buffer, value.data(), needed);
  return ERROR_SUCCESS;
}

// ConnectionOf - the server a connection reaches; false for an unknown connection.
bool ConnectionOf(TM_CONNECTION connection, ServerOfPrinter& out) {
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.connections.find(connection);
  if (it == s.connections.end()) return false;
  // Hands out a copy made under the lock, so the caller can go on to slow file reads without
  // holding the mutex or fearing a disconnect.
  out = *it->second;
  return true;
}

// LocalPath - a local path the server product is handed, with a leading "%SystemDrive%" resolved
// to the Windows drive.
std::u16string LocalPath(std::u16string path) {
  static constexpr char16_t kDrive[] = u"%systemdrive%";
  // The array's 14 elements include the closing zero; the prefix itself has 13 characters.
  constexpr size_t n = sizeof kDrive / sizeof kDrive[0] - 1;
  // ServerFileKey serves here only to fold the case, so "%SYSTEMDRIVE%\a.dll" also becomes
  // "C:\a.dll" when Windows is on C:. Unlike TreePath, other paths come back unchanged.
  if (path.size() >= n && ServerFileKey(std::u16string_view(path).substr(0, n)) == kDrive) {
    WCHAR windows[MAX_PATH] = {};
    if (GetWindowsDirectoryW(windows, MAX_PATH) < 2) return {};
    path.replace(0, n, std::u16string(windows, 2));
  }
  return path;
}

// Returns null for a printer without a server type or server name, and leaves connectionData as it
// was. Otherwise the buffer must have room for kServerConnectionDataBytes, since all of it is
// cleared before the server's name goes in. Takes the state's mutex, so the caller must not hold
// it.
TM_CONNECTION Connect(const std::u16string& localName, LPBYTE connectionData) {
  auto server = std::make_unique<ServerOfPrinter>(ReadServerOf(localName));
  if (server->type == kServerTypeNone || server->server.empty()) return nullptr;
  if (connectionData) {
    memset(connectionData, 0, kServerConnectionDataBytes);
    PutText(server->server, connectionData, kServerConnectionDataBytes);
  }
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  // The address must be taken before the move, which leaves server empty.
  TM_CONNECTION c = server.get();
  s.connections[c] = std::move(server);
  return c;
}

}  // namespace
}  // namespace hlcs::standin::serversettings

using namespace hlcs::standin;
using namespace hlcs::standin::serversettings;

// The body runs inside a lambda, so its returns end the lambda and pass through NoThrow. It is
// variadic because commas in a body, as in "source, target", would otherwise split it into several
// macro arguments. The export's name doubles as its key in the script, and a scripted error comes
// before argument checks, with the outputs untouched.
#define STANDIN_EXPORT_BODY(name, ...)                                              \
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {      \
    if (DWORD rc = Error(#name)) return Logged(rc, #name);                         \
    __VA_ARGS__                                                                     \
  })

// A file of no bytes and a missing file both give success with size 0. The scripted FileSize
// replaces the true length only once the file is found, so it cannot make a missing file appear.
// The type, flags and printer name play no part.
HLCS_EXPORT DWORD WINAPI TMRegFileGetSize(TM_CONNECTION connection, BYTE type, LPCSTR sourcePath, DWORD flags,
                                          LPCSTR serverPrinterName, LPDWORD size) {
  // Size 0: the server has no such file.
  STANDIN_EXPORT_BODY(TMRegFileGetSize, {
    if (!size) return Logged(ERROR_INVALID_PARAMETER, "TMRegFileGetSize");
    *size = 0;
    std::u16string path;
    ServerOfPrinter of;
    if (!Ansi(sourcePath, path)) return Logged(ERROR_INVALID_PARAMETER, "TMRegFileGetSize");
    if (!ConnectionOf(connection, of)) return Logged(ERROR_INVALID_HANDLE, "TMRegFileGetSize");
    std::string bytes;
    if (ServerFile(of.server, path, bytes)) *size = of.fileSize.value_or(static_cast<uint32_t>(bytes.size()));
    return Logged(ERROR_SUCCESS, Words("TMRegFileGetSize", WideToUtf8(path), "size=" + std::to_string(*size)));
  });
}

// Answers ERROR_NOT_SUPPORTED unless the script names another code; file contents are to be had
// through TMGetDataFile.
HLCS_EXPORT DWORD WINAPI TMRegFileGetData(TM_CONNECTION, BYTE, LPCSTR, DWORD, LPCSTR, DWORD, LPVOID) {
  STANDIN_EXPORT_BODY(TMRegFileGetData, { return Logged(ERROR_NOT_SUPPORTED, "TMRegFileGetData"); });
}

HLCS_EXPORT DWORD WINAPI TMGetPrinterData(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName, LPCSTR key,
                                          LPCSTR valueName, DWORD size, LPVOID buffer) {
  // A null buffer is accepted with size 0. Such a call ends in ERROR_MORE_DATA for a value with
  // bytes and in success for an empty one; the needed size is not passed back, for that is the job
  // of TMGetPrinterDataSize.
  STANDIN_EXPORT_BODY(TMGetPrinterData, {
    std::string line = Words("TMGetPrinterData", valueName ? valueName : "", "size=" + std::to_string(size));
    if (!buffer && size) return Logged(ERROR_INVALID_PARAMETER, line);
    DWORD needed = 0;
    return Logged(ReadValue(connection, serverPrinterName, key, valueName, size, buffer, needed), line);
  });
}

HLCS_EXPORT DWORD WINAPI TMGetPrinterDataSize(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName,
                                              LPCSTR key, LPCSTR valueName, LPDWORD size) {
  // Asks ReadValue with no room, so ERROR_MORE_DATA is the normal answer for a value with bytes
  // and is turned into success. An empty value succeeds directly with size 0.
  STANDIN_EXPORT_BODY(TMGetPrinterDataSize, {
    std::string line = Words("TMGetPrinterDataSize", valueName ? valueName : "");
    if (!size) return Logged(ERROR_INVALID_PARAMETER, line);
    DWORD rc = ReadValue(connection, serverPrinterName, key, valueName, 0, nullptr, *size);
    if (rc == ERROR_MORE_DATA) rc = ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) *size = 0;
    return Logged(rc, line + " size=" + std::to_string(*size));
  });
}

HLCS_EXPORT DWORD WINAPI TMDevmode(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName, DWORD size,
                                   LPVOID buffer) {
  // With a DEVMODE of 220 bytes and a scripted DevmodeSize of 64, a caller that trusts
  // TMDevmodeSize passes 64 and gets the first 64 bytes with success. Without that quirk the same
  // call gets ERROR_INSUFFICIENT_BUFFER and nothing is copied.
  STANDIN_EXPORT_BODY(TMDevmode, {
    std::string line = Words("TMDevmode", "size=" + std::to_string(size));
    if (!buffer) return Logged(ERROR_INVALID_PARAMETER, line);
    ServerPrinter printer(connection, serverPrinterName);
    if (!printer.ok()) return Logged(printer.error(), line);
    std::vector<BYTE> dm = printer.Devmode();
    if (dm.empty()) return Logged(ERROR_FILE_NOT_FOUND, line);
    // A server whose size answer lies fills what the caller said it has, never more.
    if (size < dm.size() && !printer.of().devmodeSize) return Logged(ERROR_INSUFFICIENT_BUFFER, line);
    memcpy(buffer, dm.data(), std::min<size_t>(size, dm.size()));
    return Logged(ERROR_SUCCESS, line);
  });
}

HLCS_EXPORT DWORD WINAPI TMDevmodeSize(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName, LPDWORD size) {
  // A printer without a DEVMODE gives success with size 0 here, while TMDevmode answers
  // ERROR_FILE_NOT_FOUND for it. A scripted size is given even then.
  STANDIN_EXPORT_BODY(TMDevmodeSize, {
    if (!size) return Logged(ERROR_INVALID_PARAMETER, "TMDevmodeSize");
    *size = 0;
    ServerPrinter printer(connection, serverPrinterName);
    if (!printer.ok()) return Logged(printer.error(), "TMDevmodeSize");
    *size = printer.of().devmodeSize.value_or(static_cast<DWORD>(printer.Devmode().size()));
    return Logged(ERROR_SUCCESS, "TMDevmodeSize size=" + std::to_string(*size));
  });
}

HLCS_EXPORT DWORD WINAPI TMSetDevmode(BYTE type, LPCWSTR printerName, LPCWSTR libraryPath, LPCSTR entryName,
                                      DWORD reserved1, DWORD reserved2) {
  // Changes no printer: the call's only effect is its log line, in which null texts appear as
  // empty and the entry name is cut at 259 characters.
  STANDIN_EXPORT_BODY(TMSetDevmode, {
    std::u16string name = printerName ? printerName : u"", path = libraryPath ? libraryPath : u"";
    std::string entry = entryName ? std::string(entryName, strnlen(entryName, kMaxAnsiName)) : "";
    return Logged(ERROR_SUCCESS, Words("TMSetDevmode", type, WideToUtf8(name), WideToUtf8(path), entry));
  });
}

HLCS_EXPORT DWORD WINAPI TMSaveDevmodeClear(LPCWSTR, BYTE) {
  STANDIN_EXPORT_BODY(TMSaveDevmodeClear, { return Logged(ERROR_NOT_SUPPORTED, "TMSaveDevmodeClear"); });
}

// The server's file is read before the target is opened, so a missing file leaves an existing
// target as it was; after that CREATE_ALWAYS replaces it. Of a file of 10 bytes, size 4 writes the
// first 4 and size 50 writes all 10, without padding. An empty result still creates the target but
// skips WriteFile.
HLCS_EXPORT DWORD WINAPI TMGetDataFile(TM_CONNECTION connection, BYTE type, LPCSTR sourcePath, LPCSTR targetPath,
                                       LPVOID reserved1, LPVOID reserved2, DWORD size) {
  // Copies the server's file to the local target (its folder must exist), as many bytes as asked.
  STANDIN_EXPORT_BODY(TMGetDataFile, {
    std::u16string source, target;
    ServerOfPrinter of;
    if (!Ansi(sourcePath, source) || !Ansi(targetPath, target)) return Logged(ERROR_INVALID_PARAMETER, "TMGetDataFile");
    std::string line = Words("TMGetDataFile", WideToUtf8(source), WideToUtf8(target), "size=" + std::to_string(size));
    if (!ConnectionOf(connection, of)) return Logged(ERROR_INVALID_HANDLE, line);
    std::string bytes;
    if (!ServerFile(of.server, source, bytes)) return Logged(ERROR_FILE_NOT_FOUND, line);
    bytes.resize(std::min<size_t>(bytes.size(), size));
    target = LocalPath(std::move(target));
    FileHandle h(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) return Logged(GetLastError(), line);
    DWORD written = 0;
    if (!bytes.empty() && (!WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                           written != bytes.size()))
      return Logged(ERROR_WRITE_FAULT, line);
    return Logged(ERROR_SUCCESS, line);
  });
}

// Erasing the entry frees the record, so a second disconnect with the same handle gets
// ERROR_INVALID_HANDLE.
HLCS_EXPORT DWORD WINAPI TMPrintConfigDisConnect(TM_CONNECTION connection, LPBYTE connectionData, BYTE type) {
  STANDIN_EXPORT_BODY(TMPrintConfigDisConnect, {
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    DWORD rc = s.connections.erase(connection) ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_INVALID_HANDLE);
    return Logged(rc, "TMPrintConfigDisConnect");
  });
}

// Depends on an earlier TMGetServerType that found a server. The name it left is process-wide, so
// a query for another printer in between changes where this connects. The inner block releases the
// mutex before Connect, which locks it again and would otherwise deadlock.
HLCS_EXPORT DWORD WINAPI TMPrintConfigConnect(BYTE type, TM_CONNECTION* connection, LPBYTE connectionData) {
  STANDIN_EXPORT_BODY(TMPrintConfigConnect, {
    if (!connection) return Logged(ERROR_INVALID_PARAMETER, "TMPrintConfigConnect");
    std::u16string last;
    {
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      last = s.lastPrinter;
    }
    *connection = Connect(last, connectionData);
    return Logged(*connection ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME),
                  Words("TMPrintConfigConnect", type));
  });
}

// serverData must be readable for kServerDataBytes less one WCHAR. That last WCHAR is not copied,
// so name ends in a zero even if the caller's data has none. Since the name travels with the call,
// queries for other printers in between do not matter.
HLCS_EXPORT DWORD WINAPI TMPrintConfigConnectEx(BYTE type, TM_CONNECTION* connection, LPBYTE connectionData,
                                                LPBYTE serverData, LPDWORD scratch) {
  STANDIN_EXPORT_BODY(TMPrintConfigConnectEx, {
    if (!connection || !serverData) return Logged(ERROR_INVALID_PARAMETER, "TMPrintConfigConnectEx");
    if (scratch) *scratch = 0;
    // The server data holds the local printer's name, as TMGetServerType put it there.
    WCHAR name[kServerDataBytes / sizeof(WCHAR)] = {};
    memcpy(name, serverData, sizeof name - sizeof(WCHAR));
    *connection = Connect(name, connectionData);
    return Logged(*connection ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME),
                  Words("TMPrintConfigConnectEx", type));
  });
}

HLCS_EXPORT DWORD WINAPI TMSaveInformationClear(LPCWSTR printerName, BYTE type) {
  STANDIN_EXPORT_BODY(TMSaveInformationClear, {
    std::u16string name = printerName ? printerName : u"";
    return Logged(ERROR_SUCCESS, Words("TMSaveInformationClear", WideToUtf8(name), type));
  });
}

// The whole structure is overwritten, dwOSVersionInfoSize included, whatever size the caller had
// set in it. The copy is made under the lock because it reads the record in the map directly.
HLCS_EXPORT DWORD WINAPI TMClientOSType(TM_CONNECTION connection, BYTE type, LPOSVERSIONINFOW os) {
  STANDIN_EXPORT_BODY(TMClientOSType, {
    if (!os) return Logged(ERROR_INVALID_PARAMETER, "TMClientOSType");
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.connections.find(connection);
    if (it == s.connections.end()) return Logged(ERROR_INVALID_HANDLE, "TMClientOSType");
    *os = it->second->os;
    return Logged(ERROR_SUCCESS, "TMClientOSType");
  });
}

// The answer is a server type and not an error code, so the body is written without
// STANDIN_EXPORT_BODY and its scripted errors.
HLCS_EXPORT DWORD WINAPI TMGetServerType(LPCWSTR printerName, DWORD nameBytes, DWORD dataBytes,
                                         LPWSTR serverPrinterName, LPBYTE serverData) {
  return NoThrow(static_cast<DWORD>(kServerTypeNone), [&]() -> DWORD {
    // Both outputs are cleared before any check, so a refused name or a printer without a server
    // leaves no old text behind.
    PutText(u"", serverPrinterName, nameBytes);
    if (serverData) memset(serverData, 0, dataBytes);
    // Counts no further than 260, so a text without a zero is refused as too long and not read on.
    size_t length = 0;
    while (printerName && length <= kMaxAnsiName && printerName[length]) ++length;
    if (!printerName || length == 0 || length > kMaxAnsiName) return Logged(kServerTypeNone, "TMGetServerType");
    ServerOfPrinter server = ReadServerOf(std::u16string_view(printerName, length));
    std::string line = Words("TMGetServerType", WideToUtf8(server.localName));
    if (server.type == kServerTypeNone) return Logged(kServerTypeNone, line);
    // The scripted bytes go in raw and without a closing zero: 6 of them in a buffer of 4 bytes
    // fill it completely, and the caller finds no end of the name there.
    if (server.nameBytes && serverPrinterName) {
      const size_t n = std::min<size_t>(server.nameBytes->size(), nameBytes);
      if (n) memcpy(serverPrinterName, server.nameBytes->data(), n);
    }
    else
      PutText(server.printer, serverPrinterName, nameBytes);
    // The local name is kept in two places, here for TMPrintConfigConnectEx and in lastPrinter for
    // TMPrintConfigConnect. Printers without a server returned earlier, so they do not replace
    // lastPrinter.
    PutText(server.localName, serverData, dataBytes);
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    s.lastPrinter = server.localName;
    return Logged(server.type, line);
  });
}

// Each entry of the list included below becomes a compile-time check that the export's signature
// equals its PFN_ type; the slot number is not used here.
#define SERVER_SETTINGS_EXPORT(slot, name) static_assert(std::is_same_v<decltype(&name), PFN_##name>, #name);
#include "serversettings_exports.def"
#undef SERVER_SETTINGS_EXPORT
