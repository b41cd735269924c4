// Expansion of file names written in installer and model INI files, the names of derived settings files and the
// system-path variables of stored paths.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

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

// ExpandSystemPathVars - replaces a leading %SYSTEMDRIVE% or %SYSTEMROOT%; non-zero when the path is usable.
int ExpandSystemPathVars(char16_t* path, int capacity, const SettingsSession* s);

}  // namespace hlcs::core
