// Colour matching: the colour-profile list and its dialogs, the colour-adjustment field sets and the user quality
// sets of the print-quality page.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// One colour-adjustment control and the setting it edits in each field set (0: the control has no setting).
struct ColorAdjustRow {
  uint16_t page;
  uint16_t control;
  uint16_t common;
  uint16_t text;
  uint16_t line;
  uint16_t image;
};
static_assert(sizeof(ColorAdjustRow) == 12, "colour-adjustment binding row layout");
// ColorAdjustBinding - the table's rows, ended by a zero row.
const ColorAdjustRow* ColorAdjustBinding();

// The field sets the colour-adjustment controls can be bound to.
enum class AdjustSet { Common, Text, Line, Image };
// BindColorAdjustSet - binds every control of the table to its setting of the set and marks it changed; the sample
// picture follows the set's six adjustments.
void BindColorAdjustSet(SettingsSession* s, AdjustSet set);

// ColorMatchingModuleUiCommand - the colour feature's commands; 1 for each command it knows, else 0.
int ColorMatchingModuleUiCommand(SettingsSession* s, uint16_t command, void* data);
// ColorMatchingPageProc - the page procedure of the colour pages (user quality, balance, profile selector and
// dialogs, density) and of the user-quality list of the print-quality page.
int ColorMatchingPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                          void* data);
// UserQualityListProc - the print-quality page's user-quality check box, list and save button.
int UserQualityListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                        void* data);
// SetCmmSelectorValue - selects profile n in the profile selector's setting (its first entry when n is not a
// profile); 0 without the selector.
int SetCmmSelectorValue(SettingsSession* s, int32_t n);
// ColorProfileOpenHookProc - the colour-profile file dialog's hook: a chosen file must be a profile of the printer.
UINT_PTR CALLBACK ColorProfileOpenHookProc(HWND dialog, UINT message, WPARAM w, LPARAM l);

}  // namespace hlcs::ui
