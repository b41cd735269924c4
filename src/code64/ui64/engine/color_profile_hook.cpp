// The colour-profile file dialog's hook: a chosen file must carry the printer's colour-profile header.
#include <string>

#include "core_variant.h"
#include "engine/color_matching.h"
#include "engine/engine_helpers.h"
#include "engine/message_boxes.h"
#include "engine/page_tables.h"
#include "engine/settings_file_hook.h"
#include "engine/sub_dialog.h"
#include "session_state.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr int kNameEdit = 1152, kFolderList = 1121, kFileTypeCombo = 1136;
constexpr uint16_t kMsgNotProfile = 10077;
constexpr int kTextChars = 1025;

SettingsSession* SessionOf(HWND dialog) {
  return reinterpret_cast<SettingsSession*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

std::u16string FolderEntry(HWND list, int i) {
  const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n <= 0 || n >= kTextChars) return {};
  char16_t text[kTextChars] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  return text;
}

// A name without a drive is completed from the dialog's folder list: its root, then each folder down to the one
// selected.
std::u16string FullPath(HWND dialog, const std::u16string& name) {
  if (name.size() > 1 && name[1] == u':') return name;
  HWND list = GetDlgItem(dialog, kFolderList);
  if (!list) return name;
  std::u16string path = FolderEntry(list, 0);
  if (!name.empty() && name[0] == u'\\') return path + name;
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  for (int i = 1; i <= selected; ++i) path += FolderEntry(list, i) + u"\\";
  return path + name;
}

// OK: a pattern lists the folder again; a file that is not a profile of the printer keeps the dialog open.
UINT_PTR OnOk(SettingsSession* s, HWND dialog) {
  ClearDialogOpenedGuard(s, WM_COMMAND, IDOK, 0);
  char16_t text[kTextChars] = {};
  GetDlgItemTextW(dialog, kNameEdit, text, kTextChars);
  const std::u16string name = text;
  if (name.find_first_of(u"*?") != std::u16string::npos) return 0;
  const std::u16string path = FullPath(dialog, name);
  if (!CheckColorProfileFile(path.c_str())) {
    ShowWarningById(s, dialog, kMsgNotProfile);
    return 1;
  }
  if (PageEngineState* engine = Engine(s)) engine->dialogResult = 1;
  return 0;
}

// Another file type: its pattern in the name box, then OK so that the folder is listed with it.
UINT_PTR OnFileType(SettingsSession* s, HWND dialog, WPARAM w) {
  if (HIWORD(w) != CBN_SELCHANGE) return 1;
  if (UiPage* page = CurrentPage(s)) {
    HWND kept = page->window;
    page->window = dialog;
    SetDlgItemTextW(dialog, kNameEdit, GetFileDialogFilter(page));
    page->window = kept;
  }
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  return 1;
}

}  // namespace

UINT_PTR CALLBACK ColorProfileOpenHookProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG:
      AttachHookSession(dialog, l);
      return 1;
    case WM_HELP:
    case WM_CONTEXTMENU: return 1;
    case WM_COMMAND: {
      SettingsSession* s = SessionOf(dialog);
      if (!s) return 0;
      switch (LOWORD(w)) {
        case IDOK: return OnOk(s, dialog);
        case IDCANCEL:
          ClearDialogOpenedGuard(s, WM_COMMAND, IDCANCEL, 0);
          if (PageEngineState* engine = Engine(s)) engine->dialogResult = 0;
          return 0;
        case kFileTypeCombo: return OnFileType(s, dialog, w);
        default: return 0;
      }
    }
    default: return 0;
  }
}

}  // namespace hlcs::ui
