// Helpers shared by the standard and common controls: state, notifications, painting, fonts.
#pragma once

#include <string>
#include <string_view>

#include "user/user_internal.h"

namespace hlcs::user {

// The state of a control, made on first use and kept with the window.
template <class T>
std::shared_ptr<T> StateOf(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  if (auto have = std::dynamic_pointer_cast<T>(w->data)) return have;
  auto made = std::make_shared<T>();
  Guard g(S().mu);
  w->data = made;
  return made;
}

// What every control with text keeps: the font WM_SETFONT gave it.
struct ControlState : WindowData {
  HFONT font = nullptr;
};

// WM_SETFONT (repainting when lParam asks) and WM_GETFONT, else the default window procedure.
LRESULT ControlDefault(HWND hwnd, ControlState& s, UINT msg, WPARAM wParam, LPARAM lParam);

inline DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
inline UINT CtlId(HWND hwnd) { return UINT(GetDlgCtrlID(hwnd)); }
inline POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }
inline RECT ClientRectOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// The font a control draws with: WM_GETFONT's answer, else the system font.
HFONT ControlFont(HWND control);

// Asks the parent for the control's brush (WM_CTLCOLOR*), which also sets the DC's colours; the
// default window procedure's answer when the parent gives none.
HBRUSH ControlBrush(HWND control, UINT msg, HDC dc);

// The control's paint pass: BeginPaint, the control's font selected, the parent's brush (and
// colours), then `body(dc, brush)`, then EndPaint.
template <class F>
void PaintControl(HWND hwnd, UINT colorMsg, F body) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  SelectObject(dc, ControlFont(hwnd));
  HBRUSH brush = ControlBrush(hwnd, colorMsg, dc);
  body(dc, brush);
  EndPaint(hwnd, &ps);
}

// WM_DRAWITEM to the control's parent.
void SendDrawItem(HWND control, UINT type, UINT item, UINT action, UINT state, HDC dc, const RECT& rect, ULONG_PTR data);
// WM_MEASUREITEM to the control's parent: the item height the parent answers (default if none).
UINT SendMeasureItem(HWND control, UINT type, UINT item, UINT width, UINT defaultHeight, ULONG_PTR data);
// WM_NOTIFY with a plain NMHDR to the control's parent.
LRESULT NotifyCode(HWND control, UINT code);

// A DC for measuring text in a font (null: the system font).
class MeasureDc {
 public:
  explicit MeasureDc(HFONT font);
  ~MeasureDc();
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  HDC get() const { return dc_; }
  int Height() const;  // of a line
  int Width(std::u16string_view text) const;

 private:
  HDC dc_;
};

// A window's text as WM_GETTEXT gives it.
std::u16string WindowTextOf(HWND hwnd);

// The height of a line of text in the control's font.
int LineHeight(HWND control);
// The width of a text in the control's font.
int TextWidth(HWND control, const std::u16string& text);

// Draws a scroll bar (a SCROLLBAR control's, or a window's own) in r: arrows, track (with the
// brush, or the scroll-bar colour) and thumb; grey and without a thumb when it cannot scroll.
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollState& s, bool enabled, HBRUSH track = nullptr);

// Screen points of a SCROLLBAR control's parts: the arrow or page area a click on which means
// code (SB_LINEUP ... SB_PAGEDOWN), the thumb's centre (SB_THUMBTRACK), or the point the thumb's
// centre has to be dragged to for position pos (SB_THUMBPOSITION). False when the part is empty.
bool ScrollBarPoint(HWND bar, WPARAM code, int pos, POINT& screen);

}  // namespace hlcs::user
