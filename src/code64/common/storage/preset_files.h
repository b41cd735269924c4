// Preset files an installer supplies: where the default-presets file is named, the preset list's entries in
// memory, the names presets carry, and the batch-install preset.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// One entry of the preset list in memory (1,547 UTF-16 characters).
struct PresetListEntry {
  char16_t rsdName[kPathChars];  // the file path with the extension rsd
  char16_t path[kPathChars];
  char16_t name[513];
  char16_t comment[513];
  char16_t drop;  // 1: the entry leaves the list
};
static_assert(sizeof(PresetListEntry) == 1547 * sizeof(char16_t));

// The most entries of the preset list the import reads; a list claiming more is left alone.
constexpr int kPresetListMostEntries = 256;
// The most installer presets a default-presets file may name.
constexpr int kInstallPresetMostFiles = 65534;
// "NumDeficonfiles" when the key is missing.
constexpr int kInstallPresetsMissing = 65535;

// GetDefaultRstPath - "DefaultRst" of the printer's section of the settings INI into buffer (kPathChars characters);
// 1 when it names a path, 0 without one or when the settings INI is not on a drive ("X:").
int GetDefaultRstPath(char16_t* buffer, SettingsSession* s);
// IsInPresetList - 1, and the entry's index, when an entry's file name begins with the same 8 characters
// (without regard to case) as the file name of path.
int IsInPresetList(const char16_t* path, int count, const PresetListEntry* entries, int* index);
// ReadPresetNameAndComment - "setname" and "setcomment" of a preset file's section (kPathChars characters each).
void ReadPresetNameAndComment(const char16_t* file, const char16_t* section, char16_t* name, char16_t* comment);
// IniWriteIntValue - the value as decimal text under key.
int IniWriteIntValue(const char16_t* file, const char16_t* section, int value, const char16_t* key);
// HasBatchInstallPreset - 1 when "BatchInstRst" of the printer's section of the data folder's settings INI
// names a preset.
int HasBatchInstallPreset(SettingsSession* s);

}  // namespace hlcs::core
