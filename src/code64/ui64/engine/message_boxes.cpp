// Message boxes built from a description, with their placeholders filled by the checked formatter.
// Relative includes: the core's tests compile this file with the variant table.
#include "message_boxes.h"

#include <string>

#include "format_text.h"
#include "rules/display_strings.h"
#include "rules/resource_library.h"
#include "storage/identity.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Turns a message description (text id, caption id, styles, optional surrounding texts and
// arguments) into a message box, and also shows the system's text of an error code and a modeless
// wait dialog. The short warning functions fill a MessageSpec and hand it to ShowMessage, which
// loads the text, formats it and joins the parts. The wait dialog's handle goes back to the
// caller, who ends it with CloseWaitDialog.
constexpr int kCaptionChars = 261, kTextChars = 1025;
constexpr uint16_t kWaitDialog = 4006, kWaitText = 5005;
constexpr std::u16string_view kBreak = u"\r\n\r\n";

HWND OwnerOr(HWND owner) { return owner ? owner : GetActiveWindow(); }

std::u16string Caption(SettingsSession* s, uint16_t id) {
  if (id == 0) {
    const char16_t* name = GetPrinterName(s);
    // A missing name becomes an empty string, because MessageBoxW shows its own default title for
    // a null caption.
    return name ? name : u"";
  }
  char16_t text[kCaptionChars] = {};
  LoadDisplayString(s, id, text, kCaptionChars);
  return text;
}

}  // namespace

int ShowMessage(SettingsSession* s, const MessageSpec* spec, HWND owner) {
  // A description that contradicts itself shows nothing: arguments with kMessageNoArguments, or
  // kMessageNumbers with a count of 0. Numbers with a null pointer do pass, and the text is then
  // formatted with no arguments.
  if (!spec || (spec->arguments && spec->argumentKind == kMessageNoArguments) ||
      (spec->argumentKind == kMessageNumbers && spec->numberCount == 0))
    return 0;
  char16_t format[kTextChars] = {};
  LoadDisplayString(s, spec->textId, format, kTextChars);
  std::u16string message;
  if (spec->preamble) (message += spec->preamble) += kBreak;
  FormatArg args[kMaxMessageNumbers];
  size_t count = 0;
  if (spec->argumentKind == kMessageOneString) {
    args[count++] = FormatArg::Str(static_cast<const char16_t*>(spec->arguments));
  } else if (spec->argumentKind == kMessageNumbers && spec->arguments) {
    const auto* numbers = static_cast<const uint16_t*>(spec->arguments);
    // A count of 8 formats eight numbers, but 9 falls back to the first number alone; either way
    // args is not overrun.
    count = spec->numberCount > kMaxMessageNumbers ? 1 : spec->numberCount;
    for (size_t i = 0; i < count; ++i) args[i] = FormatArg::Num(numbers[i]);
  }
  // Without arguments the text bypasses the formatter, so placeholder characters in it appear as
  // they stand.
  message += spec->argumentKind == kMessageNoArguments ? std::u16string(format)
                                                       : FormatText(format, std::span<const FormatArg>(args, count));
  // The postscript is followed by a break too, so the box ends with blank space after it.
  if (spec->postscript) ((message += kBreak) += spec->postscript) += kBreak;
  const std::u16string caption = Caption(s, spec->captionId);
  return MessageBoxW(OwnerOr(owner), reinterpret_cast<LPCWSTR>(message.c_str()),
                     reinterpret_cast<LPCWSTR>(caption.c_str()), UINT(spec->style) | spec->extraStyle);
}

int ShowWarning(SettingsSession* s, HWND owner, uint16_t textId, uint16_t extraStyle) {
  // One text argument and none given: a placeholder in the text reads as empty.
  const MessageSpec spec{textId, 0, MB_ICONWARNING, extraStyle, nullptr, kMessageOneString, 0, nullptr, nullptr};
  return ShowMessage(s, &spec, owner);
}

int ShowWarningById(SettingsSession* s, HWND owner, uint16_t textId) { return ShowWarning(s, owner, textId, MB_OK); }

int ShowWarningByIdAlt(SettingsSession* s, HWND owner, uint16_t textId) {
  return ShowWarning(s, owner, textId, MB_OKCANCEL);
}

int ShowWarningWithText(SettingsSession* s, HWND owner, uint16_t textId, const char16_t* text) {
  const MessageSpec spec{textId, 0, MB_ICONWARNING, 0, nullptr, kMessageOneString, 0, text, nullptr};
  return ShowMessage(s, &spec, owner);
}

int ShowMessageFlags(SettingsSession* s, HWND owner, uint16_t textId, uint16_t style, uint16_t extraStyle) {
  const MessageSpec spec{textId, 0, style, extraStyle, nullptr, kMessageNoArguments, 0, nullptr, nullptr};
  return ShowMessage(s, &spec, owner);
}

int ShowSystemErrorMessage(SettingsSession* s, DWORD error, HWND owner) {
  WCHAR* text = nullptr;
  // The system allocates the buffer and stores its address in text, hence the cast and the
  // LocalFree below. Inserts are ignored because no arguments are passed for them.
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                     nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&text), 0, nullptr) &&
      text) {
    const std::u16string caption = Caption(s, 0);
    MessageBoxW(OwnerOr(owner), text, reinterpret_cast<LPCWSTR>(caption.c_str()), MB_ICONWARNING);
  }
  if (text) LocalFree(text);
  return 1;
}

HWND ShowWaitDialog(SettingsSession* s, UiPage*, uint16_t textId) {
  HMODULE resources = LoadResourceDll(s);
  if (!resources) return nullptr;
  // No dialog procedure is given, and the call returns while the dialog stays open.
  HWND dialog = CreateDialogParamW(resources, MAKEINTRESOURCEW(kWaitDialog), GetActiveWindow(), nullptr, 0);
  if (!dialog) return nullptr;
  // The session's scratch buffer is overwritten here; the dialog item keeps its own copy of the
  // text.
  char16_t* text = s->work->scratch;
  LoadDisplayString(s, textId, text, kTextChars);
  SetDlgItemTextW(dialog, kWaitText, reinterpret_cast<LPCWSTR>(text));
  const std::u16string caption = Caption(s, 0);
  SetWindowTextW(dialog, reinterpret_cast<LPCWSTR>(caption.c_str()));
  return dialog;
}

void CloseWaitDialog(UiPage*, HWND dialog) {
  if (dialog) DestroyWindow(dialog);
}

}  // namespace hlcs::ui
