// The page refresh: each control brought in line with its setting and with the model's hide and deny conditions.
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// RefreshPage - with full 1 every setting counts as changed. Nothing while the page is not laid out yet, and
// nothing from inside a refresh.
void RefreshPage(SettingsSession* s, UiPage* page, int full);
// ComputeControlState - 1 when the control is to be disabled (the modules may decide through event 3).
int ComputeControlState(SettingsSession* s, UiPage* page, UiControl* c);
// IsOptionHidden - 1 when the item, or its option of that control id, is hidden.
int IsOptionHidden(SettingsSession* s, const uint8_t* item, uint16_t controlId);
// ControlStateChanged, ControlVisibilityChanged - 1 when the enable or show state may have changed.
int ControlStateChanged(SettingsSession* s, UiPage* page, UiControl* c);
int ControlVisibilityChanged(SettingsSession* s, UiControl* c);
// HasChangedOperand - 1 when the condition program reads a setting that carries a change mark.
int HasChangedOperand(SettingsSession* s, const uint8_t* program);

}  // namespace hlcs::ui
