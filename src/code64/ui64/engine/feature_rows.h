// hlcsui's ten feature-module rows: the core's rule side with the page procedures of the property sheets.
#pragma once

#include "record/module_list.h"

namespace hlcs::ui {

// UiRuleModuleTable - the rows in walk order (presets, stamps, colour matching, paper size, chapters, device
// options, font substitution, status, function limitation, job type); handed to the core through its variant.
const core::RuleModule* UiRuleModuleTable(int* count);

}  // namespace hlcs::ui
