// Printer identity and file locations: printer, connection and driver names, the settings INI,
// the model INI, the driver directory, the resource library and the default font face.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/spooler.h"

namespace hlcs::core {

// GetConnectionPrinterName - on Windows Vista and later, rewrites a "\\server\queue" name in place to
// "\\" shortServerName "\" printerName from the printer data of key "DsSpooler" (when both fit size).
void GetConnectionPrinterName(HANDLE printer, char16_t* name, uint32_t size);
const char16_t* GetPrinterName(SettingsSession* s);
const char16_t* GetPrinterNameEx(SettingsSession* s, const PRINTER_INFO_2W* printerInfo2);
const char16_t* GetPrinterSectionOfInfo(SettingsSession* s);
const char16_t* GetRawPrinterName(SettingsSession* s);
const char16_t* GetResolvedPrinterName(SettingsSession* s);
char16_t* GetResolvedPrinterNameOf(HANDLE printer, char16_t* buffer, uint32_t size,
                                   const PRINTER_INFO_2W* printerInfo2);
// ResolveCsrPrinterName - the buffer (possibly unchanged), or none without printer information.
char16_t* ResolveCsrPrinterName(HANDLE printer, char16_t* buffer, uint32_t size,
                                const PRINTER_INFO_2W* printerInfo2);
const char16_t* GetDriverName(SettingsSession* s);
const char16_t* CopyLanguageCode(SettingsSession* s);
const char16_t* CopyHelpLanguageCode(SettingsSession* s);

// Settings INI, model INI and driver directory.
const char16_t* GetUserIniPath(SettingsSession* s);
const char16_t* GetUserIniPathEx(SettingsSession* s, const PRINTER_INFO_2W* printerInfo2,
                                 const DRIVER_INFO_3W* driverInfo3);
int ExcGetIniFileNameWorker(char16_t* buffer, uint32_t size, int mode, HANDLE printer);
const char16_t* GetModelIniPath(SettingsSession* s);
const char16_t* GetDriverDir(SettingsSession* s);
char16_t* GetDriverDirOfPrinter(HANDLE printer, char16_t* buffer, uint32_t size);
char16_t* GetDriverDirOfPrinterEx(HANDLE printer, char16_t* buffer, uint32_t size, const DRIVER_INFO_3W* driverInfo3);
const char16_t* GetDriverDirFile(SettingsSession* s, const char16_t* name);

// BuildResourceDllPath - the driver directory and a resource-library name whose two letters before the
// extension are replaced by the session's language code; empty when the name has no such letters or is no plain
// file name (a folder or drive in it would choose a library outside the driver directory).
const char16_t* BuildResourceDllPath(SettingsSession* s, const char16_t* resourceName);

// CachePrinterIdentity - keeps the printer facts the session has not learnt yet (connection state, names,
// attributes).
void CachePrinterIdentity(SettingsSession* s, const PRINTER_INFO_2W* info);

}  // namespace hlcs::core
