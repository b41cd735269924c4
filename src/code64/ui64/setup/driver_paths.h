// The paths of the driver's own files (model INI, installer INIs, help file, common resource library, a printer's
// settings INI) and the printer names its INI sections go by.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// The driver directory of the given driver information (fetched when none), with its trailing backslash; kept in
// the work area.
const char16_t* GetDriverDirOfInfo(SettingsSession* s, const DRIVER_INFO_3W* info3);
const char16_t* GetModelIniPathEx(SettingsSession* s, const DRIVER_INFO_3W* info3);
// GetModelDefaultRst - "DefaultRst" of the session language's section of the model INI into buffer (kPathChars).
int GetModelDefaultRst(char16_t* buffer, SettingsSession* s);
int GetModelDefaultRstEx(char16_t* buffer, SettingsSession* s, const DRIVER_INFO_3W* info3);
// GetInstallerIniPathInto - the system directory's HLCS.ini into a buffer of at least kPathChars characters.
int GetInstallerIniPathInto(char16_t* buffer, uint32_t capacity);
const char16_t* GetDriverInstallerIniPath(SettingsSession* s);
int GetDriverIniPath(HANDLE printer, char16_t* buffer);
int GetDriverDirFilePath(HANDLE printer, char16_t* buffer, const char16_t* name);
const char16_t* GetHelpFilePath(SettingsSession* s);
const char16_t* GetCommonResourceDllPath(SettingsSession* s);
int GetPrinterSettingsIniPath(char16_t* buffer, int reserved, int perUser, HANDLE printer,
                              const PRINTER_INFO_2W* info2);
uint32_t GetDataFolderOrSystemDirOf(char16_t* buffer, uint32_t capacity, HANDLE printer,
                                    const PRINTER_INFO_2W* info2);
char16_t* GetConnectionPrinterNameOf(HANDLE printer, char16_t* buffer, uint32_t capacity);
char16_t* GetConnectionPrinterNameFor(HANDLE printer, char16_t* buffer, uint32_t capacity,
                                      const PRINTER_INFO_2W* info2);
int GetPrinterInfoStringOrDefault(HANDLE printer, char16_t* buffer, uint32_t capacity);
int GetWindowsFolder(char16_t* buffer, uint32_t capacity);
// IsShellModulePath - whether a module path is the Windows folder's "explorer.exe", case ignored.
bool IsShellModulePath(const char16_t* path);
// IsRunningInExplorer - whether this process is the shell: its module is the Windows folder's "explorer.exe".
bool IsRunningInExplorer();
void MakeUserFolderPath(char16_t* buffer, uint32_t capacity, const char16_t* fileName, HANDLE printer);

}  // namespace hlcs::ui
