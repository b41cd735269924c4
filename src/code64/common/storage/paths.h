// Paths and folders: the data folder, the per-user folder, directory joins and the INI section names of a session.
#pragma once

#include <cstdint>

#include "base/wide_text.h"
#include "record/session.h"
#include "win/spooler.h"

namespace hlcs::core {

// Section names (pointers to session buffers).
const char16_t* GetPrinterSection(SettingsSession* s);
const char16_t* GetLanguageSection(SettingsSession* s);
const char16_t* GetLanguageCodeOfSession(const SettingsSession* s);

// Directory joins: directory, "\" and name into the buffer, or an empty buffer when it does not fit.
// A missing buffer or name, or a size of 0, leaves the buffer untouched.
char16_t* WindowsDirFile(char16_t* buffer, uint32_t size, const char16_t* name);
char16_t* SystemDirFile(char16_t* buffer, uint32_t size, const char16_t* name);
char16_t* DataFolderFile(SettingsSession* s, char16_t* buffer, uint32_t size, const char16_t* name);
char16_t* DataFolderFileEx(SettingsSession* s, char16_t* buffer, uint32_t size, const char16_t* name,
                           const PRINTER_INFO_2W* printerInfo2);
// Driver-directory joins: the directory keeps its final "\"; no driver path leaves the buffer as it was.
char16_t* DriverDirFile(char16_t* buffer, uint32_t size, const char16_t* name, HANDLE printer);
char16_t* DriverDirFileEx(char16_t* buffer, uint32_t size, const char16_t* name, HANDLE printer,
                          const DRIVER_INFO_3W* driverInfo3);
uint32_t GetSystemDir(const SettingsSession* s, char16_t* buffer, uint32_t size);

// Folder lookups: the folder's length in characters, 0 when there is none.
uint32_t GetDataFolder(SettingsSession* s, char16_t* buffer, uint32_t size);
uint32_t GetDataFolderEx(SettingsSession* s, char16_t* buffer, uint32_t size, const PRINTER_INFO_2W* printerInfo2);
uint32_t GetDataFolderOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer);
uint32_t GetDataFolderOfPrinterEx(char16_t* buffer, uint32_t size, HANDLE printer,
                                  const PRINTER_INFO_2W* printerInfo2);
uint32_t GetDataFolderOrSystemDir(SettingsSession* s, char16_t* buffer, uint32_t size);
uint32_t GetDataFolderOrSystemDirEx(SettingsSession* s, char16_t* buffer, uint32_t size,
                                    const PRINTER_INFO_2W* printerInfo2);
uint32_t GetDataFolderOrSystemDirOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer);
uint32_t GetUserIniFolder(SettingsSession* s, char16_t* buffer, uint32_t size);
uint32_t GetUserIniFolderEx(SettingsSession* s, char16_t* buffer, uint32_t size, const PRINTER_INFO_2W* printerInfo2);
uint32_t GetUserIniFolderOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer);
uint32_t GetUserIniFolderOfPrinterEx(char16_t* buffer, uint32_t size, HANDLE printer,
                                     const PRINTER_INFO_2W* printerInfo2);

// FindUserHlcsFolder - the data folder named by a connection's printer data: 1 found, 0 none,
// -1 when it names the user profile and no per-user folder could be had.
int FindUserHlcsFolder(HANDLE printer, const char16_t* valueName, char16_t* buffer, uint32_t size);
int FindUserHlcsFolderEx(HANDLE printer, const char16_t* valueName, char16_t* buffer, uint32_t size,
                         const PRINTER_INFO_2W* printerInfo2);
// GetUserProfileDir - the user's profile directory, else (fallback allowed) the printer's data folder.
int GetUserProfileDir(char16_t* buffer, uint32_t size, HANDLE printer);
int GetUserProfileDirEx(char16_t* buffer, uint32_t size, HANDLE printer, int noFallback,
                        const PRINTER_INFO_2W* printerInfo2);

}  // namespace hlcs::core
