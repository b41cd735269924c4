// The hook of the settings-file dialogs: checks the typed or chosen name before the dialog may close, and turns
// the templates' save, load and delete buttons into the result the sub-dialog then carries out.
#pragma once

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;

// The longest path a settings-file dialog accepts, in characters.
constexpr size_t kMaxSettingsPathChars = 258;

// SettingsFileHookProc - the file dialogs' hook: 1 when it handled the message and the dialog stays as it is, 0
// for the dialog's default handling.
UINT_PTR CALLBACK SettingsFileHookProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
// AttachHookSession - a file-dialog hook's WM_INITDIALOG: keeps the session of the dialog's OPENFILENAMEW (its
// lCustData) in the dialog's user data, drops the context-help button and gives the dialog's children their class
// procedures back where a host application needs it; the session, or null.
SettingsSession* AttachHookSession(HWND dialog, LPARAM l);
// CanOpenFile - 1 when the file opens for reading (through the path in the system code page), else 0.
int CanOpenFile(const char16_t* path);
// IsSettingsFileInUse - 1 when the file is one of the files of the user's presets or quality sets, however its
// path is written.
int IsSettingsFileInUse(SettingsSession* s, const char16_t* path);

}  // namespace hlcs::ui
