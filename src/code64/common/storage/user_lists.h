// The user lists of the settings INI: presets and user qualities (rows of keys naming their settings files), user
// stamps (sections of the INI itself), and the session's cache of preset values.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Values of pdmUserPrintMacro that name a stored quality: stored qualities 0 to 7, and the application's own.
constexpr uint32_t kMacroStoredQualityFirst = 32, kMacroStoredQualityLast = 39, kMacroApplicationQuality = 160;
constexpr int kPresetSlots = 16;
// The stamp number of the stamp being edited: saving it leaves "StampCount" alone.
constexpr int kScratchStamp = 256;

// ListValue - a key of the printer's section of the settings INI (a list's file path, a name) into out (size
// characters with the NUL), empty when missing.
void ListValue(SettingsSession* s, const char16_t* key, char16_t* out, uint32_t size);

// Presets: "Count", "PresetList" n with "Name" and "Comment" in the printer's section.
int GetPresetCount(SettingsSession* s);
// FormatPresetKey - "PresetList" n, then "Name" for part 1 and "Comment" for part 2 (buffer of 48 characters).
void FormatPresetKey(char16_t* buffer, int n, int part);
// LoadPresetEntry - the preset group from the file the key names (the preset 0's when it names none), the
// watermark checked against the stamps, the values captured in the cache; the modules' refresh answer.
int LoadPresetEntry(SettingsSession* s, const char16_t* key);
// CheckPresetWatermark - a loaded preset's watermark selects its stored stamp (kinds 1-3), or, naming none, is
// switched off.
void CheckPresetWatermark(SettingsSession* s);
// LoadPresetByIndex - LoadPresetEntry of "PresetList" n for n 0 to 15; other n do nothing (0).
int LoadPresetByIndex(SettingsSession* s, int n);
// The operations of ManagePresetCache.
enum PresetCacheOp : int { kPresetForget = 0, kPresetRestore = 1, kPresetCapture = 2, kPresetFree = 3 };
// ManagePresetCache - 1 only when a restore wrote a cached block back.
int ManagePresetCache(SettingsSession* s, const char16_t* key, int op);

// User qualities: "QualityCount", "QualityList" n and its "Name".
int GetUserQualityCount(SettingsSession* s);
void FormatUserQualityKey(char16_t* buffer, int n);  // buffer of 48 characters
// LoadUserQualityByKey - the quality group from the key's file, and the key's name into wdmUserSetName.
int LoadUserQualityByKey(SettingsSession* s, const char16_t* key);
int LoadUserQualityByIndex(SettingsSession* s, int n);
// SaveUserQualityByKey - the quality group into the key's file.
int SaveUserQualityByKey(SettingsSession* s, const char16_t* key);
int SaveUserQualityByIndex(SettingsSession* s, int n);
// LoadUserQualityFileByIndex - the quality group from the language section of the list's rsq file.
int LoadUserQualityFileByIndex(SettingsSession* s, int n);

// Stamps: "StampCount" in the language section, each stamp a section "Stamp" n and the language code.
const char16_t* GetStampSection(SettingsSession* s);
int GetStampCount(SettingsSession* s);
void SetStampCount(SettingsSession* s, int count);
void FormatStampKey(char16_t* buffer, int n, SettingsSession* s);  // buffer of at least 64 characters
int LoadStampSection(SettingsSession* s, const char16_t* section);
int SaveStampSection(SettingsSession* s, const char16_t* section);
// SelectStamp - loads stamp n of the session's language and makes it the selected watermark (pdmWmID).
void SelectStamp(SettingsSession* s, int n);
// SaveStamp - the current stamp fields as stamp n ("StampCount" raised past it, but for the scratch stamp).
void SaveStamp(SettingsSession* s, int n);
// ReselectStamp - the selected stamp loaded again while the watermark is on with an allowed kind.
void ReselectStamp(SettingsSession* s);

}  // namespace hlcs::core
