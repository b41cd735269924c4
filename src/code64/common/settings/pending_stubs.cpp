// Placeholder bodies of the record-building work in progress; each section goes as its real code lands.
#include "settings/custom_sizes.h"
#include "settings/paper_sync.h"
#include "settings/record_build.h"
#include "settings/repair.h"
#include "settings/validation.h"

namespace hlcs::core {

// ---- paper, duplex and resolution sync; custom sizes -----------------------------------------

void SyncDuplexFromSettings(SettingsRecord*, SettingsSession*) {}
void SyncMediaTypeFromSettings(SettingsRecord*, SettingsSession*) {}
void SyncResolutionFromPrintQuality(SettingsRecord*, SettingsSession*) {}
void SyncResolutionFromDeviceSetting(SettingsRecord*, SettingsSession*) {}
void SyncSourcePaperDots(SettingsRecord*, SettingsSession*) {}
void ApplySourcePaper(uint32_t, uint32_t, SettingsSession*, SettingsRecord*) {}
void ApplySourcePaperOriented(uint32_t, uint32_t, SettingsSession*, SettingsRecord*) {}
void ApplySourcePaperEx(uint32_t, uint32_t, SettingsSession*, SettingsRecord*, int) {}
void ApplyOutputPaper(uint32_t, uint32_t, SettingsSession*, SettingsRecord*) {}
void ApplyOutputPaperOriented(uint32_t, uint32_t, SettingsSession*, SettingsRecord*) {}
void ApplyOutputPaperEx(uint32_t, uint32_t, SettingsSession*, SettingsRecord*, int) {}
int32_t GetPrintQualitySetting(const SettingsSession*) { return 0; }
int32_t GetDstResolutionW(const SettingsSession*) { return 0; }
int32_t GetDstResolutionH(const SettingsSession*) { return 0; }
void WritePrintQuality(int32_t, SettingsSession*) {}
void WriteYResolution(int32_t, SettingsSession*) {}
void WriteDstResolutionW(int32_t, SettingsSession*) {}
void WriteDstResolutionH(int32_t, SettingsSession*) {}
int GetForcedResolution(const SettingsSession*) { return 0; }
int GetCustomSizeSlotCount(const SettingsSession*) { return 10; }
int GetCustomSizeIndexCount(const SettingsSession*) { return 12; }
int IsCustomSizeCode(uint32_t code) { return code >= 384 && code <= 393; }
int CustomSizeIndexOfCode(uint32_t, const SettingsSession*) { return 0; }
uint32_t CustomSizeCodeOfIndex(int, int, const SettingsSession*) { return 0; }
CustomSizeEntry* GetCustomSizeTable(SettingsSession*) { return nullptr; }
void SyncCustomSizes(SettingsSession*) {}
void LoadCustomSize(SettingsSession*, int) {}
void CustomSizeToSettings(SettingsSession*, int) {}
void SettingsToCustomSize(SettingsSession*, int) {}
void ApplyCustomSizeEntry(SettingsSession*, int) {}
void CopyFreeSizeToSlot(SettingsSession*, uint32_t, int) {}
uint32_t HundredthsInchToTenthMm(uint32_t x) { return x * 254 / 100; }
uint32_t TenthMmToHundredthsInch(uint32_t x) { return x * 100 / 254; }
int HasOption119(SettingsSession*) { return 0; }

// ---- record creation and merge ---------------------------------------------------------------

SettingsRecord* CreateSettingsRecord(SettingsSession*, uint32_t) { return AllocRecord(); }
int MergeSettings(SettingsSession*, const void*, uint32_t, uint32_t) { return 1; }
void BuildDefaultSettings(SettingsSession*) {}
void FillModelDefaults(SettingsSession*) {}
void FillWorkDefaults(SettingsSession*) {}
void InitPrivateStateBytes(SettingsSession*) {}
void StampPrivateHeader(SettingsRecord*, SettingsSession*) {}
void AdoptPrinterDevmode(SettingsSession*) {}
int IsSettingsRecordValid(const SettingsRecord*) { return 0; }
int IsSettingsRecordOfModel(const SettingsRecord*) { return 0; }

}  // namespace hlcs::core
