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
// GetPaperLimitsOfPage - the same limits for the tray and orientation of the given page (FREESIZE or
// FREESIZE_INPUT), whichever page is on show.
int GetPaperLimitsOfPage(const SettingsSession* s, intptr_t pageId, const ModuleControlRow* control,
                         uint32_t* maximum, uint32_t* minimum);
// IsPaperLengthControl - 1 for a length control of the custom-size dialogs, 0 for a width control, -1 otherwise.
int IsPaperLengthControl(int controlId);

// FindPaperInchControl - the first input edit of the page for lengths (length non-zero: 2682 to 2684) or widths
// (2689 to 2691) that the page has and the property sheets do not hide; none when none is.
const UiControl* FindPaperInchControl(const SettingsSession* s, const UiPage* page, int length);
// ClampPaperInchSize - the inch size brought to the current custom size within the input controls' ranges;
// nothing without the input page or its controls.
void ClampPaperInchSize(SettingsSession* s);

// The module's handlers in the rule-module table.
int PaperInchModuleEvent(SettingsSession* s, int event, void* parameter, void* data);

}  // namespace hlcs::core
