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
// LoadPresetByKey - the preset the key names becomes the current settings (from the cache when it holds the key),
// with its name and comment; a file that cannot be loaded is dropped from its entry, the default preset stands in
// and the user is told.
int LoadPresetByKey(SettingsSession* s, const char16_t* key);
// LoadPresetFromDataFolder - preset n from the installer's rsd copy in the data folder, when there is one and the
// cache does not hold the preset; 1 when loaded.
int LoadPresetFromDataFolder(SettingsSession* s, int n);
// SelectPreset - preset n (0 to 15) becomes the current settings with its name and comment; any other n empties
// the name and comment.
void SelectPreset(SettingsSession* s, int n);
// IsPresetWritableByIndex - 0 for n outside 0-15 or a preset file marked read-only.
int IsPresetWritableByIndex(SettingsSession* s, int n);
// AssignPresetFile - a preset without a file, or with an rsr file, gets a new settings file name; 1 when written.
int AssignPresetFile(SettingsSession* s, int n);
// NewUserSettingsFileName - folder + "\userNNNN.rst" for the first NNNN whose file has no "RstMachine" in the
// printer's section (the per-user folder on a terminal server, else the data folder); buffer of kPathChars characters.
int NewUserSettingsFileName(SettingsSession* s, char16_t* buffer);
int SavePresetByIndex(SettingsSession* s, int n);
// SavePresetFileByKey / SavePresetFileByIndex - the preset group into the entry's file, names left alone.
int SavePresetFileByKey(SettingsSession* s, const char16_t* key);
int SavePresetFileByIndex(SettingsSession* s, int n);
// SaveQualitySetFileByIndex - the quality group into quality set n's file, its name left alone.
int SaveQualitySetFileByIndex(SettingsSession* s, int n);
// LoadQualitySetName / LoadQualitySetNameByKey - wdmUserSetName from "qualityname" of the quality set's rsq file.
int LoadQualitySetName(SettingsSession* s, int n);
int LoadQualitySetNameByKey(SettingsSession* s, const char16_t* key);
// ReloadCustomSizes - OK on the user-size list dialog: every slot of the session's table read into the edit
// fields and stored in its section of the settings INI, inside a restored settings history.
void ReloadCustomSizes(SettingsSession* s);

}  // namespace hlcs::ui
