// The handlers of the control kinds the sheets' main road uses: labels and pictures, push buttons, check boxes,
// radio buttons, and the drop-down lists (plain and owner-drawn, the latter drawn as text).
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// Labels and pictures.
int UpdateValueLabel(SettingsSession* s, UiPage* page, UiControl* c);
int UpdatePictureControl(SettingsSession* s, UiPage* page, UiControl* c);

// Push buttons (kinds 21 and 24).
// Type 9: the captions of a two-part button, the second line below the first, a line between them when the
// separator switch is on.
struct TwoPartCaptionAttribute {
  uint16_t type;
  uint16_t firstLine, secondLine;  // string ids
  uint16_t reserved;
  uint16_t separator;
};
int InitPushButton(SettingsSession* s, UiPage* page, UiControl* c);
// InitTwoPartButton - the window text becomes both caption lines, a blank between them; a button without the
// captions keeps its template's text.
int InitTwoPartButton(SettingsSession* s, UiPage* page, UiControl* c);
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
// The preset icon list (kind 50): an entry per stored preset, each drawn with its name and its page picture.
int FillPresetList(SettingsSession* s, UiPage* page, UiControl* c);
int OnPresetListCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int DrawPresetListItem(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// PaintOptionPictures - the control's option pictures (the current one, or all as layers) composed into its
// window, or into a rectangle of a DC.
void PaintOptionPictures(SettingsSession* s, UiPage* page, UiControl* c, HDC dc, const RECT* rect);
// DrawOptionIcon - the option icons of an icon control (kind 3) into its window.
int DrawOptionIcon(SettingsSession* s, UiPage* page, UiControl* c);
// DeniedEntryPicture - the picture drawn beside a denied entry of a list with the denied-entry switch, or 0.
uint16_t DeniedEntryPicture(SettingsSession* s, const UiControl* c, uint32_t value);
// DrawEntryPicture - a picture in the square at the left of a list entry, composed over what the entry holds.
void DrawEntryPicture(SettingsSession* s, HDC dc, const RECT& item, uint16_t pictureId);
// ShowDeniedInformation - the control's information text in a box owned by the control.
void ShowDeniedInformation(SettingsSession* s, const UiControl* c);

// List boxes (kinds 42, 47 and 49).
int FillListBox(SettingsSession* s, UiPage* page, UiControl* c);
int SelectListBoxValue(SettingsSession* s, UiPage* page, UiControl* c);
int OnListBoxCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
int FillOwnerListBox(SettingsSession* s, UiPage* page, UiControl* c);
int DrawOwnerListItem(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// EntryColour - an entry's background: the face colour while the list is disabled, the highlight when selected,
// else the window colour.
COLORREF EntryColour(const UiControl* c, const DRAWITEMSTRUCT* di);
// DrawEntryText - an entry's text, clipped and opaque at x, centred in the entry's height.
void DrawEntryText(HDC dc, const RECT& r, int x, const char16_t* text);
// FinishEntry - the menu text colour and the old background back; the focus rectangle when the entry has it.
void FinishEntry(HDC dc, COLORREF oldBack, const DRAWITEMSTRUCT* di);
// DrawCheckMark - a check list's mark: pictures 7001 (off) and 7003 (on), 7002 and 7004 when the entry is greyed.
void DrawCheckMark(SettingsSession* s, HDC dc, const RECT& r, bool on, bool greyed);
// DrawCheckListEntry - a check list's entry: filled white (face colour when greyed), its text (display string
// textId) in from the left by twice the text height, and its mark.
void DrawCheckListEntry(SettingsSession* s, const DRAWITEMSTRUCT* di, uint32_t textId, int annotate, bool on,
                        bool greyed);
int OnCheckListMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

}  // namespace hlcs::ui
