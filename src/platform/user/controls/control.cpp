// Helpers shared by the controls.
#include "user/controls/control.h"

#include <algorithm>

#include "user/draw.h"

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

HFONT ControlFont(HWND control) { return FontOrSystem(reinterpret_cast<HFONT>(Send(control, WM_GETFONT, 0, 0))); }

MeasureDc::MeasureDc(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
  if (dc_) SelectObject(dc_, FontOrSystem(font));
}

MeasureDc::~MeasureDc() {
  if (dc_) DeleteDC(dc_);
}

int MeasureDc::Height() const {
  TEXTMETRICW tm{};
  return dc_ && GetTextMetricsW(dc_, &tm) ? int(tm.tmHeight) : 0;
}

int MeasureDc::Width(std::u16string_view text) const {
  SIZE size{};
  if (!dc_ || text.empty()) return 0;
  GetTextExtentPoint32W(dc_, reinterpret_cast<LPCWSTR>(text.data()), int(text.size()), &size);
  return int(size.cx);
}

int LineHeight(HWND control) { return MeasureDc(ControlFont(control)).Height(); }

int TextWidth(HWND control, const std::u16string& text) { return MeasureDc(ControlFont(control)).Width(text); }

std::u16string WindowTextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::u16string text(size_t(std::max(n, 0)) + 1, u'\0');
  int got = GetWindowTextW(hwnd, text.data(), int(text.size()));
  text.resize(size_t(std::max(got, 0)));
  return text;
}

}  // namespace hlcs::user
