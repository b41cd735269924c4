// The list-box kinds: plain lists, owner-drawn lists of texts or pictures, and the check list whose entries each
// switch a setting of their own.
#include "engine/control_dispatch.h"
#include "engine/kinds.h"
#include "engine/setting_change.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "setup/control_values.h"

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

COLORREF EntryColour(const UiControl* c, const DRAWITEMSTRUCT* di) {
  return GetSysColor(IsDisabled(c) ? COLOR_BTNFACE : (di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW);
}

// Text of an entry, drawn clipped and opaque at x, centred in the entry's height.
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
  if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS)) DrawFocusFrame(dc, di->rcItem);
}

// The setting an entry of the check list switches, or none past the table.
uint16_t CheckListSetting(const UiControl* c, UINT index) {
  if (!c->attribute || index >= kCheckListEntries) return 0;
  return static_cast<const uint16_t*>(c->attribute)[index];
}

// A check list's mark: a box, ticked when on, grey when the entry is greyed.
// TODO: the mark pictures 7001 to 7004 come with the picture services (ComposePicture).
void DrawCheckMark(HDC dc, const RECT& r, bool on, bool greyed) {
  const int side = (r.bottom - r.top) - 4;
  if (side <= 2) return;
  RECT box{r.left + 2, r.top + 2, r.left + 2 + side, r.top + 2 + side};
  FillRectColor(dc, &box, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  FillRectColor(dc, &inside, GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW));
  if (!on || side <= 6) return;
  RECT tick{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
  FillRectColor(dc, &tick, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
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
      // TODO: the entry's picture (ComposePicture of the item data) comes with the picture services.
    } else {
      SetBkColor(di->hDC, colour);
      char16_t text[kTextChars] = {};
      const LRESULT length = SendMessageW(c->window, LB_GETTEXTLEN, di->itemID, 0);
      if (length >= 0 && length < kTextChars) SendMessageW(c->window, LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(text));
      const bool denied = IsDeniedWithInfo(s, c, static_cast<uint32_t>(di->itemData));
      const bool selected = (di->itemState & ODS_SELECTED) != 0;
      SetTextColor(di->hDC, GetSysColor(denied || IsDisabled(c) ? COLOR_GRAYTEXT
                                        : selected               ? COLOR_HIGHLIGHTTEXT
                                                                 : COLOR_MENUTEXT));
      const int shift = denied ? di->rcItem.bottom - di->rcItem.top : 0;
      DrawEntryText(di->hDC, di->rcItem, di->rcItem.left + shift, text);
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
      const COLORREF colour = GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW);
      FillRectColor(di->hDC, &di->rcItem, colour);
      SetBkColor(di->hDC, colour);
      char16_t text[kTextChars] = {};
      LoadDisplayString(s, static_cast<uint32_t>(di->itemData), text, kTextChars);
      SetTextColor(di->hDC, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
      SIZE size{};
      GetTextExtentPoint32W(di->hDC, reinterpret_cast<LPCWSTR>(u"M"), 1, &size);
      DrawEntryText(di->hDC, di->rcItem, di->rcItem.left + 2 * size.cy, text);
      DrawCheckMark(di->hDC, di->rcItem, on, greyed);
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

}  // namespace hlcs::ui
