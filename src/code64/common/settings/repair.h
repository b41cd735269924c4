// The per-setting repair table for settings the model does not describe, and the driver that walks it.
#pragma once

#include <cstdint>

#include "settings/session.h"

namespace hlcs::core {

enum : int { kRepairDefaults = 1, kRepairMerge = 2 };

// RepairInvalidSettings - for each table row whose setting the model does not describe (ValidateSetting
// answers 2), the row's handler keeps or replaces the value. kind 1 after building defaults, 2 after a merge.
void RepairInvalidSettings(SettingsRecord* record, SettingsSession* s, int kind);

}  // namespace hlcs::core
