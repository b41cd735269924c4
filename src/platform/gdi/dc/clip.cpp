// Clipping of a DC: clip regions in device pixels, rectangles in logical units, clip paths.
#include <algorithm>
#include <cmath>

#include "gdi/dc/dc.h"
#include "gdi/engine/page_limits.h"
#include "win/kernel.h"

using namespace hlcs::gdi;

namespace {


// The region a DC clips to, with the metafile region of a playback, as a kind.
int ClipKind(const DcState& st) { return st.clip ? (st.clip->Empty() ? NULLREGION : st.clip->Kind()) : SIMPLEREGION; }

// Applies a region (device pixels, or none for "no clip") with a mode to the DC's clip. A clip of more than
// kMaxClipBytes is refused with ERROR_NOT_ENOUGH_QUOTA, the DC's clip left as it was.
int ApplyClip(DcObj& dc, const Region* r, int mode) {
  DcState& st = dc.st;
  std::optional<Region> clip;
  if (mode == RGN_COPY) {
    if (r) clip = *r;
  } else {
    if (!r) return ERROR;
    SIZEL size = dc.device->Size();
    clip = st.clip ? *st.clip : Region(RECTL{0, 0, size.cx, size.cy});
    clip->Combine(*r, mode);
  }
  // A metafile being played never draws outside the clip it started with.
  if (st.metaClip) {
    if (clip) clip->Intersect(*st.metaClip);
    else clip = st.metaClip;
  }
  if (clip && clip->RectCount() * sizeof(RECTL) > PageLimit(kMaxClipBytes)) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return ERROR;
  }
  st.clip = std::move(clip);
  NewClipUniq(st);
  return ClipKind(st);
}

Region LogicalRect(DcObj& dc, int l, int t, int r, int b) {
  // A rotated clip rectangle is the polygon it maps to.
  double xs[4], ys[4];
  dc.ToDevice(l, t, xs[0], ys[0]);
  dc.ToDevice(r, t, xs[1], ys[1]);
  dc.ToDevice(r, b, xs[2], ys[2]);
  dc.ToDevice(l, b, xs[3], ys[3]);
  std::vector<std::vector<std::pair<double, double>>> poly(1);
  for (int i = 0; i < 4; ++i) poly[0].emplace_back(xs[i], ys[i]);
  SIZEL size = dc.device->Size();
  RECTL limit{0, 0, size.cx, size.cy};
  return Region::FromPolygons(poly, false, &limit);
}

// MappedBox - the box holding a box's four corners mapped by `m`, rounded to whole units.
RECTL MappedBox(const Matrix& m, LONG l, LONG t, LONG r, LONG b) {
  double xs[4], ys[4];
  m.Apply(l, t, xs[0], ys[0]);
  m.Apply(r, t, xs[1], ys[1]);
  m.Apply(r, b, xs[2], ys[2]);
  m.Apply(l, b, xs[3], ys[3]);
  auto at = [](double v) { return LONG(std::lround(std::clamp(v, -1.0e9, 1.0e9))); };
  return RECTL{at(*std::min_element(xs, xs + 4)), at(*std::min_element(ys, ys + 4)),
               at(*std::max_element(xs, xs + 4)), at(*std::max_element(ys, ys + 4))};
}

// LogicalBox - a box of device pixels in the DC's logical units; false when the DC's mapping cannot be inverted.
bool LogicalBox(const DcObj& dc, const RECTL& b, RECT& out) {
  Matrix inv;
  if (!dc.Xform().Invert(inv)) return false;
  const RECTL box = MappedBox(inv, b.left, b.top, b.right, b.bottom);
  out = RECT{box.left, box.top, box.right, box.bottom};
  return true;
}

// BoundsState - the DCB_ state of a DC's bounds: accumulation on or off, and its box empty or not.
UINT BoundsState(const DcObj& dc) {
  const RECTL& b = dc.bounds;
  return (dc.boundsOn ? DCB_ENABLE : DCB_DISABLE) | (b.left < b.right && b.top < b.bottom ? DCB_SET : DCB_RESET);
}

}  // namespace

HLCSAPI int WINAPI SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

HLCSAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  return WithDc(hdc, ERROR, [&](DcObj& dc) {
    if (mode < RGN_AND || mode > RGN_COPY) return ERROR;
    if (!rgn) return ApplyClip(dc, nullptr, mode);
    auto r = Find<RegionObj>(rgn);
    if (!r) {
      SetLastError(ERROR_INVALID_HANDLE);
      return ERROR;
    }
    // Regions of a metafile being played are in the device units of the metafile's reference device.
    Region device = r->rgn;
    const Matrix& b = dc.st.playBase;
    if (b.m11 != 1 || b.m22 != 1 || b.m12 != 0 || b.m21 != 0 || b.dx != 0 || b.dy != 0) {
      std::vector<std::vector<std::pair<double, double>>> polys;
      for (const RECTL& rc : r->rgn.Rects()) {
        double x0, y0, x1, y1, x2, y2, x3, y3;
        b.Apply(rc.left, rc.top, x0, y0);
        b.Apply(rc.right, rc.top, x1, y1);
        b.Apply(rc.right, rc.bottom, x2, y2);
        b.Apply(rc.left, rc.bottom, x3, y3);
        polys.push_back({{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}});
      }
      SIZEL size = dc.device->Size();
      RECTL limit{0, 0, size.cx, size.cy};
      device = Region::FromPolygons(polys, true, &limit);
    }
    return ApplyClip(dc, &device, mode);
  });
}

HLCSAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](DcObj& dc) {
    Region r = LogicalRect(dc, left, top, right, bottom);
    return ApplyClip(dc, &r, RGN_AND);
  });
}

HLCSAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return WithDc(hdc, ERROR, [&](DcObj& dc) {
    Region r = LogicalRect(dc, left, top, right, bottom);
    return ApplyClip(dc, &r, RGN_DIFF);
  });
}

HLCSAPI int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
  return WithDc(hdc, ERROR, [&](DcObj& dc) {
    if (!dc.st.clip) return SIMPLEREGION;
    double dx, dy, ox, oy;
    dc.ToDevice(0, 0, ox, oy);
    dc.ToDevice(x, y, dx, dy);
    dc.st.clip->Offset(LONG(std::lround(std::clamp(dx - ox, -1.0e8, 1.0e8))), LONG(std::lround(std::clamp(dy - oy, -1.0e8, 1.0e8))));
    NewClipUniq(dc.st);
    return ClipKind(dc.st);
  });
}

HLCSAPI int WINAPI GetClipBox(HDC hdc, LPRECT rc) {
  return WithDc(hdc, ERROR, [&](DcObj& dc) {
    if (!rc) return ERROR;
    SIZEL size = dc.device->Size();
    Region r(RECTL{0, 0, size.cx, size.cy});
    if (dc.st.clip) r.Intersect(*dc.st.clip);
    if (!LogicalBox(dc, r.Bounds(), *rc)) return ERROR;
    return r.Empty() ? NULLREGION : r.Kind();
  });
}

HLCSAPI int WINAPI GetClipRgn(HDC hdc, HRGN rgn) {
  auto dc = FindDc(hdc);
  auto r = Find<RegionObj>(rgn);
  if (!dc || !r) return -1;
  if (!dc->st.clip) return 0;
  r->rgn = *dc->st.clip;
  return 1;
}

HLCSAPI BOOL WINAPI SelectClipPath(HDC hdc, int mode) {
  return WithDc(hdc, ERROR, [&](DcObj& dc) -> int {
    if (!dc.pathDone || !dc.path) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    SIZEL size = dc.device->Size();
    RECTL limit{0, 0, size.cx, size.cy};
    Region r = Region::FromPolygons(dc.path->Flatten(), dc.st.polyFillMode == WINDING, &limit);
    dc.path.reset();
    dc.pathDone = false;
    return ApplyClip(dc, &r, mode) != ERROR;
  });
}

HLCSAPI UINT WINAPI SetBoundsRect(HDC hdc, const RECT* rc, UINT flags) {
  return WithDc(hdc, 0u, [&](DcObj& dc) -> UINT {
    const UINT before = BoundsState(dc);
    if (flags & DCB_RESET) dc.bounds = RECTL{0, 0, 0, 0};
    if ((flags & DCB_ACCUMULATE) && rc)
      dc.bounds = BoxUnion(dc.bounds, MappedBox(dc.Xform(), rc->left, rc->top, rc->right, rc->bottom));
    if (flags & DCB_ENABLE) dc.boundsOn = true;
    if (flags & DCB_DISABLE) dc.boundsOn = false;
    return before;
  });
}

HLCSAPI UINT WINAPI GetBoundsRect(HDC hdc, LPRECT rc, UINT flags) {
  return WithDc(hdc, 0u, [&](DcObj& dc) -> UINT {
    if (!rc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const UINT state = BoundsState(dc);
    *rc = RECT{0, 0, 0, 0};
    if ((state & DCB_SET) == DCB_SET && !LogicalBox(dc, dc.bounds, *rc)) return 0;
    if (flags & DCB_RESET) dc.bounds = RECTL{0, 0, 0, 0};
    return state;
  });
}
