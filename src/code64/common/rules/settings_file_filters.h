// Filters that decide whether an installer-supplied settings file applies to this printer and driver: the
// [disable] and [condition] sections and the watermark rule; and the copy of those sections.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// Filters on an installer-supplied settings file (1 applies, 0 not).
int IsFileNotDisabled(SettingsSession* s, const char16_t* file);
int EvalConditionOptions(SettingsSession* s, const char16_t* file);
int IsUserFileAllowed(SettingsSession* s, const char16_t* file);
int HasRstVersion(SettingsSession* s, const char16_t* file);
int ApplyConditionFilter(SettingsSession* s, const char16_t* iniPath, const char16_t* file, const char16_t* name,
                         const char16_t* comment, uint32_t flags);
int AcceptAnyFile(SettingsSession* s, const char16_t* file);
// ReadConditionToken - one token of a condition expression (ANSI): blanks, optional "!", the symbol,
// blanks, optional "|" or "&". The characters consumed; negative when the symbol did not fit
// symbolSize - 1 bytes (such a symbol names nothing).
int ReadConditionToken(const char* text, char* symbol, int symbolSize, int* negated, char* op);
// The model's answer for a condition symbol: -1 unknown, 1 its option's hide condition holds, 0 not.
using ConditionSymbolTruth = int (*)(void* context, const char* symbol);
// EvalConditionOptionsWith - the [condition] groups of a file with the given symbol answers.
int EvalConditionOptionsWith(SettingsSession* s, const char16_t* file, ConditionSymbolTruth truth, void* context);
// AppendIniListEntry - adds PresetList<n>, its Name and Comment to the printer section of the
// settings INI and counts it; the last write's result.
int AppendIniListEntry(SettingsSession* s, const char16_t* file, const char16_t* name, const char16_t* comment);
// ResetIniListCount - empties the preset list ("Count" 0; the entries' keys stay) and frees the preset cache.
int ResetIniListCount(SettingsSession* s);
void CopyConditionSections(SettingsSession* s, const char16_t* target, const char16_t* source, uint32_t flags);

}  // namespace hlcs::core
