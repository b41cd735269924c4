// File and INI utilities: file tests and copies, file-name parsing, the core's INI access and the locale defaults.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Files (results 1 or 0 unless stated).
// FileExists - the file opens for reading.
int FileExists(const char16_t* path);
// DeleteFileForce - clears the attributes and deletes; 1 only when the file is gone.
int DeleteFileForce(const char16_t* path);
// CopyFileWithAttributes - copies, then leaves the target with the archive attribute alone.
int CopyFileWithAttributes(const char16_t* source, const char16_t* target, int failIfExists);
// CompareFileTimes - last-write times: mode 0 equal, mode 1 first not newer than second.
int CompareFileTimes(const char16_t* first, const char16_t* second, int mode);
// ReadFileBytes - reads up to count bytes; the number actually read, or -1 when the read fails.
int ReadFileBytes(HANDLE file, void* buffer, uint32_t count);
// CopyDriverFile - copies an installer file from the driver directory to the system directory.
int CopyDriverFile(const char16_t* name, const char16_t* sourceName, int mode, SettingsSession* s);
// CopyDriverFileTo - CopyDriverFileToPath with compare mode 0.
int CopyDriverFileTo(const char16_t* target, const char16_t* sourceName, int mode, SettingsSession* s);
// CopyDriverFileToPath - copies an installer file from the driver directory to a target path.
int CopyDriverFileToPath(const char16_t* target, const char16_t* sourceName, int mode, SettingsSession* s,
                         int compareMode);

// INI access: every section name has "[" and "]" replaced by "," first; every write is flushed.
int IniGetInt(const char16_t* section, const char16_t* key, int defaultValue, const char16_t* file);
// IniGetString - the characters copied (GetPrivateProfileStringW's count).
uint32_t IniGetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue, char16_t* buffer,
                      uint32_t size, const char16_t* file);
// IniWriteString - a missing key deletes the section, a missing value the key.
int IniWriteString(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* file);
// SanitiseIniSection - copies a section name into out (261 characters) with "[" and "]" as ",";
// false when the name does not fit.
bool SanitiseIniSection(const char16_t* section, char16_t* out, uint32_t size);

// Locale defaults and model name.
// GetLocaleCountryCode - 1, 2 or 5 by the first digit of the user's country code, else 0.
int GetLocaleCountryCode(const SettingsSession* s);
// ApplyLocaleDefaults - fills the session's country, default unit and paper, and pdmLocaleID (172).
void ApplyLocaleDefaults(SettingsSession* s);
// GetModelNameFromIni - [Models] <driver name> of the model INI into the work area; none when empty.
const char16_t* GetModelNameFromIni(SettingsSession* s);

}  // namespace hlcs::core
