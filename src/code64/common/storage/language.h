// Resource language: the language table and the conversions between index, two-letter code and Windows ids.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// LanguageEntry - one row of the language table.
struct LanguageEntry {
  uint16_t index;
  uint16_t primaryId;  // Windows LANG_ value
  uint16_t subId;
  uint16_t languageClass;  // carried for the user-interface library
  const char16_t* code;
};

constexpr uint16_t kDefaultLanguageIndex = 1;  // "us"
constexpr uint16_t kLanguageEndIndex = 0xFFFF;

// The table: 19 rows in table order followed by the end row (index 0xFFFF).
const LanguageEntry* GetResourceLanguageTable();

// GetHelpLanguageId - language index of the printer's help file name; 1 when it cannot be read.
int GetHelpLanguageId(const SettingsSession* s);
// GetHelpLanguageCode - the table's code for the help file name; "us" when it cannot be read.
const char16_t* GetHelpLanguageCode(const SettingsSession* s);
// GetLanguageIdOfFileName - index of the two characters before the file name's extension; 1 for none.
int GetLanguageIdOfFileName(const SettingsSession* s, const char16_t* fileName);
// GetLanguageCodeOfFileName - the table's code of those two characters; "us" for none.
const char16_t* GetLanguageCodeOfFileName(const SettingsSession* s, const char16_t* fileName);
// GetLanguageCode - the code of the language index held in pdmLanguageID (169).
const char16_t* GetLanguageCode(const SettingsSession* s);

// LanguageIndexOfCode - index of the first row whose code matches without regard to case; 1 otherwise.
int LanguageIndexOfCode(const char16_t* code);
// LanguageCodeOfIndex - the code of the row with that index (16-bit compare); "us" when none.
const char16_t* LanguageCodeOfIndex(int index);
// NormalizeLanguageCode - the table's own text for a code matching a row; "us" otherwise.
const char16_t* NormalizeLanguageCode(const char16_t* code);
// GetLangIdOfLanguage - primary id of the row whose index equals the low byte of index, 0 when none;
// *subId (when given) is set to 0 first and receives the row's sub-language id when that is not 0.
int GetLangIdOfLanguage(int index, uint16_t* subId);
// IsKnownLanguageIndex - 1 when a row has that index.
int IsKnownLanguageIndex(int index);

}  // namespace hlcs::core
