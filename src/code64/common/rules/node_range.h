// The ranges of Numeric model items, in 1/1200 inch and in the user's display unit.
#pragma once

#include <cstdint>

#include "record/module_events.h"
#include "rules/model_lookup.h"

namespace hlcs::core {

// GetNodeRangeInUserUnits - the range of a control's Numeric item in the display unit: a length or width control
// of the custom-size dialogs takes the paper-inch limits the rule modules give for it (already whole units),
// any other the item's range moved inward to whole units. 0 when there is neither.
int GetNodeRangeInUserUnits(SettingsSession* s, const ModuleControlRow* control, ModelItemRef item, int32_t* minimum,
                            int32_t* maximum);

}  // namespace hlcs::core
