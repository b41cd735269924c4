// Every change of a page goes through ChangeSetting: stored, checked against the item's alerts, and accepted with
// its consequences or undone.
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// ChangeSetting - with store 1 writes the value first; then the check of the control's item: 1 when the change
// was refused (and, when stored, undone), else 0.
int ChangeSetting(SettingsSession* s, UiPage* page, UiControl* c, uint32_t value, int store);
// ChangeControlSetting - ChangeSetting with store 1: the kinds' way to change a setting.
int ChangeControlSetting(SettingsSession* s, UiPage* page, UiControl* c, uint32_t value);
// ShowConstraintMessage - the alert's message box; its answer, 0 when the message id has no row.
int ShowConstraintMessage(SettingsSession* s, const uint8_t* alert, HWND owner);
// ApplyChangeEffects - event 47, the item's assignments and the after-change command; 1 when the assignments
// opened a dialog.
int ApplyChangeEffects(SettingsSession* s, UiPage* page, const uint8_t* item, uint16_t command);
// ResolveNodeConflict - re-checks an item without a control of its own; the alert's answer, 0 without one.
int ResolveNodeConflict(SettingsSession* s, UiPage* page, const uint8_t* item);
// AnySettingChanged - 1 when a setting carries a change mark.
int AnySettingChanged(const SettingsSession* s);
// ClearChangeMarks - clears every change mark; the number of settings.
int ClearChangeMarks(SettingsSession* s);

// Fields of an alert entry of the model image.
uint16_t AlertMessageId(const uint8_t* alert);
uint16_t AlertStyle(const uint8_t* alert);  // the icon style
uint16_t AlertMode(const uint8_t* alert);   // also the box's button set

}  // namespace hlcs::ui
