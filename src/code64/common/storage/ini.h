// The core's INI access: sanitised section names, reads with defaults and flushed writes; locale defaults.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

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
