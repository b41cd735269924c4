// Control values and display texts: a control's setting read and written, pages and controls by window, the
// display text of a setting, and the tests the sheets ask of authentication texts and restriction icons.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingRow;
using core::SettingsSession;
using core::UiControl;
using core::UiPage;

UiPage* FindPageByWindow(SettingsSession* s, HWND window);
UiControl* FindControlByWindow(SettingsSession* s, UiPage* page, HWND window);
// A control's value is the value code of its setting (0 without a setting).
uint32_t GetControlValue(SettingsSession* s, const UiControl* c);
void SetControlValue(SettingsSession* s, const UiControl* c, uint32_t code);
// GetControlTextById - the text of the setting of the control with that id on any page into text (1,025
// characters); 0 when there is no such control.
int GetControlTextById(SettingsSession* s, int controlId, char16_t* text);
void SetControlTextById(SettingsSession* s, int controlId, const char16_t* text);
// GetSettingCodeByKey - the value code of the setting of a model key (its row through row when asked).
uint32_t GetSettingCodeByKey(SettingsSession* s, int key, SettingRow** row = nullptr);
// ValueStringId - the resource string id of a list value's display text: the value-string table's id for the code,
// else the code itself.
uint32_t ValueStringId(uint32_t code);
// FormatSettingValue - the display text of a model key's setting into buffer (capacity characters).
void FormatSettingValue(SettingsSession* s, int key, char16_t* buffer, int capacity);
// GetAuthStringsPresent - which of the authentication texts asked (1 user name, 2 password, 4 network key) are set.
uint32_t GetAuthStringsPresent(SettingsSession* s, uint32_t asked);
int IsSetting10386On(SettingsSession* s);
// ControlHasRestrictionIcon - whether a lockable control shows its restriction icon.
bool ControlHasRestrictionIcon(SettingsSession* s, const UiControl* c);

}  // namespace hlcs::ui
