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

LRESULT KeyDown(HWND hwnd, ComboState& s, WPARAM vk) {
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

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ComboState>(hwnd);
  if (!s) return 0;
  const bool sorted = (StyleOf(hwnd) & CBS_SORT) != 0;
  switch (msg) {
    case WM_CREATE: {
      s->list.ctlType = ODT_COMBOBOX;
      s->list.hasStrings = !OwnerDrawn(hwnd) || (StyleOf(hwnd) & CBS_HASSTRINGS);
      s->itemHeight = LineHeight(hwnd);
      s->fieldHeight = s->itemHeight + kFieldExtra;
      UINT width = UINT(ClientRectOf(hwnd).right);
      if (OwnerDrawn(hwnd)) {
        // The field's height, and the items' of a fixed-height list (a variable one asks per item).
        s->fieldHeight = int(SendMeasureItem(hwnd, ODT_COMBOBOX, UINT(-1), width, UINT(s->fieldHeight), 0));
        if (!Variable(hwnd)) s->itemHeight = int(SendMeasureItem(hwnd, ODT_COMBOBOX, 0, width, UINT(s->itemHeight), 0));
      }
      // The window is the closed field; the template's height was the dropped height.
      RECT w;
      GetWindowRect(hwnd, &w);
      SetWindowPos(hwnd, nullptr, 0, 0, w.right - w.left, s->fieldHeight + kFrame,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      if (Kind(hwnd) != CBS_DROPDOWNLIST) {
        RECT f = ItemFieldRect(hwnd);
        s->edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, f.left, f.top,
                                  f.right - f.left, f.bottom - f.top, hwnd,
                                  reinterpret_cast<HMENU>(ULONG_PTR(kEditId)), nullptr, nullptr);
      }
      return 0;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      int i = msg == CB_ADDSTRING ? s->list.Add(hwnd, lParam, sorted) : s->list.Insert(wParam, lParam);
      if (i < 0) return CB_ERR;
      if (s->cur >= i) ++s->cur;
      if (Variable(hwnd)) {
        // A new item of a variable-height list asks its owner for its height.
        ULONG_PTR data = s->list.hasStrings ? ULONG_PTR(lParam) : s->list.items[size_t(i)].data;
        s->list.items[size_t(i)].height =
            int(SendMeasureItem(hwnd, ODT_COMBOBOX, UINT(i), UINT(ClientRectOf(hwnd).right), UINT(s->itemHeight), data));
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return i;
    }
    case CB_DELETESTRING: {
      if (!s->list.Valid(wParam)) return CB_ERR;
      int i = int(wParam);
      s->list.Delete(hwnd, i, OwnerDrawn(hwnd));
      if (s->cur == i) s->cur = -1;
      else if (s->cur > i) --s->cur;
      InvalidateRect(hwnd, nullptr, TRUE);
      return s->list.Count();
    }
    case CB_RESETCONTENT:
      s->list.Reset(hwnd, OwnerDrawn(hwnd));
      s->cur = s->hot = -1;
      SyncEdit(*s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return s->list.Count();
    case CB_GETLBTEXT:
      return s->list.GetText(wParam, lParam);
    case CB_GETLBTEXTLEN:
      return s->list.TextLength(wParam);
    case CB_SETITEMDATA:
      if (!s->list.Valid(wParam)) return CB_ERR;
      s->list.items[wParam].data = ULONG_PTR(lParam);
      return TRUE;
    case CB_GETITEMDATA:
      return s->list.Valid(wParam) ? LRESULT(s->list.items[wParam].data) : CB_ERR;
    case CB_SETCURSEL:
      // A selection set by the program: no notification.
      s->cur = s->list.Valid(wParam) ? int(wParam) : -1;
      SyncEdit(*s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return s->cur < 0 ? CB_ERR : s->cur;
    case CB_GETCURSEL:
      return s->cur;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return s->list.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      int i = s->list.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
      if (i < 0) return CB_ERR;
      s->cur = i;
      SyncEdit(*s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) Drop(hwnd, *s, true);
      else Cancel(hwnd, *s);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT w, l = ListRect(hwnd, *s);
      GetWindowRect(hwnd, &w);
      *reinterpret_cast<RECT*>(lParam) = RECT{w.left, w.top, l.right, l.bottom};
      return TRUE;
    }
    case CB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return CB_ERR;
      if (LONG_PTR(wParam) == -1) s->fieldHeight = LOWORD(lParam);
      else if (!Variable(hwnd)) s->itemHeight = LOWORD(lParam);
      else if (s->list.Valid(wParam)) s->list.items[wParam].height = LOWORD(lParam);
      else return CB_ERR;
      return 0;
    case CB_GETITEMHEIGHT:
      if (LONG_PTR(wParam) == -1) return s->fieldHeight;
      if (Variable(hwnd)) return s->list.Valid(wParam) ? HeightOf(hwnd, *s, int(wParam)) : CB_ERR;
      return s->itemHeight;
    case CB_SETEXTENDEDUI:
      s->extendedUi = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return s->extendedUi;
    case CB_GETDROPPEDWIDTH:
      return s->droppedWidth ? s->droppedWidth : LRESULT(ClientRectOf(hwnd).right);
    case CB_SETDROPPEDWIDTH:
      s->droppedWidth = int(wParam);
      return s->droppedWidth;
    case CB_GETTOPINDEX:
      return 0;
    case CB_SETTOPINDEX:
      return s->list.Valid(wParam) ? 0 : CB_ERR;
    case CB_LIMITTEXT:
      if (s->edit) Send(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return s->edit ? Send(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      Send(s->edit, EM_SETSEL, WPARAM(short(LOWORD(lParam))), short(HIWORD(lParam)));
      return TRUE;
    case WM_GETTEXT:
      if (s->edit) return Send(s->edit, msg, wParam, lParam);
      return CopyOut(s->list.Valid(WPARAM(s->cur)) && s->list.hasStrings ? s->list.items[size_t(s->cur)].text : u"",
                     reinterpret_cast<LPWSTR>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
      if (s->edit) return Send(s->edit, msg, 0, 0);
      return s->list.Valid(WPARAM(s->cur)) && s->list.hasStrings ? LRESULT(s->list.items[size_t(s->cur)].text.size()) : 0;
    case WM_SETTEXT: {
      if (s->edit) return Send(s->edit, msg, wParam, lParam);
      int i = s->list.Find(WPARAM(-1), reinterpret_cast<LPCWSTR>(lParam), true);
      if (i < 0) return CB_ERR;
      s->cur = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      // The edit field's notifications, as the combo box's own.
      if (s->edit && reinterpret_cast<HWND>(lParam) == s->edit) {
        switch (HIWORD(wParam)) {
          case EN_CHANGE: Notify(hwnd, CBN_EDITCHANGE); break;
          case EN_UPDATE: Notify(hwnd, CBN_EDITUPDATE); break;
          default: break;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt = PointOf(lParam);
      ClientToScreen(hwnd, &pt);
      if (!s->dropped) {
        SetFocus(s->edit ? s->edit : hwnd);
        Drop(hwnd, *s, true);
        return 0;
      }
      // An item ends the list with that choice; the field or anything outside the list closes it.
      int i = ItemAtScreen(hwnd, *s, pt);
      if (i >= 0) Choose(hwnd, *s, i, true);
      else if (i == -2) Cancel(hwnd, *s);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dropped) {
        POINT pt = PointOf(lParam);
        ClientToScreen(hwnd, &pt);
        int i = ItemAtScreen(hwnd, *s, pt);
        if (i >= 0 && i != s->hot) {
          s->hot = i;
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s->dropped && reinterpret_cast<HWND>(lParam) != hwnd) {
        UncoverList(hwnd, *s);
        s->dropped = false;  // the capture went elsewhere: the list closes without a choice
        Notify(hwnd, CBN_SELENDCANCEL);
        Notify(hwnd, CBN_CLOSEUP);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN:
      return KeyDown(hwnd, *s, wParam);
    case WM_CHAR: {
      if (s->edit) return Send(s->edit, msg, wParam, lParam);
      if (!s->list.hasStrings || wParam < 0x20) return 0;
      char16_t prefix[2] = {char16_t(wParam), 0};
      int i = s->list.Find(WPARAM(s->cur), prefix, false);
      if (i >= 0) Choose(hwnd, *s, i, false);
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      auto* m = reinterpret_cast<const MSG*>(lParam);
      if (s->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS:
      s->focused = true;
      if (s->edit) SetFocus(s->edit);
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s->edit && reinterpret_cast<HWND>(wParam) == s->edit) return 0;
      Cancel(hwnd, *s);
      s->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->edit) Send(s->edit, WM_SETFONT, wParam, lParam);
      return 0;
    case WM_ENABLE:
      if (!wParam) Cancel(hwnd, *s);
      if (s->edit) EnableWindow(s->edit, BOOL(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
