// Stamps: the stamp list of the edit page and its dialogs, the TrueType font combos and the stamp feature's events.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// Stamp kinds (pdmWmKind) and the list's limits.
constexpr uint32_t kStampText = 1, kStampImage = 2, kStampOverlay = 3;
constexpr int kBuiltInStamps = 5;  // entries 0-4 cannot be deleted
constexpr int kMaxStamps = 32;     // the add buttons are disabled from this many entries on

class FontSubstIndex;

// The context FontEnumProc reads from its LPARAM: the combo that takes the TrueType faces.
struct FontEnumContext {
  SettingsSession* session;
  HWND control;
  char16_t* text;  // none for a combo; for the font-substitution list a line buffer of kSubstLineChars characters
  const FontSubstIndex* substitutes = nullptr;  // the list's table by face (FindFontSubst without one)
};

// WatermarkPageProc - the stamp feature's page procedure: the stamp pages, the MARGIN dialog and the copy-guard
// dialog's font combo.
int WatermarkPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
// StampListProc - the stamp list and its buttons, the text-stamp font combo and the stamp dialogs' set-up.
int StampListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// MarginPageProc - the MARGIN dialog's margin boxes, header and footer font combo and default button.
int MarginPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// CopyGuardFontProc - the copy-guard dialog's font combo and default button.
int CopyGuardFontProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// FillFontCombo - fills the combo with the machine's TrueType faces and selects the setting's face (or the
// default face, or the first one, which then becomes the setting's); the item count.
int FillFontCombo(SettingsSession* s, UiPage* page, UiControl* combo, uint32_t settingId);
// StoreFontChoice - the combo's selection as its value code and its face as the setting.
void StoreFontChoice(SettingsSession* s, UiPage* page, UiControl* combo, uint32_t settingId);
// ReselectFontCombo - after a default button: selects and stores the face that now applies.
void ReselectFontCombo(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l, uint32_t settingId,
                       int comboId);
// FontEnumProc - EnumFontFamiliesW callback: adds TrueType faces not starting with '@' to the context's combo, or
// with a line buffer, each face's font-substitution line to the context's list box.
int CALLBACK FontEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD fontType, LPARAM context);
// ScreenRectToClient - both corners of a screen rectangle to client coordinates of the window; 1.
int ScreenRectToClient(HWND window, RECT* rect);
// WatermarkModuleUiEvent - the stamp feature's event function: the add and delete buttons' state (event 3) and the
// page previews (event 7).
int WatermarkModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data);

}  // namespace hlcs::ui
