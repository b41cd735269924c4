// Helpers shared by the controls.
#include "user/controls/control.h"

namespace hlcs::user {

LRESULT ControlDefault(HWND hwnd, ControlState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETFONT) {
    s.font = reinterpret_cast<HFONT>(wParam);
    if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(s.font);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HBRUSH ControlBrush(HWND control, UINT msg, HDC dc) {
  HWND parent = GetParent(control);
  LRESULT r = parent ? Send(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
  return r ? reinterpret_cast<HBRUSH>(r) : reinterpret_cast<HBRUSH>(DefWindowProcW(control, msg, WPARAM(dc), LPARAM(control)));
}

void SendDrawItem(HWND control, UINT type, UINT item, UINT action, UINT state, HDC dc, const RECT& rect, ULONG_PTR data) {
  HWND parent = GetParent(control);
  if (!parent) return;
  if (!IsWindowEnabled(control)) state |= ODS_DISABLED;
  DRAWITEMSTRUCT dis{type, CtlId(control), item, action, state, control, dc, rect, data};
  Send(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

UINT SendMeasureItem(HWND control, UINT type, UINT item, UINT width, UINT defaultHeight, ULONG_PTR data) {
  HWND parent = GetParent(control);
  MEASUREITEMSTRUCT mis{type, CtlId(control), item, width, defaultHeight, data};
  if (parent) Send(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight ? mis.itemHeight : defaultHeight;
}

LRESULT NotifyCode(HWND control, UINT code) {
  HWND parent = GetParent(control);
  NMHDR nm{control, UINT_PTR(CtlId(control)), code};
  return parent ? Send(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

int LineHeight(HWND) { return 13; }

int TextWidth(HWND, const std::u16string& text) { return int(text.size()) * 6; }

}  // namespace hlcs::user
