// The upgrade of an older record by the model's conversion rule.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// UpgradeRecordIfOld - converts an older current record step by step and stamps the model's version.
// The session's current record must be the record passed. 0 when no upgrade is due.
int UpgradeRecordIfOld(SettingsSession* s, const SettingsRecord* record);
// RunConvertDevmodeRule - runs the model's conversion rule once per minor version; 0 when the model has none.
int RunConvertDevmodeRule(SettingsSession* s, uint32_t oldVersion, uint32_t newVersion);

}  // namespace hlcs::core
