// The control-kind dispatch, the bound-control window procedure and the push-button face.
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// InitBoundControl - hooks first (WM_INITDIALOG with the control); then subclasses the control once with its kind's
// window procedure and runs the kind's init handler. 0 when a hook took it or the kind has no init.
int InitBoundControl(SettingsSession* s, UiPage* page, UiControl* c);
// UpdateBoundControl - hooks first (WM_PAINT with the control); then the kind's update handler.
int UpdateBoundControl(SettingsSession* s, UiPage* page, UiControl* c);
// DispatchControlCommand - the kind's command handler; 0 without one.
int DispatchControlCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
// HandleControlCommand - hooks first (WM_COMMAND); the kind's handler for a command of this control; a handled
// command repaints the page.
int HandleControlCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l);
// DispatchControlMessage - the kind's message handler (none for a left press on an inverted scroll bar).
int DispatchControlMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// HandleControlMessage - nothing for a hidden control or a right press on the preset list; hooks, then the kind.
int HandleControlMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// SetControlOption - selects the combo entry of that value in control id of the page and runs its command
// handler; the entry count when no entry has the value; 0 without the control.
int SetControlOption(SettingsSession* s, UiPage* page, int controlId, uint32_t value);
// SelectNextOption - the next shown, non-zero option of the control's item (wrapping), written without the
// change check; 0 when there is none.
int SelectNextOption(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// BoundControlWndProc - the window procedure of the bound controls.
LRESULT CALLBACK BoundControlWndProc(HWND window, UINT message, WPARAM w, LPARAM l);
// DrawButtonFace - an owner-drawn push button's face and, with a window, its caption; the caption's width.
int DrawButtonFace(SettingsSession* s, UiPage* page, UiControl* c, HWND window, HDC dc, const RECT* rect,
                   int style, bool pressed, bool focused);
// FillRectColor - fills the rectangle, border included, in one colour.
void FillRectColor(HDC dc, const RECT* rect, COLORREF colour);

// The page of a control's parent dialog and the session the dialog holds.
SettingsSession* SessionOfDialog(HWND dialog);
UiPage* PageOfWindow(SettingsSession* s, HWND dialog);
// PostPagePaint - asks the page for a repaint (WM_PAINT posted, as the engine does after a change).
void PostPagePaint(const UiPage* page);

}  // namespace hlcs::ui
