// The user lists of a printer the dialogs and the refresh work on: stamps, custom sizes, the font substitution
// table, the presets' files and the quality sets, and the refresh that rewrites them all in the current format.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

int DeleteStamp(SettingsSession* s, int index);
void RewriteStamps(SettingsSession* s);
void StoreCustomSizeTable(SettingsSession* s);
void RewriteCustomSizes(SettingsSession* s);
void LoadFreeSizes(SettingsSession* s);
int IsMmCustomPaper(SettingsSession* s);
int GetFontSubstCount(SettingsSession* s);
// GetFontSubstName - device font i, else option font i - device count, else the empty string (static).
const char16_t* GetFontSubstName(SettingsSession* s, int i);
const char16_t* FindFontSubst(SettingsSession* s, const char16_t* faceName);

int IsPresetWritable(SettingsSession* s, const char16_t* presetFile);
int SavePresetEntry(SettingsSession* s, const char16_t* key);
void RewritePresets(SettingsSession* s);
void RewriteQualitySets(SettingsSession* s);
// FormatQualityListKey - "QualityList%d", with "Name" after it when withName is 1 (buffer of 48 characters).
void FormatQualityListKey(char16_t* buffer, int n, int withName);
int AppendQualityListEntry(int reserved, const char16_t* filePath, const char16_t* name, int reserved2,
                           SettingsSession* s);
void ClearQualityList(SettingsSession* s);
int RefreshPrinterIniDefaults(SettingsSession* s);

}  // namespace hlcs::ui
