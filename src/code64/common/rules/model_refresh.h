// Refreshing settings after bulk changes: item assignments, the stored user quality, and module notifications.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// ApplyAllItemAssignments - every row's item assignments in row order; the row count.
int ApplyAllItemAssignments(SettingsSession* s);
int ApplySettingItemAssignments(SettingsSession* s, uint32_t id);
void ApplyUserQualityFile(SettingsSession* s);
void NotifySettingsRefreshed(SettingsSession* s);  // event SettingsRefreshed
void NotifySettingsReapplied(SettingsSession* s);  // event SettingsReapplied

}  // namespace hlcs::core
