// Font substitution: the TrueType and device-font lists of the TTF page and the USER_TTF dialog.
#include "engine/font_subst.h"

#include <cstring>
#include <string_view>

#include "base/memory.h"
#include "core_variant.h"
#include "engine/control_dispatch.h"
#include "engine/kinds.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "engine/stamps.h"
#include "record/access.h"
#include "record/record.h"
#include "setup/user_list_ops.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint16_t kTrueTypePage = 1009, kUserTrueTypePage = 4004;
constexpr int kDeviceList = 2384, kTrueTypeList = 2385, kDefaultButton = 2386;
constexpr int kFaceTexts[] = {2383, 2291};  // the selected face: TTF page, USER_TTF
constexpr UINT kNotifySelChange = 1;
constexpr int kTextChars = 1025;  // a list line read back (our lines are shorter; a longer one is refused)

LRESULT Send(HWND w, UINT message, WPARAM wp = 0, LPARAM lp = 0) { return w ? SendMessageW(w, message, wp, lp) : 0; }
HWND Window(UiPage* page, int id) {
  UiControl* c = ControlOf(page, id);
  return c ? c->window : nullptr;
}

// Copies at most max characters of text and ends it; the characters copied.
int CopyCut(char16_t* out, const char16_t* text, int max) {
  int n = 0;
  for (; text && text[n] && n < max; ++n) out[n] = text[n];
  out[n] = 0;
  return n;
}

// ReadLine - line i of a list into text (kTextChars); false when it cannot be read.
bool ReadLine(HWND list, int i, char16_t* text) {
  text[0] = 0;
  const LRESULT length = Send(list, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (length < 0 || length >= kTextChars) return false;
  return Send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)) >= 0;
}

// The face part of a line without its blanks (kSubstNameChars characters with the end).
void FacePart(const char16_t* line, char16_t* face) {
  int n = CopyCut(face, line, kSubstNameChars - 1);
  while (n > 0 && face[n - 1] == u' ') face[--n] = 0;
}
// The device part of a line (from its column), or the empty text for a line too short to have one.
const char16_t* DevicePart(const char16_t* line) {
  return std::char_traits<char16_t>::length(line) >= size_t(kSubstDeviceColumn) ? line + kSubstDeviceColumn : u"";
}
// Whether a line assigns a device font: it has a device part other than device font 0.
bool Substitutes(const char16_t* line, const char16_t* none) {
  const std::u16string_view device(DevicePart(line));
  return !device.empty() && device != none;
}

// Device font 0 as the lists show it: no substitution.
void NoSubstitution(SettingsSession* s, char16_t* name) { CopyCut(name, GetFontSubstName(s, 0), kSubstNameChars - 1); }

void ChangedSheet(UiPage* page) {
  if (!page->window) return;
  if (HWND parent = GetParent(page->window))
    SendMessageW(parent, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

void ShowFace(UiPage* page, const char16_t* line) {
  char16_t face[kSubstNameChars];
  FacePart(line, face);
  if (page->window)
    for (int id : kFaceTexts) SetDlgItemTextW(page->window, id, reinterpret_cast<LPCWSTR>(face));
}

bool ListDisabled(const UiControl* c) {
  return (c->state & kStateDisabledMask) == kStateDisabled || (c->window && !IsWindowEnabled(c->window));
}

// The device fonts of the model; names starting with an at sign are left out.
int FillDeviceList(SettingsSession* s, UiControl* c) {
  HWND list = c->window;
  Send(list, WM_SETREDRAW, FALSE);
  Send(list, LB_RESETCONTENT);
  const int count = GetFontSubstCount(s);
  char16_t name[kSubstNameChars];
  for (int n = 0; n < count; ++n) {
    const char16_t* device = GetFontSubstName(s, n);
    if (device[0] == u'@') continue;
    CopyCut(name, device, kSubstNameChars - 1);  // as a table entry keeps it
    Send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  Send(list, WM_SETREDRAW, TRUE);
  if (list) InvalidateRect(list, nullptr, TRUE);
  return 1;
}

// One line per TrueType family of the machine, the first selected; the device list shows no choice yet.
int FillTrueTypeList(SettingsSession* s, UiPage* page, UiControl* c) {
  HWND list = c->window;
  Send(list, WM_SETREDRAW, FALSE);
  Send(list, LB_RESETCONTENT);
  char16_t line[kSubstLineChars];
  const FontSubstIndex index(s);
  FontEnumContext context{s, list, line, &index};
  if (list) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    EnumFontFamiliesW(dc, nullptr, FontEnumProc, reinterpret_cast<LPARAM>(&context));
    ReleaseDC(desktop, dc);
  }
  Send(list, WM_SETREDRAW, TRUE);
  Send(list, LB_SETCURSEL, 0);
  char16_t text[kTextChars];
  if (ReadLine(list, 0, text)) ShowFace(page, text);
  HWND devices = Window(page, kDeviceList);
  Send(devices, LB_SETTOPINDEX, 0);
  Send(devices, LB_SETCURSEL, static_cast<WPARAM>(-1));
  for (HWND w : {list, devices})
    if (w) InvalidateRect(w, nullptr, TRUE);
  return 1;
}

// A TrueType line chosen: its face is shown and its device font selected (and scrolled to while the device list
// cannot be used).
int ShowTrueTypeChoice(SettingsSession*, UiPage* page, UiControl* c) {
  const int t = static_cast<int>(Send(c->window, LB_GETCURSEL));
  char16_t line[kTextChars];
  if (t < 0 || !ReadLine(c->window, t, line)) return 1;
  ShowFace(page, line);
  UiControl* devices = ControlOf(page, kDeviceList);
  if (!devices || !devices->window) return 1;
  const std::u16string_view device(DevicePart(line));
  const int count = static_cast<int>(Send(devices->window, LB_GETCOUNT));
  int found = -1;
  char16_t item[kTextChars];
  for (int i = 0; i < count && found < 0; ++i)
    if (ReadLine(devices->window, i, item) && device == item) found = i;
  Send(devices->window, LB_SETCURSEL, static_cast<WPARAM>(found));
  if (found >= 0 && ListDisabled(devices)) Send(devices->window, LB_SETTOPINDEX, static_cast<WPARAM>(found));
  return 1;
}

// A device font chosen while a TrueType line is selected: the line takes it and the table follows.
int AssignDeviceFont(SettingsSession* s, UiPage* page, UiControl* c) {
  HWND trueType = Window(page, kTrueTypeList);
  const int t = static_cast<int>(Send(trueType, LB_GETCURSEL)), d = static_cast<int>(Send(c->window, LB_GETCURSEL));
  if (!trueType || t < 0 || d < 0) return 1;
  char16_t line[kTextChars], device[kTextChars], face[kSubstNameChars], updated[kSubstLineChars];
  if (!ReadLine(trueType, t, line) || !ReadLine(c->window, d, device)) return 1;
  FacePart(line, face);
  FormatFontSubstLine(face, device, updated);
  Send(trueType, LB_INSERTSTRING, static_cast<WPARAM>(t), reinterpret_cast<LPARAM>(updated));
  Send(trueType, LB_DELETESTRING, static_cast<WPARAM>(t + 1));
  Send(trueType, LB_SETCURSEL, static_cast<WPARAM>(t));
  SaveFontSubstList(s, trueType);
  ChangedSheet(page);
  return 1;
}

// The default button: the printer's substitution table again, the TrueType list rebuilt.
int RestoreDefaultTable(SettingsSession* s, UiPage* page) {
  SetFontSubstList(s, 0, nullptr);
  InitBoundControl(s, page, ControlOf(page, kTrueTypeList));
  ChangedSheet(page);
  RefreshPage(s, page, 1);
  return 1;
}

// An entry of either list: the device list shows its name, the TrueType list the face and the device font in two
// halves with a line between them and under the entry.
int DrawSubstEntry(UiControl* c, const DRAWITEMSTRUCT* di) {
  if (!di || !di->hDC) return 1;
  HDC dc = di->hDC;
  const COLORREF oldBack = GetBkColor(dc);
  char16_t line[kTextChars];
  if ((di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && static_cast<int>(di->itemID) >= 0 &&
      ReadLine(di->hwndItem ? di->hwndItem : c->window, static_cast<int>(di->itemID), line)) {
    const bool disabled = (c->state & kStateDisabledMask) == kStateDisabled;
    const COLORREF back = EntryColour(c, di);
    FillRectColor(dc, &di->rcItem, back);
    SetBkColor(dc, back);
    SetTextColor(dc, GetSysColor(disabled                         ? COLOR_GRAYTEXT
                                 : (di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                                                                  : COLOR_MENUTEXT));
    char16_t part[kSubstNameChars + 1];
    CopyCut(part, line, kSubstNameChars);
    RECT r = di->rcItem;
    DrawEntryText(dc, r, r.left, part);
    if (c->controlId == kTrueTypeList) {
      r.left = (r.left + r.right) / 2;
      MoveToEx(dc, r.left - 1, r.top, nullptr);
      LineTo(dc, r.left - 1, r.bottom);
      CopyCut(part, DevicePart(line), kSubstNameChars);
      DrawEntryText(dc, r, r.left, part);
      MoveToEx(dc, di->rcItem.left, di->rcItem.bottom - 1, nullptr);
      LineTo(dc, di->rcItem.right, di->rcItem.bottom - 1);
    }
  }
  FinishEntry(dc, oldBack, di);
  return 1;
}

}  // namespace

FontSubstIndex::FontSubstIndex(SettingsSession* s) : none_(GetFontSubstName(s, 0)) {
  if (!s || !s->record) return;
  const auto* table =
      static_cast<const FontSubstitutionRecord*>(LoadListSlot(s->record, ListSlotIndex(Setting::pdmFontTable)));
  const int count = table ? static_cast<int>(GetSetting(s, Setting::pdmFontTableNum)) : 0;
  devices_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char16_t* face = table[i].from;
    size_t length = 0;
    while (length < kSubstNameChars && face[length]) ++length;
    devices_.emplace(std::u16string_view(face, length), table[i].to);  // the first entry of a face counts
  }
}

const char16_t* FontSubstIndex::Find(const char16_t* face) const {
  if (!face) return none_;
  const auto found = devices_.find(std::u16string_view(face));
  return found == devices_.end() ? none_ : found->second;
}

void FormatFontSubstLine(const char16_t* face, const char16_t* device, char16_t* line) {
  int n = CopyCut(line, face, kSubstFaceColumns);
  while (n < kSubstFaceColumns) line[n++] = u' ';
  std::memcpy(line + n, u" > ", 3 * sizeof(char16_t));
  CopyCut(line + kSubstDeviceColumn, device, kSubstNameChars - 1);
}

int SaveFontSubstList(SettingsSession* s, HWND trueTypeList) {
  const int lines = trueTypeList ? static_cast<int>(SendMessageW(trueTypeList, LB_GETCOUNT, 0, 0)) : -1;
  if (lines < 0) return 0;
  char16_t none[kSubstNameChars], line[kTextChars];
  NoSubstitution(s, none);
  int count = 0;
  for (int i = 0; i < lines; ++i)
    if (ReadLine(trueTypeList, i, line) && Substitutes(line, none)) ++count;
  // A table with no entry is still a table: the starting one is not to come back.
  auto* table =
      static_cast<FontSubstitutionRecord*>(AllocZero(sizeof(FontSubstitutionRecord) * size_t(count > 0 ? count : 1)));
  if (!table) return 0;
  int n = 0;
  for (int i = 0; i < lines && n < count; ++i) {
    if (!ReadLine(trueTypeList, i, line) || !Substitutes(line, none)) continue;
    FacePart(line, table[n].from);
    CopyCut(table[n].to, DevicePart(line), kSubstNameChars - 1);
    ++n;
  }
  SetFontSubstList(s, static_cast<int16_t>(n), table);
  return 1;
}

int FontSubstListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!s || !page || !c) return 0;
  if (message == WM_COMMAND && LOWORD(w) != c->controlId) return 0;
  const bool choice = message == WM_COMMAND && HIWORD(w) == kNotifySelChange;
  switch (c->controlId) {
    case kDeviceList:
      if (message == WM_INITDIALOG) return FillDeviceList(s, c);
      if (choice) return AssignDeviceFont(s, page, c);
      if (message == WM_DRAWITEM) return DrawSubstEntry(c, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return 0;
    case kTrueTypeList:
      if (message == WM_INITDIALOG) return FillTrueTypeList(s, page, c);
      if (choice) return ShowTrueTypeChoice(s, page, c);
      if (message == WM_DRAWITEM) return DrawSubstEntry(c, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return 0;
    case kDefaultButton:
      return message == WM_COMMAND ? RestoreDefaultTable(s, page) : 0;
    default:
      return 0;
  }
}

int FontSubstPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!page || (page->pageId != kTrueTypePage && page->pageId != kUserTrueTypePage)) return 0;
  return FontSubstListProc(s, page, c, message, w, l);
}

}  // namespace hlcs::ui
