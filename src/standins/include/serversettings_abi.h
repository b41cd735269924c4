// Interface of the server-settings library (the communication service): a print server's printer
// data, DEVMODE and files for a printer that the server feeds.
#pragma once

#include <cstddef>

#include "win/sysinfo.h"
#include "win/types.h"

// The library file in the system directory and the registry switch that enables it: the
// communication-service build uses the first pair, the older server build the second.
inline constexpr char16_t kServerSettingsLibraryFile[] = u"TMBIDISS.dll";
inline constexpr char16_t kServerSettingsSwitchValue[] = u"TMBIDI_FLG";
inline constexpr char16_t kServerSettingsLibraryFileOld[] = u"TASCOMSV.dll";
inline constexpr char16_t kServerSettingsSwitchValueOld[] = u"TASCOM_FLG";
// HKEY_LOCAL_MACHINE key of the switch values (4 bytes; 1 enables the library).
inline constexpr char16_t kServerSettingsSwitchKey[] = u"Software\\TALVO\\Quorin Printer Driver";

// Server types TMGetServerType answers.
inline constexpr DWORD kServerTypeNone = 0;            // the printer is not fed by a server
inline constexpr DWORD kServerTypeSettings = 17;       // a server whose settings are taken
inline constexpr DWORD kServerTypeSettingsDevmode = 18;  // the same, and its DEVMODE too
inline constexpr DWORD kServerTypeSuppressed = 19;     // handled as 17 without a download

// Buffer sizes in bytes the driver passes.
inline constexpr DWORD kServerPrinterNameBytes = 520;   // 260 UTF-16 characters
inline constexpr DWORD kServerDataBytes = 512;
inline constexpr DWORD kServerConnectionDataBytes = 514;

// The printer-data key of the driver's values on the server.
inline constexpr char kServerPrinterDataKey[] = "PrinterDriverData";

// A connection to the server product.
typedef HANDLE TM_CONNECTION;

// The exports. Every answer is 0 on success, else a Win32 error code, except TMGetServerType,
// which answers the server type. Server printer names, keys, value names and paths are ANSI.
//   TMRegFileGetSize      size of a file of the server (flags 1; the server printer name only for a
//                         source beginning with "%Driver%"); size 0: the file does not exist there
//   TMRegFileGetData      bound, never called by the driver
//   TMGetPrinterData      a printer-data value of the server's printer into buffer (size bytes)
//   TMGetPrinterDataSize  the size of that value
//   TMDevmode             the server printer's DEVMODE into buffer (size bytes)
//   TMDevmodeSize         its size
//   TMSetDevmode          hands the server product the driver library's path and its DEVMODE
//                         conversion entry point (reserved arguments 0)
//   TMSaveDevmodeClear    bound, never called by the driver
//   TMGetDataFile         copies a file of the server to a local path (reserved arguments null)
//   TMPrintConfigDisConnect  ends a connection
//   TMPrintConfigConnect     a connection; connection data: kServerConnectionDataBytes
//   TMPrintConfigConnectEx   the same for the server data TMGetServerType filled; *scratch 0
//   TMSaveInformationClear   has the server product forget what it saved for the printer
//   TMClientOSType        the server's operating system
//   TMGetServerType       the printer's server type; fills the printer's name on the server
//                         (nameBytes) and the server data (dataBytes) when it has a server
typedef DWORD(WINAPI* PFN_TMRegFileGetSize)(TM_CONNECTION connection, BYTE type, LPCSTR sourcePath, DWORD flags,
                                            LPCSTR serverPrinterName, LPDWORD size);
typedef DWORD(WINAPI* PFN_TMRegFileGetData)(TM_CONNECTION connection, BYTE type, LPCSTR sourcePath, DWORD flags,
                                            LPCSTR serverPrinterName, DWORD size, LPVOID buffer);
typedef DWORD(WINAPI* PFN_TMGetPrinterData)(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName,
                                            LPCSTR key, LPCSTR valueName, DWORD size, LPVOID buffer);
typedef DWORD(WINAPI* PFN_TMGetPrinterDataSize)(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName,
                                                LPCSTR key, LPCSTR valueName, LPDWORD size);
typedef DWORD(WINAPI* PFN_TMDevmode)(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName, DWORD size,
                                     LPVOID buffer);
typedef DWORD(WINAPI* PFN_TMDevmodeSize)(TM_CONNECTION connection, BYTE type, LPCSTR serverPrinterName,
                                         LPDWORD size);
typedef DWORD(WINAPI* PFN_TMSetDevmode)(BYTE type, LPCWSTR printerName, LPCWSTR libraryPath, LPCSTR entryName,
                                        DWORD reserved1, DWORD reserved2);
typedef DWORD(WINAPI* PFN_TMSaveDevmodeClear)(LPCWSTR printerName, BYTE type);
typedef DWORD(WINAPI* PFN_TMGetDataFile)(TM_CONNECTION connection, BYTE type, LPCSTR sourcePath, LPCSTR targetPath,
                                         LPVOID reserved1, LPVOID reserved2, DWORD size);
typedef DWORD(WINAPI* PFN_TMPrintConfigDisConnect)(TM_CONNECTION connection, LPBYTE connectionData, BYTE type);
typedef DWORD(WINAPI* PFN_TMPrintConfigConnect)(BYTE type, TM_CONNECTION* connection, LPBYTE connectionData);
typedef DWORD(WINAPI* PFN_TMPrintConfigConnectEx)(BYTE type, TM_CONNECTION* connection, LPBYTE connectionData,
                                                  LPBYTE serverData, LPDWORD scratch);
typedef DWORD(WINAPI* PFN_TMSaveInformationClear)(LPCWSTR printerName, BYTE type);
typedef DWORD(WINAPI* PFN_TMClientOSType)(TM_CONNECTION connection, BYTE type, LPOSVERSIONINFOW os);
typedef DWORD(WINAPI* PFN_TMGetServerType)(LPCWSTR printerName, DWORD nameBytes, DWORD dataBytes,
                                           LPWSTR serverPrinterName, LPBYTE serverData);

// The fifteen entry points in table order, and their export names in the same order.
struct ServerSettingsExports {
#define SERVER_SETTINGS_EXPORT(slot, name) PFN_##name name;
#include "serversettings_exports.def"
#undef SERVER_SETTINGS_EXPORT
};
inline constexpr const char* kServerSettingsExportNames[] = {
#define SERVER_SETTINGS_EXPORT(slot, name) #name,
#include "serversettings_exports.def"
#undef SERVER_SETTINGS_EXPORT
};
inline constexpr size_t kServerSettingsExportCount = sizeof(kServerSettingsExportNames) / sizeof(kServerSettingsExportNames[0]);
static_assert(kServerSettingsExportCount == 15, "fifteen exports");
static_assert(sizeof(ServerSettingsExports) == kServerSettingsExportCount * sizeof(void*), "ServerSettingsExports layout");
#define SERVER_SETTINGS_EXPORT(slot, name) \
  static_assert(offsetof(ServerSettingsExports, name) == (slot) * sizeof(void*), "slot of " #name);
#include "serversettings_exports.def"
#undef SERVER_SETTINGS_EXPORT
