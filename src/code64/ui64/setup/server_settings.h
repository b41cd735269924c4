// The print server's settings library: binding, the connection state of a printer, its download folders and
// the file transfers, device settings and DEVMODE a printer fed by a server takes from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/session.h"
#include "serversettings_abi.h"
#include "setup/plain_names.h"

namespace hlcs::ui {

using core::SettingsSession;

constexpr uint32_t kServerPathChars = core::kPathChars;

// One use of the library: its entry points and what the calls of one step fill and pass on.
struct ServerSettingsLibrary {
  ServerSettingsExports x;
  HMODULE module;
  uint8_t serverType;                              // TMGetServerType's answer
  char16_t serverPrinterName[kServerPathChars];    // the printer's name on the server; its INI section there
  char serverPrinterNameAnsi[kServerPathChars];
  uint8_t serverData[kServerDataBytes];
  uint8_t connectionData[kServerConnectionDataBytes];
  TM_CONNECTION connection;
  OSVERSIONINFOW serverOs;
  char sourceAnsi[kServerPathChars];
  char targetAnsi[kServerPathChars];
  char16_t source[kServerPathChars];
  char16_t target[kServerPathChars];
};
static_assert(offsetof(ServerSettingsLibrary, module) == kServerSettingsExportCount * sizeof(void*));
static_assert(sizeof(OSVERSIONINFOW) == 276);

// Whether a printer takes its settings from a server: per-user mode, the registry switch and the library file.
int IsServerDownloadEnabled(SettingsSession* s);
int IsServerDownloadEnabledDirect(HANDLE printer);
int IsServerLibraryEnabledDirect();
// GetServerLibraryPathDirect - the system directory and the build's library file (cleared first; empty without one).
void GetServerLibraryPathDirect(char16_t* buffer, uint32_t capacity);

// Binding: the feature-0 form needs twelve entry points, the others all fifteen; 1 when all needed were found. A
// failed binding leaves the module loaded until FreeServerLibrary.
int BindServerLibrary(ServerSettingsLibrary* lib, SettingsSession* s);
int BindServerLibraryEx(ServerSettingsLibrary* lib, SettingsSession* s);
int BindServerLibraryDirect(ServerSettingsLibrary* lib);
int FreeServerLibrary(ServerSettingsLibrary* lib);
int FreeServerLibraryDirect(ServerSettingsLibrary* lib);

// The connection state in printer data: "TascomIni" (1 downloaded, 2 merged) and "TascomConnection" (1: served).
int ReadTascomIni(HANDLE printer, uint32_t* value);
int WriteTascomIni(HANDLE printer, uint32_t value);
int ReadTascomConnection(HANDLE printer, uint32_t* value);
int WriteTascomConnection(HANDLE printer, uint32_t value);

// Names and folders (IsInvalidNameChar and IsPlainFileName in setup/plain_names.h). RemoveInvalidNameChars - 1 when
// the name was shorter than the capacity and has been cleaned; 0 leaves it unchanged.
int RemoveInvalidNameChars(char16_t* name, uint32_t capacity);
// ResolveSystemDrivePath - a path beginning with "%SYSTEMDRIVE%" (any case) with the Windows drive in its place; 0
// for any other path or one that does not fit.
int ResolveSystemDrivePath(const char16_t* path, char16_t* out, uint32_t capacity);
// The server download folder (data folder + "\hlcs") and a printer's download folder (data folder + "\" + the
// cleaned printer name); Create* makes the data folder and then the folder. 0 when no folder could be formed.
int GetServerDownloadFolder(SettingsSession* s, char16_t* buffer, uint32_t capacity);
int CreateServerDownloadFolder(SettingsSession* s);
int GetPrinterDownloadFolder(SettingsSession* s, char16_t* buffer, uint32_t capacity);
int CreatePrinterDownloadFolder(SettingsSession* s);
// GetCleanPrinterName - the printer's name cleaned for a folder name; 0 when it cannot be (it fills the capacity).
int GetCleanPrinterName(SettingsSession* s, char16_t* buffer, uint32_t capacity);
// GetServerSettingsIniCopy - the printer's copy of the server's settings INI: its download folder and the file name
// of the user's settings INI.
int GetServerSettingsIniCopy(SettingsSession* s, char16_t* buffer, uint32_t capacity);

// Transfers.
int DownloadServerFile(ServerSettingsLibrary* lib, const char16_t* source, const char16_t* target,
                       const char16_t* fileName);
int CreateEmptyLocalFile(const char16_t* path);
int DownloadServerFileTable(ServerSettingsLibrary* lib, SettingsSession* s);
int ApplyDownloadedFileTable(ServerSettingsLibrary* lib, SettingsSession* s);
int ReloadDeviceSettingsFromServer(ServerSettingsLibrary* lib, SettingsSession* s);
// ServerSourceFormat - the source format of the file table's row for the server's operating system.
const char16_t* ServerSourceFormat(const OSVERSIONINFOW& os);
// The bidirectional-state INI, the file table's one row.
inline constexpr char16_t kServerBidiIniName[] = u"TV00C171.ini";

// Requests.
int ClearServerSavedInformation(SettingsSession* s);
int GetServerTypeOfPrinter(HANDLE printer, const char16_t* printerName, uint8_t* type);
// DownloadServerDevmodeBlock - 1 when a type-18 server's DEVMODE of this driver's size was copied into buffer
// (1,236 bytes); *serverType receives TMGetServerType's answer.
int DownloadServerDevmodeBlock(SettingsSession* s, uint8_t* buffer, uint8_t* serverType);
// AskServerType - TMGetServerType for a printer name; the raw answer, also kept in the block with the server
// printer's name (always ended). ServerNameToAnsi - that name in ANSI for the calls that take it.
uint8_t AskServerType(ServerSettingsLibrary* lib, const char16_t* printerName);
void ServerNameToAnsi(ServerSettingsLibrary* lib);
// IsServerType - a server whose settings are taken (17 or 18).
inline bool IsServerType(uint8_t type) { return type == kServerTypeSettings || type == kServerTypeSettingsDevmode; }

// ServerSession - one use of the library: a zero-filled block, unbound and freed at the end of the step.
class ServerSession {
 public:
  ServerSession();
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;
  ServerSettingsLibrary* get() const { return lib_; }

 private:
  ServerSettingsLibrary* lib_;
};

// StartServerDownload - binds the library (all fifteen entry points or the older build's twelve), asks the
// printer's server type (19 counts as 17 and stops the download) and has the server product clear what it saved
// for the printer; the type to connect with, 0 to stop.
uint8_t StartServerDownload(ServerSettingsLibrary* lib, SettingsSession* s, const char16_t* printer, bool allEntries);
// DownloadServerSettings - the older server build's download: the file table, the device settings, then the
// file table's after-download step; 1 on success.
int DownloadServerSettings(SettingsSession* s);
// SyncServerSettingsOnEntry - the older server build's entry-time synchronisation: 0 when the printer takes no
// settings from a server, 1 when it is connected already; otherwise the download's answer, and on success the
// printer is marked connected.
int SyncServerSettingsOnEntry(SettingsSession* s);

}  // namespace hlcs::ui
