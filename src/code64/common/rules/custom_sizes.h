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
// GetCustomSizeTable - the session's table (allocated on first use), or none.
CustomSizeEntry* GetCustomSizeTable(SettingsSession* s);
void SyncCustomSizes(SettingsSession* s);
void LoadCustomSize(SettingsSession* s, int n);
void CustomSizeToSettings(SettingsSession* s, int n);
void SettingsToCustomSize(SettingsSession* s, int n);
void ApplyCustomSizeEntry(SettingsSession* s, int n);
void CopyFreeSizeToSlot(SettingsSession* s, uint32_t code, int n);
uint32_t HundredthsInchToTenthMm(uint32_t x);
uint32_t TenthMmToHundredthsInch(uint32_t x);
// HasOption119 - 1 when the model offers sort types other than none.
int HasOption119(SettingsSession* s);

}  // namespace hlcs::core
