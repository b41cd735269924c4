// msctls_trackbar32: a thumb on a channel, moved by keys, page clicks and dragging, each move told to the parent.
#include <algorithm>

#include "user/controls/control.h"

namespace hlcs::user {
namespace {

constexpr int kThumbWidth = 11, kMargin = 4, kChannelHeight = 4, kDefaultMax = 100, kDefaultPageDivisor = 5;

// The position stays inside min..max because each message that changes it or the range passes it
// through Clamp. `dragging` is true only between a press on the thumb and the button's release or
// the loss of capture.
struct TrackbarState : ControlState {
  int min = 0, max = kDefaultMax, pos = 0;
  int line = 1, page = kDefaultMax / kDefaultPageDivisor;
  bool dragging = false, focused = false;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// std::clamp needs its low bound not above its high one, so a reversed range collapses to min.
// That state is reachable: from the default 0..100, TBM_SETRANGEMIN with 200 leaves max at 100 and
// the position at 200 until a new maximum arrives.
int Clamp(const TrackbarState& s, int pos) { return std::clamp(pos, s.min, std::max(s.min, s.max)); }

// The channel's extent along the bar: where the thumb's centre sits at the minimum and at the maximum.
struct Extent {
  int first, last;
};
Extent ChannelOf(HWND hwnd) {
  const RECT rc = ClientRectOf(hwnd);
  const int length = Vertical(hwnd) ? rc.bottom : rc.right;
  const int first = kMargin + kThumbWidth / 2;
  // A bar too short for the channel gets last equal to first rather than below it; PositionAt
  // relies on this to spot a zero length. A bar 120 long gives 9..110.
  return {first, std::max(first, length - kMargin - kThumbWidth / 2 - 1)};
}

int CentreOf(HWND hwnd, const TrackbarState& s) {
  const Extent e = ChannelOf(hwnd);
  // The span is taken in 64 bits since two int limits can lie further apart than an int holds. An
  // empty or reversed range puts the thumb at the channel's start and avoids dividing by zero.
  const int64_t span = int64_t(s.max) - s.min;
  return span > 0 ? e.first + int((int64_t(e.last - e.first) * (s.pos - s.min)) / span) : e.first;
}

// The inverse of CentreOf, rounded to the nearest position by adding half the channel length
// before dividing. On a channel of 9..110 with range 0..100, position 50 is drawn at 9 + 101 * 50
// / 100 = 59, and 59 reads back as (50 * 100 + 50) / 101 = 50.
int PositionAt(HWND hwnd, const TrackbarState& s, int along) {
  const Extent e = ChannelOf(hwnd);
  if (e.last == e.first) return s.min;
  const int64_t span = int64_t(s.max) - s.min;
  const int64_t at = std::clamp(along, e.first, e.last) - e.first;
  return Clamp(s, s.min + int((at * span + (e.last - e.first) / 2) / (e.last - e.first)));
}

// Only the two thumb codes carry the position, cut to 16 bits, so -1 arrives as 0xFFFF; a parent
// with a wider range has to ask with TBM_GETPOS. The bar's own handle in lParam tells it from a
// window's built-in scroll bar.
void Tell(HWND hwnd, const TrackbarState& s, WORD code) {
  if (HWND parent = GetParent(hwnd))
    Send(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
         MAKEWPARAM(code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? WORD(s.pos) : 0),
         reinterpret_cast<LPARAM>(hwnd));
}

// A user move: the position changes first, then the parent hears of it and of the move's end.
void UserMove(HWND hwnd, TrackbarState& s, int pos, WORD code) {
  // Callers may pass a target beyond the range, such as pos - page near the minimum. The parent is
  // told even when clamping leaves the position as it was.
  s.pos = Clamp(s, pos);
  InvalidateRect(hwnd, nullptr, TRUE);
  Tell(hwnd, s, code);
  Tell(hwnd, s, TB_ENDTRACK);
}

void Paint(HWND hwnd, const TrackbarState& s) {
  PaintControl(hwnd, WM_CTLCOLORSTATIC, [&](HDC dc, HBRUSH brush) {
    const RECT rc = ClientRectOf(hwnd);
    FillRect(dc, &rc, brush);
    const bool vertical = Vertical(hwnd);
    const Extent e = ChannelOf(hwnd);
    const int across = (vertical ? rc.right : rc.bottom) / 2;
    RECT channel = vertical ? RECT{across - kChannelHeight / 2, e.first, across + kChannelHeight / 2, e.last + 1}
                            : RECT{e.first, across - kChannelHeight / 2, e.last + 1, across + kChannelHeight / 2};
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    const int centre = CentreOf(hwnd, s);
    // The thumb stops 2 pixels short of each long side, but never gets thinner than 4 pixels in
    // all. A horizontal bar 30 high has across 15, half 13 and a thumb from 2 to 28.
    const int half = std::max(2, across - 2);
    RECT thumb = vertical ? RECT{across - half, centre - kThumbWidth / 2, across + half, centre + kThumbWidth / 2 + 1}
                          : RECT{centre - kThumbWidth / 2, across - half, centre + kThumbWidth / 2 + 1, across + half};
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    if (s.focused) {
      RECT focus = rc;
      DrawFocusRect(dc, &focus);
    }
  });
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<TrackbarState>(hwnd);
  if (!s) return 0;
  auto redraw = [&](bool now) {
    if (now) InvalidateRect(hwnd, nullptr, TRUE);
  };
  switch (msg) {
    case TBM_GETPOS: return s->pos;
    case TBM_GETRANGEMIN: return s->min;
    case TBM_GETRANGEMAX: return s->max;
    case TBM_SETPOS:
      s->pos = Clamp(*s, int(lParam));
      redraw(wParam != 0);
      return 0;
    case TBM_SETRANGE:
      // Both limits travel in one lParam as signed 16-bit halves; without the casts a minimum of
      // -10 would read as 65526.
      s->min = int16_t(LOWORD(lParam));
      s->max = int16_t(HIWORD(lParam));
      s->pos = Clamp(*s, s->pos);
      redraw(wParam != 0);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (msg == TBM_SETRANGEMIN ? s->min : s->max) = int(lParam);
      s->pos = Clamp(*s, s->pos);
      redraw(wParam != 0);
      return 0;
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE: {
      int& size = msg == TBM_SETPAGESIZE ? s->page : s->line;
      const int was = size;
      size = int(lParam);
      return was;
    }
    case TBM_GETPAGESIZE: return s->page;
    case TBM_GETLINESIZE: return s->line;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: UserMove(hwnd, *s, s->pos - s->line, TB_LINEUP); return 0;
        case VK_RIGHT:
        case VK_DOWN: UserMove(hwnd, *s, s->pos + s->line, TB_LINEDOWN); return 0;
        case VK_PRIOR: UserMove(hwnd, *s, s->pos - s->page, TB_PAGEUP); return 0;
        case VK_NEXT: UserMove(hwnd, *s, s->pos + s->page, TB_PAGEDOWN); return 0;
        case VK_HOME: UserMove(hwnd, *s, s->min, TB_TOP); return 0;
        case VK_END: UserMove(hwnd, *s, s->max, TB_BOTTOM); return 0;
        default: return 0;
      }
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const POINT pt = PointOf(lParam);
      const int along = Vertical(hwnd) ? pt.y : pt.x;
      const int centre = CentreOf(hwnd, *s);
      // The same 11 pixels that Paint gives the thumb: 5 on each side of the centre, both ends
      // included.
      if (along >= centre - kThumbWidth / 2 && along <= centre + kThumbWidth / 2) {
        s->dragging = true;
        SetCapture(hwnd);
      } else if (along < centre) {
        UserMove(hwnd, *s, s->pos - s->page, TB_PAGEUP);
      } else {
        UserMove(hwnd, *s, s->pos + s->page, TB_PAGEDOWN);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) {
        const POINT pt = PointOf(lParam);
        const int pos = PositionAt(hwnd, *s, Vertical(hwnd) ? pt.y : pt.x);
        // Many pixels can map to one position, so the parent hears only of real changes during a
        // drag.
        if (pos != s->pos) {
          s->pos = pos;
          InvalidateRect(hwnd, nullptr, TRUE);
          Tell(hwnd, *s, TB_THUMBTRACK);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        // Cleared before ReleaseCapture, which itself brings WM_CAPTURECHANGED to this procedure.
        s->dragging = false;
        ReleaseCapture();
        Tell(hwnd, *s, TB_THUMBPOSITION);
        Tell(hwnd, *s, TB_ENDTRACK);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Capture can be taken away without a button release; without this, later mouse moves would
      // go on dragging the thumb.
      s->dragging = false;
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move the focus between its controls.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
