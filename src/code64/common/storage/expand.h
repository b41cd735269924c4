// Expansion of file names written in installer and model INI files, the names of derived settings files and the
// system-path variables of stored paths.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// File-name expansion of names written in installer and model INI files (path: kPathChars characters).
int ExpandDriverPath(SettingsSession* s, char16_t* path, uint32_t size);
int ExpandDriverFilePath(SettingsSession* s, char16_t* path, uint32_t size);
char16_t* ExpandParentRelativePath(char16_t* buffer, uint32_t size, const char16_t* text);

// Derived settings-file names (buffers of kPathChars characters; the size arguments are not used).
int ReplaceExtension(char16_t* buffer, const char16_t* name, const char16_t* extension);
int MakeRsdName(char16_t* buffer, const char16_t* name, uint32_t size);
int MakeRsqName(char16_t* buffer, const char16_t* name, uint32_t size);
int MakeRsrName(SettingsSession* s, char16_t* buffer, const char16_t* name, uint32_t size);
// MakeRsdNameInDataFolder - data folder, "\", the name's file-name part with the extension "rsq".
int MakeRsdNameInDataFolder(SettingsSession* s, char16_t* buffer, const char16_t* name, uint32_t size);

// ExpandSystemPathVars - replaces a leading %SYSTEMDRIVE% or %SYSTEMROOT%; non-zero when the path is usable.
int ExpandSystemPathVars(const SettingsSession* s, char16_t* path, int capacity);

}  // namespace hlcs::core
