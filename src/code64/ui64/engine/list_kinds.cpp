// The list-box kinds: plain lists, owner-drawn lists of texts or pictures, the check list whose entries each
// switch a setting of their own, and the preset icon list.
#include <iterator>
#include <vector>

#include "engine/control_dispatch.h"
#include "engine/kinds.h"
#include "engine/page_refresh.h"
#include "engine/presets.h"
#include "engine/setting_change.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/history.h"
#include "record/symbols.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "setup/control_values.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr int kTextChars = 1025;
constexpr int kCheckListEntries = 96;              // the check list's setting table
constexpr uint32_t kControlPictureEntries = 0x8000000;
constexpr WPARAM kSpace = 32;

bool IsDisabled(const UiControl* c) { return (c->state & kStateDisabledMask) == kStateDisabled; }

// Adds one entry per shown option of the control's item: its display string, or an empty text.
void AddOptionEntries(SettingsSession* s, UiControl* c, bool withText) {
  char16_t* text = s->work->scratch;
  const uint8_t* item = c->optionNode;
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0) break;
    if (!IsOptionShown(s, item, value)) continue;
    text[0] = 0;
    if (withText) LoadDisplayString(s, value, text, kTextChars, 1);
    const LRESULT index = SendMessageW(c->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index != LB_ERR && index != LB_ERRSPACE) SendMessageW(c->window, LB_SETITEMDATA, static_cast<WPARAM>(index), value);
  }
}

// The entry whose item data is the value selected, or none.
void SelectListEntry(HWND list, uint32_t value) {
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(SendMessageW(list, LB_GETITEMDATA, i, 0)) != value) continue;
    if (SendMessageW(list, LB_GETCURSEL, 0, 0) != i) SendMessageW(list, LB_SETCURSEL, i, 0);
    return;
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The list's background: the face brush while the control is disabled, else white.
int AnswerListColour(SettingsSession* s, UiPage* page, UiControl* c, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != c->window || !page || !page->window) return 0;
  const PageEngineState* engine = Engine(s);
  const HBRUSH brush = IsDisabled(c) && engine && engine->faceBrush ? engine->faceBrush
                                                                    : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  SetWindowLongPtrW(page->window, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(brush));
  return 1;
}

}  // namespace

COLORREF EntryColour(const UiControl* c, const DRAWITEMSTRUCT* di) {
  return GetSysColor(IsDisabled(c) ? COLOR_BTNFACE : (di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW);
}

void DrawEntryText(HDC dc, const RECT& r, int x, const char16_t* text) {
  int length = 0;
  while (text[length]) ++length;
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text), length, &size);
  ExtTextOutW(dc, x, (r.top + r.bottom - size.cy) / 2, ETO_CLIPPED | ETO_OPAQUE, &r, reinterpret_cast<LPCWSTR>(text),
              static_cast<UINT>(length), nullptr);
}

void FinishEntry(HDC dc, COLORREF oldBack, const DRAWITEMSTRUCT* di) {
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  SetBkColor(dc, oldBack);
  if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS)) DrawFocusRect(dc, &di->rcItem);
}

void DrawCheckMark(SettingsSession* s, HDC dc, const RECT& r, bool on, bool greyed) {
  const uint16_t mark = on ? (greyed ? 7004 : 7003) : (greyed ? 7002 : 7001);
  ComposePicture(s, nullptr, nullptr, dc, r, 0, 0, PictureId(mark), kPicCompose, 1);
}

void DrawCheckListEntry(SettingsSession* s, const DRAWITEMSTRUCT* di, uint32_t textId, int annotate, bool on,
                        bool greyed) {
  const COLORREF colour = GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW);
  FillRectColor(di->hDC, &di->rcItem, colour);
  SetBkColor(di->hDC, colour);
  char16_t text[kTextChars] = {};
  LoadDisplayString(s, textId, text, kTextChars, annotate);
  SetTextColor(di->hDC, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
  SIZE size{};
  GetTextExtentPoint32W(di->hDC, reinterpret_cast<LPCWSTR>(u"M"), 1, &size);
  DrawEntryText(di->hDC, di->rcItem, di->rcItem.left + 2 * size.cy, text);
  DrawCheckMark(s, di->hDC, di->rcItem, on, greyed);
}

namespace {

// The setting an entry of the check list switches, or none past the table.
uint16_t CheckListSetting(const UiControl* c, UINT index) {
  if (!c->attribute || index >= kCheckListEntries) return 0;
  return static_cast<const uint16_t*>(c->attribute)[index];
}

}  // namespace

int FillListBox(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  SendMessageW(c->window, LB_RESETCONTENT, 0, 0);
  if (c->optionNode) AddOptionEntries(s, c, true);
  return 0;
}

int SelectListBoxValue(SettingsSession* s, UiPage*, UiControl* c) {
  if (c->setting && c->window) SelectListEntry(c->window, ReadSettingCode(s, c->setting));
  return 0;
}

int OnListBoxCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM) {
  if (HIWORD(w) != LBN_SELCHANGE || !c->setting || !c->window) return 0;
  const LRESULT i = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return 0;
  const uint32_t old = GetControlValue(s, c);
  const uint32_t v = static_cast<uint32_t>(SendMessageW(c->window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  if (v == old) return 0;
  if (IsDeniedWithInfo(s, c, v)) {
    ShowDeniedInformation(s, c);
    SelectListEntry(c->window, old);
    return 1;
  }
  ChangeControlSetting(s, page, c, v);
  return 1;
}

int FillOwnerListBox(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  SendMessageW(c->window, LB_RESETCONTENT, 0, 0);
  AddOptionEntries(s, c, false);
  return SelectListBoxValue(s, page, c);
}

int DrawOwnerListItem(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM l) {
  if (message == WM_CTLCOLORLISTBOX) return AnswerListColour(s, page, c, l);
  if (message != WM_DRAWITEM) return 0;
  const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
  const COLORREF colour = EntryColour(c, di);
  const COLORREF oldBack = GetBkColor(di->hDC);
  if ((di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && di->itemData != 0) {
    FillRectColor(di->hDC, &di->rcItem, colour);
    if (c->flags & kControlPictureEntries) {
      // The picture whose id is the entry's value, its transparent pixels in the entry's colour.
      const COLORREF oldFace = SetPictureBackground(s, colour);
      ComposePicture(s, page, c, di->hDC, di->rcItem, 0, 0, PictureId(static_cast<uint16_t>(di->itemData)),
                     kPicCompose, 1);
      SetPictureBackground(s, oldFace);
    } else {
      SetBkColor(di->hDC, colour);
      char16_t text[kTextChars] = {};
      const LRESULT length = SendMessageW(c->window, LB_GETTEXTLEN, di->itemID, 0);
      if (length >= 0 && length < kTextChars) SendMessageW(c->window, LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(text));
      const uint16_t denied = DeniedEntryPicture(s, c, static_cast<uint32_t>(di->itemData));
      const bool selected = (di->itemState & ODS_SELECTED) != 0;
      SetTextColor(di->hDC, GetSysColor(denied || IsDisabled(c) ? COLOR_GRAYTEXT
                                        : selected               ? COLOR_HIGHLIGHTTEXT
                                                                 : COLOR_MENUTEXT));
      const int shift = denied ? di->rcItem.bottom - di->rcItem.top : 0;
      DrawEntryText(di->hDC, di->rcItem, di->rcItem.left + shift, text);
      if (denied) DrawEntryPicture(s, di->hDC, di->rcItem, denied);
    }
  }
  FinishEntry(di->hDC, oldBack, di);
  return 1;
}

int OnCheckListMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CTLCOLORLISTBOX) return AnswerListColour(s, page, c, l);
  if (message == WM_DRAWITEM) {
    if (w != c->controlId) return 0;
    const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
    const COLORREF oldBack = GetBkColor(di->hDC);
    if ((di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && di->itemData != 0) {
      const uint16_t id = CheckListSetting(c, di->itemID);
      const bool on = id && GetSettingCode(s, id) != 0;
      const bool greyed = IsDisabled(c) || IsItemOptionDenied(s, c->optionNode, static_cast<uint32_t>(di->itemData));
      DrawCheckListEntry(s, di, static_cast<uint32_t>(di->itemData), 0, on, greyed);
    }
    FinishEntry(di->hDC, oldBack, di);
    return 1;
  }
  if ((message == WM_CHAR && w == kSpace) || message == WM_LBUTTONUP) {
    const LRESULT i = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
    if (i != LB_ERR && !IsDisabled(c)) {
      if (const uint16_t id = CheckListSetting(c, static_cast<UINT>(i))) {
        SetSettingCode(s, id, GetSettingCode(s, id) == 0 ? 1 : 0);
        InvalidateRect(c->window, nullptr, TRUE);
      }
    }
    if (page && page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  }
  return 0;
}

namespace {

// The settings the selected preset entry shows as they are now, not as its preset stores them.
constexpr uint32_t kPresetSettingsShown[] = {Setting::dmDefaultSource, Setting::pdmMediaType, Setting::pdmOutputTrayID,
                                             Setting::dmColor};

// The change marks and the dirty flag of a session, kept across a temporary load that restoring the history
// would clear: a preset entry drawn between a change and its refresh leaves the change marked.
class KeptChangeMarks {
 public:
  explicit KeptChangeMarks(SettingsSession* s) : s_(s) {
    if (!s_->rows) return;
    marks_.resize(kSettingCount);
    for (int i = 0; i < kSettingCount; ++i) marks_[i] = static_cast<uint8_t>(s_->rows[i].flags & 3u);
    dirty_ = s_->work->dirty;
  }
  ~KeptChangeMarks() {
    if (!s_->rows || marks_.empty()) return;
    for (int i = 0; i < kSettingCount; ++i)
      s_->rows[i].flags = static_cast<uint16_t>((s_->rows[i].flags & ~3u) | marks_[i]);
    s_->work->dirty = dirty_;
  }
  KeptChangeMarks(const KeptChangeMarks&) = delete;
  KeptChangeMarks& operator=(const KeptChangeMarks&) = delete;

 private:
  SettingsSession* s_;
  std::vector<uint8_t> marks_;
  uint32_t dirty_ = 0;
};

// The text of a list entry (a preset's key), kTextChars characters at most; empty when it does not fit.
struct EntryText {
  char16_t text[kTextChars] = {};
  EntryText(HWND list, WPARAM index) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length >= 0 && length < kTextChars) SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
  }
};

}  // namespace

int FillPresetList(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  SendMessageW(c->window, LB_RESETCONTENT, 0, 0);
  const uint8_t* item = c->optionNode;
  const int presets = GetPresetCount(s);
  char16_t* text = s->work->scratch;
  int entries = 0;
  for (const uint8_t* o = item ? FirstOption(item) : nullptr; o; o = NextOption(o)) {
    if (entries >= presets) break;
    const uint16_t value = GetNodeOptionValue(item, o);
    if (value == 0) break;
    if (!IsOptionShown(s, item, value)) continue;
    LoadDisplayString(s, value, text, kTextChars);
    const LRESULT index = SendMessageW(c->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index == LB_ERR || index == LB_ERRSPACE) continue;
    SendMessageW(c->window, LB_SETITEMDATA, static_cast<WPARAM>(index), value);
    ++entries;
  }
  return SelectListBoxValue(s, page, c);
}

int OnPresetListCommand(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM) {
  if (HIWORD(w) != LBN_SELCHANGE || !c->setting || !c->window) return 0;
  const LRESULT i = SendMessageW(c->window, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return 0;
  ManagePresetCache(s, nullptr, kPresetFree);
  PushSettingsHistory(s);
  LoadPresetEntry(s, EntryText(c->window, static_cast<WPARAM>(i)).text);
  WriteSettingCode(s, c->setting, static_cast<uint32_t>(SendMessageW(c->window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  if (ChangeSetting(s, page, c, 0, 0)) {
    // Refused: the settings before the load come back, and the first preset takes over.
    PopSettingsHistory(s, 1);
    MessageBeep(0xFFFFFFFF);
    LoadPresetEntry(s, EntryText(c->window, 0).text);
    WriteSettingCode(s, c->setting, static_cast<uint32_t>(SendMessageW(c->window, LB_GETITEMDATA, 0, 0)));
    if (GetSetting(s, Setting::pdmHiddenFunc13) || GetSetting(s, Setting::pdmHiddenFunc14))
      ApplyChangeEffects(s, page, c->optionNode, c->command);
    SelectListBoxValue(s, page, c);
  } else {
    PopSettingsHistory(s, 0);
  }
  RefreshPage(s, page, 1);
  return 1;
}

int DrawPresetListItem(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM l) {
  if (message != WM_DRAWITEM) return 0;
  const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
  if (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    // The entry's preset is loaded for the drawing only: the history restores the settings, and the change marks
    // survive it.
    KeptChangeMarks kept(s);
    PushSettingsHistory(s);
    uint32_t shown[std::size(kPresetSettingsShown)];
    for (size_t k = 0; k < std::size(shown); ++k) shown[k] = GetSettingCode(s, kPresetSettingsShown[k]);
    const EntryText key(c->window, di->itemID);
    LoadPresetEntry(s, key.text);
    if (!(di->itemAction & ODA_SELECT) && (di->itemState & ODS_SELECTED))
      for (size_t k = 0; k < std::size(shown); ++k) SetSettingCode(s, kPresetSettingsShown[k], shown[k]);
    // Without a page the effects open no dialog while the list paints.
    ApplyChangeEffects(s, nullptr, c->optionNode, c->command);
    if (di->itemData != 0) {
      const bool selected = (di->itemState & ODS_SELECTED) != 0;
      const COLORREF back = IsDisabled(c) ? GetSysColor(COLOR_BTNFACE)
                            : selected    ? GetSysColor(COLOR_HIGHLIGHT)
                                          : RGB(255, 255, 255);
      const COLORREF face = SetPictureBackground(s, back);
      char16_t name[kPresetTextChars] = {};
      GetPresetText(s, c->window, static_cast<int>(di->itemID), kPresetPartName, name);
      const COLORREF oldText = SetTextColor(di->hDC, back == GetSysColor(COLOR_HIGHLIGHT) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                     : back == GetSysColor(COLOR_BTNFACE) ? GetSysColor(COLOR_GRAYTEXT)
                                                                                          : RGB(0, 0, 0));
      HFONT font = page && page->window ? reinterpret_cast<HFONT>(SendMessageW(page->window, WM_GETFONT, 0, 0)) : nullptr;
      HGDIOBJ oldFont = font ? SelectObject(di->hDC, font) : nullptr;
      SIZE size{};
      GetTextExtentPoint32W(di->hDC, reinterpret_cast<LPCWSTR>(u"M"), 1, &size);
      FillRectColor(di->hDC, &di->rcItem, back);
      RECT strip{di->rcItem.left, di->rcItem.bottom - size.cy - 4, di->rcItem.right, di->rcItem.bottom};
      const int oldMode = SetBkMode(di->hDC, TRANSPARENT);
      DrawTextW(di->hDC, reinterpret_cast<LPCWSTR>(name), -1, &strip, DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      SetBkMode(di->hDC, oldMode);
      SetTextColor(di->hDC, oldText);
      if (oldFont) SelectObject(di->hDC, oldFont);
      const RECT picture{di->rcItem.left, di->rcItem.top, di->rcItem.right, di->rcItem.bottom - size.cy - 4};
      if (const UiControl* preview = FindUiControlById(s, nullptr, c->relatedControl))
        PaintOptionPictures(s, page, const_cast<UiControl*>(preview), di->hDC, &picture);
      SetPictureBackground(s, face);
    }
    PopSettingsHistory(s, 1);
  }
  if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS)) DrawFocusRect(di->hDC, &di->rcItem);
  return 1;
}

}  // namespace hlcs::ui
