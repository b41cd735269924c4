// The upgrade of an older record by the model's conversion rule.
#include "devmode/record_version.h"

#include "record/access.h"
#include "rules/model_conditions.h"
#include "win/kernel.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

}  // namespace

int UpgradeRecordIfOld(SettingsSession* s, const SettingsRecord* record) {
  if (!s || CheckRecordVersion(record) != 1) return 0;
  int result = RunConvertDevmodeRule(s, LoadU32(record, kOffRecordVersion), kModelRecordVersion);
  if (s->record) StoreU32(s->record, kOffRecordVersion, kModelRecordVersion);
  return result;
}

int RunConvertDevmodeRule(SettingsSession* s, uint32_t oldVersion, uint32_t newVersion) {
  const KeyName* key = FindKeyEntryByName("KPD_ConvertDevmode");
  if (!s || !key || key->key == 0) return 0;
  for (uint32_t v = oldVersion + 1; v <= newVersion; ++v) {
    SetSetting(s, Setting::wdmConvertVersion, v);
    RunModelRule(s, static_cast<uint16_t>(key->key), 0);
    if (GetSetting(s, Setting::wdmConvertVersion) >= newVersion) break;
  }
  return 1;
}

}  // namespace hlcs::core
