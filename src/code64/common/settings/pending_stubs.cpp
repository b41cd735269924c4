// Placeholder bodies of the record-building work in progress; each section goes as its real code lands.
#include "settings/custom_sizes.h"
#include "settings/paper_sync.h"
#include "settings/record_build.h"
#include "settings/repair.h"
#include "settings/validation.h"

namespace hlcs::core {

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
