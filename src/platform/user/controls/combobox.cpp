// COMBOBOX: drop-down lists (and drop-down combos with an edit field), owner-drawn items, selection notifications.
#include <algorithm>

#include "user/controls/control.h"
#include "user/controls/item_list.h"
#include "user/draw.h"
#include "user/surface.h"

namespace hlcs::user {
namespace {

constexpr int kEditId = 1001;  // the edit field of CBS_DROPDOWN and CBS_SIMPLE
constexpr int kFieldExtra = 2, kFrame = 6;

struct ComboState : ControlState {
  ItemList list;
  int cur = -1;
  int hot = -1;
  bool dropped = false;
  bool focused = false;
  bool extendedUi = false;
  int itemHeight = 13;
  int fieldHeight = 15;
  int droppedWidth = 0;
  HWND edit = nullptr;
};

UINT Kind(HWND hwnd) { return StyleOf(hwnd) & 3; }
bool OwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(HWND hwnd) { return (StyleOf(hwnd) & CBS_OWNERDRAWVARIABLE) != 0; }

// The height of an item of the list: the owner's answer in a variable-height list.
int HeightOf(HWND hwnd, const ComboState& s, int i) {
  if (Variable(hwnd) && s.list.Valid(WPARAM(i))) return std::max(1, s.list.items[size_t(i)].height);
  return std::max(1, s.itemHeight);
}

// The top of item i below the list's top border.
int ItemTop(HWND hwnd, const ComboState& s, int i) {
  if (!Variable(hwnd)) return i * s.itemHeight;
  int y = 0;
  for (int k = 0; k < i; ++k) y += HeightOf(hwnd, s, k);
  return y;
}

// The dropped list in screen coordinates. It shows every item.
RECT ListRect(HWND hwnd, const ComboState& s) {
  RECT w;
  GetWindowRect(hwnd, &w);
  int width = std::max<int>(s.droppedWidth, w.right - w.left);
  int height = s.list.Count() ? ItemTop(hwnd, s, s.list.Count()) : s.itemHeight;
  return RECT{w.left, w.bottom, w.left + width, w.bottom + height + 2};
}

RECT ItemScreenRect(HWND hwnd, const ComboState& s, int i) {
  RECT l = ListRect(hwnd, s);
  int top = l.top + 1 + ItemTop(hwnd, s, i);
  return RECT{l.left + 1, top, l.right - 1, top + HeightOf(hwnd, s, i)};
}

int ItemAtScreen(HWND hwnd, const ComboState& s, POINT pt) {
  RECT l = ListRect(hwnd, s);
  if (!PtInRect(&l, pt)) return -2;
  for (int i = 0; i < s.list.Count(); ++i) {
    RECT r = ItemScreenRect(hwnd, s, i);
    if (pt.y >= r.top && pt.y < r.bottom) return i;
  }
  return -1;
}

void SyncEdit(ComboState& s) {
  if (!s.edit) return;
  std::u16string text = s.list.Valid(WPARAM(s.cur)) && s.list.hasStrings ? s.list.items[size_t(s.cur)].text : u"";
  SetWindowTextW(s.edit, text.c_str());
}

// What lay under the dropped list is painted again when the list goes.
void UncoverList(HWND hwnd, const ComboState& s) {
  HWND top = GetAncestor(hwnd, GA_ROOT);
  RECT r = ListRect(hwnd, s);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
  RedrawWindow(top, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void Drop(HWND hwnd, ComboState& s, bool open) {
  if (s.dropped == open) return;
  if (!open) UncoverList(hwnd, s);
  if (open) {
    Notify(hwnd, CBN_DROPDOWN);
    s.dropped = true;
    s.hot = s.cur;
    SetCapture(hwnd);
  } else {
    s.dropped = false;
    s.hot = -1;
    if (GetCapture() == hwnd) ReleaseCapture();
    Notify(hwnd, CBN_CLOSEUP);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The user chose an item: CBN_SELCHANGE when it differs from the current one.
void Choose(HWND hwnd, ComboState& s, int i, bool closing) {
  bool changed = i >= 0 && i != s.cur;
  if (i >= 0) s.cur = i;
  SyncEdit(s);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (changed) Notify(hwnd, CBN_SELCHANGE);
  if (closing) {
    if (!IsWindow(hwnd)) return;
    Notify(hwnd, CBN_SELENDOK);
    Drop(hwnd, s, false);
  }
}

void Cancel(HWND hwnd, ComboState& s) {
  if (!s.dropped) return;
  Notify(hwnd, CBN_SELENDCANCEL);
  Drop(hwnd, s, false);
}

// The parts of the closed combo box: its sunken frame holds the field and the drop button.
constexpr int kEdge = 2;

RECT ButtonRect(HWND hwnd) {
  RECT rc = ClientRectOf(hwnd);
  return RECT{std::max<LONG>(kEdge, rc.right - kEdge - GetSystemMetrics(SM_CXVSCROLL)), kEdge, rc.right - kEdge, rc.bottom - kEdge};
}

// Where the chosen item shows (and an owner draws it).
RECT ItemFieldRect(HWND hwnd) {
  RECT rc = ClientRectOf(hwnd), b = ButtonRect(hwnd);
  return RECT{kEdge + 1, kEdge + 1, std::max<LONG>(kEdge + 1, b.left - 1), std::max<LONG>(kEdge + 1, rc.bottom - kEdge - 1)};
}

// The dropped list, drawn over the top-level window below the field.
void PaintList(HWND hwnd, ComboState& s) {
  RECT list = ListRect(hwnd, s);
  WindowDc dc(OpenOverlayDc(hwnd, list));
  if (!dc) return;
  HDC hdc = dc.get();
  SelectObject(hdc, ControlFont(hwnd));
  HBRUSH brush = ControlBrush(hwnd, WM_CTLCOLORLISTBOX, hdc);
  RECT all{0, 0, list.right - list.left, list.bottom - list.top};
  FillRect(hdc, &all, brush);
  FrameRect(hdc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  for (int i = 0; i < s.list.Count(); ++i) {
    RECT r = ItemScreenRect(hwnd, s, i);
    OffsetRect(&r, -list.left, -list.top);
    const ListItem& it = s.list.items[size_t(i)];
    if (OwnerDrawn(hwnd))
      SendDrawItem(hwnd, ODT_COMBOBOX, UINT(i), ODA_DRAWENTIRE, i == s.hot ? ODS_SELECTED | ODS_FOCUS : 0, hdc, r, it.data);
    else
      DrawItemRow(hdc, it.text, r, i == s.hot, true);
  }
}

void Paint(HWND hwnd, ComboState& s) {
  PaintControl(hwnd, IsWindowEnabled(hwnd) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    RECT inside = rc;
    DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &inside, brush);
    RECT button = ButtonRect(hwnd);
    DrawFrameControl(dc, &button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (s.dropped ? DFCS_PUSHED : 0) | (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
    if (!s.edit) {
      RECT field = ItemFieldRect(hwnd);
      const bool chosen = s.list.Valid(WPARAM(s.cur));
      const bool inHand = s.focused && !s.dropped;
      if (OwnerDrawn(hwnd)) {
        UINT state = ODS_COMBOBOXEDIT | (inHand ? ODS_SELECTED | ODS_FOCUS : 0);
        SendDrawItem(hwnd, ODT_COMBOBOX, UINT(s.cur), ODA_DRAWENTIRE, state, dc, field,
                     chosen ? s.list.items[size_t(s.cur)].data : 0);
      } else {
        DrawItemRow(dc, chosen && s.list.hasStrings ? s.list.items[size_t(s.cur)].text : u"", field, inHand,
                    IsWindowEnabled(hwnd) != FALSE);
        if (inHand) DrawFocusRect(dc, &field);
      }
    }
  });
  if (s.dropped) PaintList(hwnd, s);
}

// --- the messages, one handler each ---

// The heights of the field and the items: a line of the font, or the owner's answers (a variable-height
// list asks per item as they come).
void MeasureHeights(HWND hwnd, ComboState& s) {
  s.itemHeight = LineHeight(hwnd);
  s.fieldHeight = s.itemHeight + kFieldExtra;
  if (!OwnerDrawn(hwnd)) return;
  UINT width = UINT(ClientRectOf(hwnd).right);
  s.fieldHeight = int(SendMeasureItem(hwnd, ODT_COMBOBOX, UINT(-1), width, UINT(s.fieldHeight), 0));
  if (!Variable(hwnd)) s.itemHeight = int(SendMeasureItem(hwnd, ODT_COMBOBOX, 0, width, UINT(s.itemHeight), 0));
}

// The window is the closed field; the template's height was the dropped height.
void FitToField(HWND hwnd, const ComboState& s) {
  RECT w;
  GetWindowRect(hwnd, &w);
  SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, s.fieldHeight + kFrame,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// The edit field of CBS_DROPDOWN and CBS_SIMPLE, where the chosen item shows.
HWND CreateEditField(HWND hwnd) {
  RECT f = ItemFieldRect(hwnd);
  return CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, f.left, f.top, f.right - f.left,
                         f.bottom - f.top, hwnd, reinterpret_cast<HMENU>(ULONG_PTR(kEditId)), nullptr, nullptr);
}

LRESULT OnCreate(HWND hwnd, ComboState& s) {
  s.list.ctlType = ODT_COMBOBOX;
  s.list.hasStrings = !OwnerDrawn(hwnd) || (StyleOf(hwnd) & CBS_HASSTRINGS);
  MeasureHeights(hwnd, s);
  FitToField(hwnd, s);
  if (Kind(hwnd) != CBS_DROPDOWNLIST) s.edit = CreateEditField(hwnd);
  return 0;
}

// A new item of a variable-height list asks its owner for its height.
void MeasureNew(HWND hwnd, ComboState& s, int i, LPARAM lParam) {
  ULONG_PTR data = s.list.hasStrings ? ULONG_PTR(lParam) : s.list.items[size_t(i)].data;
  s.list.items[size_t(i)].height =
      int(SendMeasureItem(hwnd, ODT_COMBOBOX, UINT(i), UINT(ClientRectOf(hwnd).right), UINT(s.itemHeight), data));
}

// CB_ADDSTRING and CB_INSERTSTRING.
LRESULT OnAddString(HWND hwnd, ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool sorted = (StyleOf(hwnd) & CBS_SORT) != 0;
  int i = msg == CB_ADDSTRING ? s.list.Add(hwnd, lParam, sorted) : s.list.Insert(wParam, lParam);
  if (i < 0) return CB_ERR;
  if (s.cur >= i) ++s.cur;
  if (Variable(hwnd)) MeasureNew(hwnd, s, i, lParam);
  InvalidateRect(hwnd, nullptr, FALSE);
  return i;
}

LRESULT OnDeleteString(HWND hwnd, ComboState& s, WPARAM wParam) {
  if (!s.list.Valid(wParam)) return CB_ERR;
  s.list.Delete(hwnd, int(wParam), OwnerDrawn(hwnd), s.cur);
  InvalidateRect(hwnd, nullptr, TRUE);
  return s.list.Count();
}

LRESULT OnResetContent(HWND hwnd, ComboState& s) {
  s.list.Reset(hwnd, OwnerDrawn(hwnd));
  s.cur = s.hot = -1;
  SyncEdit(s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return CB_OKAY;
}

LRESULT OnSetItemData(ComboState& s, WPARAM wParam, LPARAM lParam) {
  if (!s.list.Valid(wParam)) return CB_ERR;
  s.list.items[wParam].data = ULONG_PTR(lParam);
  return TRUE;
}

// A selection set by the program: no notification.
LRESULT OnSetCurSel(HWND hwnd, ComboState& s, WPARAM wParam) {
  s.cur = s.list.Valid(wParam) ? int(wParam) : -1;
  SyncEdit(s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return s.cur < 0 ? CB_ERR : s.cur;
}

LRESULT OnSelectString(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam) {
  int i = s.list.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
  if (i < 0) return CB_ERR;
  s.cur = i;
  SyncEdit(s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return i;
}

LRESULT OnShowDropDown(HWND hwnd, ComboState& s, WPARAM wParam) {
  if (wParam) Drop(hwnd, s, true);
  else Cancel(hwnd, s);
  return TRUE;
}

// The field and the dropped list together, in screen coordinates.
LRESULT OnGetDroppedControlRect(HWND hwnd, const ComboState& s, LPARAM lParam) {
  if (!lParam) return CB_ERR;
  RECT w, l = ListRect(hwnd, s);
  GetWindowRect(hwnd, &w);
  *reinterpret_cast<RECT*>(lParam) = RECT{w.left, w.top, l.right, l.bottom};
  return TRUE;
}

// The field's height (item -1), the items' of a fixed-height list, or an item's of a variable-height one.
LRESULT OnSetItemHeight(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return CB_ERR;
  if (LONG_PTR(wParam) == -1) s.fieldHeight = LOWORD(lParam);
  else if (!Variable(hwnd)) s.itemHeight = LOWORD(lParam);
  else if (s.list.Valid(wParam)) s.list.items[wParam].height = LOWORD(lParam);
  else return CB_ERR;
  return 0;
}

LRESULT OnGetItemHeight(HWND hwnd, const ComboState& s, WPARAM wParam) {
  if (LONG_PTR(wParam) == -1) return s.fieldHeight;
  if (Variable(hwnd)) return s.list.Valid(wParam) ? HeightOf(hwnd, s, int(wParam)) : CB_ERR;
  return s.itemHeight;
}

LRESULT OnSetExtendedUi(ComboState& s, WPARAM wParam) {
  s.extendedUi = wParam != 0;
  return CB_OKAY;
}

LRESULT OnSetDroppedWidth(ComboState& s, WPARAM wParam) {
  s.droppedWidth = int(wParam);
  return s.droppedWidth;
}

LRESULT OnLimitText(const ComboState& s, WPARAM wParam) {
  if (s.edit) Send(s.edit, EM_LIMITTEXT, wParam, 0);
  return TRUE;
}

LRESULT OnSetEditSel(const ComboState& s, LPARAM lParam) {
  if (!s.edit) return CB_ERR;
  Send(s.edit, EM_SETSEL, WPARAM(short(LOWORD(lParam))), short(HIWORD(lParam)));
  return TRUE;
}

// The chosen item's text in a list with strings; empty without one.
const std::u16string& ChosenText(const ComboState& s) {
  static const std::u16string kNone;
  return s.list.Valid(WPARAM(s.cur)) && s.list.hasStrings ? s.list.items[size_t(s.cur)].text : kNone;
}

LRESULT OnGetText(const ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (s.edit) return Send(s.edit, msg, wParam, lParam);
  return CopyOut(ChosenText(s), reinterpret_cast<LPWSTR>(lParam), int(wParam));
}

LRESULT OnGetTextLength(const ComboState& s, UINT msg) {
  if (s.edit) return Send(s.edit, msg, 0, 0);
  return LRESULT(ChosenText(s).size());
}

// The edit field's text, or the item of exactly that text.
LRESULT OnSetText(HWND hwnd, ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (s.edit) return Send(s.edit, msg, wParam, lParam);
  int i = s.list.Find(WPARAM(-1), reinterpret_cast<LPCWSTR>(lParam), true);
  if (i < 0) return CB_ERR;
  s.cur = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// The edit field's notifications, as the combo box's own.
LRESULT OnCommand(HWND hwnd, const ComboState& s, WPARAM wParam, LPARAM lParam) {
  if (!s.edit || reinterpret_cast<HWND>(lParam) != s.edit) return 0;
  if (HIWORD(wParam) == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
  else if (HIWORD(wParam) == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
  return 0;
}

// A click on the closed box drops the list. On the dropped list an item ends it with that choice; the field or
// anything outside the list closes it.
LRESULT OnButtonDown(HWND hwnd, ComboState& s, LPARAM lParam) {
  POINT pt = PointOf(lParam);
  ClientToScreen(hwnd, &pt);
  if (!s.dropped) {
    SetFocus(s.edit ? s.edit : hwnd);
    Drop(hwnd, s, true);
    return 0;
  }
  int i = ItemAtScreen(hwnd, s, pt);
  if (i >= 0) Choose(hwnd, s, i, true);
  else if (i == -2) Cancel(hwnd, s);
  return 0;
}

// The dropped list's hot item follows the pointer.
LRESULT OnMouseMove(HWND hwnd, ComboState& s, LPARAM lParam) {
  if (!s.dropped) return 0;
  POINT pt = PointOf(lParam);
  ClientToScreen(hwnd, &pt);
  int i = ItemAtScreen(hwnd, s, pt);
  if (i >= 0 && i != s.hot) {
    s.hot = i;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  return 0;
}

// The capture went elsewhere: the list closes without a choice.
LRESULT OnCaptureChanged(HWND hwnd, ComboState& s, LPARAM lParam) {
  if (!s.dropped || reinterpret_cast<HWND>(lParam) == hwnd) return 0;
  UncoverList(hwnd, s);
  s.dropped = false;
  Notify(hwnd, CBN_SELENDCANCEL);
  Notify(hwnd, CBN_CLOSEUP);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, ComboState& s, WPARAM vk) {
  bool alt = GetKeyState(VK_MENU) < 0;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    if (s.dropped) Choose(hwnd, s, s.hot, true);
    else Drop(hwnd, s, true);
    return 0;
  }
  if (s.dropped && vk == VK_RETURN) {
    Choose(hwnd, s, s.hot, true);
    return 0;
  }
  if (s.dropped && vk == VK_ESCAPE) {
    Cancel(hwnd, s);
    return 0;
  }
  int to = s.list.KeyTarget(vk, s.dropped ? s.hot : s.cur, 8);
  if (to < 0) return 0;
  if (s.dropped) {
    s.hot = to;
    InvalidateRect(hwnd, nullptr, FALSE);
  } else {
    Choose(hwnd, s, to, false);
  }
  return 0;
}

// A character goes to the edit field; without one it chooses the next item that begins with it.
LRESULT OnChar(HWND hwnd, ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (s.edit) return Send(s.edit, msg, wParam, lParam);
  if (!s.list.hasStrings || wParam < 0x20) return 0;
  char16_t prefix[2] = {char16_t(wParam), 0};
  int i = s.list.Find(WPARAM(s.cur), prefix, false);
  if (i >= 0) Choose(hwnd, s, i, false);
  return 0;
}

// Arrows and characters; Enter and Escape too while the list is dropped.
LRESULT OnGetDlgCode(const ComboState& s, LPARAM lParam) {
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  auto* m = reinterpret_cast<const MSG*>(lParam);
  if (s.dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
    code |= DLGC_WANTMESSAGE;
  return code;
}

LRESULT OnSetFocus(HWND hwnd, ComboState& s) {
  s.focused = true;
  if (s.edit) SetFocus(s.edit);
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, CBN_SETFOCUS);
  return 0;
}

// The focus leaving for the box's own edit field stays with the box.
LRESULT OnKillFocus(HWND hwnd, ComboState& s, WPARAM wParam) {
  if (s.edit && reinterpret_cast<HWND>(wParam) == s.edit) return 0;
  Cancel(hwnd, s);
  s.focused = false;
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, CBN_KILLFOCUS);
  return 0;
}

LRESULT OnSetFont(ComboState& s, WPARAM wParam, LPARAM lParam) {
  s.font = reinterpret_cast<HFONT>(wParam);
  if (s.edit) Send(s.edit, WM_SETFONT, wParam, lParam);
  return 0;
}

LRESULT OnEnable(HWND hwnd, ComboState& s, WPARAM wParam) {
  if (!wParam) Cancel(hwnd, s);
  if (s.edit) EnableWindow(s.edit, BOOL(wParam));
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnPaint(HWND hwnd, ComboState& s) {
  Paint(hwnd, s);
  return 0;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf<ComboState>(hwnd);
  if (!state) return 0;
  ComboState& s = *state;
  switch (msg) {
    case WM_CREATE: return OnCreate(hwnd, s);
    case CB_ADDSTRING:
    case CB_INSERTSTRING: return OnAddString(hwnd, s, msg, wParam, lParam);
    case CB_DELETESTRING: return OnDeleteString(hwnd, s, wParam);
    case CB_RESETCONTENT: return OnResetContent(hwnd, s);
    case CB_GETCOUNT: return s.list.Count();
    case CB_GETLBTEXT: return s.list.GetText(wParam, lParam);
    case CB_GETLBTEXTLEN: return s.list.TextLength(wParam);
    case CB_SETITEMDATA: return OnSetItemData(s, wParam, lParam);
    case CB_GETITEMDATA: return s.list.Valid(wParam) ? LRESULT(s.list.items[wParam].data) : CB_ERR;
    case CB_SETCURSEL: return OnSetCurSel(hwnd, s, wParam);
    case CB_GETCURSEL: return s.cur;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: return s.list.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: return OnSelectString(hwnd, s, wParam, lParam);
    case CB_SHOWDROPDOWN: return OnShowDropDown(hwnd, s, wParam);
    case CB_GETDROPPEDSTATE: return s.dropped;
    case CB_GETDROPPEDCONTROLRECT: return OnGetDroppedControlRect(hwnd, s, lParam);
    case CB_SETITEMHEIGHT: return OnSetItemHeight(hwnd, s, wParam, lParam);
    case CB_GETITEMHEIGHT: return OnGetItemHeight(hwnd, s, wParam);
    case CB_SETEXTENDEDUI: return OnSetExtendedUi(s, wParam);
    case CB_GETEXTENDEDUI: return s.extendedUi;
    case CB_GETDROPPEDWIDTH: return s.droppedWidth ? s.droppedWidth : LRESULT(ClientRectOf(hwnd).right);
    case CB_SETDROPPEDWIDTH: return OnSetDroppedWidth(s, wParam);
    case CB_GETTOPINDEX: return 0;
    case CB_SETTOPINDEX: return s.list.Valid(wParam) ? 0 : CB_ERR;
    case CB_LIMITTEXT: return OnLimitText(s, wParam);
    case CB_GETEDITSEL: return s.edit ? Send(s.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL: return OnSetEditSel(s, lParam);
    case WM_GETTEXT: return OnGetText(s, msg, wParam, lParam);
    case WM_GETTEXTLENGTH: return OnGetTextLength(s, msg);
    case WM_SETTEXT: return OnSetText(hwnd, s, msg, wParam, lParam);
    case WM_COMMAND: return OnCommand(hwnd, s, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, s, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, s, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(hwnd, s, lParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, s, wParam);
    case WM_CHAR: return OnChar(hwnd, s, msg, wParam, lParam);
    case WM_GETDLGCODE: return OnGetDlgCode(s, lParam);
    case WM_SETFOCUS: return OnSetFocus(hwnd, s);
    case WM_KILLFOCUS: return OnKillFocus(hwnd, s, wParam);
    case WM_SETFONT: return OnSetFont(s, wParam, lParam);
    case WM_ENABLE: return OnEnable(hwnd, s, wParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return OnPaint(hwnd, s);
    default: return ControlDefault(hwnd, s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
