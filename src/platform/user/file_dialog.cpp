// The old-style common file dialogs: the Open and Save As dialogs over the machine's folders, with the
// caller's template and hook.
#include <algorithm>
#include <string>
#include <vector>

#include "internal/sysroot.h"
#include "user/dialog.h"

namespace hlcs::user {
namespace {

// Kept per thread, so dialogs on different threads do not disturb each other's code. Run clears it
// on entry and sets it again when the dialog ends; a cancelled dialog leaves 0.
thread_local DWORD t_error = 0;  // CommDlgExtendedError

// The window property that ties a dialog to its FileDialog, set during WM_INITDIALOG and removed
// in WM_DESTROY.
constexpr char16_t kStateProp[] = u"HlcsFileDialog";
constexpr size_t kMaxPath = MAX_PATH - 1;  // the longest path the dialog hands back

// The state of one running dialog. It lives on the stack of Run, and the window holds just a
// pointer to it, so it must outlast the window. The caller's structure is not copied: answers are
// written straight through ofn.
struct FileDialog {
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  // Refresh and FolderChosen treat the first three characters as the root, so the folder must
  // never be stored as a bare "C:". Run and Navigate both add the missing backslash.
  std::u16string folder;            // "C:\Data" (a drive root keeps its backslash: "C:\")
  // Its order matches the items of the type combo box, whose selection index is used directly as
  // an index here.
  std::vector<std::u16string> patterns;  // the filter's patterns, in order
  std::u16string pattern;           // the pattern the file list shows
  std::u16string initialName;       // the caller's initial name without its folder
  // Set by Answer and passed on by Run, which then returns FALSE.
  DWORD error = 0;
};

bool Multi(const FileDialog& d) { return (d.ofn->Flags & OFN_ALLOWMULTISELECT) != 0; }
// Files whose names cannot come back in this dialog's answer are not listed.
bool Listable(const FileDialog& d, std::u16string_view name) {
  // With these flags a blank separates names in the answer, so "my file.txt" would read as two
  // files.
  bool blankSeparated = d.ofn->Flags & (OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES);
  return !(blankSeparated && name.find(u' ') != std::u16string_view::npos);
}

// Gives null before WM_INITDIALOG has stored the state and after WM_DESTROY has removed it.
FileDialog* StateOf(HWND dlg) { return static_cast<FileDialog*>(GetPropW(dlg, kStateProp)); }

// Adds a backslash only where one is missing: "C:\" and "a" give "C:\a", "C:\Data" and "a" give
// "C:\Data\a". An empty folder leaves the name as it is.
std::u16string Join(const std::u16string& folder, std::u16string_view name) {
  std::u16string p = folder;
  if (!p.empty() && p.back() != u'\\') p += u'\\';
  return p + std::u16string(name);
}

bool IsFolder(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  // The failure value has all bits set, the directory bit included, so without the first test a
  // path that does not exist would pass as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasWildcard(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// The names in a folder matching a pattern ("*.ini;*.txt"), folders or files, sorted without regard to case.
std::vector<std::u16string> Names(const std::u16string& folder, const std::u16string& pattern, bool folders) {
  std::vector<std::u16string> out;
  size_t from = 0;
  // Takes the pattern list one piece at a time. After the last piece from is set past the end,
  // which ends the loop; a pattern that is empty or ends in a semicolon gives an empty piece,
  // which is skipped.
  while (from <= pattern.size()) {
    size_t end = pattern.find(u';', from);
    std::u16string one = pattern.substr(from, end == std::u16string::npos ? std::u16string::npos : end - from);
    // Has to move on before the continue statements below, or an empty piece or a pattern without
    // matches would repeat for ever.
    from = end == std::u16string::npos ? pattern.size() + 1 : end + 1;
    while (!one.empty() && one.front() == u' ') one.erase(0, 1);
    if (one.empty()) continue;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(Join(folder, one).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      std::u16string n = fd.cFileName;
      // A continue in a do loop still evaluates the condition, so the search moves on to the next
      // entry.
      if (n == u"." || n == u"..") continue;
      if (bool(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != folders) continue;
      // A file can match more than one pattern, as a.txt does for "*.txt;a*", and should be listed
      // once.
      if (std::find_if(out.begin(), out.end(), [&](const std::u16string& o) { return EqualNoCase(o, n); }) == out.end())
        out.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  std::sort(out.begin(), out.end(), [](const std::u16string& a, const std::u16string& b) { return Lower(a) < Lower(b); });
  return out;
}

// A caller's template may leave out a list or combo box; a null window is ignored here so that
// callers need no test.
void AddString(HWND list, UINT msg, const std::u16string& s) {
  if (list) SendMessageW(list, msg, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

// Fills the folder and file lists, the current-folder text and the drive list from the state.
void Refresh(HWND dlg, FileDialog& d) {
  // Rebuilds everything that depends on the folder or the pattern, so it has to run after either
  // changes. The drive combo box is not touched here. Controls missing from the template are
  // passed over.
  SetDlgItemTextW(dlg, stc1, Lower(d.folder).c_str());
  if (HWND folders = GetDlgItem(dlg, lst2)) {
    SendMessageW(folders, LB_RESETCONTENT, 0, 0);
    // The drive root, each folder of the current path, then the subfolders of the current one.
    std::u16string root = Lower(d.folder.substr(0, 3));
    // The order of the items carries meaning: for "C:\Data\Old" they are "c:\", "Data", "Old" and
    // then the subfolders of Old. FolderChosen rebuilds a path from these positions, so the list
    // must not be sorted.
    AddString(folders, LB_ADDSTRING, root);
    // Counts the path items after the root, which makes it the index of the current folder: 2 for
    // "C:\Data\Old", 0 for a root.
    int current = 0;
    size_t at = 3;
    while (at < d.folder.size()) {
      size_t end = d.folder.find(u'\\', at);
      std::u16string part = d.folder.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
      if (!part.empty()) {
        AddString(folders, LB_ADDSTRING, part);
        ++current;
      }
      at = end == std::u16string::npos ? d.folder.size() : end + 1;
    }
    for (const std::u16string& sub : Names(d.folder, u"*", true)) AddString(folders, LB_ADDSTRING, sub);
    SendMessageW(folders, LB_SETCURSEL, WPARAM(current), 0);
  }
  if (HWND files = GetDlgItem(dlg, lst1)) {
    SendMessageW(files, LB_RESETCONTENT, 0, 0);
    for (const std::u16string& f : Names(d.folder, d.pattern, false))
      if (Listable(d, f)) AddString(files, LB_ADDSTRING, f);
  }
}

// The dialog's folder from a path the user gave; false when it is no folder.
bool Navigate(HWND dlg, FileDialog& d, const std::u16string& path) {
  std::u16string full;
  // A path with a drive letter is taken as it stands, any other is joined to the current folder.
  // Nothing in the state changes until the path is known to be a folder, so a failed call leaves
  // the dialog as it was.
  if (!FullWinPath(path.size() > 1 && path[1] == u':' ? path : Join(d.folder, path), full) || !IsFolder(full)) return false;
  // Keeps the rule that a drive root has its backslash.
  if (full.size() == 2) full += u'\\';
  d.folder = full;
  Refresh(dlg, d);
  return true;
}

void Warn(HWND dlg, const std::u16string& text) {
  // The message box takes the dialog's own title, so a caption chosen by the caller shows there
  // too.
  WCHAR title[128] = {};
  GetWindowTextW(dlg, title, 128);
  MessageBoxW(dlg, text.c_str(), title, MB_OK | MB_ICONWARNING);
}

// The names of the file-name text: one, or several separated by blanks when several may be chosen.
std::vector<std::u16string> TypedNames(const FileDialog& d, const std::u16string& text) {
  std::vector<std::u16string> out;
  // A single name may hold blanks, so only those at the ends go: " my file.txt " becomes "my
  // file.txt".
  if (!Multi(d)) {
    std::u16string t = text;
    while (!t.empty() && t.back() == u' ') t.pop_back();
    while (!t.empty() && t.front() == u' ') t.erase(0, 1);
    if (!t.empty()) out.push_back(t);
    return out;
  }
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(u' ', i);
    if (end == std::u16string::npos) end = text.size();
    // Runs of blanks give empty pieces, which are dropped: "a.txt  b.txt" yields two names.
    if (end > i) out.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

bool HasExtension(std::u16string_view name) {
  // A dot counts only in the last part of the path, so "C:\a.b\file" has no extension. A final dot
  // does count, so "readme." is given no default extension.
  size_t dot = name.rfind(u'.'), slash = name.find_last_of(u"\\/");
  return dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
}

// Writes the answer into the caller's buffers; false (FNERR_BUFFERTOOSMALL) when it does not fit.
bool Answer(FileDialog& d, const std::u16string& answer, size_t nameOffset) {
  OPENFILENAMEW& o = *d.ofn;
  // The extra character is the terminator; nMaxFile counts it as well.
  if (!o.lpstrFile || answer.size() + 1 > o.nMaxFile) {
    d.error = FNERR_BUFFERTOOSMALL;
    if (o.lpstrFile && o.nMaxFile >= 1) {
      // The first two bytes tell the caller the characters it needs.
      size_t need = std::min<size_t>(answer.size() + 1, 0xFFFF);
      // The count includes the terminator and goes in low byte first, capped at 0xFFFF to fit two
      // bytes. A 20-character answer stores 21 and 0. Even a buffer of one WCHAR has room for both
      // bytes.
      reinterpret_cast<uint8_t*>(o.lpstrFile)[0] = uint8_t(need);
      reinterpret_cast<uint8_t*>(o.lpstrFile)[1] = uint8_t(need >> 8);
    }
    return false;
  }
  std::copy(answer.begin(), answer.end(), o.lpstrFile);
  o.lpstrFile[answer.size()] = 0;
  // Offsets count characters from the start of the buffer. For "C:\Data\a.txt" the name starts at
  // 8 and the extension at 10; for "C:\Data a.txt b.txt" the first name also starts at 8.
  o.nFileOffset = WORD(nameOffset);
  std::u16string_view first = std::u16string_view(answer).substr(nameOffset);
  // With multiple selection the name ends at the first blank, so title and extension describe the
  // first file. Otherwise blanks belong to the name.
  first = first.substr(0, first.find(u' ') == std::u16string_view::npos || !Multi(d) ? first.size() : first.find(u' '));
  size_t dot = first.rfind(u'.');
  // Without a dot the extension offset points at the terminator, so the caller reads an empty
  // extension.
  o.nFileExtension = WORD(dot == std::u16string_view::npos ? answer.size() : nameOffset + dot + 1);
  if (o.lpstrFileTitle && o.nMaxFileTitle) CopyOut(std::u16string(first), o.lpstrFileTitle, int(o.nMaxFileTitle));
  // Tells the caller that the user typed an extension other than the default one. The comparison
  // ignores case, and a name without an extension does not set the flag.
  if (o.lpstrDefExt && HasExtension(first) &&
      !EqualNoCase(first.substr(first.rfind(u'.') + 1), std::u16string_view(o.lpstrDefExt)))
    o.Flags |= OFN_EXTENSIONDIFFERENT;
  return true;
}

// The file name shows the pattern again, chosen, with the focus.
void ShowPattern(HWND dlg, const FileDialog& d) {
  SetDlgItemTextW(dlg, edt1, d.pattern.c_str());
  // WM_NEXTDLGCTL is used in place of SetFocus because it lets the dialog manager update the
  // default button and select the edit text along with the focus.
  if (HWND edit = GetDlgItem(dlg, edt1)) SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
}

// OK: a pattern filters, a folder opens, names end the dialog when the flags' checks pass.
void Ok(HWND dlg, FileDialog& d) {
  WCHAR buf[1024] = {};
  GetDlgItemTextW(dlg, edt1, buf, 1024);
  std::u16string text = buf;
  std::vector<std::u16string> names = TypedNames(d, text);
  if (names.empty()) return;
  if (names.size() == 1 && HasWildcard(names[0])) {
    size_t slash = names[0].find_last_of(u"\\/");
    // Splits "C:\Data\*.ini" into the folder "C:\Data" and the pattern "*.ini". If the folder
    // cannot be opened the old pattern stays in force.
    if (slash != std::u16string::npos && !Navigate(dlg, d, names[0].substr(0, slash ? slash : 1))) {
      Warn(dlg, names[0] + u"\nThe path does not exist.");
      return;
    }
    d.pattern = slash == std::u16string::npos ? names[0] : names[0].substr(slash + 1);
    // Navigate has refreshed the lists with the old pattern, so they are filled again now that the
    // new one is set.
    Refresh(dlg, d);
    ShowPattern(dlg, d);
    return;
  }
  // Navigate doubles as the test: it fails without side effects when the text is no folder, and
  // the text then goes on as a file name.
  if (names.size() == 1 && Navigate(dlg, d, names[0])) {
    ShowPattern(dlg, d);
    return;
  }
  const DWORD flags = d.ofn->Flags;
  std::vector<std::u16string> full;
  for (std::u16string n : names) {
    // Wildcards are refused here because a pattern is accepted only when it stands alone; among
    // several names it cannot filter.
    if (n.find_first_of(u"<>|\"*?") != std::u16string::npos) {
      Warn(dlg, n + u"\nThe file name is not valid.");
      return;
    }
    // The extension is added before the checks on the disk, so that they look at the file the
    // caller will receive: "notes" with default "txt" is checked as "notes.txt".
    if (d.ofn->lpstrDefExt && *d.ofn->lpstrDefExt && !HasExtension(n)) n += u"." + std::u16string(d.ofn->lpstrDefExt);
    std::u16string path;
    bool absolute = (n.size() > 1 && n[1] == u':') || (!n.empty() && n[0] == u'\\');
    if (!FullWinPath(absolute ? n : Join(d.folder, n), path) || path.size() > kMaxPath) {
      Warn(dlg, n + u"\nThe file name is not valid.");
      return;
    }
    std::u16string parent = path.substr(0, path.find_last_of(u'\\'));
    // For a file in the root, such as "C:\a.txt", cutting at the last backslash leaves "C:", so
    // the root's backslash is put back before the folder test.
    if (parent.size() == 2) parent += u'\\';
    // Requiring the file implies requiring its folder, and testing the folder first gives the more
    // exact message. OFN_NOVALIDATE switches off this test but not the one for the file.
    if (!(flags & OFN_NOVALIDATE) && (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(parent)) {
      Warn(dlg, n + u"\nThe path does not exist.\nCheck the path and try again.");
      return;
    }
    if ((flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
      Warn(dlg, n + u"\nThe file was not found.\nCheck the file name and try again.");
      return;
    }
    if (d.save && (flags & OFN_OVERWRITEPROMPT) && IsFile(path)) {
      WCHAR title[128] = {};
      GetWindowTextW(dlg, title, 128);
      if (MessageBoxW(dlg, (path + u" already exists.\nDo you want to replace it?").c_str(), title,
                      MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    }
    // Comes into play only without OFN_FILEMUSTEXIST, as that flag has already refused a missing
    // file above. Answering No returns to the dialog.
    if (!d.save && (flags & OFN_CREATEPROMPT) && !IsFile(path)) {
      WCHAR title[128] = {};
      GetWindowTextW(dlg, title, 128);
      if (MessageBoxW(dlg, (path + u"\nThis file does not exist.\nCreate the file?").c_str(), title,
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    }
    full.push_back(path);
  }
  std::u16string answer;
  size_t offset;
  // One name comes back as a full path, even when several were allowed, and the offset then points
  // just after its last backslash.
  if (full.size() == 1) {
    answer = full[0];
    offset = answer.find_last_of(u'\\') + 1;
  } else {
    // Several names come back after their folder, separated by blanks.
    answer = d.folder;
    offset = answer.size() + 1;
    for (const std::u16string& p : full) answer += u" " + p.substr(p.find_last_of(u'\\') + 1);
  }
  if (!Answer(d, answer, offset)) {
    // A buffer that is too small ends the dialog, and the caller learns the reason from
    // CommDlgExtendedError. Run treats any result but IDOK as failure.
    EndDialog(dlg, IDABORT);
    return;
  }
  if (HWND types = GetDlgItem(dlg, cmb1)) {
    LRESULT sel = SendMessageW(types, CB_GETCURSEL, 0, 0);
    // The index is 1-based for the caller, the reverse of the step in Initialize. A negative
    // selection means nothing is chosen, and the caller's value stays.
    if (sel >= 0) d.ofn->nFilterIndex = DWORD(sel + 1);
  }
  EndDialog(dlg, IDOK);
}

// The names chosen in the file list into the file-name text.
void FilesChosen(HWND dlg, FileDialog& d) {
  HWND files = GetDlgItem(dlg, lst1);
  std::vector<int> chosen;
  // The list's style is checked as well, since a caller's template may have a single-selection
  // list, for which LB_GETSELCOUNT returns an error in place of a count.
  if (Multi(d) && (GetWindowLongPtrW(files, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
    int n = int(SendMessageW(files, LB_GETSELCOUNT, 0, 0));
    chosen.resize(size_t(std::max(n, 0)));
    if (n > 0) SendMessageW(files, LB_GETSELITEMS, WPARAM(n), reinterpret_cast<LPARAM>(chosen.data()));
  } else {
    int i = int(SendMessageW(files, LB_GETCURSEL, 0, 0));
    if (i >= 0) chosen.push_back(i);
  }
  std::u16string text;
  for (int i : chosen) {
    int len = int(SendMessageW(files, LB_GETTEXTLEN, WPARAM(i), 0));
    if (len < 0) continue;
    // LB_GETTEXT also writes a terminator, so the buffer has one character more than the length
    // and is cut back afterwards.
    std::u16string item(size_t(len) + 1, u'\0');
    SendMessageW(files, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()));
    item.resize(size_t(len));
    text += (text.empty() ? u"" : u" ") + item;
  }
  // With nothing selected, the name the user typed stays.
  if (!text.empty()) SetDlgItemTextW(dlg, edt1, text.c_str());
}

// The folder of a folder-list item: the items up to it, or a subfolder of the current one.
void FolderChosen(HWND dlg, FileDialog& d) {
  HWND folders = GetDlgItem(dlg, lst2);
  int i = int(SendMessageW(folders, LB_GETCURSEL, 0, 0));
  if (i < 0) return;
  std::u16string path;
  for (int k = 0; k <= i; ++k) {
    WCHAR item[MAX_PATH] = {};
    // The length is checked before the text is fetched, as LB_GETTEXT takes no buffer size; the
    // limit leaves room for the terminator.
    if (SendMessageW(folders, LB_GETTEXTLEN, WPARAM(k), 0) >= MAX_PATH) return;
    SendMessageW(folders, LB_GETTEXT, WPARAM(k), reinterpret_cast<LPARAM>(item));
    path = k ? Join(path, item) : std::u16string(item);
  }
  // Past the current path the items are subfolders of the current folder, not of each other.
  int depth = 0;
  // Counts the folders below the root, which equals the index of the current folder in the list.
  // For "C:\Data\Old" depth is 2: item 1 gives "c:\Data", while item 4, the second subfolder, is
  // joined to the current folder and not to item 3.
  for (size_t at = 3; at < d.folder.size(); ++depth) {
    size_t end = d.folder.find(u'\\', at);
    at = end == std::u16string::npos ? d.folder.size() : end + 1;
  }
  if (i > depth) {
    WCHAR item[MAX_PATH] = {};
    SendMessageW(folders, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item));
    path = Join(d.folder, item);
  }
  Navigate(dlg, d, path);
}

void TypeChosen(HWND dlg, FileDialog& d) {
  LRESULT sel = SendDlgItemMessageW(dlg, cmb1, CB_GETCURSEL, 0, 0);
  // The combo box must keep the filter's order, since its index picks the pattern. The bounds test
  // covers a template whose combo box holds items of its own.
  if (sel < 0 || size_t(sel) >= d.patterns.size()) return;
  d.pattern = d.patterns[size_t(sel)];
  WCHAR buf[512] = {};
  GetDlgItemTextW(dlg, edt1, buf, 512);
  // Only an empty text or a pattern is replaced, so a file name the user has typed survives a
  // change of type.
  if (!buf[0] || HasWildcard(buf)) SetDlgItemTextW(dlg, edt1, d.pattern.c_str());
  Refresh(dlg, d);
}

void DriveChosen(HWND dlg, FileDialog& d) {
  WCHAR buf[16] = {};
  LRESULT sel = SendDlgItemMessageW(dlg, cmb2, CB_GETCURSEL, 0, 0);
  // Asks for the length first, because CB_GETLBTEXT takes no buffer size; 15 characters and the
  // terminator fit.
  if (sel < 0 || SendDlgItemMessageW(dlg, cmb2, CB_GETLBTEXTLEN, WPARAM(sel), 0) >= 16) return;
  SendDlgItemMessageW(dlg, cmb2, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(buf));
  // Only the first character of the item counts: "d:" opens "d:\".
  if (buf[0]) Navigate(dlg, d, std::u16string(1, buf[0]) + u":\\");
}

// Fills the controls from the caller's structure.
void Initialize(HWND dlg, FileDialog& d) {
  OPENFILENAMEW& o = *d.ofn;
  // The caller's title comes first; a template from a resource keeps its own caption when none is
  // given.
  if (o.lpstrTitle) SetWindowTextW(dlg, o.lpstrTitle);
  else if (!(o.Flags & OFN_ENABLETEMPLATE)) SetWindowTextW(dlg, d.save ? u"Save As" : u"Open");
  // The filter's pairs of description and pattern.
  HWND types = GetDlgItem(dlg, cmb1);
  // The filter is a row of terminated strings closed by an empty one. "Text\0*.txt\0\0" gives the
  // description "Text" and the pattern "*.txt", after which p rests on the closing null and the
  // loop ends.
  for (const char16_t* p = o.lpstrFilter; p && *p;) {
    std::u16string description = p;
    p += description.size() + 1;
    std::u16string pattern = p;
    // If the list ends right after a description the pattern is empty and p is already on the
    // closing null, so it must not step beyond it. Such an entry shows all files.
    p += pattern.size() + (*p ? 1 : 0);
    AddString(types, CB_ADDSTRING, description);
    d.patterns.push_back(pattern.empty() ? u"*.*" : pattern);
  }
  // The caller's index starts at 1; 0 or a number beyond the filter falls back to the first entry.
  size_t index = o.nFilterIndex >= 1 && o.nFilterIndex <= d.patterns.size() ? o.nFilterIndex - 1 : 0;
  d.pattern = d.patterns.empty() ? u"*.*" : d.patterns[index];
  // Index 0 selects the caller's custom filter, whose pattern is the string following its
  // description. The combo box still shows the first entry.
  if (o.nFilterIndex == 0 && o.lpstrCustomFilter && o.lpstrCustomFilter[0]) {
    const char16_t* custom = o.lpstrCustomFilter + std::u16string_view(o.lpstrCustomFilter).size() + 1;
    if (*custom) d.pattern = custom;
  }
  if (types) SendMessageW(types, CB_SETCURSEL, WPARAM(index), 0);
  // The drives of the machine.
  if (HWND drives = GetDlgItem(dlg, cmb2)) {
    int current = 0, n = 0;
    for (char16_t letter = u'a'; letter <= u'z'; ++letter) {
      std::u16string root = std::u16string(1, letter) + u":\\";
      if (!IsFolder(root)) continue;
      AddString(drives, CB_ADDSTRING, root.substr(0, 2));
      // Setting bit 0x20 turns the drive letter to lower case for the comparison. The index counts
      // only drives that exist: with c: and d: present, a folder on D gives 1.
      if (letter == (d.folder[0] | 0x20)) current = n;
      ++n;
    }
    SendMessageW(drives, CB_SETCURSEL, WPARAM(current), 0);
  }
  SetDlgItemTextW(dlg, edt1, d.initialName.empty() ? d.pattern.c_str() : d.initialName.c_str());
  Refresh(dlg, d);
  // Limits typing to what fits the caller's buffer beside the terminator.
  if (HWND edit = GetDlgItem(dlg, edt1)) SendMessageW(edit, EM_LIMITTEXT, WPARAM(o.nMaxFile ? o.nMaxFile - 1 : 0), 0);
  // Hiding keeps the control in the dialog, so code in the hook that looks it up still finds it.
  if (HWND ro = GetDlgItem(dlg, chx1)) {
    if (o.Flags & OFN_HIDEREADONLY) ShowWindow(ro, SW_HIDE);
    CheckDlgButton(dlg, chx1, (o.Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
  }
  if (HWND help = GetDlgItem(dlg, pshHelp); help && !(o.Flags & OFN_SHOWHELP)) ShowWindow(help, SW_HIDE);
  // The machine has no network to connect a drive from: a template's Network button is shown unavailable.
  if (HWND network = GetDlgItem(dlg, psh14)) EnableWindow(network, FALSE);
}

// The folder and drive lists of templates that draw them: each item's text, chosen items highlighted.
void DrawListItem(const DRAWITEMSTRUCT& di) {
  // An owner-drawn list without items asks for drawing with this ID, and there is no text to
  // fetch.
  if (di.itemID == UINT(-1)) return;
  // The folder list and the drive combo box share this code but need different messages for the
  // same questions.
  UINT getLen = di.CtlType == ODT_COMBOBOX ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  UINT get = di.CtlType == ODT_COMBOBOX ? CB_GETLBTEXT : LB_GETTEXT;
  LRESULT len = SendMessageW(di.hwndItem, getLen, di.itemID, 0);
  if (len < 0) return;
  std::u16string text(size_t(len) + 1, u'\0');
  SendMessageW(di.hwndItem, get, di.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(len));
  bool chosen = di.itemState & ODS_SELECTED;
  FillRect(di.hDC, &di.rcItem, GetSysColorBrush(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(di.hDC, TRANSPARENT);
  SetTextColor(di.hDC, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = di.rcItem;
  r.left += 2;
  DrawTextW(di.hDC, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The flag decides, not the pointer: a function left in the structure without OFN_ENABLEHOOK is
// not called.
LPOFNHOOKPROC HookOf(const FileDialog& d) { return (d.ofn->Flags & OFN_ENABLEHOOK) ? d.ofn->lpfnHook : nullptr; }

// Routes each message to the hook first and then to the dialog's own handling. A non-zero answer
// from the hook ends the processing of that message, so a caller can replace any command.
INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* d = reinterpret_cast<FileDialog*>(lParam);
    // Stored before Initialize, because filling the controls can send notifications back to this
    // procedure, which needs the state to handle them.
    SetPropW(dlg, kStateProp, d);
    Initialize(dlg, *d);
    SendDlgItemMessageW(dlg, edt1, EM_SETSEL, 0, -1);  // the focus comes to the name with its text chosen
    // The hook sees the caller's structure once the controls are filled; its answer decides the focus.
    if (LPOFNHOOKPROC hook = HookOf(*d)) return INT_PTR(hook(dlg, msg, wParam, reinterpret_cast<LPARAM>(d->ofn)));
    return TRUE;
  }
  FileDialog* d = StateOf(dlg);
  // Messages that arrive before WM_INITDIALOG have no state yet and get the default handling,
  // without reaching the hook.
  if (!d) return FALSE;
  if (LPOFNHOOKPROC hook = HookOf(*d)) {
    if (UINT_PTR answer = hook(dlg, msg, wParam, lParam)) return INT_PTR(answer);
    // The hook may have destroyed the window while handling the message; nothing further may then
    // be done with it.
    if (!IsWindow(dlg)) return TRUE;
  }
  if (msg == WM_DRAWITEM && (wParam == lst2 || wParam == cmb2)) {
    DrawListItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  if (msg == WM_DESTROY) {
    // Cuts the link to the state, which ends with Run.
    RemovePropW(dlg, kStateProp);
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      Ok(dlg, *d);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
    case lst1:
      // The name has to reach the edit control first, since Ok reads its input from there. A
      // double click thus acts as a selection followed by the OK button.
      if (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_DBLCLK) FilesChosen(dlg, *d);
      if (HIWORD(wParam) == LBN_DBLCLK) Ok(dlg, *d);
      return TRUE;
    case lst2:
      // A single click only moves the selection; the folder opens on a double click.
      if (HIWORD(wParam) == LBN_DBLCLK) FolderChosen(dlg, *d);
      return TRUE;
    case cmb1:
      if (HIWORD(wParam) == CBN_SELCHANGE) TypeChosen(dlg, *d);
      return TRUE;
    case cmb2:
      if (HIWORD(wParam) == CBN_SELCHANGE) DriveChosen(dlg, *d);
      return TRUE;
    default:
      return FALSE;
  }
}

// The built-in template: the old-style controls in the usual places.
DialogTemplate DefaultTemplate(bool multi) {
  DialogTemplate t;
  // DS_SETFONT announces that the template carries a font, so it goes together with hasFont,
  // pointSize and face below.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = 268;
  t.cy = 134;
  t.hasFont = true;
  t.pointSize = 8;
  t.face = u"MS Shell Dlg";
  auto add = [&](uint16_t cls, const char16_t* text, int id, DWORD style, int x, int y, int cx, int cy) {
    DialogItem it;
    it.cls.isOrdinal = true;
    it.cls.ordinal = cls;
    it.title.text = text;
    it.id = uint32_t(id);
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.x = int16_t(x);
    it.y = int16_t(y);
    it.cx = int16_t(cx);
    it.cy = int16_t(cy);
    t.items.push_back(it);
  };
  constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kCombo = 0x85;
  DWORD listStyle = LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  add(kStatic, u"File &name:", stc3, SS_LEFT, 6, 6, 90, 9);
  add(kEdit, u"", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 6, 16, 90, 12);
  // Extended selection is set only when several files are allowed, and FilesChosen looks at that
  // style to decide how to read the selection.
  add(kListBox, u"", lst1, listStyle | (multi ? LBS_EXTENDEDSEL : 0), 6, 32, 90, 68);
  add(kStatic, u"&Folders:", -1, SS_LEFT, 110, 6, 92, 9);
  add(kStatic, u"", stc1, SS_LEFT | SS_NOPREFIX, 110, 18, 92, 9);
  // Sorting is taken out here because the items must stay in path order for FolderChosen.
  add(kListBox, u"", lst2, (listStyle & ~DWORD(LBS_SORT)), 110, 32, 92, 68);
  add(kStatic, u"List files of &type:", stc2, SS_LEFT, 6, 104, 90, 9);
  // The height of a combo box includes its dropped-down list, which is why it is far larger than
  // the visible field.
  add(kCombo, u"", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 6, 114, 90, 96);
  add(kStatic, u"Dri&ves:", stc4, SS_LEFT, 110, 104, 92, 9);
  add(kCombo, u"", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 110, 114, 92, 68);
  add(kButton, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 212, 6, 50, 14);
  add(kButton, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 212, 24, 50, 14);
  add(kButton, u"&Read only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 212, 68, 50, 12);
  add(kButton, u"&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 212, 46, 50, 14);
  return t;
}

// The dialog's template: the caller's (by module and name, or in memory), else the built-in one.
bool TemplateOf(const OPENFILENAMEW& o, DialogTemplate& t, HINSTANCE& instance, DWORD& error) {
  instance = nullptr;
  // With this flag hInstance is not a module but the template's memory, so instance stays null. It
  // is tested first and therefore wins when both template flags are set.
  if (o.Flags & OFN_ENABLETEMPLATEHANDLE) {
    if (!o.hInstance) {
      error = CDERR_NOHINSTANCE;
      return false;
    }
    // The caller vouches for the template's extent: the reader stops at its structural end.
    if (!ParseDialogTemplate(reinterpret_cast<const uint8_t*>(o.hInstance), size_t(1) << 30, t)) {
      error = CDERR_LOADRESFAILURE;
      return false;
    }
    return true;
  }
  if (o.Flags & OFN_ENABLETEMPLATE) {
    if (!o.hInstance) {
      error = CDERR_NOHINSTANCE;
      return false;
    }
    if (!o.lpTemplateName) {
      error = CDERR_NOTEMPLATE;
      return false;
    }
    const uint8_t* data;
    size_t size;
    if (!FindDialogResource(o.hInstance, o.lpTemplateName, data, size)) {
      error = CDERR_FINDRESFAILURE;
      return false;
    }
    if (!ParseDialogTemplate(data, size, t)) {
      error = CDERR_LOADRESFAILURE;
      return false;
    }
    // Set only when the template comes from a module; the dialog is then created with that
    // module's instance.
    instance = o.hInstance;
    return true;
  }
  t = DefaultTemplate(o.Flags & OFN_ALLOWMULTISELECT);
  return true;
}

// The folder the dialog opens in: the initial folder, the folder of the initial name, else C:\.
std::u16string StartFolder(const OPENFILENAMEW& o) {
  std::u16string full;
  if (o.lpstrInitialDir && *o.lpstrInitialDir && FullWinPath(o.lpstrInitialDir, full) && IsFolder(full)) return full;
  if (o.lpstrFile && *o.lpstrFile) {
    // The search for the terminator stops at nMaxFile, so a buffer without one is not read past
    // its end.
    std::u16string name(o.lpstrFile, std::find(o.lpstrFile, o.lpstrFile + o.nMaxFile, 0));
    size_t slash = name.find_last_of(u'\\');
    if (slash != std::u16string::npos && FullWinPath(name.substr(0, slash ? slash : 1), full) && IsFolder(full))
      return full;
  }
  return u"C:\\";
}

// Runs a dialog from start to end: checks the caller's structure, obtains the template, prepares
// the state, creates the window and waits for its result. Each failure before the window exists
// sets t_error and returns FALSE with the caller's structure unchanged.
BOOL Run(OPENFILENAMEW* o, bool save) {
  t_error = 0;
  if (!o) {
    t_error = CDERR_INITIALIZATION;
    return FALSE;
  }
  // Two sizes are accepted: the full structure and the shorter one of older programs, which lacks
  // the fields added at its end.
  if (o->lStructSize != sizeof(OPENFILENAMEW) && o->lStructSize != OPENFILENAME_SIZE_VERSION_400W) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if ((o->Flags & OFN_ENABLEHOOK) && !o->lpfnHook) {
    t_error = CDERR_NOHOOK;
    return FALSE;
  }
  if (o->hwndOwner && !IsWindow(o->hwndOwner)) {
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  DialogTemplate t;
  HINSTANCE instance;
  if (!TemplateOf(*o, t, instance, t_error)) return FALSE;
  FileDialog d;
  d.ofn = o;
  d.save = save;
  d.folder = StartFolder(*o);
  // Must come before the window is created, because Refresh cuts the root out of the first three
  // characters.
  if (d.folder.size() == 2) d.folder += u'\\';
  // An initial name with a folder opens in the folder and shows the name alone.
  if (o->lpstrFile && o->nMaxFile) {
    d.initialName.assign(o->lpstrFile, std::find(o->lpstrFile, o->lpstrFile + o->nMaxFile, 0));
    size_t slash = d.initialName.find_last_of(u'\\');
    if (slash != std::u16string::npos) d.initialName.erase(0, slash + 1);
  }
  // The address of d arrives as the lParam of WM_INITDIALOG, where the dialog procedure stores it.
  HWND dlg = CreateDialogFromTemplate(instance, t, o->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d), true);
  if (!dlg) {
    t_error = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  INT_PTR result = RunDialogBox(dlg);
  // Taken from this dialog's own state, so a code left by another file dialog that the hook ran
  // meanwhile on the same thread is overwritten.
  t_error = d.error;
  // Cancel also returns FALSE, but with an error of 0, which is how a caller tells it from a
  // failure.
  return result == IDOK && !d.error ? TRUE : FALSE;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, false); }
HLCSAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, true); }
// Reading does not clear the value; it stays until the thread's next file dialog starts.
HLCSAPI DWORD WINAPI CommDlgExtendedError(void) { return t_error; }
