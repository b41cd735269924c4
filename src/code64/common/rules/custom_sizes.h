// Custom paper sizes: the ten slots, the session's table of twelve entries and the edit fields.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// One entry of the session's custom-size table.
struct CustomSizeEntry {
  char listName[64];
  char secondName[64];
  char userName[64];
  int32_t width;
  int32_t length;
  int16_t tray;
  int16_t orientation;
};
static_assert(sizeof(CustomSizeEntry) == 204);
constexpr int kCustomSizeEntries = 12;

int GetCustomSizeSlotCount(const SettingsSession* s);   // 10
int GetCustomSizeIndexCount(const SettingsSession* s);  // 12
int IsCustomSizeCode(uint32_t code);                    // kPaperCustomFirst to kPaperCustomLast
int CustomSizeIndexOfCode(const SettingsSession* s, uint32_t code);
uint32_t CustomSizeCodeOfIndex(const SettingsSession* s, int index, int count);
// IsSlotCustomSizeCode - whether a code is CustomSizeCodeOfIndex of some slot index (below the slot count).
int IsSlotCustomSizeCode(const SettingsSession* s, uint32_t code);
// GetCustomSizeTable - the session's table (allocated on first use), or none.
CustomSizeEntry* GetCustomSizeTable(SettingsSession* s);
void SyncCustomSizes(SettingsSession* s);
// FormatFreeSizeKey - "FreeSize" n and the language code: the settings-INI section of custom size n (buffer of at
// least 64 characters).
void FormatFreeSizeKey(char16_t* buffer, int n, SettingsSession* s);
// LoadCustomSize - size n from its section into the edit fields (cleared first) and the settings of its slot.
void LoadCustomSize(SettingsSession* s, int n);
void LoadCustomSizeEntry(SettingsSession* s, const char16_t* section);
// LoadSourceCustomSize - size n into the source edit fields (wdmSrcFreeSizeName ... wdmSrcFreeSizeOrient).
void LoadSourceCustomSize(SettingsSession* s, int n);
void LoadSourceCustomSizeEntry(SettingsSession* s, const char16_t* section);
// SaveCustomSize - the edit fields as size n into its section and the settings of its slot.
void SaveCustomSize(SettingsSession* s, int n);
void SaveCustomSizeEntry(SettingsSession* s, const char16_t* section);
// ApplyFreeSizeToSlotSettings - the edit fields into the slot whose section the name is; 0 when none is.
int ApplyFreeSizeToSlotSettings(SettingsSession* s, const char16_t* section);
void CustomSizeToSettings(SettingsSession* s, int n);
void SourceCustomSizeToSettings(SettingsSession* s, int n);
void SettingsToCustomSize(SettingsSession* s, int n);
void SourceSettingsToCustomSize(SettingsSession* s, int n);
// IsUserPaperInInch - the display unit is not millimetres and the paper is the user size.
int IsUserPaperInInch(const SettingsSession* s);
void ApplyCustomSizeEntry(SettingsSession* s, int n);
void CopyFreeSizeToSlot(SettingsSession* s, uint32_t code, int n);
uint32_t HundredthsInchToTenthMm(uint32_t x);
uint32_t TenthMmToHundredthsInch(uint32_t x);
// HasOption119 - 1 when the model offers sort types other than none.
int HasOption119(SettingsSession* s);

}  // namespace hlcs::core
