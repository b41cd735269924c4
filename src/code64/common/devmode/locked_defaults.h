// The locked default record: the administrator's defaults kept in the settings INI and in printer data.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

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
