// The job-type feature: job credentials, authentication, disk limit and hidden-function dialogs, the printer
// set-up pages it serves, and the character and clipboard filters of their edits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// What a pasted text must be made of.
enum class PasteRule : uint8_t {
  AlphaNumeric,  // ASCII letters and digits only, no double-byte lead byte
  NoQuote,       // anything but '"' (double-byte pairs are skipped whole)
  AuthName,      // the characters of an authentication user name, no double-byte lead byte
  Digits,        // digits only (the edits of a Numeric string item)
};

// IsPasteTextRefused - whether the first bytes of a text (at most examined, and never past its terminator or its
// size) break the rule; lead bytes are those of the system's code page.
bool IsPasteTextRefused(const char* text, size_t size, size_t examined, PasteRule rule);
// IsClipboardPasteRefused - IsPasteTextRefused on the clipboard's text (CF_TEXT); false without a text.
bool IsClipboardPasteRefused(HWND owner, size_t examined, PasteRule rule);

// JobTypePageProc - the feature's page procedure: JobTypeDialogProc with the same arguments.
int JobTypePageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
// JobTypeDialogProc - the job-type, authentication, disk-limit, hidden-function, set-up, tray-name and version
// pages; non-zero when handled (for a character or paste: discarded).
int JobTypeDialogProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
// JobTypeModuleUiCommand - 250 device query, 324 re-check of the last command's control, 901 copies to the
// separation-sheet cycle: 1; else 0.
int JobTypeModuleUiCommand(SettingsSession* s, uint16_t command, void* data);
// JobTypeModuleUiEvent - the hidden gesture opens the hidden-function dialog; the other events are the rule
// side's.
int JobTypeModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data);
// ShowBidiMessage - the result of the device query (message 7002) with the printer name as caption; the answer.
int ShowBidiMessage(SettingsSession* s, HWND owner);

}  // namespace hlcs::ui
