// Placeholder bodies of the record-building work in progress; each section goes as its real code lands.
#include "settings/custom_sizes.h"
#include "settings/paper_sync.h"
#include "settings/public_devmode.h"
#include "settings/record_build.h"
#include "settings/repair.h"
#include "settings/validation.h"

namespace hlcs::core {

// ---- validation and repair -------------------------------------------------------------------

int CheckValueAgainstModelEx(const SettingRow*, uint32_t, int32_t, SettingsSession*, ModelItemRef) { return 1; }
int CheckValueAgainstModel(const SettingRow*, uint32_t, int32_t, SettingsSession*) { return 1; }
int CheckValueAgainstModelPlain(const SettingRow*, uint32_t, int32_t, SettingsSession*) { return 1; }
int ValidateSetting(uint32_t, int32_t, SettingsSession*) { return 2; }
int IsSettingValueAllowed(uint32_t, int32_t, SettingsSession*) { return 2; }
int ValidateListSettingValue(uint32_t, int32_t, SettingsSession*) { return 2; }
int IsValueOfferedByModel(uint32_t, int32_t, SettingsSession*) { return 2; }
void RepairSettingInRange(SettingsSession*, SettingRow*, uint32_t, int32_t) {}
void ResetSettingToDefault(SettingsSession*, SettingRow*) {}
int AcceptPublicValue(uint32_t, int32_t, SettingsSession*) { return 1; }
int IsTrayCodeAllowed(int32_t) { return 1; }
int IsStandardPaperCode(int32_t) { return 1; }
int IsModelCustomSizeCode(uint32_t code, const SettingsSession*) { return code >= 384 && code <= 393; }
int IsSameSizeCode(uint32_t code, const SettingsSession*) { return code == 1024; }
int GetCustomSizeIndexOfPaper(SettingsSession*) { return -1; }
int GetCustomSizeIndexOfOutPaper(SettingsSession*) { return -1; }
int32_t GetSelectedWatermark(SettingsSession*) { return -1; }
int ApplyAllItemAssignments(SettingsSession*) { return 0; }
int ApplySettingItemAssignments(SettingsSession*, uint32_t) { return 0; }
void ApplyUserQualityFile(SettingsSession*) {}
void NotifySettingsRefreshed(SettingsSession*) {}
void NotifySettingsReapplied(SettingsSession*) {}
void RepairInvalidSettings(SettingsRecord*, SettingsSession*, int) {}

// ---- public DEVMODE --------------------------------------------------------------------------

uint16_t GetDevmodeSpecVersion(const void*) { return 0; }
int32_t ConvertDevmodeFromOld(const void*, SettingsRecord*, uint32_t) { return -1; }
int32_t CopyDevmodeInto(const void*, SettingsRecord*, uint32_t) { return -1; }
void ValidatePublicDevmode(SettingsSession*) {}
void FinishDefaultRecord(SettingsSession*) {}
void StampPrivateHeaderTexts(SettingsSession*) {}
void MergePublicFields(SettingsRecord*, const SettingsRecord*, SettingsSession*) {}
void MergePrintQuality(SettingsRecord*, const SettingsRecord*, SettingsSession*) {}
void ApplyPublicToSettings(SettingsRecord*, const SettingsRecord*, SettingsSession*) {}
void SyncDerivedSettings(SettingsRecord*, SettingsSession*, int) {}
void SyncPublicFromSettings(SettingsRecord*, SettingsSession*, int) {}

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
