// The static table of the option-rule modules and the session's module list built from it.
#pragma once

#include <cstdint>

#include "record/module_list.h"
#include "record/session.h"

namespace hlcs::core {

// GetRuleModuleTable - the static table of the ten module rows; count receives 10.
const RuleModule* GetRuleModuleTable(int* count);

// InitRuleModules - builds the session's list (each row with its zero-filled data block), then raises event SetUp.
// When an allocation fails the list stays absent and every later walk does nothing.
void InitRuleModules(SettingsSession* s);
// FreeRuleModules - raises event Release, then frees the data blocks, the rows and the list.
void FreeRuleModules(SettingsSession* s);

}  // namespace hlcs::core
