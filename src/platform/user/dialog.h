// Dialog windows: what the dialog manager keeps per dialog, and dialog creation from templates.
#pragma once

#include "user/dialog_template.h"
#include "user/user_internal.h"

namespace hlcs::user {

struct DialogData : WindowData {
  HFONT font = nullptr;
  int unitX = 8;          // dialog base units: pixels per 4 horizontal and 8 vertical dialog units
  int unitY = 16;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND savedFocus = nullptr;
  HWND openingFocus = nullptr;  // the control the dialog manager gave the focus as the dialog opened
  UINT defId = 0;
  HWND owner = nullptr;
  bool ownerDisabled = false;  // the modal loop disabled the owner and enables it again
};

// Creates a dialog from a parsed template: the dialog window, its controls (an unknown class fails
// the whole dialog unless DS_NOFAILCREATE), WM_SETFONT, WM_INITDIALOG. Null on failure, also when
// WM_INITDIALOG destroyed the dialog.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param,
                              bool modal);

// The template resource of a module as bytes: false (last error set) when missing.
bool FindDialogResource(HINSTANCE instance, LPCWSTR name, const uint8_t*& data, size_t& size);

// The base units of a template's font (measured as Windows measures them: the average width of
// the 52 letters, rounded, and the line height), and those of the system font.
void DialogBaseUnits(const DialogTemplate& t, int& x, int& y);
void SystemBaseUnits(int& x, int& y);

// Runs a created modal dialog until EndDialog, then destroys it; answers the EndDialog result.
INT_PTR RunDialogBox(HWND dlg);

}  // namespace hlcs::user
