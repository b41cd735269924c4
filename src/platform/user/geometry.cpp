// Window geometry: frames, window and client rectangles, moving and sizing, z-order, coordinate mapping.
#include <algorithm>

#include "user/user_internal.h"

namespace hlcs::user {
namespace {

// Moves a window within its siblings' z-order.
void Reorder(Window& w, HWND after) {
  // Sibling lists run from top to bottom: the front entry is the highest window.
  auto& list = SiblingsOf(w);
  auto it = std::find(list.begin(), list.end(), w.handle);
  // A window missing from its sibling list is left out of it, so this never adds one.
  if (it == list.end()) return;
  // Taking the window out first means the target position is found in the shortened list. Moving A
  // after B in A, B, C gives B, C and then B, A, C.
  list.erase(it);
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    list.insert(list.begin(), w.handle);
  } else if (after == HWND_BOTTOM) {
    list.push_back(w.handle);
  } else {
    auto at = std::find(list.begin(), list.end(), after);
    // An unknown sibling puts the window at the bottom. Otherwise it lands directly below the
    // named one.
    list.insert(at == list.end() ? list.end() : at + 1, w.handle);
  }
}

// The window's area in its parent's client coordinates waits for the parent (and what lies there) to repaint.
void InvalidateUnder(const Window& w, const RECT& area) {
  // Only a child has a parent area to repaint; for a top-level window this does nothing.
  if (w.style & WS_CHILD) InvalidateClientArea(w.parent, area, true);
}

}  // namespace

// Answers four thicknesses, not a rectangle: how far the client area lies inside each window edge.
// SetWindowPos subtracts them from a window, and AdjustWindowRectEx adds them to a client area.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
  int edge = 0;
  // Only one of these frames counts, the sizing frame first. The two edge styles below are added
  // on top of it.
  if (style & WS_THICKFRAME) edge = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) edge = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) edge = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
  RECT in{edge, edge, edge, edge};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. A plain nonzero
  // test would give a caption to any bordered window.
  if ((style & WS_CAPTION) == WS_CAPTION)
    in.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return in;
}

POINT ClientOrigin(HWND hwnd) {
  // Callers such as WindowScreenRect already hold this lock, so it must allow the same thread to
  // take it again.
  Guard g(S().mu);
  POINT pt{0, 0};
  // Adds up offsets through the parents and stops after the first window that is not a child,
  // whose rectangle is already in screen coordinates. A frameless child at (10, 10) in a window at
  // (100, 100) with client offset (4, 23) gives (114, 133). An unknown handle gives (0, 0).
  for (auto w = Find(hwnd); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
    pt.x += w->rect.left + w->client.left;
    pt.y += w->rect.top + w->client.top;
  }
  return pt;
}

RECT WindowScreenRect(HWND hwnd) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  if (!w) return {0, 0, 0, 0};
  RECT r = w->rect;
  // A child's rectangle is stored relative to its parent's client area, so the parent's origin is
  // added.
  if (w->style & WS_CHILD) {
    POINT o = ClientOrigin(w->parent);
    OffsetRect(&r, o.x, o.y);
  }
  return r;
}

RECT ClientScreenRect(HWND hwnd) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  if (!w) return {0, 0, 0, 0};
  POINT o = ClientOrigin(hwnd);
  return {o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect || !FindOrFail(hwnd)) return FALSE;
  *rect = WindowScreenRect(hwnd);
  return TRUE;
}

// The answer starts at (0, 0), while the stored client rectangle is relative to the window's
// corner: a stored {4, 23, 204, 123} is reported as {0, 0, 200, 100}.
HLCSAPI BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w || !rect) return FALSE;
  *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

HLCSAPI BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  // The null insertAfter equals HWND_TOP, so without SWP_NOZORDER each move would also raise the
  // window.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SetWindowPos - WM_WINDOWPOSCHANGING may change the request; WM_WINDOWPOSCHANGED follows (and
// through DefWindowProc WM_MOVE and WM_SIZE). Uncovered and newly shown areas are invalidated.
HLCSAPI BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  {
    Guard g(S().mu);
    // Fills in the current values for whatever the caller leaves unchanged. The message handler
    // then sees real numbers, and the full rectangle written below keeps the untouched half.
    if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
    if (flags & SWP_NOSIZE) wp.cx = w->rect.right - w->rect.left, wp.cy = w->rect.bottom - w->rect.top;
  }
  // Sent with this function's lock released, since the handler may run any code. It edits wp in
  // place, so from here on wp.flags counts, not flags.
  if (!(flags & SWP_NOSENDCHANGING)) Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window.
  if (!IsWindow(hwnd)) return FALSE;
  bool hidden = false, shown = false, moved = false;
  {
    Guard g(S().mu);
    RECT old = w->rect;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE)) {
      // A negative size becomes zero, so the right and bottom edges never lie before the left and
      // top.
      w->rect = {wp.x, wp.y, wp.x + std::max(wp.cx, 0), wp.y + std::max(wp.cy, 0)};
      RECT in = NonClientInsets(w->style, w->exStyle);
      LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
      // The client area shrinks to empty rather than turning inside out. With insets of 4 and a
      // width of 5, left is 4 and right is max(4, 1), also 4.
      w->client = {in.left, in.top, std::max<LONG>(in.left, width - in.right), std::max<LONG>(in.top, height - in.bottom)};
    }
    if (!(wp.flags & SWP_NOZORDER)) Reorder(*w, wp.hwndInsertAfter);
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    // Applied after SWP_SHOWWINDOW, so hiding wins when both flags are set.
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    bool nowVisible = (w->style & WS_VISIBLE) != 0;
    hidden = wasVisible && !nowVisible;
    shown = !wasVisible && nowVisible;
    moved = old.left != w->rect.left || old.top != w->rect.top || old.right != w->rect.right ||
                 old.bottom != w->rect.bottom;
    // Passes the old rectangle, because that is the area the window has uncovered.
    if (!(wp.flags & SWP_NOREDRAW) && (hidden || (moved && wasVisible))) InvalidateUnder(*w, old);
  }
  // A changed frame (SWP_FRAMECHANGED after a style change) is drawn again with what it holds.
  bool framed = (wp.flags & SWP_FRAMECHANGED) && !(wp.flags & SWP_NOREDRAW);
  if (shown || ((moved || framed) && !(wp.flags & SWP_NOREDRAW) && IsReallyVisible(hwnd))) InvalidateAll(hwnd, true);
  if (hidden) ForgetWindowInput(hwnd);
  // Follows the state change, so a handler that asks for the rectangle gets the new one. It is
  // sent even when nothing moved.
  Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // Only a top-level window that has just gone from hidden to visible is activated.
  if (shown && !(wp.flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD)) SetActiveWindow(hwnd);
  return TRUE;
}

HLCSAPI BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!pt || !FindOrFail(hwnd)) return FALSE;
  POINT o = ClientOrigin(hwnd);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

// The reverse of ClientToScreen: with a client origin of (114, 133), screen point (120, 140)
// becomes (6, 7).
HLCSAPI BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!pt || !FindOrFail(hwnd)) return FALSE;
  POINT o = ClientOrigin(hwnd);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

// MapWindowPoints - NULL (or the desktop) stands for screen coordinates. Answers the offset:
// LOWORD the horizontal, HIWORD the vertical pixels added.
HLCSAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  HWND desktop = GetDesktopWindow();
  POINT a{0, 0}, b{0, 0};
  if (from && from != desktop) {
    if (!FindOrFail(from)) return 0;
    a = ClientOrigin(from);
  }
  if (to && to != desktop) {
    if (!FindOrFail(to)) return 0;
    b = ClientOrigin(to);
  }
  // Goes from one client area to the screen and on to the other. Origins (114, 133) and (100, 100)
  // give an offset of (14, 33).
  int dx = a.x - b.x, dy = a.y - b.y;
  // With null points nothing is written, but the offset is still answered.
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Zero is also a valid offset, so the cleared error lets a caller tell it from a failure.
  SetLastError(ERROR_SUCCESS);
  return MAKELONG(Word16(dx), Word16(dy));
}

HLCSAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // Scroll bars are masked out, so the caller must allow for their size itself.
  RECT in = NonClientInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
  rect->left -= in.left;
  rect->top -= in.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

HLCSAPI HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Guard g(S().mu);
  auto p = FindOrFail(parent);
  if (!p) return nullptr;
  RECT client{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!PtInRect(&client, pt)) return nullptr;
  // The first child that passes every test wins, so list order decides between overlapping ones.
  // Both pt and the child rectangles are in the parent's client coordinates.
  for (HWND h : p->children) {
    auto c = Find(h);
    if (!c || !PtInRect(&c->rect, pt)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    return h;
  }
  // Inside the parent but on no accepted child; null is kept for a point outside or a bad handle.
  return parent;
}

HLCSAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }
