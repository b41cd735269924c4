// The kinds that move a number or switch a view: spin scroll bars (23, 81), sliders (82, and 84 drawn by the
// engine, plain or inverted), the trackbar (85), the tab control (104) and the diagnostic tree (105).
#pragma once

#include "engine/page_tables.h"

namespace hlcs::ui {

// Type 3: the steps of a scroll bar; they count only with a track picture.
struct ScrollStepAttribute {
  uint16_t type;
  uint16_t lineStep, pageStep;
  uint16_t trackPicture;
};
static_assert(sizeof(ScrollStepAttribute) == 8);
// Type 6: the tabs of a tab control, each with the dialog controls it shows.
struct TabRow {
  uint16_t textId;
  int16_t controlCount;
  const uint16_t* controlIds;
};
struct TabListAttribute {
  uint16_t type;
  int16_t tabCount;
  const TabRow* tabs;
};

// Spin scroll bars (kinds 23 and 81): the value is stored directly, without the change check.
int InitUnitScrollBar(SettingsSession* s, UiPage* page, UiControl* c);
int UpdateUnitScrollBar(SettingsSession* s, UiPage* page, UiControl* c);
int OnUnitScrollBarMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

// Sliders (kinds 82 and 84): a move goes through the change check.
int InitScrollBar(SettingsSession* s, UiPage* page, UiControl* c);
int UpdateScrollBar(SettingsSession* s, UiPage* page, UiControl* c);
int UpdateInvertedScrollBar(SettingsSession* s, UiPage* page, UiControl* c);
int OnScrollBarMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// IsScrollInverted - whether the modules run a kind-84 slider inverted, its maximum at the left.
bool IsScrollInverted(SettingsSession* s, UiControl* c);
// ShowScrollButtonPress - a press on a kind-84 slider's arrow: a popup showing the pressed button with its mark
// over the arrow, shown without activation; none for a press in the track. The caller destroys it once the
// scroll bar's own tracking of the press has ended.
HWND ShowScrollButtonPress(SettingsSession* s, UiControl* c, LPARAM l);
// GetScrollArrowWidth - the width of an arrow button and of the thumb.
int GetScrollArrowWidth();
// PaintScrollControl - a kind-84 slider drawn by the engine: arrow buttons marked minus and plus (swapped with
// variant 1, inverted), the track picture and the thumb. Nothing for an empty range.
void PaintScrollControl(SettingsSession* s, UiPage* page, UiControl* c, int variant);
void PaintPlainScrollControl(SettingsSession* s, UiPage* page, UiControl* c);
void PaintInvertedScrollControl(SettingsSession* s, UiPage* page, UiControl* c);

// Trackbar (kind 85): stored directly.
int InitTrackbar(SettingsSession* s, UiPage* page, UiControl* c);
int UpdateTrackbar(SettingsSession* s, UiPage* page, UiControl* c);
int OnTrackbarScroll(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

// Tab control (kind 104).
int InitTabControl(SettingsSession* s, UiPage* page, UiControl* c);
int OnTabNotify(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// ShowTabPage - hides the controls of the other tabs and shows the chosen tab's; its control count. 0 without a
// tab attribute, the attribute's type for an attribute of another type.
int ShowTabPage(UiPage* page, UiControl* c, int tab);

// Diagnostic tree (kind 105): every page of the session with each control's key name and value.
int FillDiagnosticTree(SettingsSession* s, UiPage* page, UiControl* c);
int OnDiagnosticTreeMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

}  // namespace hlcs::ui
