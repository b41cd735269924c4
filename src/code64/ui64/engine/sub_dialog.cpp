// OpenSubDialog: a page opened from another inside a settings-history step, kept after OK and undone otherwise;
// the nested sheets and the common file dialogs of settings files, bitmaps, overlays and the spool folder.
#include "engine/sub_dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/wide_text.h"
#include "engine/color_matching.h"
#include "engine/engine_helpers.h"
#include "engine/message_boxes.h"
#include "engine/page_dialog.h"
#include "engine/page_refresh.h"
#include "engine/setting_change.h"
#include "engine/settings_file_hook.h"
#include "model/model_image.h"
#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/display_strings.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "setup/bundles.h"
#include "setup/control_values.h"
#include "setup/driver_paths.h"
#include "setup/printer_data_values.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/settings_files.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint16_t kStatusPage = 1020, kVersionPage = 1025, kOverlayListPage = 1037;
constexpr uint32_t kNestedSheetModes = 0xf0;
constexpr uint16_t kNestedSheetTitle = 5001;
constexpr uint16_t kOpenSettingsPage = 4001;
constexpr int kProfileEdit = 2825, kBitmapEdit = 2341, kOverlayReferEdit = 2586, kFileTypeCombo = 1136;
constexpr uint16_t kColorProfileAllFiles = 920;
constexpr DWORD kFileDialogFlags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
constexpr DWORD kMultiFileFlags = kFileDialogFlags | OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES;
constexpr DWORD kSheetFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;

struct FileKindRow {
  uint16_t kind;
  const char16_t* pattern;  // "*.ext"
  uint16_t filterTextId;
  uint16_t titleId;
  const char16_t* folderKey;
};
constexpr FileKindRow kFileKinds[] = {
#define FILE_KIND(kind, pattern, filter, title, key) {kind, pattern, filter, title, key},
#include "engine/tables/file_dialog_kinds.def"
#undef FILE_KIND
};

const FileKindRow* KindRow(const UiPage* page) {
  const uint16_t kind = FileDialogKind(page);
  for (const FileKindRow& row : kFileKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// Appends "text\0pattern\0" at *at of the filter buffer; false when it does not fit with the final null.
bool AddFilterPair(SettingsSession* s, char16_t* filter, size_t* at, uint16_t textId, const char16_t* pattern) {
  char16_t text[256] = {};
  LoadDisplayString(s, textId, text, 256);
  const size_t lt = WideLength(text), lp = WideLength(pattern);
  if (*at + lt + lp + 3 > kFileDialogChars) return false;
  for (size_t i = 0; i <= lt; ++i) filter[(*at)++] = text[i];
  for (size_t i = 0; i <= lp; ++i) filter[(*at)++] = pattern[i];
  filter[*at] = 0;
  return true;
}

// The user's Documents folder, or the system directory before Windows Vista.
void DefaultFolder(char16_t* folder) {
  folder[0] = 0;
  if (IsVistaOrLater() && SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) == S_OK) return;
  GetSystemDirectoryW(folder, kFileDialogChars);
}

bool FolderExists(const char16_t* path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The spool-folder kind: the machine-wide folder, else the printer's, else the Windows temporary folder; the
// missing values are created empty.
void PrepareSpoolFolderDialog(SettingsSession* s, FileDialogBlock* b) {
  static constexpr char16_t kValue[] = u"SpoolDirectory";
  SetSetting(s, Setting::wdmSpoolDirectoryAll, 0);
  char16_t folder[kFileDialogChars] = {};
  if (!ReadHlcsDrvValue(kValue, folder, sizeof folder - sizeof(char16_t))) {
    folder[0] = 0;
    WriteHlcsDrvValue(kValue, u"", sizeof(char16_t));
  }
  if (folder[0]) {
    SetSetting(s, Setting::wdmSpoolDirectoryAll, 1);
  } else if (!GetPrinterDataValue(s->printer, folder, sizeof folder - sizeof(char16_t), kValue)) {
    folder[0] = 0;
    SetPrinterDataValue(s->printer, u"", sizeof(char16_t), REG_SZ, kValue);
  }
  if (!folder[0]) {
    char16_t windows[kFileDialogChars] = {};
    GetWindowsFolder(windows, kFileDialogChars);
    if (!JoinTexts(folder, kFileDialogChars, windows, u"\\temp") || !FolderExists(folder))
      CopyTextBounded(folder, kFileDialogChars, windows);
  }
  CopyTextBounded(b->folder, kFileDialogChars, folder);
  b->ofn.lpstrInitialDir = b->folder;
  b->file[0] = 0;
  b->ofn.lpstrDefExt = nullptr;
  b->ofn.lpstrCustomFilter = nullptr;
  b->ofn.nFilterIndex = 0;
}

// After a save, load or delete the hook asked for, the file is saved, read or deleted.
void CarryOutFileResult(SettingsSession* s, PageEngineState* engine, const char16_t* path, HWND parent) {
  switch (engine->fileDialogResult) {
    case kSaveButton: {
      if (SaveSettingsFileWithBundle(s, path)) {
        ClearChangeMarks(s);
        break;
      }
      // The save's own error; a file that could not be written is reported on every page.
      const DWORD error = GetLastError();
      ShowSystemErrorMessage(s, error ? error : ERROR_WRITE_FAULT, parent);
      break;
    }
    case kLoadButton:
      RestoreSettingsFile(s, s->printer, path, 0);
      RefreshStampCombo(s);
      RefreshLayoutTypeLists(s);
      RefreshSourceTrayCombos(s);
      RefreshAllPresetLists(s);
      RefreshOutputCombos(s);
      RefreshPaperSizeCombos(s);
      break;
    case kDeleteButton:
      DeleteSettingsFileWithBundle(s, path);
      break;
    default:
      break;
  }
}

// A file-dialog page: the block, the dialog, then what the hook's result word asks for.
INT_PTR RunFileDialogPage(SettingsSession* s, PageEngineState* engine, UiPage* page, HMODULE library, HWND parent) {
  auto block = std::make_unique<FileDialogBlock>();  // zeroed
  OPENFILENAMEW& o = block->ofn;
  o.lStructSize = sizeof(OPENFILENAMEW);
  o.hwndOwner = parent;
  o.hInstance = library;
  o.lpTemplateName = MAKEINTRESOURCEW(page->pageId);
  o.lpfnHook = FileDialogKind(page) == FileKind::ColorProfile ? ColorProfileOpenHookProc : SettingsFileHookProc;
  o.lCustData = reinterpret_cast<LPARAM>(s);
  o.lpstrFile = block->file;
  o.nMaxFile = kFileDialogChars;
  o.nFilterIndex = 1;
  RunFileDialog(s, page, &o);
  engine->fileDialogResult = 0;
  const BOOL chosen = GetFileNameByDialog(s, page, &o, block->file);
  if (chosen) CarryOutFileResult(s, engine, block->file, parent);
  return chosen;
}

// A nested sheet of the rows of the mask; its start page is the one asked for.
INT_PTR RunNestedSheet(SettingsSession* s, uint32_t openMode, UiPage* page, HMODULE library, HWND parent) {
  const uint32_t mask = (openMode & kNestedSheetModes) ? openMode : kPageNested;
  std::vector<PROPSHEETPAGEW> pages;
  UINT start = 0;
  for (int p = 0; p < kPageCount; ++p) {
    UiPage& row = s->pages[p];
    if (!(row.flags & mask)) continue;
    if ((row.flags & kPageNested) && row.key && IsOptionDisabled(s, row.key)) continue;
    row.window = nullptr;
    if (row.pageId == page->pageId) start = static_cast<UINT>(pages.size());
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = library;
    psp.pszTemplate = MAKEINTRESOURCEW(row.pageId);
    psp.pfnDlgProc = PropPageDlgProc;
    psp.lParam = reinterpret_cast<LPARAM>(s);
    pages.push_back(psp);
  }
  char16_t caption[kPrinterNameChars] = {};
  if (mask == kPageNested)
    LoadDisplayString(s, kNestedSheetTitle, caption, kPrinterNameChars);
  else
    CopyTextBounded(caption, kPrinterNameChars, GetPrinterName(s));
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = kSheetFlags | (IsVistaOrLater() ? PSH_NOCONTEXTHELP : 0);
  header.hwndParent = parent;
  header.hInstance = library;
  header.pszCaption = caption;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = pages.data();
  return PropertySheetW(&header);
}

}  // namespace

uint16_t FileDialogKind(const UiPage* page) {
  if (!page) return 0;
  for (const FileKindRow& row : kFileKinds)
    if (page->flags & row.kind) return row.kind;
  return 0;
}
bool IsFileDialogKind(const UiPage* page) { return FileDialogKind(page) != 0; }
bool IsNotFileDialogKind(const UiPage* page) { return !IsFileDialogKind(page); }

const char16_t* GetFileDialogFilter(const UiPage* page) {
  if (!page) return u"*.rst";
  if (page->flags & FileKind::ColorProfile) {
    // The second file type of the colour-profile dialog lists every file.
    const LRESULT sel = page->window ? SendDlgItemMessageW(page->window, kFileTypeCombo, CB_GETCURSEL, 0, 0) : 0;
    return sel > 0 ? u"*.*" : u"*.rcm";
  }
  if (page->flags & FileKind::Bitmap) return u"*.bmp";
  if ((page->flags & (FileKind::OverlayWrite | FileKind::OverlayRefer)) || page->pageId == kOverlayListPage)
    return u"*.rpo";
  return u"*.rst";
}

int MatchFileExtension(const UiPage* page, const char16_t* lastFour) {
  const char16_t* pattern = GetFileDialogFilter(page);
  if (pattern[0] == u'*' && (pattern[1] == 0 || (pattern[1] == u'.' && pattern[2] == u'*'))) return 1;
  if (!lastFour || lastFour[0] != u'.') return 0;
  for (int i = 1; i < 4; ++i) {
    char16_t a = lastFour[i], b = pattern[i + 1];
    if (!a || FoldAscii(a) != FoldAscii(b)) return 0;
  }
  return 1;
}

bool MarksParentSheetChanged(uint16_t pageId) { return pageId != kStatusPage && pageId != kVersionPage; }

const char16_t* GetLastFolderKey(const UiPage* page) {
  const FileKindRow* row = KindRow(page);
  return row ? row->folderKey : nullptr;
}

void CutToFolder(char16_t* path) {
  if (!path) return;
  size_t slash = 0;
  bool found = false;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == u'\\') slash = i, found = true;
  if (!found) return;
  // "C:\name" keeps "C:\", any other path loses its last backslash.
  path[(slash == 2 && path[1] == u':') ? 3 : slash] = 0;
}

void SaveLastFolder(SettingsSession* s, const UiPage* page, const char16_t* path) {
  const char16_t* key = GetLastFolderKey(page);
  const char16_t* ini = GetUserIniPath(s);
  if (!key || !path || !ini || !ini[0]) return;
  char16_t folder[kFileDialogChars];
  CopyTextBounded(folder, kFileDialogChars, path);
  CutToFolder(folder);
  IniWriteString(GetPrinterSectionOfInfo(s), key, folder, ini);
}

int LoadLastFolder(SettingsSession* s, const UiPage* page, char16_t* buffer) {
  const char16_t* key = GetLastFolderKey(page);
  const char16_t* ini = GetUserIniPath(s);
  if (!buffer) return 0;
  buffer[0] = 0;
  if (!key || !ini || !ini[0]) return 0;
  IniGetString(GetPrinterSectionOfInfo(s), key, u"", buffer, kFileDialogChars, ini);
  return buffer[0] != 0;
}

char16_t* GetOpenFileListBuffer(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  return state ? state->engine.openFileList : nullptr;
}
void SetOpenFileListOffset(SettingsSession* s, uint16_t offset) {
  if (LibrarySessionState* state = SessionState(s)) state->engine.openFileListOffset = offset;
}
uint16_t GetOpenFileListOffset(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  return state ? state->engine.openFileListOffset : 0;
}

void RunFileDialog(SettingsSession* s, UiPage* page, OPENFILENAMEW* ofn) {
  const FileKindRow* row = KindRow(page);
  if (!s || !row || !ofn) return;
  auto* b = reinterpret_cast<FileDialogBlock*>(ofn);
  ofn->Flags = page->pageId == kOpenSettingsPage ? kMultiFileFlags : kFileDialogFlags;
  b->title[0] = 0;
  if (row->kind == FileKind::SpoolFolder) {
    PrepareSpoolFolderDialog(s, b);
    return;
  }

  // The prefilled name: a control's text or the overlay setting, else the pattern alone.
  bool fromSetting = false;
  switch (row->kind) {
    case FileKind::ColorProfile: GetCmmFieldText(s, kProfileEdit, b->file); break;
    case FileKind::Bitmap: GetControlTextById(s, kBitmapEdit, b->file); break;
    case FileKind::OverlayRefer: GetControlTextById(s, kOverlayReferEdit, b->file); break;
    case FileKind::OverlayWrite: {
      // The setting's text is far shorter than the buffer.
      if (const SettingRow* setting = FindSettingById(s, Setting::wdmOvlPath)) ReadSettingString(s, setting, b->file);
      fromSetting = true;
      break;
    }
    default: b->file[0] = 0; break;
  }
  const bool prefilled = b->file[0] != 0;
  if (!prefilled) CopyTextBounded(b->file, kFileDialogChars, row->pattern);

  size_t at = 0;
  b->filter[0] = 0;
  AddFilterPair(s, b->filter, &at, row->filterTextId, row->pattern);
  if (row->kind == FileKind::ColorProfile) AddFilterPair(s, b->filter, &at, kColorProfileAllFiles, u"*.*");
  ofn->lpstrFilter = b->filter;
  LoadDisplayString(s, row->titleId, b->title, kFileDialogChars);
  ofn->lpstrTitle = b->title[0] ? b->title : nullptr;
  ofn->lpstrDefExt = row->pattern + 2;  // the pattern without "*."

  // The initial folder: the remembered one of the kind, or the folder of a prefilled file that exists.
  if (!prefilled) {
    if (!LoadLastFolder(s, page, b->folder)) DefaultFolder(b->folder);
  } else if (fromSetting || CanOpenFile(b->file)) {
    CopyTextBounded(b->folder, kFileDialogChars, b->file);
    CutToFolder(b->folder);
  } else {
    DefaultFolder(b->folder);
  }
  ofn->lpstrInitialDir = b->folder;
}

namespace {

// Dialog template headers: the extended form opens with version 1 and signature 0xFFFF, its style at byte 12;
// the plain form holds its style first.
constexpr size_t kPlainStyleOffset = 0, kExtendedStyleOffset = 12, kExtendedHeaderBytes = 16;
constexpr uint16_t kExtendedVersion = 1, kExtendedSignature = 0xFFFF;
constexpr DWORD kModalFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The extended header: the item count and the height, then the menu, class and title and, with DS_SETFONT, the font
// (size, weight, italic and character set, then its name); each item (helpID, exStyle, style, place, id, class,
// title, creation data) starts on a DWORD.
constexpr size_t kItemCountOffset = 16, kWidthOffset = 22, kHeightOffset = 24, kExtendedFixedBytes = 26;
constexpr size_t kFontFixedBytes = 6, kItemFixedBytes = 24;
constexpr size_t kItemStyle = 8, kItemX = 12, kItemY = 14, kItemWidth = 16, kItemHeight = 18, kItemIdOffset = 20;
constexpr uint16_t kOrdinalMark = 0xFFFF, kButtonClass = 0x0080;

// The buttons that end a dialog, with the window system's captions, in the order of the dialog's bottom row.
struct EndButton {
  int id;
  const char16_t* caption;
};
constexpr EndButton kEndButtons[] = {{IDOK, u"OK"},         {IDYES, u"Yes"},       {IDNO, u"No"},
                                     {IDCANCEL, u"Cancel"}, {IDCLOSE, u"Close"}, {IDHELP, u"Help"}};
// The row in dialog units: each button's size and the gaps, below the page's own controls.
constexpr int16_t kButtonWidth = 50, kButtonHeight = 14, kButtonPitch = 54, kRowMargin = 6, kRowGap = 3;

// Past a name-or-ordinal field at `at`; size when the template ends inside it.
size_t SkipNameOrOrdinal(const std::vector<uint8_t>& t, size_t at) {
  if (at + 2 <= t.size() && Load16(t.data() + at) == kOrdinalMark) return at + 4;
  for (; at + 2 <= t.size(); at += 2)
    if (Load16(t.data() + at) == 0) return at + 2;
  return t.size();
}

// The ids of an extended template's items and the end of its last item; false for a template cut short.
bool ReadTemplateItems(const std::vector<uint8_t>& t, std::vector<int>* ids, size_t* end) {
  if (t.size() < kExtendedFixedBytes) return false;
  size_t at = SkipNameOrOrdinal(t, SkipNameOrOrdinal(t, kExtendedFixedBytes));  // menu, class
  at = SkipNameOrOrdinal(t, at);                                                   // title
  if (Load32(t.data() + kExtendedStyleOffset) & DS_SETFONT) at = SkipNameOrOrdinal(t, at + kFontFixedBytes);
  for (uint16_t i = 0, n = Load16(t.data() + kItemCountOffset); i < n; ++i) {
    at = (at + 3) & ~size_t(3);
    if (at + kItemFixedBytes > t.size()) return false;
    ids->push_back(static_cast<int>(Load32(t.data() + at + kItemIdOffset)));
    at = SkipNameOrOrdinal(t, SkipNameOrOrdinal(t, at + kItemFixedBytes));  // class, title
    if (at + 2 > t.size()) return false;
    at += 2 + Load16(t.data() + at);  // the creation data's size word and bytes
  }
  *end = at;
  return at <= t.size();
}

// A sheet page's template has no buttons of the sheet; as a dialog of its own it gets, in a row below its
// controls, the ending buttons its control records name.
void AddEndButtons(std::vector<uint8_t>* t, const UiPage* page) {
  std::vector<int> present;
  size_t end = 0;
  if (!page || !ReadTemplateItems(*t, &present, &end)) return;
  std::vector<EndButton> row;
  for (const EndButton& b : kEndButtons) {
    bool named = false;
    for (int i = 0; i < page->controlCount; ++i)
      named |= page->controls[i].controlId == b.id && page->controls[i].kind == ControlKind::PushButton;
    if (named && std::find(present.begin(), present.end(), b.id) == present.end()) row.push_back(b);
  }
  if (row.empty()) return;
  const int16_t width = static_cast<int16_t>(Load16(t->data() + kWidthOffset));
  const int16_t height = static_cast<int16_t>(Load16(t->data() + kHeightOffset));
  t->resize(end);
  for (size_t k = 0; k < row.size(); ++k) {
    t->resize((t->size() + 3) & ~size_t(3), 0);
    const size_t at = t->size();
    t->resize(at + kItemFixedBytes, 0);
    uint8_t* item = t->data() + at;
    Store32(item + kItemStyle,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (row[k].id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
    const auto x = static_cast<int16_t>(width - kRowMargin - static_cast<int>(row.size() - k) * kButtonPitch +
                                        (kButtonPitch - kButtonWidth));
    Store16(item + kItemX, static_cast<uint16_t>(x));
    Store16(item + kItemY, static_cast<uint16_t>(height + kRowGap));
    Store16(item + kItemWidth, static_cast<uint16_t>(kButtonWidth));
    Store16(item + kItemHeight, static_cast<uint16_t>(kButtonHeight));
    Store32(item + kItemIdOffset, static_cast<uint32_t>(row[k].id));
    auto put16 = [t](uint16_t v) {
      t->push_back(static_cast<uint8_t>(v & 0xff));
      t->push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(kOrdinalMark);
    put16(kButtonClass);
    for (const char16_t* c = row[k].caption; *c; ++c) put16(static_cast<uint16_t>(*c));
    put16(0);
    put16(0);  // no creation data
  }
  Store16(t->data() + kItemCountOffset, static_cast<uint16_t>(Load16(t->data() + kItemCountOffset) + row.size()));
  Store16(t->data() + kHeightOffset, static_cast<uint16_t>(height + kRowGap + kButtonHeight + kRowMargin));
}

// Runs a page as a modal dialog. A page that is also a property-sheet page has a child window's template, which
// cannot stand alone: it runs from a copy of its template made a popup with a modal frame and its ending buttons.
INT_PTR RunModalPage(SettingsSession* s, HMODULE library, uint16_t pageId, HWND parent) {
  const LPARAM session = reinterpret_cast<LPARAM>(s);
  HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(pageId), RT_DIALOG);
  const auto* data = found ? static_cast<const uint8_t*>(LockResource(LoadResource(library, found))) : nullptr;
  const size_t size = found ? SizeofResource(library, found) : 0;
  if (!data || size < kExtendedHeaderBytes)
    return DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), parent, PageDlgProc, session);
  const bool extended = Load16(data) == kExtendedVersion && Load16(data + 2) == kExtendedSignature;
  const size_t at = extended ? kExtendedStyleOffset : kPlainStyleOffset;
  const DWORD style = Load32(data + at);
  if (!(style & WS_CHILD)) return DialogBoxParamW(library, MAKEINTRESOURCEW(pageId), parent, PageDlgProc, session);
  std::vector<uint8_t> copy(data, data + size);
  Store32(copy.data() + at, (style & ~static_cast<DWORD>(WS_CHILD)) | kModalFrameStyle);
  if (extended) AddEndButtons(&copy, PageAt(s, pageId));
  // DWORD-aligned storage for the template.
  std::vector<uint32_t> aligned((copy.size() + sizeof(uint32_t) - 1) / sizeof(uint32_t), 0);
  std::memcpy(aligned.data(), copy.data(), copy.size());
  return DialogBoxIndirectParamW(library, reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()), parent, PageDlgProc,
                                 session);
}

}  // namespace

BOOL GetFileNameByDialog(SettingsSession* s, UiPage* page, OPENFILENAMEW* ofn, char16_t* file) {
  const uint16_t kind = FileDialogKind(page);
  if (!s || !kind || !ofn || !file) return FALSE;
  const bool save = kind == FileKind::SaveSettings || kind == FileKind::SaveTo;
  const BOOL chosen = save ? GetSaveFileNameW(ofn) : GetOpenFileNameW(ofn);
  if (!chosen) {
    if (CommDlgExtendedError()) ClearDialogOpenedGuard(s, WM_COMMAND, IDCANCEL, 0);
    return chosen;
  }
  switch (kind) {
    case FileKind::ColorProfile: SetCmmFieldText(s, kProfileEdit, file); break;
    case FileKind::Bitmap: SetControlTextById(s, kBitmapEdit, file); break;
    case FileKind::OverlayRefer: SetControlTextById(s, kOverlayReferEdit, file); break;
    case FileKind::OverlayWrite:
      if (SettingRow* row = FindSettingById(s, Setting::wdmOvlPath)) WriteSettingString(s, row, file);
      break;
    default: break;
  }
  if (kind != FileKind::SpoolFolder) {
    SaveLastFolder(s, page, file);
    if (char16_t* list = GetOpenFileListBuffer(s)) CopyTextBounded(list, kFileDialogChars, file);
    SetOpenFileListOffset(s, ofn->nFileOffset);
  }
  return chosen;
}

int OpenSubDialog(SettingsSession* s, uint32_t openMode, uint16_t pageId, HWND parent) {
  PageEngineState* engine = Engine(s);
  HMODULE library = s ? LoadResourceDll(s) : nullptr;
  if (!library || !engine) return -1;
  const intptr_t remembered = s->activePage;
  SetCurrentPage(s, pageId);
  PushSettingsHistory(s);
  UiPage* page = PageAt(s, pageId);
  if (!page) {
    PopSettingsHistory(s, 1);
    s->activePage = remembered;
    return 0;
  }

  INT_PTR result = 0;
  engine->dialogResult = 0;
  if (IsFileDialogKind(page)) {
    result = RunFileDialogPage(s, engine, page, library, parent);
  } else if ((openMode & kNestedSheetModes) || (page->flags & kPageNested)) {
    result = RunNestedSheet(s, openMode, page, library, parent);
  } else {
    page->modalOpen = 1;
    result = RunModalPage(s, library, pageId, parent);
    page->modalOpen = 0;
    if (engine->pendingDialogId == pageId) engine->pendingDialogId = 0;
  }

  s->activePage = remembered;
  if (engine->dialogResult) {
    PopSettingsHistory(s, 0);
    NotifyModules(s, ModuleEvent::NestedSheetClosed, page);
    if (parent) {
      UiPage* parentPage = FindPageByWindow(s, parent);
      if (MarksParentSheetChanged(pageId))
        if (HWND sheet = GetParent(parent)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
      if (parentPage) RefreshPage(s, parentPage, 0);
    }
  } else {
    PopSettingsHistory(s, 1);
    NotifyModules(s, ModuleEvent::NestedSheetClosing, page);
  }
  return static_cast<int>(result);
}

}  // namespace hlcs::ui
