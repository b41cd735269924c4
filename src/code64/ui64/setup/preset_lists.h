// The preset and user lists the sheets read: counts, the preset in force, and the preset file services.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using core::SettingsSession;

// pdmPresetNo: the code of preset n is n + 119; 118 marks settings that differ from every preset.
constexpr int kPresetCodeBase = 119;
constexpr uint32_t kPresetModifiedCode = 118;
constexpr int kLastPresetIndex = 15;

// The printer's numbers of presets and stamps are the user lists' own.
using core::GetPresetCount;
using core::GetStampCount;
// SelectPreset - preset n (0 to 15) becomes the current settings with its name and comment; any other n empties
// the name and comment.
void SelectPreset(SettingsSession* s, int n);
int IsPresetWritableByIndex(SettingsSession* s, int n);
int AssignPresetFile(SettingsSession* s, int n);
// NewUserSettingsFileName - the first "\userNNNN.rst" no preset uses, into buffer (260 characters); 0 when none.
int NewUserSettingsFileName(SettingsSession* s, char16_t* buffer);
int SavePresetByIndex(SettingsSession* s, int n);
// FindPresetByName - the index of the preset of that name, -1 for none.
int FindPresetByName(SettingsSession* s, const char16_t* name);
// SelectDuplicatePreset - the index of a preset whose name another preset has too, -1 for none.
int SelectDuplicatePreset(SettingsSession* s);
// RefreshPresets - the installer presets re-imported once per printer (0 document sheet, 1 device sheet close,
// 2 device sheet open).
void RefreshPresets(SettingsSession* s, int kind);
// ReloadCustomSizes - every custom paper-size slot read into the settings again.
void ReloadCustomSizes(SettingsSession* s);

}  // namespace hlcs::ui
