// Paths and folders: the data folder, the per-user folder, directory joins, file-name expansion,
// derived settings-file names, settings-file filters and the INI section names of a session.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/spooler.h"

namespace hlcs::core {

constexpr uint32_t kPathChars = 260;

// Section names (pointers to session buffers).
const char16_t* GetPrinterSection(SettingsSession* s);
const char16_t* GetLanguageSection(SettingsSession* s);
const char16_t* GetLanguageCodeOfSession(const SettingsSession* s);

// Directory joins: directory, "\" and name into the buffer, or an empty buffer when it does not fit.
// A missing buffer or name, or a size of 0, leaves the buffer untouched.
char16_t* WindowsDirFile(char16_t* buffer, uint32_t size, const char16_t* name);
char16_t* SystemDirFile(char16_t* buffer, uint32_t size, const char16_t* name);
char16_t* DataFolderFile(char16_t* buffer, uint32_t size, const char16_t* name, SettingsSession* s);
char16_t* DataFolderFileEx(char16_t* buffer, uint32_t size, const char16_t* name, SettingsSession* s,
                           const PRINTER_INFO_2W* printerInfo2);
// Driver-directory joins: the directory keeps its final "\"; no driver path leaves the buffer as it was.
char16_t* DriverDirFile(char16_t* buffer, uint32_t size, const char16_t* name, HANDLE printer);
char16_t* DriverDirFileEx(char16_t* buffer, uint32_t size, const char16_t* name, HANDLE printer,
                          const DRIVER_INFO_3W* driverInfo3);
uint32_t GetSystemDir(char16_t* buffer, uint32_t size, const SettingsSession* s);

// Folder lookups: the folder's length in characters, 0 when there is none.
uint32_t GetDataFolder(char16_t* buffer, uint32_t size, SettingsSession* s);
uint32_t GetDataFolderEx(char16_t* buffer, uint32_t size, SettingsSession* s, const PRINTER_INFO_2W* printerInfo2);
uint32_t GetDataFolderOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer);
uint32_t GetDataFolderOfPrinterEx(char16_t* buffer, uint32_t size, HANDLE printer,
                                  const PRINTER_INFO_2W* printerInfo2);
uint32_t GetDataFolderOrSystemDir(char16_t* buffer, uint32_t size, SettingsSession* s);
uint32_t GetDataFolderOrSystemDirEx(char16_t* buffer, uint32_t size, SettingsSession* s,
                                    const PRINTER_INFO_2W* printerInfo2);
uint32_t GetDataFolderOrSystemDirOfPrinter(char16_t* buffer, uint32_t size, HANDLE printer);
uint32_t GetUserIniFolder(char16_t* buffer, uint32_t size, SettingsSession* s);
uint32_t GetUserIniFolderEx(char16_t* buffer, uint32_t size, SettingsSession* s,
                            const PRINTER_INFO_2W* printerInfo2);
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

// File-name expansion of names written in installer and model INI files (path: 260 characters).
int ExpandDriverPath(char16_t* path, uint32_t size, SettingsSession* s);
int ExpandDriverFilePath(char16_t* path, uint32_t size, SettingsSession* s);
char16_t* ExpandParentRelativePath(char16_t* buffer, uint32_t size, const char16_t* text);

// Derived settings-file names (buffers of 260 characters; the size arguments are not used).
int ReplaceExtension(char16_t* buffer, const char16_t* name, const char16_t* extension);
int MakeRsdName(char16_t* buffer, const char16_t* name, uint32_t size);
int MakeRsqName(char16_t* buffer, const char16_t* name, uint32_t size);
int MakeRsrName(char16_t* buffer, const char16_t* name, uint32_t size, SettingsSession* s);
// MakeRsdNameInDataFolder - data folder, "\", the name's file-name part with the extension "rsq".
int MakeRsdNameInDataFolder(char16_t* buffer, const char16_t* name, uint32_t size, SettingsSession* s);

// Filters on an installer-supplied settings file (1 applies, 0 not).
int IsFileNotDisabled(const char16_t* file, SettingsSession* s);
int EvalConditionOptions(const char16_t* file, SettingsSession* s);
int IsUserFileAllowed(const char16_t* file, SettingsSession* s);
int HasRstVersion(const char16_t* file, SettingsSession* s);
int ApplyConditionFilter(const char16_t* iniPath, const char16_t* file, const char16_t* name,
                         const char16_t* comment, uint32_t flags, SettingsSession* s);
int AcceptAnyFile(const char16_t* file, SettingsSession* s);
// ReadConditionToken - one token of a condition expression (ANSI): blanks, optional "!", the symbol,
// blanks, optional "|" or "&". The characters consumed; negative when the symbol did not fit
// symbolSize - 1 bytes (such a symbol names nothing).
int ReadConditionToken(const char* text, char* symbol, int symbolSize, int* negated, char* op);
// The model's answer for a condition symbol: -1 unknown, 1 its option's hide condition holds, 0 not.
using ConditionSymbolTruth = int (*)(void* context, const char* symbol);
// EvalConditionOptionsWith - the [condition] groups of a file with the given symbol answers.
int EvalConditionOptionsWith(const char16_t* file, SettingsSession* s, ConditionSymbolTruth truth, void* context);
// AppendIniListEntry - adds PresetList<n>, its Name and Comment to the printer section of the
// settings INI and counts it; the last write's result.
int AppendIniListEntry(SettingsSession* s, const char16_t* file, const char16_t* name, const char16_t* comment);
void CopyConditionSections(const char16_t* target, const char16_t* source, uint32_t flags, SettingsSession* s);

}  // namespace hlcs::core
