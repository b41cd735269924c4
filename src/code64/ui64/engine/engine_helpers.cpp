// The page engine's helpers that the engine's main road needs now; the others keep their callers' contracts.
#include "engine/engine_helpers.h"

#include "engine/page_tables.h"
#include "session_state.h"

namespace hlcs::ui {

using namespace core;

// TODO: the built-in hook's texts of the EDIT and DIALOG_OPTION pages come with the engine helpers.
int UiBuiltInHook(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM) { return 0; }

// TODO: the run-time control flags, the preset value list and the shared bindings come with the engine helpers.
void FixUpUiModel(SettingsSession*) {}

void ClearDialogOpenedGuard(SettingsSession* s, UINT message, WPARAM w, LPARAM l) {
  PageEngineState* engine = Engine(s);
  if (!engine) return;
  bool clear = false;
  if (message == WM_NOTIFY && l) {
    const UINT code = reinterpret_cast<const NMHDR*>(l)->code;
    clear = code == PSN_APPLY || code == PSN_RESET;
  } else if (message == WM_COMMAND) {
    switch (LOWORD(w)) {
      case IDOK: case IDCANCEL: case IDYES: case IDNO: case IDCLOSE: clear = true; break;
      default: break;
    }
  }
  if (clear) {
    engine->dialogOpenedGuard = 0;
    engine->dialogOpenedItem = nullptr;
  }
}

// TODO: the preset, layout-type, tray, output and paper-size list refreshes come with the engine helpers and
// the preset feature.
void RefreshAllPresetLists(SettingsSession*) {}
void RefreshLayoutTypeLists(SettingsSession*) {}
void RefreshSourceTrayCombos(SettingsSession*) {}
void RefreshOutputCombos(SettingsSession*) {}
void RefreshPaperSizeCombos(SettingsSession*) {}

// TODO: context help comes with the engine helpers; the window system has no help viewer (WinHelpW) yet.
void ShowContextHelp(SettingsSession*, UiPage*, HWND, UINT, uint16_t) {}
void ShowHelpContext(SettingsSession*, HWND, uint16_t) {}

// TODO: the tooltips come with the tooltip feature; until then none is ever created, so none is hidden.
void HideTooltip(SettingsSession* s) {
  PageEngineState* engine = Engine(s);
  if (!engine || !engine->tooltipWindow) return;
  DestroyWindow(engine->tooltipWindow);
  engine->tooltipWindow = nullptr;
  engine->tooltipControlId = 0;
}

UiControl* FindControlAtPoint(UiPage* page, POINT screen) {
  if (!page) return nullptr;
  UiControl* found = nullptr;
  for (int i = 0; i < page->controlCount; ++i) {
    UiControl& c = page->controls[i];
    if (!c.window || (c.state & kStateHiddenMask) == kStateHidden) continue;
    RECT r;
    if (GetWindowRect(c.window, &r) && PtInRect(&r, screen)) found = &c;
  }
  return found;
}

}  // namespace hlcs::ui
