// SCROLLBAR controls and the scroll bars of windows: ranges, positions, arrows, and the click-tracking loop.
#include <algorithm>

#include "user/controls/control.h"

namespace hlcs::user {
namespace {

// Repeats of a held click: the first after the delay, then at the rate (machine-clock ms).
constexpr UINT kRepeatDelay = 400, kRepeatRate = 100;
// Id of the repeat timer that Track starts. Its loop consumes WM_TIMER messages with this id
// instead of dispatching them, and kills the timer once the loop ends.
constexpr UINT_PTR kRepeatTimer = 0xFFF1;

struct ScrollBarState : WindowData {
  ScrollState bar;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

// Highest position the bar can take. The last page must still fit in the range, so a range of 0 to
// 99 with page 25 stops at 75. A page of 0 or 1 takes nothing off, and the result is not below
// min.
int MaxPos(const ScrollState& s) { return std::max(s.min, s.max - std::max<int>(int(s.page) - 1, 0)); }

int Clamp(const ScrollState& s, int pos) { return std::clamp(pos, s.min, MaxPos(s)); }

// The parts of the bar along its length.
struct Layout {
  // All in pixels. thumbStart counts from the start of the bar, arrow included, while travel is
  // how far the thumb can move inside the track.
  int length, arrow, thumbStart, thumbLen, travel;
};

// Worked example: a length of 200 with 17-pixel arrows leaves a track of 166. Range 0 to 99 with
// page 25 gives a thumb of 166 * 25 / 100 = 41 and a travel of 125. Position 30 of at most 75 then
// puts thumbStart at 17 + 125 * 30 / 75 = 67.
Layout LayoutAlong(int length, bool vertical, const ScrollState& s) {
  Layout l;
  l.length = length;
  // On a short bar each arrow shrinks to half the length, so the two meet but do not overlap.
  l.arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), l.length / 2);
  int track = std::max(0, l.length - 2 * l.arrow);
  int span = s.max - s.min + 1;
  // With a page the thumb is proportional to it, but at least 8 pixels so that it can still be
  // grabbed; without one it has the system's fixed size. The 64-bit product keeps large pages from
  // overflowing.
  l.thumbLen = s.page && span > 0 ? std::max(8, int(int64_t(track) * s.page / span)) : GetSystemMetrics(SM_CYVTHUMB);
  // The minimum and the fixed size can both exceed a short track; the cut keeps travel from going
  // negative.
  l.thumbLen = std::min(l.thumbLen, track);
  l.travel = track - l.thumbLen;
  int range = MaxPos(s) - s.min;
  // A range with a single position would divide by zero, so the thumb then rests against the first
  // arrow.
  l.thumbStart = l.arrow + (range > 0 ? int(int64_t(l.travel) * (s.pos - s.min) / range) : 0);
  return l;
}

Layout LayoutOf(HWND hwnd, const ScrollState& s) {
  RECT rc = ClientRectOf(hwnd);
  return LayoutAlong(Vertical(hwnd) ? rc.bottom : rc.right, Vertical(hwnd), s);
}

enum class Part { LineUp, LineDown, PageUp, PageDown, Thumb };

// The tests run from the ends inwards and depend on that order: the arrows are ruled out first, so
// what lies before the thumb is PageUp and what remains after it is PageDown. Points beyond either
// end count as the nearer arrow.
Part PartAt(const Layout& l, int at) {
  if (at < l.arrow) return Part::LineUp;
  if (at >= l.length - l.arrow) return Part::LineDown;
  if (at < l.thumbStart) return Part::PageUp;
  if (at < l.thumbStart + l.thumbLen) return Part::Thumb;
  return Part::PageDown;
}

WPARAM CodeOf(Part p) {
  switch (p) {
    case Part::LineUp: return SB_LINEUP;
    case Part::LineDown: return SB_LINEDOWN;
    case Part::PageUp: return SB_PAGEUP;
    case Part::PageDown: return SB_PAGEDOWN;
    default: return SB_THUMBPOSITION;
  }
}

// WM_VSCROLL or WM_HSCROLL to the bar's owner (its parent), with the bar in lParam.
void Tell(HWND hwnd, WPARAM code, int pos = 0) {
  HWND parent = GetParent(hwnd);
  if (parent)
    Send(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(LOWORD(code), Word16(pos)),
         reinterpret_cast<LPARAM>(hwnd));
}

// Covers a single disabled arrow. The thumb and the page areas stay usable unless both arrows are
// disabled, which Track tests separately.
bool ArrowDisabled(const ScrollState& s, Part p) {
  return (p == Part::LineUp && (s.arrows & ESB_DISABLE_LTUP)) || (p == Part::LineDown && (s.arrows & ESB_DISABLE_RTDN));
}

// The click-tracking loop: the first step goes at once, a held button repeats it on the timer,
// dragging the thumb reports SB_THUMBTRACK; the button's release ends the loop with
// SB_THUMBPOSITION (thumb) and SB_ENDSCROLL.
void Track(HWND hwnd, ScrollBarState& st, POINT pt) {
  ScrollState& s = st.bar;
  Layout l = LayoutOf(hwnd, s);
  auto along = [&](POINT p) { return Vertical(hwnd) ? p.y : p.x; };
  Part part = PartAt(l, along(pt));
  if (ArrowDisabled(s, part) || s.arrows == ESB_DISABLE_BOTH) return;
  // Distance from the thumb's start to the pointer. Subtracting it from later pointer positions
  // keeps the thumb from jumping to the pointer when a drag begins.
  int grab = along(pt) - l.thumbStart;
  SetCapture(hwnd);
  if (part != Part::Thumb) Tell(hwnd, CodeOf(part));
  else s.trackPos = s.pos;
  SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
  // Losing the capture ends the loop too, for instance when the owner takes it while handling a
  // scroll message.
  while (GetCapture() == hwnd) {
    MSG m;
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      // WM_QUIT was taken from the queue here, so it is posted again for the outer message loop to
      // see.
      PostQuitMessage(int(m.wParam));
      break;
    }
    if (m.hwnd == hwnd && m.message == WM_LBUTTONUP) break;
    if (m.hwnd == hwnd && m.message == WM_MOUSEMOVE) {
      POINT p = PointOf(m.lParam);
      if (part == Part::Thumb && l.travel > 0) {
        // The inverse of LayoutAlong's thumb placement. With its example layout, a grab at 70 is 3
        // pixels into the thumb; moving to 95 gives (95 - 3 - 17) * 75 / 125 = 45. Clamp then
        // handles pointers dragged past the track.
        int pos = s.min + int(int64_t(along(p) - grab - l.arrow) * (MaxPos(s) - s.min) / l.travel);
        s.trackPos = Clamp(s, pos);
        Tell(hwnd, SB_THUMBTRACK, s.trackPos);
      }
      continue;
    }
    if (m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == kRepeatTimer) {
      // Setting the same timer id again replaces the timer, which turns the long first delay into
      // the faster rate.
      SetTimer(hwnd, kRepeatTimer, kRepeatRate, nullptr);
      POINT cur;
      GetCursorPos(&cur);
      ScreenToClient(hwnd, &cur);
      // The owner may have moved the position since the last step, so the layout is computed
      // afresh. Paging pauses once the thumb arrives under the pointer, and an arrow pauses while
      // the pointer is off it along the bar.
      l = LayoutOf(hwnd, s);
      if (part != Part::Thumb && PartAt(l, along(cur)) == part) Tell(hwnd, CodeOf(part));
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  // The owner's handlers ran during the loop and may have destroyed the bar; then there is no one
  // left to report for.
  if (!IsWindow(hwnd)) return;
  if (part == Part::Thumb) Tell(hwnd, SB_THUMBPOSITION, s.trackPos);
  Tell(hwnd, SB_ENDSCROLL);
}

// The scroll state behind a bar: a SCROLLBAR control's own, or a window's horizontal or vertical bar.
ScrollState* BarOf(HWND hwnd, int bar, std::shared_ptr<WindowData>& keep) {
  if (bar == SB_CTL) {
    auto st = DataOf<ScrollBarState>(hwnd);
    keep = st;
    return st ? &st->bar : nullptr;
  }
  auto w = Find(hwnd);
  // A window's own bars are addressed one at a time, so SB_BOTH gives null here.
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return bar == SB_HORZ ? &w->hscroll : &w->vscroll;
}

// The order matters: the page is limited by the new range, and the position by both. The position
// is clamped even without SIF_POS, since a new range or page can push it out: with range 0 to 99
// and page 10, position 95 becomes 90. Returns the position that results.
int ApplyInfo(ScrollState& s, const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    s.min = si.nMin;
    // A maximum below the minimum collapses the range to one position, so Clamp keeps valid
    // bounds.
    s.max = std::max(si.nMin, si.nMax);
  }
  if (si.fMask & SIF_PAGE) s.page = std::min<UINT>(si.nPage, UINT(s.max - s.min + 1));
  if (si.fMask & SIF_POS) s.pos = si.nPos;
  s.pos = Clamp(s, s.pos);
  return s.pos;
}

// Info - a SCROLLINFO that asks for or sets the parts of mask.
SCROLLINFO Info(UINT mask) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = mask;
  return si;
}

}  // namespace

// Works from the given rectangle rather than the client area, and uses the same LayoutAlong as hit
// testing, so what is drawn matches what a click finds.
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollState& s, bool enabled, HBRUSH track) {
  int length = vertical ? r.bottom - r.top : r.right - r.left;
  if (length <= 0 || r.right <= r.left || r.bottom <= r.top) return;
  Layout l = LayoutAlong(length, vertical, s);
  auto part = [&](int from, int to) {
    return vertical ? RECT{r.left, r.top + from, r.right, r.top + to} : RECT{r.left + from, r.top, r.left + to, r.bottom};
  };
  // A bar with nowhere to scroll looks disabled: both arrows are greyed and the thumb is left out.
  bool inactive = !enabled || s.arrows == ESB_DISABLE_BOTH || MaxPos(s) <= s.min;
  RECT up = part(0, l.arrow), down = part(l.length - l.arrow, l.length);
  UINT upKind = vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, downKind = vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  DrawFrameControl(dc, &up, DFC_SCROLL, upKind | (inactive || (s.arrows & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : 0));
  DrawFrameControl(dc, &down, DFC_SCROLL, downKind | (inactive || (s.arrows & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : 0));
  RECT trackRect = part(l.arrow, l.length - l.arrow);
  if (RectEmpty(trackRect)) return;
  FillRect(dc, &trackRect, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
  if (inactive || l.thumbLen <= 0 || l.travel < 0) return;
  RECT thumb = part(l.thumbStart, l.thumbStart + l.thumbLen);
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
}

// Finds the screen point where a click or drag would produce the given code. False means the code
// has no such place now; screen is written only on success.
bool ScrollBarPoint(HWND bar, WPARAM code, int pos, POINT& screen) {
  auto st = DataOf<ScrollBarState>(bar);
  if (!st) return false;
  const ScrollState& s = st->bar;
  Layout l = LayoutOf(bar, s);
  int at;
  switch (code) {
    case SB_LINEUP: at = l.arrow / 2; break;
    case SB_LINEDOWN: at = l.length - l.arrow / 2 - 1; break;
    case SB_PAGEUP: at = (l.arrow + l.thumbStart) / 2; break;
    case SB_PAGEDOWN: at = (l.thumbStart + l.thumbLen + l.length - l.arrow) / 2; break;
    case SB_THUMBTRACK: at = l.thumbStart + l.thumbLen / 2; break;
    case SB_THUMBPOSITION: {
      int range = MaxPos(s) - s.min;
      // Centre of the thumb as it would stand at pos, not where it is now. With a 17-pixel arrow,
      // a thumb of 41, a travel of 125 and a range of 75, position 60 gives 17 + 20 + 100 = 137.
      at = l.arrow + l.thumbLen / 2 + (range > 0 ? int(int64_t(l.travel) * (Clamp(s, pos) - s.min) / range) : 0);
      break;
    }
    default: return false;
  }
  // With the thumb against an arrow there is no page area on that side to point at.
  if (code == SB_PAGEUP && l.thumbStart <= l.arrow) return false;
  if (code == SB_PAGEDOWN && l.thumbStart + l.thumbLen >= l.length - l.arrow) return false;
  RECT rc = ClientRectOf(bar);
  screen = Vertical(bar) ? POINT{rc.right / 2, at} : POINT{at, rc.bottom / 2};
  ClientToScreen(bar, &screen);
  return true;
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto st = StateOf<ScrollBarState>(hwnd);
  if (!st) return 0;
  ScrollState& s = st->bar;
  switch (msg) {
    // Returns the position before the change, whereas SBM_SETSCROLLINFO returns the one after it.
    case SBM_SETPOS: {
      int old = s.pos;
      s.pos = Clamp(s, int(wParam));
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case SBM_GETPOS:
      return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s.pos;
      s.min = int(wParam);
      s.max = std::max(int(wParam), int(lParam));
      // The old position may lie outside the new range, so it is pulled in; the owner is not told.
      s.pos = Clamp(s, s.pos);
      if (msg == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
      return 0;
    case SBM_ENABLE_ARROWS:
      s.arrows = UINT(wParam) & ESB_DISABLE_BOTH;
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!si) return s.pos;
      int pos = ApplyInfo(s, *si);
      if (wParam) InvalidateRect(hwnd, nullptr, FALSE);
      return pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return FALSE;
      if (si->fMask & SIF_RANGE) si->nMin = s.min, si->nMax = s.max;
      if (si->fMask & SIF_PAGE) si->nPage = s.page;
      if (si->fMask & SIF_POS) si->nPos = s.pos;
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.trackPos;
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click; handling it as a press keeps
    // quick clicking from losing steps.
    case WM_LBUTTONDBLCLK:
      Track(hwnd, *st, PointOf(lParam));
      return 0;
    // A key sends the same kind of messages as a click, closed by SB_ENDSCROLL, and leaves the
    // position to the owner. Up and left share a code because the line and page codes have the
    // same values for both directions.
    case WM_KEYDOWN: {
      WPARAM code;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      Tell(hwnd, code);
      Tell(hwnd, SB_ENDSCROLL);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintControl(hwnd, WM_CTLCOLORSCROLLBAR, [&](HDC dc, HBRUSH brush) {
        DrawScrollBar(dc, ClientRectOf(hwnd), Vertical(hwnd), s, IsWindowEnabled(hwnd) != FALSE, brush);
      });
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!info || !FindOrFail(hwnd)) return 0;
  // A control is changed by message, before the lock is taken, so its procedure does not run under
  // this function's guard.
  if (bar == SB_CTL) return int(Send(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
  Guard g(S().mu);
  std::shared_ptr<WindowData> keep;
  ScrollState* s = BarOf(hwnd, bar, keep);
  if (!s) return 0;
  int pos = ApplyInfo(*s, *info);
  // The window's frame shows the bar: it is drawn again with the next paint.
  if (auto w = Find(hwnd); w && redraw && (w->style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) w->frameDirty = true;
  return pos;
}

HLCSAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info || !FindOrFail(hwnd)) return FALSE;
  if (bar == SB_CTL) return BOOL(Send(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  Guard g(S().mu);
  std::shared_ptr<WindowData> keep;
  ScrollState* s = BarOf(hwnd, bar, keep);
  if (!s) return FALSE;
  // Fields outside the mask keep what the caller had in them.
  if (info->fMask & SIF_RANGE) info->nMin = s->min, info->nMax = s->max;
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->trackPos;
  return TRUE;
}

HLCSAPI int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO old = Info(SIF_POS);
  // If the bar can't be read, old keeps the zero from Info, and that is what the caller gets.
  GetScrollInfo(hwnd, bar, &old);
  SCROLLINFO si = Info(SIF_POS);
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old.nPos;
}

HLCSAPI int WINAPI GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si = Info(SIF_POS);
  // A result of 0 can mean position 0 or a failed call.
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

HLCSAPI BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si = Info(SIF_RANGE);
  si.nMin = minPos;
  si.nMax = maxPos;
  // The comma drops the position that SetScrollInfo returns, since a valid position of 0 would
  // read as failure. The result says whether the window was found.
  return FindOrFail(hwnd) ? (SetScrollInfo(hwnd, bar, &si, redraw), TRUE) : FALSE;
}

HLCSAPI BOOL WINAPI GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si = Info(SIF_RANGE);
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return TRUE;
}

HLCSAPI BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (!FindOrFail(hwnd)) return FALSE;
  if (bar == SB_CTL) return BOOL(Send(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
  Guard g(S().mu);
  auto w = Find(hwnd);
  // SB_BOTH sets the same arrow flags on both bars, so both lines apply to it.
  if (bar == SB_HORZ || bar == SB_BOTH) w->hscroll.arrows = arrows & ESB_DISABLE_BOTH;
  if (bar == SB_VERT || bar == SB_BOTH) w->vscroll.arrows = arrows & ESB_DISABLE_BOTH;
  if (w->style & (WS_HSCROLL | WS_VSCROLL)) w->frameDirty = true;
  return TRUE;
}

HLCSAPI BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!FindOrFail(hwnd)) return FALSE;
  // A control is a window of its own and is shown or hidden as such; the style bits below belong
  // to the bars in a window's frame.
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD bits = (bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL);
  DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
  SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(LONG(show ? style | bits : style & ~bits)));
  // The bars lie outside the client area, so RDW_FRAME is needed to have them drawn or removed.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  return TRUE;
}
