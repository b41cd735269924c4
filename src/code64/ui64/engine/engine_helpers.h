// Helpers of the page engine: the built-in hook, the model fix-up, the dialog-opened guard, list refreshes,
// context help, tooltips and the control under a point.
#pragma once

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// UiBuiltInHook - the engine's own hook, offered every page and control message first; 0 lets it go on.
int UiBuiltInHook(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// FixUpUiModel - the run-time control flags and shared bindings of the session's tables, once a session.
void FixUpUiModel(SettingsSession* s);
// ClearDialogOpenedGuard - forgets the dialog-opened guard on PSN_APPLY, PSN_RESET and the commands 1, 2, 6, 7, 8.
void ClearDialogOpenedGuard(SettingsSession* s, UINT message, WPARAM w, LPARAM l);
// GetNotifyCode - the notification code of a WM_COMMAND.
inline WORD GetNotifyCode(WPARAM w) { return HIWORD(w); }

// Lists whose entries follow other settings.
void RefreshAllPresetLists(SettingsSession* s);
void RefreshLayoutTypeLists(SettingsSession* s);
void RefreshSourceTrayCombos(SettingsSession* s);
void RefreshOutputCombos(SettingsSession* s);
void RefreshPaperSizeCombos(SettingsSession* s);
// RefreshStampCombo - the stamp combo of the layout page emptied and filled again while a stamp is chosen.
void RefreshStampCombo(SettingsSession* s);

// The help viewer's commands.
constexpr UINT kHelpContext = 1, kHelpContextMenu = 10, kHelpWmHelp = 12;
// Help: a page's or a control's context, and the help file's context of an id.
// PaintStaticCaption - paints a paper tray's caption (detail 0 full, 1 without the media, 2 the caption only) on
// WM_PAINT; WM_ERASEBKGND posts a WM_PAINT. 1 when the message was handled.
int PaintStaticCaption(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex, int detail);
// PaintTrayCaptionFull, PaintTrayCaptionNoMedia, PaintTrayCaptionOnly - PaintStaticCaption with detail 0, 1, 2.
int PaintTrayCaptionFull(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex);
int PaintTrayCaptionNoMedia(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex);
int PaintTrayCaptionOnly(SettingsSession* s, UiPage* page, UiControl* c, UINT message, int trayIndex);
// PaintFirstEnabledControl - the tray captions' hook: a page's WM_ERASEBKGND (no control) paints the first shown
// tray caption of the page; a shown tray caption's messages go to its painter. 1 when handled.
int PaintFirstEnabledControl(SettingsSession* s, UiPage* page, UiControl* c, UINT message);
void ShowContextHelp(SettingsSession* s, UiPage* page, HWND window, UINT command, uint16_t helpId);
void ShowHelpContext(SettingsSession* s, HWND owner, uint16_t helpId);

// A region of a preview picture that a click selects an option with: its rectangle, the settings whose codes
// it needs and the shifts some settings give it.
struct RegionShift {
  int16_t setting;  // 0 ends the list
  int32_t dx, dy;
};
struct PreviewRegion {
  int32_t tag;
  int32_t left, top, right, bottom;
  int16_t condition;   // a setting that must have code 1, or 0
  uint16_t value;      // the option a click selects; 0 ends a table
  int16_t condition2;  // a setting that must have requiredCode, or 0
  int32_t requiredCode;
  RegionShift shifts[2];
};
// HitTestPreviewRegion - the first region under the point (its shifted rectangle in *out), x and y half-open; a
// negative x is mirrored from the right edge. None when no region holds it.
const PreviewRegion* HitTestPreviewRegion(SettingsSession* s, RECT* out, POINT pt, const PreviewRegion* table);
const PreviewRegion* GetTrayPreviewRegions();
const PreviewRegion* GetOutputPreviewRegions();

// HideTooltip - removes the session's tooltip (shown or pending).
void HideTooltip(SettingsSession* s);
// FindControlAtPoint - the last shown control of the page whose window holds the screen point, or none.
UiControl* FindControlAtPoint(UiPage* page, POINT screen);

}  // namespace hlcs::ui
