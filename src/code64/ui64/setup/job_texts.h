// The job-header texts of the printer's help language, read from the string library named after the printer's help
// file, and the help file's name and language.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// The texts as the graphics library receives them: model value key, string id, in this order.
struct JobTextRow {
  uint16_t key;
  uint16_t stringId;
};
inline constexpr JobTextRow kJobTextRows[] = {
#define JOB_TEXT(key, id) {key, id},
#include "setup/tables/job_texts.def"
#undef JOB_TEXT
};
inline constexpr int kJobTextCount = sizeof kJobTextRows / sizeof kJobTextRows[0];
inline constexpr uint32_t kJobTextChars = 261;  // with the terminating NUL

// LoadJobTexts - texts[i] (kJobTextChars each) emptied and then loaded with kJobTextRows[i]'s string from the help
// language's string library, loaded once for all; a text whose string cannot be had stays empty. The number loaded.
int LoadJobTexts(HANDLE printer, char16_t* const texts[kJobTextCount]);

// LoadHelpString - the text emptied, the string library loaded into *library when it is not yet, then the string
// (at most capacity characters with the NUL). The characters loaded, or 0.
int LoadHelpString(HANDLE printer, HMODULE* library, uint32_t stringId, char16_t* text, uint32_t capacity);
// LoadHelpStringsDll - the string library loaded as a data file when *library is empty; *library.
HMODULE LoadHelpStringsDll(HANDLE printer, HMODULE* library);
// BuildHelpStringsDllPath - driver directory + file-name part of "HelpFileName" with its extension made "dll".
int BuildHelpStringsDllPath(HANDLE printer, char16_t* path, uint32_t capacity);
void FreeLibraryIfLoaded(HMODULE module);
int ReadHelpFileNameOfPrinter(char16_t* buffer, uint32_t bytes, HANDLE printer);
int GetDriverHelpFileName(HANDLE printer, char16_t* buffer, uint32_t capacity, SettingsSession* s);
int WriteHelpFileName(SettingsSession* s);
int GetHelpFileLanguageIndex(SettingsSession* s);
const char16_t* GetHelpFileLanguageCode(SettingsSession* s);

}  // namespace hlcs::ui
