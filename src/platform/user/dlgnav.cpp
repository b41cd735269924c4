// The dialog manager: keyboard navigation (IsDialogMessage), tab and group order, and the Dlg* helpers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "user/dialog.h"

namespace hlcs::user {
namespace {

DWORD Style(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

// A control that can take the focus: WS_VISIBLE and not WS_DISABLED (its own bits, so that a
// dialog not yet shown has tab stops).
bool Takes(HWND h) { return (Style(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The controls of a dialog in tab order: children in z-order, and the controls of children that
// are dialogs themselves (WS_EX_CONTROLPARENT, such as property pages) in their place.
void Controls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      if (Style(c) & WS_VISIBLE) Controls(c, out);
    } else {
      out.push_back(c);
    }
  }
}

// The control of the dialog that holds a window (the window or one of its ancestors).
HWND ControlOf(HWND dlg, HWND h) {
  std::vector<HWND> all;
  Controls(dlg, all);
  for (HWND w = h; w && w != dlg; w = GetParent(w))
    if (std::find(all.begin(), all.end(), w) != all.end()) return w;
  return nullptr;
}

void PressButton(HWND dlg, int id) {
  HWND b = GetDlgItem(dlg, id);
  if (b && !IsWindowEnabled(b)) {
    MessageBeep(0);
    return;
  }
  Send(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

// The dialog a window's keys go to: for a control inside a page, the page's enclosing dialog.
HWND KeyDialog(HWND dlg) {
  HWND top = dlg;
  while ((GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && (Style(top) & WS_CHILD) && GetParent(top))
    top = GetParent(top);
  return top;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!FindOrFail(dlg)) return nullptr;
  std::vector<HWND> all;
  Controls(dlg, all);
  if (previous) std::reverse(all.begin(), all.end());
  auto candidate = [&](HWND h) { return (Style(h) & WS_TABSTOP) && Takes(h); };
  size_t n = all.size();
  auto start = ctl ? std::find(all.begin(), all.end(), ControlOf(dlg, ctl)) : all.end();
  if (start == all.end()) {
    for (HWND h : all)
      if (candidate(h)) return h;
    return nullptr;
  }
  size_t at = size_t(start - all.begin());
  for (size_t i = 1; i <= n; ++i)
    if (candidate(all[(at + i) % n])) return all[(at + i) % n];
  return ctl;
}

HLCSAPI HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
  if (!FindOrFail(dlg) || !ctl) return nullptr;
  HWND parent = GetParent(ctl);
  std::vector<HWND> sib;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
  auto it = std::find(sib.begin(), sib.end(), ctl);
  if (it == sib.end()) return nullptr;
  size_t at = size_t(it - sib.begin()), first = at, last = at;
  while (first > 0 && !(Style(sib[first]) & WS_GROUP)) --first;
  while (last + 1 < sib.size() && !(Style(sib[last + 1]) & WS_GROUP)) ++last;
  size_t n = last - first + 1;
  for (size_t i = 1; i <= n; ++i) {
    size_t k = previous ? (at - first + n - i) % n : (at - first + i) % n;
    if (Takes(sib[first + k])) return sib[first + k];
  }
  return ctl;
}

// IsDialogMessageW - Tab and Shift+Tab move along the tab stops, the arrow keys within a group
// (checking the radio button they reach), Enter presses the focused push button or the default
// button, Escape presses Cancel; anything else is translated and dispatched. TRUE when the
// message belonged to the dialog.
HLCSAPI BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg) {
  if (!msg || !IsWindow(dlg) || (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))) return FALSE;
  HWND keys = KeyDialog(dlg);
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS))) {
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(keys, msg->hwnd, GetKeyState(VK_SHIFT) < 0))
            Send(keys, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(keys, msg->hwnd, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          if (next && next != msg->hwnd) {
            Send(keys, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
            if (Send(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) Send(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_ESCAPE:
          PressButton(keys, IDCANCEL);
          return TRUE;
        case VK_RETURN: {
          if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            PressButton(GetParent(msg->hwnd), GetDlgCtrlID(msg->hwnd));
          } else {
            LRESULT def = Send(keys, DM_GETDEFID, 0, 0);
            PressButton(keys, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
          }
          return TRUE;
        }
        default:
          break;
      }
    }
  } else if (msg->message == WM_CHAR) {
    LRESULT code = Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool navigation = msg->wParam == u'\t' || msg->wParam == u'\r' || msg->wParam == 0x1B;
    if (navigation && !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE | DLGC_WANTALLKEYS))) return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

HLCSAPI HWND WINAPI GetDlgItem(HWND dlg, int id) {
  if (!FindOrFail(dlg)) return nullptr;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

HLCSAPI BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

HLCSAPI UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR text, int max) {
  if (text && max > 0) text[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  return c ? UINT(GetWindowTextW(c, text, max)) : 0;
}

HLCSAPI BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  char buf[16];
  snprintf(buf, sizeof buf, isSigned ? "%d" : "%u", value);
  std::u16string text(buf, buf + strlen(buf));
  return SetDlgItemTextW(dlg, id, text.c_str());
}

HLCSAPI UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  WCHAR buf[64];
  if (translated) *translated = FALSE;
  if (!GetDlgItemTextW(dlg, id, buf, 64)) return 0;
  const WCHAR* p = buf;
  while (*p == u' ') ++p;
  bool negative = isSigned && *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + unsigned(*p - u'0');
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == u' ') ++p;
  if (*p || (isSigned && !negative && v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  return negative ? UINT(-static_cast<long long>(v)) : UINT(v);
}

HLCSAPI BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  Send(c, BM_SETCHECK, check, 0);
  return TRUE;
}

HLCSAPI UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? UINT(Send(c, BM_GETCHECK, 0, 0)) : 0;
}

HLCSAPI BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!FindOrFail(dlg)) return FALSE;
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dlg, id)) Send(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

HLCSAPI LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dlg, id);
  return c ? Send(c, msg, wParam, lParam) : 0;
}

HLCSAPI BOOL WINAPI MapDialogRect(HWND dlg, LPRECT rect) {
  auto d = DataOf<DialogData>(dlg);
  if (!d || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rect->left = MulDiv(rect->left, d->unitX, 4);
  rect->right = MulDiv(rect->right, d->unitX, 4);
  rect->top = MulDiv(rect->top, d->unitY, 8);
  rect->bottom = MulDiv(rect->bottom, d->unitY, 8);
  return TRUE;
}

HLCSAPI LONG WINAPI GetDialogBaseUnits(void) {
  int x, y;
  SystemBaseUnits(x, y);
  return MAKELONG(x, y);
}
