// Refreshing settings after bulk changes: item assignments, the stored user quality, and module notifications.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// ApplyAllItemAssignments - every row's item assignments in row order; the row count.
int ApplyAllItemAssignments(SettingsSession* s);
// The setting ids below this limit can carry item assignments.
inline constexpr uint32_t kAssignedIdLimit = 0x10000;
// AssignedSettingIds - one bit an id: the settings whose item, one of its variants or the item of its slot carry
// assignments in the session's model image; kept in the session for that image. None without an image or memory.
const uint64_t* AssignedSettingIds(SettingsSession* s);
int ApplySettingItemAssignments(SettingsSession* s, uint32_t id);
void ApplyUserQualityFile(SettingsSession* s);
void NotifySettingsRefreshed(SettingsSession* s);  // event SettingsRefreshed
void NotifySettingsReapplied(SettingsSession* s);  // event SettingsReapplied

}  // namespace hlcs::core
