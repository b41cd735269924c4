// SettingsFileHookProc: the name checks of the settings, bitmap, overlay and spool-folder file dialogs, and their
// save, load and delete buttons; CanOpenFile and IsSettingsFileInUse.
#include "engine/settings_file_hook.h"

#include <string>
#include <vector>

#include "base/wide_text.h"
#include "engine/engine_helpers.h"
#include "engine/message_boxes.h"
#include "engine/page_dialog.h"
#include "engine/page_tables.h"
#include "engine/sub_dialog.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/history.h"
#include "session_state.h"
#include "setup/driver_paths.h"
#include "setup/printer_data_values.h"
#include "setup/user_list_ops.h"
#include "rules/display_strings.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

using Text = std::u16string;

// Controls of the templates.
constexpr int kNameEdit = 1152, kFolderList = 1121, kFileTypeCombo = 1136;
constexpr int kTempFolderButton = 2887, kSpoolForAllCheck = 2897;
constexpr uint16_t kOpenSettingsPage = 4001, kSpoolFolderPage = 4015;
constexpr int kMostPresets = 15;  // presets beside the ones a multiple open adds
// The messages of the hook.
namespace Msg {
// The values are text ids: Warn passes them on in a MessageSpec together with the file name they
// speak of.
enum : uint16_t {
  LoadMissing = 10023,
  NameUnusable = 10024,
  WrongExtension = 10025,
  Overwrite = 10026,
  DeleteMissing = 10027,
  ConfirmDelete = 10028,
  FileUnusable = 10043,
  TooManyFiles = 10049,
  NotOverlay = 10060,
  ReadOnlyPreset = 374,
  InUse = 375,
};
}  // namespace Msg
// The test loads of the dialogs: the preset group, and with it the driver-named section of a whole file.
constexpr uint32_t kMultiTestLoad = FileFlag::Preset;
constexpr uint32_t kTestLoad = FileFlag::DriverSection | FileFlag::Preset;
constexpr char16_t kSpoolValue[] = u"SpoolDirectory";

// The pointer is the one AttachHookSession stored at WM_INITDIALOG. A command that arrives earlier
// finds null, and the hook then leaves it to the dialog.
SettingsSession* SessionOf(HWND dialog) {
  return reinterpret_cast<SettingsSession*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

Text ItemText(HWND dialog, int controlId) {
  HWND item = GetDlgItem(dialog, controlId);
  const int n = item ? GetWindowTextLengthW(item) : 0;
  if (n <= 0) return {};
  // One character more than the length leaves room for the terminator. The text is then cut at its
  // real end, because the reported length may be larger than what is copied.
  Text text(static_cast<size_t>(n) + 1, u'\0');
  GetWindowTextW(item, text.data(), n + 1);
  text.resize(WideLength(text.c_str()));
  return text;
}

Text ListItem(HWND list, int i) {
  const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  // A bad index answers LB_ERR, which is negative, so it gives the empty text just as an empty
  // entry does.
  if (n <= 0) return {};
  Text text(static_cast<size_t>(n) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  text.resize(WideLength(text.c_str()));
  return text;
}

// The folder the folder list shows: the drive root, then each folder up to the chosen one, each with a backslash.
Text CurrentFolder(HWND dialog) {
  HWND list = GetDlgItem(dialog, kFolderList);
  if (!list) return {};
  Text folder = ListItem(list, 0);
  if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
  const LRESULT chosen = SendMessageW(list, LB_GETCURSEL, 0, 0);
  // With the entries "c:\", "docs" and "work" and the third chosen (index 2), the result is
  // "c:\docs\work\". Without a selection the index is -1, the loop does not run and the drive root
  // alone is returned.
  for (int i = 1; i <= chosen; ++i) folder += ListItem(list, i) + u'\\';
  return folder;
}

bool HasWildcards(const Text& name) { return name.find_first_of(u"*?") != Text::npos; }
bool HasDrive(const Text& name) { return name.size() > 1 && name[1] == u':'; }
// A leading backslash counts as absolute although it names no drive; OkSaveTo tests HasDrive
// instead and puts the drive in front.
bool IsAbsolute(const Text& name) { return (!name.empty() && name[0] == u'\\') || HasDrive(name); }
Text PatternExtension(const UiPage* page) { return Text(GetFileDialogFilter(page) + 1); }  // ".rst"

// A name without an extension gets the page's.
void AddExtension(Text& name, const UiPage* page) {
  // Searching for dot and backslash together keeps a dot in a folder name from passing for an
  // extension: "a.b\plot" gets the page's, "plot.old" stays as it is. An empty name becomes the
  // bare extension, so callers that refuse empty names test before this call.
  const size_t mark = name.find_last_of(u".\\");
  if (mark == Text::npos || name[mark] == u'\\') name += PatternExtension(page);
}

bool HasPageExtension(const Text& name, const UiPage* page) {
  // Four characters are a dot and a three-letter extension; a shorter name never matches.
  return name.size() >= 4 && MatchFileExtension(page, name.c_str() + name.size() - 4);
}

// The text of the name box with its extension replaced by the page's; the box shows it.
void ReplaceExtension(HWND dialog, const UiPage* page) {
  Text name = ItemText(dialog, kNameEdit);
  const size_t dot = name.rfind(u'.');
  // "plot.old" becomes "plot" with the page's extension. A dot in first place starts the name
  // rather than an extension, so ".old" is kept whole and extended. Only the box changes: a caller
  // that needs the new name has to read it again, as OkOverlayWrite does.
  if (dot != Text::npos && dot != 0)
    name = name.substr(0, dot + 1) + PatternExtension(page).substr(1);
  else
    name += PatternExtension(page);
  SetDlgItemTextW(dialog, kNameEdit, name.c_str());
}

bool FileExists(const Text& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // A folder of that name does not count as an existing file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool TooLong(const Text& path) { return path.size() > kMaxSettingsPathChars; }

// A warning naming the file; OK or Cancel as asked.
int Warn(SettingsSession* s, HWND dialog, uint16_t textId, const Text& name, uint16_t buttons = MB_OK) {
  const MessageSpec spec{textId, 0, MB_ICONWARNING, buttons, nullptr, kMessageOneString, 0, name.c_str(), nullptr};
  return ShowMessage(s, &spec, dialog);
}
bool Cancelled(SettingsSession* s, HWND dialog, uint16_t textId, const Text& name) {
  // Cancel alone stops the caller; any other answer lets it go on.
  return Warn(s, dialog, textId, name, MB_OKCANCEL) == IDCANCEL;
}

// Reads the file into the settings and puts everything back: settings, change marks and the chapter list. Whether
// the file loaded.
bool TestLoad(SettingsSession* s, const Text& path, uint32_t flags, bool writeBack) {
  // The chapter list is kept apart from the settings history, so it is taken before the push and
  // put back after the pop. Both run whether or not the file loaded, and no path may return
  // between them.
  ChapterListKeep chapters(s);
  PushSettingsHistory(s);
  const bool loaded = RestoreSettingsFile(s, s->printer, path.c_str(), flags) != 0;
  // A file of another printer of the driver becomes this printer's.
  if (writeBack && loaded && GetLoadResult(s) == LoadResult::Loaded) {
    // The save has to come before the history is popped, while the settings in force are still
    // those read from the file. Afterwards it would write the session's own settings over the
    // file.
    const char16_t* printer = GetPrinterName(s);
    const char16_t* driver = GetDriverName(s);
    if (printer && driver && Text(printer) != Text(driver)) SaveSettingsFile(s, s->printer, path.c_str(), flags);
  }
  PopSettingsHistory(s, 1);
  chapters.Restore();
  return loaded;
}

Text WindowsTempFolder() {
  char16_t windows[kFileDialogChars] = {};
  GetWindowsFolder(windows, kFileDialogChars);
  const Text temp = Text(windows) + u"\\temp";
  const DWORD a = GetFileAttributesW(temp.c_str());
  // Without a "temp" folder under the Windows folder, or with a plain file of that name, the
  // Windows folder itself is returned.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? temp : Text(windows);
}

bool SameNoCase(const Text& a, const Text& b) {
  // Equal lengths are required first, so the loop can index both texts with one counter.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// OK with several names on the open page: each is tested before the dialog hands them all back.
UINT_PTR OkSeveralNames(SettingsSession* s, HWND dialog, PageEngineState* engine, const UiPage* page,
                        const Text& text) {
  // Names are separated by blanks, so the blanks stand for the names after the first. With 10
  // presets, six names give 10 + 5 = 15 and pass; seven give 16 and are refused. Doubled blanks
  // count too.
  int blanks = 0;
  for (char16_t c : text) blanks += c == u' ';
  if (GetPresetCount(s) + blanks > kMostPresets) {
    Warn(s, dialog, Msg::TooManyFiles, text);
    return 1;
  }
  const Text folder = CurrentFolder(dialog);
  size_t at = 0;
  // After the last name the position is one past the size, which ends the loop. A trailing blank
  // leaves it equal to the size, where substr is still valid and gives an empty name that is
  // skipped.
  while (at <= text.size()) {
    size_t end = text.find(u' ', at);
    if (end == Text::npos) end = text.size();
    Text name = text.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    // Returning 0 hands the OK to the dialog's own handling, which takes wildcards as a filter for
    // its list; 1 keeps the OK from it, so the dialog stays open.
    if (HasWildcards(name)) return 0;
    AddExtension(name, page);
    if (!IsAbsolute(name)) name = folder + name;
    AddExtension(name, page);
    if (TooLong(name)) {
      Warn(s, dialog, Msg::NameUnusable, name);
      return 1;
    }
    // The first file that does not load ends the whole open; the names after it are not tested,
    // and dialogResult is not set.
    if (!TestLoad(s, name, kMultiTestLoad, false)) return 1;
  }
  engine->dialogResult = 1;
  return 0;
}

// OK on the spool-folder page: the folder shown is stored, the Windows temporary folder as the empty text.
UINT_PTR OkSpoolFolder(SettingsSession* s, HWND dialog) {
  // The pattern counts as no name. Any other text is left to the dialog's own handling, and only
  // an OK with an empty name box stores the folder shown.
  if (ItemText(dialog, kNameEdit) == u"*.*") SetDlgItemTextW(dialog, kNameEdit, u"");
  if (!ItemText(dialog, kNameEdit).empty()) return 0;
  Text folder = CurrentFolder(dialog);
  // "c:\spool\" loses its last backslash, while the three characters of a root such as "c:\" stay,
  // since "c:" alone would mean the current folder of that drive.
  if (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
  char16_t windows[kFileDialogChars] = {};
  GetWindowsFolder(windows, kFileDialogChars);
  if (SameNoCase(folder, Text(windows) + u"\\temp")) folder.clear();
  // The size is in bytes and includes the terminator: "c:\spool" has 8 characters and gives 18
  // bytes, the empty text 2.
  const auto bytes = static_cast<uint32_t>((folder.size() + 1) * sizeof(char16_t));
  // The check box writes this setting as soon as it is clicked, so it already tells here which of
  // the two places takes the value.
  if (GetSetting(s, Setting::wdmSpoolDirectoryAll) == 1)
    WriteHlcsDrvValue(kSpoolValue, folder.c_str(), bytes);
  else
    SetPrinterDataValue(s->printer, folder.c_str(), bytes, REG_SZ, kSpoolValue);
  // The folder is already stored and no file name has to be handed back, so the dialog is closed
  // through Cancel. Returning 1 keeps the original OK from being handled as well.
  SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  return 1;
}

UINT_PTR OkOverlayWrite(SettingsSession* s, HWND dialog, PageEngineState* engine, const UiPage* page, Text name) {
  // This test must precede AddExtension, which would turn the empty name into a bare extension.
  if (name.empty()) {
    Warn(s, dialog, Msg::NameUnusable, name);
    return 1;
  }
  AddExtension(name, page);
  if (!HasPageExtension(name, page)) {
    if (Cancelled(s, dialog, Msg::NotOverlay, name)) return 1;
    ReplaceExtension(dialog, page);
    // The replaced extension is in the box only, so the name is read back before the folder is
    // added and the file looked up.
    name = ItemText(dialog, kNameEdit);
  }
  if (!IsAbsolute(name)) name = CurrentFolder(dialog) + name;
  if (FileExists(name) && Cancelled(s, dialog, Msg::Overwrite, name)) return 1;
  engine->dialogResult = 1;
  return 0;
}

UINT_PTR OkSaveTo(SettingsSession* s, HWND dialog, PageEngineState* engine, const UiPage* page, Text name) {
  if (!HasDrive(name)) {
    if (!name.empty() && name[0] == u'\\') {
      // The list's first entry is the drive root; without its backslash it goes in front of the
      // name, so "c:\" and "\out\a.rst" give "c:\out\a.rst".
      Text root = ListItem(GetDlgItem(dialog, kFolderList), 0);
      if (!root.empty() && root.back() == u'\\') root.pop_back();
      name = root + name;
    } else {
      name = CurrentFolder(dialog) + name;
    }
  }
  AddExtension(name, page);
  if (TooLong(name)) {
    Warn(s, dialog, Msg::NameUnusable, name);
    return 1;
  }
  // An existing file raises the overwrite question only; the extension is questioned just for a
  // new file.
  if (FileExists(name)) {
    if (Cancelled(s, dialog, Msg::Overwrite, name)) return 1;
  } else if (!HasPageExtension(name, page)) {
    if (Cancelled(s, dialog, Msg::WrongExtension, name)) return 1;
    ReplaceExtension(dialog, page);
  }
  // The outcome is recorded as that of the save button; dialogResult is left untouched on this
  // path.
  engine->fileDialogResult = kSaveButton;
  return 0;
}

UINT_PTR OkButton(SettingsSession* s, HWND dialog, PageEngineState* engine, UiPage* page) {
  ClearDialogOpenedGuard(s, WM_COMMAND, IDOK, 0);
  const Text text = ItemText(dialog, kNameEdit);
  // On this page a blank always separates names, so the text goes to OkSeveralNames before the
  // kind of the dialog is looked at.
  if (page->pageId == kOpenSettingsPage && text.find(u' ') != Text::npos)
    return OkSeveralNames(s, dialog, engine, page, text);
  const uint16_t kind = FileDialogKind(page);
  if (kind == FileKind::SpoolFolder || page->pageId == kSpoolFolderPage) return OkSpoolFolder(s, dialog);
  if (HasWildcards(text)) return 0;
  Text name = text;
  switch (kind) {
    case FileKind::Bitmap: {
      AddExtension(name, page);
      if (!IsAbsolute(name)) name = CurrentFolder(dialog) + name;
      HANDLE file = INVALID_HANDLE_VALUE;
      // The file is opened only to prove that it is usable, and the handle is closed at once; the
      // dialog hands back just the name.
      if (OpenBitmapFile(name.c_str(), &file)) {
        CloseHandle(file);
        engine->dialogResult = 1;
        return 0;
      }
      Warn(s, dialog, Msg::FileUnusable, name);
      return 1;
    }
    case FileKind::OverlayWrite:
      return OkOverlayWrite(s, dialog, engine, page, name);
    case FileKind::OverlayRefer: {
      AddExtension(name, page);
      if (!IsAbsolute(name)) name = CurrentFolder(dialog) + name;
      // The two failures get different messages: an existing file with another extension is an
      // unusable name, a missing one an unusable file.
      const bool exists = FileExists(name);
      if (exists && HasPageExtension(name, page)) {
        engine->dialogResult = 1;
        return 0;
      }
      Warn(s, dialog, exists ? Msg::NameUnusable : Msg::FileUnusable, name);
      return 1;
    }
    case FileKind::SaveTo:
      return OkSaveTo(s, dialog, engine, page, name);
    case FileKind::SaveSettings:
      if (engine->fileDialogResult == 0) {
        // OK saves: the save button's checks run first.
        engine->fileDialogResult = kSaveButton;
        // FileButton clears the result word, runs its checks and, if they pass, sets it again and
        // sends a second IDOK. That nested OK finds the word set, skips this branch and closes the
        // dialog, so the outer OK returns 1. After a failed check the word is 0 and the next OK
        // starts over.
        SendMessageW(dialog, WM_COMMAND, kSaveButton, 0);
        return 1;
      }
      break;
    default:
      break;
  }
  // A file about to be saved need not exist yet, so a save skips the test load. The load and
  // delete buttons still pass through it, and only the open dialog lets the test write the file
  // back.
  if (engine->fileDialogResult != kSaveButton) {
    AddExtension(name, page);
    if (!IsAbsolute(name)) name = CurrentFolder(dialog) + name;
    AddExtension(name, page);
    if (TooLong(name)) {
      Warn(s, dialog, Msg::NameUnusable, name);
      return 1;
    }
    if (!TestLoad(s, name, kTestLoad, kind == FileKind::OpenSettings)) return 1;
  }
  engine->dialogResult = 1;
  return 0;
}

// A name the buttons take: not empty, and its last dot or backslash a dot that neither starts it nor follows a
// backslash.
bool IsUsableName(const Text& name) {
  if (name.empty()) return false;
  // "plot" and "plot.rst" pass; ".rst" and "c:\a\.rst" do not, as nothing stands before the dot.
  // "c:\a\plot" is refused too, because its last mark is a backslash.
  const size_t mark = name.find_last_of(u".\\");
  if (mark == Text::npos) return true;
  return name[mark] == u'.' && mark != 0 && name[mark - 1] != u'\\';
}

// The save, load and delete buttons: the name is checked, then the dialog closes with the button's result.
UINT_PTR FileButton(SettingsSession* s, HWND dialog, PageEngineState* engine, UiPage* page, uint16_t button) {
  // The result word stands only once this button's checks passed: a check that ends the button leaves none.
  engine->fileDialogResult = 0;
  Text name = ItemText(dialog, kNameEdit);
  if (HasWildcards(name)) {
    // OkButton lets a wildcard name through to the dialog, which filters its list by it; the
    // result word stays 0.
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    return 0;
  }
  // A button without a usable name says so: loading or deleting nothing must not look like success.
  if (!IsUsableName(name)) {
    Warn(s, dialog, Msg::NameUnusable, name);
    return 0;
  }
  if (!IsAbsolute(name)) name = CurrentFolder(dialog) + name;
  AddExtension(name, page);
  if (TooLong(name)) {
    Warn(s, dialog, Msg::NameUnusable, name);
    return 1;
  }
  const bool overlay = FileDialogKind(page) == FileKind::OverlayWrite;
  if (!FileExists(name)) {
    // Only a save can go on without an existing file.
    if (button == kDeleteButton || button == kLoadButton) {
      Warn(s, dialog, button == kDeleteButton ? Msg::DeleteMissing : Msg::LoadMissing, name);
      return 0;
    }
    if (!HasPageExtension(name, page)) {
      if (Cancelled(s, dialog, Msg::WrongExtension, name)) return 0;
      ReplaceExtension(dialog, page);
    }
  } else {
    if (!HasPageExtension(name, page)) {
      if (Cancelled(s, dialog, Msg::WrongExtension, name)) return 0;
      ReplaceExtension(dialog, page);
    }
    // Overlay files skip these three tests; the overwrite question for them comes from
    // OkOverlayWrite when the IDOK below arrives.
    if (!overlay) {
      // This holds for all three buttons: a file that fails the test can be neither saved over,
      // loaded nor deleted here.
      if (!IsPresetWritable(s, name.c_str())) {
        Warn(s, dialog, Msg::ReadOnlyPreset, name);
        return 0;
      }
      if (button == kSaveButton && Cancelled(s, dialog, Msg::Overwrite, name)) return 0;
      if (button == kDeleteButton && IsSettingsFileInUse(s, name.c_str())) {
        Warn(s, dialog, Msg::InUse, name);
        return 0;
      }
    }
  }
  if (button == kDeleteButton) {
    if (Cancelled(s, dialog, Msg::ConfirmDelete, name)) return 0;
    if (overlay) {
      // An overlay is deleted on the spot and the dialog stays open: the filter in the name box,
      // sent as OK, makes it list the folder anew. A settings file is not deleted here; the result
      // word alone carries the request out of the dialog.
      DeleteFileW(name.c_str());
      SetDlgItemTextW(dialog, kNameEdit, GetFileDialogFilter(page));
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      return 0;
    }
  }
  // The word must be set before the IDOK is sent, because OkButton reads it: any value but 0 stops
  // it from sending a save back here, and the save value skips the test load.
  engine->fileDialogResult = button;
  SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  return 0;
}

UINT_PTR OnCommand(SettingsSession* s, HWND dialog, WPARAM w) {
  PageEngineState* engine = Engine(s);
  UiPage* page = CurrentPage(s);
  if (!engine || !page) return 0;
  switch (LOWORD(w)) {
    case IDOK:
      return OkButton(s, dialog, engine, page);
    case IDCANCEL:
      ClearDialogOpenedGuard(s, WM_COMMAND, IDCANCEL, 0);
      engine->dialogResult = 0;
      return 0;
    case kFileTypeCombo:
      // Other notifications of the combo box, such as its opening, go to the dialog unchanged.
      if (HIWORD(w) != CBN_SELCHANGE) return 0;
      SetDlgItemTextW(dialog, kNameEdit, GetFileDialogFilter(page));
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      return 1;
    case kTempFolderButton:
      // A folder in the name box followed by OK makes the dialog change to it. OkSpoolFolder
      // stores nothing at this point, since the box is not empty; that takes a further OK.
      SetDlgItemTextW(dialog, kNameEdit, WindowsTempFolder().c_str());
      engine->dialogResult = 0;
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
      return 1;
    case kSpoolForAllCheck:
      SetSetting(s, Setting::wdmSpoolDirectoryAll, IsDlgButtonChecked(dialog, kSpoolForAllCheck) == BST_CHECKED);
      return 0;
    case kSaveButton:
    case kLoadButton:
    case kDeleteButton:
      return FileButton(s, dialog, engine, page, LOWORD(w));
    default:
      return 0;
  }
}

}  // namespace

SettingsSession* AttachHookSession(HWND dialog, LPARAM l) {
  const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(l);
  SettingsSession* s = ofn ? reinterpret_cast<SettingsSession*>(ofn->lCustData) : nullptr;
  // The session travels in lCustData, which is at hand only with WM_INITDIALOG, so it is kept in
  // the window for the later messages. Null is stored as well, and the hook then ignores the
  // commands.
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  if (IsVistaOrLater())
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTEXTHELP));
  RestoreClassProcsForHosts(s, dialog);
  return s;
}

UINT_PTR CALLBACK SettingsFileHookProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG: {
      SettingsSession* s = AttachHookSession(dialog, l);
      const UiPage* page = s ? CurrentPage(s) : nullptr;
      // The check box shows the stored setting from the start; from then on a click writes it back
      // through OnCommand.
      if (page && page->pageId == kSpoolFolderPage)
        CheckDlgButton(dialog, kSpoolForAllCheck,
                       GetSetting(s, Setting::wdmSpoolDirectoryAll) == 1 ? BST_CHECKED : BST_UNCHECKED);
      return 1;
    }
    case WM_HELP:
    // Answering 1 keeps both help requests from the dialog's own handling.
    case WM_CONTEXTMENU:
      return 1;
    case WM_COMMAND: {
      SettingsSession* s = SessionOf(dialog);
      return s ? OnCommand(s, dialog, w) : 0;
    }
    default:
      return 0;
  }
}

int CanOpenFile(const char16_t* path) {
  if (!path || !path[0]) return 0;
  // _lopen takes a path in the ANSI code page. The length of -1 makes the count include the
  // terminator, and a count of 0 means the conversion failed.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 0;
  std::string name(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, path, -1, name.data(), bytes, nullptr, nullptr);
  const HFILE file = _lopen(name.c_str(), OF_READ);
  if (file == HFILE_ERROR) return 0;
  _lclose(file);
  return 1;
}

int IsSettingsFileInUse(SettingsSession* s, const char16_t* path) {
  const char16_t* ini = s ? GetUserIniPath(s) : nullptr;
  const char16_t* section = s ? GetPrinterSectionOfInfo(s) : nullptr;
  if (!ini || !ini[0] || !section || !path) return 0;
  // Each listed file that exists is marked, so that the file asked about shows the mark however its path is
  // written; a listed file that is missing is passed over rather than created.
  std::vector<Text> marked;
  auto mark = [&](const char16_t* key) {
    char16_t file[kFileDialogChars] = {};
    IniGetString(section, key, u"", file, kFileDialogChars, ini);
    // The order of the tests matters: writing to a missing file would create it, so existence
    // comes first. Only files whose mark was really written are remembered for clearing.
    if (file[0] && FileExists(file) && IniWriteString(u"HLCS", u"USED", u"1", file)) marked.emplace_back(file);
  };
  char16_t key[48];
  for (int i = 0, n = GetPresetCount(s); i < n; ++i) {
    FormatPresetKey(key, i, 0);
    mark(key);
  }
  for (int i = 0, n = GetUserQualityCount(s); i < n; ++i) {
    FormatUserQualityKey(key, i);
    mark(key);
  }
  // The mark is read through the path as given, so another spelling of a listed file still finds
  // it. This has to happen before the marks are cleared; a missing file reads as 0.
  const int used = IniGetInt(u"HLCS", u"USED", 0, path) == 1 ? 1 : 0;
  // The mark is set to 0 rather than removed, so the key remains in every file that was marked. A
  // file listed twice is simply cleared twice.
  for (const Text& file : marked) IniWriteString(u"HLCS", u"USED", u"0", file.c_str());
  return used;
}

}  // namespace hlcs::ui
