// The pages' own tooltips, the restriction-information icons and the character filter of unit edits.
#pragma once

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;

// The tooltip popup: its timer on the page window and the delay before it shows.
constexpr UINT_PTR kTooltipTimerId = 1;
constexpr UINT kTooltipDelayMs = 1000;
constexpr COLORREF kTooltipBackground = 0xD8FFFF;

// UpdateTooltip - ShowTooltip without an item; a null control hides the tooltip.
void UpdateTooltip(SettingsSession* s, UiControl* c, HWND window, int x, int y);
// ShowTooltip - prepares the control's tooltip (for the combo kinds of an item, -1 none) at the point of the page
// window's client area, hidden until the timer shows it.
void ShowTooltip(SettingsSession* s, UiControl* c, HWND window, int x, int y, int item);
// PaintTooltip - paints the popup: pale yellow, black text with a 2-pixel margin.
void PaintTooltip(SettingsSession* s);
// GetTooltipFontHeight - the page font's height, unscaled.
int GetTooltipFontHeight(HDC dc, int height);
// OnTooltipTimer - the page's timer: the pending tooltip shows when the pointer is still over its target.
void OnTooltipTimer(SettingsSession* s, HWND window);

// SetInfoIconProcedure - subclasses a new restriction-information icon with InfoIconWndProc.
void SetInfoIconProcedure(HWND icon);
// InfoIconWndProc - the window procedure of the restriction-information icons.
LRESULT CALLBACK InfoIconWndProc(HWND window, UINT message, WPARAM w, LPARAM l);

// IsNumericKey - 1 for a digit, backspace and the display language's decimal separator.
int IsNumericKey(SettingsSession* s, char16_t ch);

}  // namespace hlcs::ui
