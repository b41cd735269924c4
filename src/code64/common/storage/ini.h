// The core's INI access: sanitised section names, reads with defaults and flushed writes, the snapshot a walk over
// many settings reads through; locale defaults.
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
// SanitiseIniSection - copies a section name into out (kPrinterNameChars characters) with "[" and "]" as ",";
// false when the name does not fit.
bool SanitiseIniSection(const char16_t* section, char16_t* out, uint32_t size);
// IsDriveLetterPath - an INI path that is used at all: non-empty, with ':' as its second character.
bool IsDriveLetterPath(const char16_t* path);

// IniSnapshot - the sections of one INI file read with one profile call each for a walk over many rows: while it
// lives, ReadFieldFromIni on this thread answers reads of that file from them as IniGetString would (the first
// such key of the first such section, names without regard to case, a value in matching quotes without them, a
// missing key's default without its trailing blanks), as the file stood when each section was first read. A write
// through IniWriteString or WriteFieldToIni meanwhile sends the rest of the walk to the file.
class IniSnapshot {
 public:
  explicit IniSnapshot(const char16_t* iniPath);
  ~IniSnapshot();
  IniSnapshot(const IniSnapshot&) = delete;
  IniSnapshot& operator=(const IniSnapshot&) = delete;
  // Get - IniGetString's answer into the buffer; false when the snapshot does not serve this file or section.
  bool Get(const char16_t* iniPath, const char16_t* section, const char16_t* key, const char16_t* defaultValue,
           char16_t* buffer, uint32_t capacity) const;
  static const IniSnapshot* Current();
  // Changed - an INI file was written meanwhile: the rest of the walk reads the file.
  static void Changed();

 private:
  struct Impl;
  Impl* impl_;
  const IniSnapshot* outer_;
};

// Locale defaults and model name.
// GetLocaleCountryCode - 1, 2 or 5 by the first digit of the user's country code, else 0.
int GetLocaleCountryCode(const SettingsSession* s);
// ApplyLocaleDefaults - fills the session's country, default unit and paper, and pdmLocaleID (172).
void ApplyLocaleDefaults(SettingsSession* s);
// GetModelNameFromIni - [Models] <driver name> of the model INI into the work area; none when empty.
const char16_t* GetModelNameFromIni(SettingsSession* s);

}  // namespace hlcs::core
