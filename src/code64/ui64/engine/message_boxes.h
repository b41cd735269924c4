// The library's message boxes (other than the constraint messages), the system-error box and the wait dialog.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiPage;

// A message box's description: text and caption ids, styles, optional texts around the message and the
// arguments its placeholders take.
enum MessageArguments : int16_t { kMessageNoArguments = 0, kMessageOneString = 1, kMessageNumbers = 2 };
struct MessageSpec {
  uint16_t textId;
  uint16_t captionId;  // 0: the printer name
  uint16_t style;
  uint16_t extraStyle;
  const char16_t* preamble;
  int16_t argumentKind;
  uint16_t numberCount;    // kMessageNumbers: 1 to 8
  const void* arguments;   // kMessageOneString: the text; kMessageNumbers: u16 numbers
  const char16_t* postscript;
};
constexpr int kMaxMessageNumbers = 8;

// ShowMessage - the box's answer, or 0 when nothing was shown. The owner is the active window when none is given.
int ShowMessage(SettingsSession* s, const MessageSpec* spec, HWND owner);
int ShowWarning(SettingsSession* s, HWND owner, uint16_t textId, uint16_t extraStyle);
int ShowWarningById(SettingsSession* s, HWND owner, uint16_t textId);
int ShowWarningByIdAlt(SettingsSession* s, HWND owner, uint16_t textId);
int ShowWarningWithText(SettingsSession* s, HWND owner, uint16_t textId, const char16_t* text);
int ShowMessageFlags(SettingsSession* s, HWND owner, uint16_t textId, uint16_t style, uint16_t extraStyle);
// ShowSystemErrorMessage - the system's text of the error code, when it has one, with the printer name as
// caption; always 1.
int ShowSystemErrorMessage(SettingsSession* s, DWORD error, HWND owner);
// ShowWaitDialog - the modeless wait dialog with the text of the id; CloseWaitDialog destroys it.
HWND ShowWaitDialog(SettingsSession* s, UiPage* page, uint16_t textId);
void CloseWaitDialog(UiPage* page, HWND dialog);

}  // namespace hlcs::ui
