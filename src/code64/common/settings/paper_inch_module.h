// The paper-inch size rule module: inch custom sizes of the input dialogs and the length and width control limits.
#pragma once

#include <cstdint>

#include "settings/rule_module_table.h"
#include "win/devmode.h"

namespace hlcs::core {

// Parameter of the paper-inch control events (InchEditRead to InchSpinWrite, InchControlLimits,
// InchEditHandled, InchSpinFromDots).
struct PaperInchControlParameter {
  const ModuleControlRow* control;
  int64_t value;
  int64_t second;
  int64_t found;
};
// Parameter of events CustomSizeTaken and PublicPaperSize: the public DEVMODE and, for PublicPaperSize,
// whether the module handled it.
struct PaperInchDevmodeParameter {
  DEVMODEW* devmode;
  int64_t handled;
};

// GetPaperInchLimitsForControl - the maximum and minimum (1/1200 inch) of a length or width control of the
// custom-size dialogs for the tray and orientation of the page on show; 0 for other controls, pages or no row.
int GetPaperInchLimitsForControl(const SettingsSession* s, const ModuleControlRow* control, uint32_t* maximum,
                                 uint32_t* minimum);

}  // namespace hlcs::core
