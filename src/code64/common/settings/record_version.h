// The private part's record version and its upgrade, the locked default record and the system-path variables.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// UpgradeRecordIfOld - converts an older current record step by step and stamps the model's version.
// The session's current record must be the record passed. 0 when no upgrade is due.
int UpgradeRecordIfOld(const SettingsRecord* record, SettingsSession* s);
// RunConvertDevmodeRule - runs the model's conversion rule once per minor version; 0 when the model has none.
int RunConvertDevmodeRule(uint32_t oldVersion, uint32_t newVersion, SettingsSession* s);

// RefreshLockedDefaults - rebuilds the locked default record from the INI section or printer data and writes
// it back to both; the current record is left as it was. 0 when the scratch copy cannot be allocated.
int RefreshLockedDefaults(SettingsSession* s);
// LoadDefaultSection - 1 when the printer's ".DefaultSection" exists and was read into the current record.
int LoadDefaultSection(SettingsSession* s);
// SaveDefaultSection - writes the current record into the printer's ".DefaultSection"; 0 without buffers.
int SaveDefaultSection(SettingsSession* s);
// ValidateSettingRange - validates each setting of first..last that has a row.
void ValidateSettingRange(SettingsSession* s, uint32_t first, uint32_t last);

}  // namespace hlcs::core
