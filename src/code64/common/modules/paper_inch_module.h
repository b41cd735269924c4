// The paper-inch size rule module: inch custom sizes of the input dialogs and the length and width control limits.
#pragma once

#include <cstdint>

#include "record/module_events.h"
#include "record/session.h"
#include "win/devmode.h"

namespace hlcs::core {

// GetPaperInchLimitsForControl - the maximum and minimum (1/1200 inch) of a length or width control of the
// custom-size dialogs for the tray and orientation of the page on show; 0 for other controls, pages or no row.
int GetPaperInchLimitsForControl(const SettingsSession* s, const ModuleControlRow* control, uint32_t* maximum,
                                 uint32_t* minimum);

// The module's handlers in the rule-module table.
int PaperInchModuleEvent(SettingsSession* s, int event, void* parameter, void* data);

}  // namespace hlcs::core
