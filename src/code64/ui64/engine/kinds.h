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

// IsDeniedWithInfo - a denied entry of a list that shows its information text instead of being chosen.
bool IsDeniedWithInfo(SettingsSession* s, const UiControl* c, uint32_t value);
// ShowDeniedInformation - the control's information text in a box owned by the control.
void ShowDeniedInformation(SettingsSession* s, const UiControl* c);

// List boxes (kinds 42, 47 and 49).
int FillListBox(SettingsSession* s, UiPage* page, UiControl* c);
int SelectListBoxValue(SettingsSession* s, UiPage* page, UiControl* c);
int OnListBoxCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int FillOwnerListBox(SettingsSession* s, UiPage* page, UiControl* c);
int DrawOwnerListItem(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
int OnCheckListMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

}  // namespace hlcs::ui
