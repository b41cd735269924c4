// The handlers of the control kinds the sheets' main road uses: labels and pictures, push buttons, check boxes,
// radio buttons, and the drop-down lists (plain and owner-drawn, the latter drawn as text).
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// Labels and pictures.
int UpdateValueLabel(SettingsSession* s, UiPage* page, UiControl* c);
int UpdatePictureControl(SettingsSession* s, UiPage* page, UiControl* c);

// Push buttons (kinds 21 and 24).
int InitPushButton(SettingsSession* s, UiPage* page, UiControl* c);
int OnButtonCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int DrawPushButton(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
LRESULT CALLBACK PushButtonWndProc(HWND window, UINT message, WPARAM w, LPARAM l);
// ApplyStepList - each target of the button's step list moves by its step within its item's range, stored
// without the change check.
int ApplyStepList(SettingsSession* s, UiPage* page, UiControl* c);

// Check boxes (kind 22) and radio buttons (kind 41).
int UpdateCheckBox(SettingsSession* s, UiPage* page, UiControl* c);
int OnCheckBoxCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int ToggleCheckBox(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
int UpdateRadioButton(SettingsSession* s, UiPage* page, UiControl* c);
int OnRadioCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int StepRadioButton(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

// Drop-down lists (kinds 43 and 48).
int FillComboOptions(SettingsSession* s, UiPage* page, UiControl* c);
int SelectComboValue(SettingsSession* s, UiPage* page, UiControl* c);
int SelectOwnerComboValue(SettingsSession* s, UiPage* page, UiControl* c);
int OnComboCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int DrawOwnerComboItem(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

// FormatWithNumber - a resource text used as a format with one number: "%d" (with flags and width) takes it,
// "%%" is a percent sign, and any other conversion stays as it is written.
int FormatWithNumber(const char16_t* format, int32_t number, char16_t* out, int capacity);

}  // namespace hlcs::ui
