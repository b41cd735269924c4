// Rectangle sets and the rectangle functions of the window system.
#include "user/rect_set.h"

#include <algorithm>
#include <climits>

#include "win/user.h"

namespace hlcs::user {
namespace {

// The parts of a that lie outside b (up to four rectangles).
void Cut(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i;
  // When the two don't meet, i comes back as all zeros and can't be used for cutting, so a is
  // passed on whole.
  if (!RectIntersect(a, b, i)) {
    out.push_back(a);
    return;
  }
  // The top and bottom strips take the full width of a, the side strips only the height of i, so
  // the pieces never share a corner. Cutting {2,3,5,6} out of {0,0,10,10} gives {0,0,10,3},
  // {0,6,10,10}, {0,3,2,6} and {5,3,10,6}. When b covers a, nothing is pushed.
  if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}

}  // namespace

bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// All four values are computed before out is written, so out may be a or b itself. Rectangles that
// only touch don't intersect: {0,0,5,5} and {5,0,9,5} give left 5 and right 5, which is empty.
bool RectIntersect(const RECT& a, const RECT& b, RECT& out) {
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (RectEmpty(out)) {
    out = {0, 0, 0, 0};
    return false;
  }
  return true;
}

// Keeps the stored rectangles disjoint by appending only what none of them covers yet. With
// {0,0,10,10} stored, adding {5,0,15,10} stores just {10,0,15,10}.
void RectSet::Add(const RECT& r) {
  if (RectEmpty(r)) return;
  std::vector<RECT> pieces{r};
  for (const RECT& have : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) Cut(p, have, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void RectSet::Subtract(const RECT& r) {
  if (RectEmpty(r)) return;
  std::vector<RECT> next;
  // Pieces cut from disjoint rectangles are disjoint too, so no further check is needed.
  for (const RECT& have : rects_) Cut(have, r, next);
  rects_.swap(next);
}

// An empty r meets nothing and so empties the set.
void RectSet::ClipTo(const RECT& r) {
  std::vector<RECT> next;
  for (const RECT& have : rects_) {
    RECT i;
    if (RectIntersect(have, r, i)) next.push_back(i);
  }
  rects_.swap(next);
}

void RectSet::Offset(int dx, int dy) {
  for (RECT& r : rects_) OffsetRect(&r, dx, dy);
}

RECT RectSet::Bounds() const {
  if (rects_.empty()) return {0, 0, 0, 0};
  // Starts inside out so that the first rectangle replaces all four edges; an empty set has to
  // return before this.
  RECT b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

}  // namespace hlcs::user

using hlcs::user::RectEmpty;
using hlcs::user::RectIntersect;

HLCSAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

HLCSAPI BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

HLCSAPI BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

HLCSAPI BOOL WINAPI IsRectEmpty(const RECT* rect) { return !rect || RectEmpty(*rect); }

// A point on the right or bottom edge is outside, as for every rectangle of the window system.
HLCSAPI BOOL WINAPI PtInRect(const RECT* rect, POINT pt) {
  return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

HLCSAPI BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Negative amounts shrink, and may turn the rectangle inside out: {0,0,4,4} by -3 becomes
// {3,3,1,1}, which RectEmpty counts as empty.
HLCSAPI BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

HLCSAPI BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  return RectIntersect(*a, *b, *dst);
}

HLCSAPI BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Both tests come before dst is written, since dst may be a or b. An empty rectangle adds
  // nothing, wherever it lies.
  bool ea = RectEmpty(*a), eb = RectEmpty(*b);
  if (ea && eb) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  if (ea) *dst = *b;
  else if (eb) *dst = *a;
  else *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return TRUE;
}

HLCSAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// SubtractRect - a minus b when what is left is still a rectangle, else a itself.
HLCSAPI BOOL WINAPI SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a, i;
  if (RectIntersect(*a, *b, i)) {
    // b must span a's full height or width and reach one of its edges. For a {0,0,10,10} and b
    // {6,-5,20,20}, i is {6,0,10,10} and r becomes {0,0,6,10}. A band through the middle would
    // leave two pieces, so r stays a.
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *dst = r;
  if (RectEmpty(r)) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  return TRUE;
}

HLCSAPI int WINAPI MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  // Widened before the sign changes, because -INT_MIN doesn't fit an int. For 7 * 1 / -2, half is
  // 1 and (7 + 1) / -2 gives -4.
  long long half = (c < 0 ? -static_cast<long long>(c) : c) / 2;
  // Round half away from zero.
  long long q = (p < 0 ? p - half : p + half) / c;
  if (q > INT_MAX || q < INT_MIN) return -1;
  return static_cast<int>(q);
}
