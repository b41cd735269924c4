// Lines, curves, shapes and paths of a DC: built in device space (28.4) and handed to the path hooks.
#include <algorithm>
#include <cmath>

#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
#include "gdi/engine/draw.h"
#include "win/kernel.h"

using namespace hlcs::gdi;

namespace {

// Turns GDI figure calls into paths of 28.4 device points and draws them with the DC's pen and
// brush. A figure call checks Ready, builds into the path that Target selects and finishes with
// Done: in an open path the records just collect in dc.path, otherwise DrawPath prepares pen,
// brush and clip and calls the engine. The path calls share dc.path, inPath and pathDone, so a
// path must be ended before it is stroked, filled, flattened, widened or made a region. Calls that
// continue from the current position also move dc.st.cur.
constexpr double kPi = 3.14159265358979323846;


// The pixels a path touches: those its points fall in, widened by `grow` for a wide pen.
RECTL PixelBounds(const EngPath& p, LONG grow) {
  // The shift by 4 drops the 28.4 fraction, rounding down, and the added 1 makes right and bottom
  // exclusive. With no grow, x from 24 to 40 (1.5 to 2.5) gives pixels 1 up to but not including
  // 3.
  RECTFX b = p.Bounds();
  return RECTL{(b.xLeft >> 4) - grow, (b.yTop >> 4) - grow, (b.xRight >> 4) + 1 + grow, (b.yBottom >> 4) + 1 + grow};
}

// Strokes and/or fills a finished path with the DC's pen and brush.
BOOL DrawPath(DcObj& dc, EngPath& path, bool stroke, bool fill) {
  path.Finish();
  if (path.recs.empty()) return TRUE;
  PenState pen;
  bool hasPen = stroke && PreparePen(dc, pen);
  EngBrush brush;
  bool hasBrush = fill && PrepareBrush(dc, dc.st.brush.get(), brush);
  // With neither a pen nor a brush to use, the call succeeds and draws nothing; with just one of
  // them, that half is still drawn.
  if (!hasPen && !hasBrush) return TRUE;
  LONG grow = 0;
  if (hasPen && (pen.la.fl & LA_GEOMETRIC)) {
    // The pen's width is scaled by its transform, and half of it lies on each side of the line,
    // plus one pixel to spare. Width 10 at scale 2 gives w = 20 and grow = 11. The cap keeps the
    // conversion to LONG in range.
    double w = pen.la.elWidth.e * std::hypot(pen.xo.m.eM11, pen.xo.m.eM12);
    grow = LONG(std::min(w, 1.0e6) / 2) + 1;
  }
  EngClip clip;
  const RECTL bounds = PixelBounds(path, grow);
  PrepareClip(dc, clip, bounds, LeavesPaper(dc, hasPen, hasBrush ? dc.st.brush.get() : nullptr) ? RECTL{} : bounds);
  if (clip.empty) return TRUE;  // wholly clipped away
  SURFOBJ* so = dc.device->so();
  POINTL org{dc.st.brushOrg.x, dc.st.brushOrg.y};
  MIX mix = DcMix(dc);
  FLONG options = dc.st.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  if (hasPen && hasBrush)
    return CallStrokeAndFillPath(dc.pdev(), so, path, &clip.co, &pen.xo.xo, &pen.brush.bo, &pen.la, &brush.bo, &org,
                                 mix, options);
  if (hasBrush) return CallFillPath(dc.pdev(), so, path, &clip.co, &brush.bo, &org, mix, options);
  return CallStrokePath(dc.pdev(), so, path, &clip.co, &pen.xo.xo, &pen.brush.bo, &org, &pen.la, mix);
}

// Where a figure goes: the DC's open path (which may hold no more than a page may), or a path drawn at once.
struct Target {
  DcObj& dc;
  // Used only when no path is open. It dies with the Target, so whatever was built in it is drawn
  // by Done or not at all.
  EngPath own;
  EngPath& path() { return dc.inPath ? *dc.path : own; }
  BOOL Done(bool stroke, bool fill) {
    // In an open path stroke and fill are ignored: the result only tells whether the path still
    // fits its limit.
    if (dc.inPath) return PathFits(dc) ? TRUE : FALSE;
    return DrawPath(dc, own, stroke, fill);
  }
};

// An open path only records, so CanDraw is asked only when the figure is to be drawn at once.
bool Ready(DcObj& dc) { return dc.inPath || CanDraw(dc); }

// Points are transformed as they are added, so a change of the DC's transform while a path is open
// affects only the points that follow.
void MoveL(DcObj& dc, EngPath& p, double x, double y) { p.MoveTo(dc.ToFix(x, y)); }
void LineL(DcObj& dc, EngPath& p, double x, double y) { p.LineTo(dc.ToFix(x, y)); }
void BezierL(DcObj& dc, EngPath& p, double x1, double y1, double x2, double y2, double x3, double y3) {
  p.BezierTo(dc.ToFix(x1, y1), dc.ToFix(x2, y2), dc.ToFix(x3, y3));
}

// An elliptic arc in logical units from angle a0 by sweep (radians, counter-clockwise as seen
// with y down), as Béziers of at most 90 degrees; the pen is at its start.
void ArcL(DcObj& dc, EngPath& p, double cx, double cy, double rx, double ry, double a0, double sweep) {
  // One Bézier for each started quarter turn, and at least one. The small subtraction keeps
  // rounding from adding a piece: a full turn divides to about 4 and must not become 5.
  int n = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  double step = sweep / n;
  // The usual control-point distance for a circular arc, about 0.5523 of the radius at 90 degrees.
  // A negative step makes k negative too, so the control points follow a clockwise sweep without a
  // separate case.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < n; ++i) {
    double t0 = a0 + i * step, t1 = t0 + step;
    // The sine is subtracted because y grows downwards: angle pi/2 is the top of the ellipse, at
    // cy - ry.
    double x0 = cx + rx * std::cos(t0), y0 = cy - ry * std::sin(t0);
    double x3 = cx + rx * std::cos(t1), y3 = cy - ry * std::sin(t1);
    double x1 = x0 - k * rx * std::sin(t0), y1 = y0 - k * ry * std::cos(t0);
    double x2 = x3 + k * rx * std::sin(t1), y2 = y3 + k * ry * std::cos(t1);
    BezierL(dc, p, x1, y1, x2, y2, x3, y3);
  }
}

// The box of a shape in logical units: in compatible mode the right and bottom edges are left out.
struct Box {
  double l, t, r, b;
};
Box ShapeBox(DcObj& dc, int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  Box box{double(l), double(t), double(r), double(b)};
  Matrix m = dc.Xform(), inv;
  // In other graphics modes, or when the transform has no inverse, the ordered box is returned as
  // it is.
  if (dc.st.graphicsMode == GM_COMPATIBLE && m.Invert(inv)) {
    // The right and bottom device pixels are left out, whichever way the axes point.
    double x0, y0, x1, y1;
    m.Apply(box.l, box.t, x0, y0);
    m.Apply(box.r, box.b, x1, y1);
    // One pixel comes off in device space and the result is mapped back. At scale 2, 10..20
    // becomes 20..40, then 20..39, and returns as 10..19.5. The outer max keeps a box of no width
    // from turning inside out.
    double dl = std::min(x0, x1), dt = std::min(y0, y1);
    double dr = std::max(dl, std::max(x0, x1) - 1), db = std::max(dt, std::max(y0, y1) - 1);
    inv.Apply(dl, dt, box.l, box.t);
    inv.Apply(dr, db, box.r, box.b);
  }
  return box;
}

BOOL Lines(DcObj& dc, const POINT* pts, size_t n, bool fromCurrent) {
  if (!pts) return FALSE;
  if (!Ready(dc)) return FALSE;
  Target tg{dc, {}};
  EngPath& p = tg.path();
  if (fromCurrent) {
    // In an open path the line continues from the path's own last point, so the current position
    // is added only for a path drawn at once.
    if (!dc.inPath) MoveL(dc, p, dc.st.cur.x, dc.st.cur.y);
  } else {
    // A single point makes no line yet counts as success; no points at all is a failure.
    if (n < 2) return n == 0 ? FALSE : TRUE;
    MoveL(dc, p, pts[0].x, pts[0].y);
  }
  for (size_t i = fromCurrent ? 0 : 1; i < n; ++i) LineL(dc, p, pts[i].x, pts[i].y);
  // Kept in logical units, and set before Done, so the position moves even if the drawing then
  // fails.
  if (fromCurrent && n) dc.st.cur = pts[n - 1];
  return tg.Done(true, false);
}

BOOL Beziers(DcObj& dc, const POINT* pts, DWORD n, bool fromCurrent) {
  // From the current position the points come in threes; otherwise one start point precedes the
  // threes, so 4 or 7 pass and 5 fails. The test also ensures that pts[0] exists when it is read
  // below.
  if (!pts || (fromCurrent ? n % 3 != 0 : (n < 1 || (n - 1) % 3 != 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Ready(dc)) return FALSE;
  Target tg{dc, {}};
  EngPath& p = tg.path();
  DWORD i = 0;
  if (fromCurrent) {
    if (!dc.inPath) MoveL(dc, p, dc.st.cur.x, dc.st.cur.y);
  } else {
    MoveL(dc, p, pts[0].x, pts[0].y);
    i = 1;
  }
  for (; i + 2 < n; i += 3)
    BezierL(dc, p, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
  if (fromCurrent && n) dc.st.cur = pts[n - 1];
  return tg.Done(true, false);
}

BOOL Polygons(DcObj& dc, const POINT* pts, const INT* counts, int polys) {
  if (!pts || !counts || polys <= 0) return FALSE;
  if (!Ready(dc)) return FALSE;
  Target tg{dc, {}};
  EngPath& p = tg.path();
  size_t at = 0;
  for (int k = 0; k < polys; ++k) {
    // Leaving here skips Done, so a polygon drawn at once shows none of its figures, while an open
    // path keeps those already added.
    if (counts[k] < 2) return FALSE;
    MoveL(dc, p, pts[at].x, pts[at].y);
    for (int i = 1; i < counts[k]; ++i) LineL(dc, p, pts[at + size_t(i)].x, pts[at + size_t(i)].y);
    p.CloseFigure();
    at += size_t(counts[k]);
  }
  // All polygons share one path, so the fill mode works across them: in alternate mode, an area
  // covered by two of them is left unfilled.
  return tg.Done(true, true);
}

// Arc, chord and pie: 0 open arc, 1 chord, 2 pie.
BOOL ArcShape(DcObj& dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2, int kind, bool arcTo) {
  if (!Ready(dc)) return FALSE;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  double cx = (double(l) + r) / 2, cy = (double(t) + b) / 2, rx = (double(r) - l) / 2, ry = (double(b) - t) / 2;
  // An empty box succeeds without drawing or moving the current position, and the divisions by the
  // radii below never see zero.
  if (rx <= 0 || ry <= 0) return TRUE;
  // Dividing by the radii turns the ellipse into a unit circle, so the angles are those ArcL
  // expects. For the box 0,0 to 200,100, the point (200,0) gives 45 degrees, and the arc starts at
  // about (170.7, 14.6).
  double a0 = std::atan2(-(y1 - cy) / ry, (x1 - cx) / rx), a1 = std::atan2(-(y2 - cy) / ry, (x2 - cx) / rx);
  double sweep = a1 - a0;
  // The arc always runs counter-clockwise: from 90 degrees to 0 the difference is -90, so the
  // sweep becomes 270. Equal angles give the full ellipse.
  if (sweep <= 0) sweep += 2 * kPi;
  Target tg{dc, {}};
  EngPath& p = tg.path();
  double sx = cx + rx * std::cos(a0), sy = cy - ry * std::sin(a0);
  if (arcTo) {
    if (!dc.inPath) MoveL(dc, p, dc.st.cur.x, dc.st.cur.y);
    LineL(dc, p, sx, sy);
  } else if (kind == 2) {
    // Starting at the centre gives the first radius as a line; CloseFigure then adds the second
    // one from the arc's end.
    MoveL(dc, p, cx, cy);
    LineL(dc, p, sx, sy);
  } else {
    MoveL(dc, p, sx, sy);
  }
  ArcL(dc, p, cx, cy, rx, ry, a0, sweep);
  if (kind) p.CloseFigure();
  // The position becomes the arc's end, rounded to whole logical units. The clamp keeps the value
  // within what llround can return before Sat narrows it.
  if (arcTo)
    dc.st.cur = POINT{Sat(std::llround(std::clamp(cx + rx * std::cos(a0 + sweep), -3.0e9, 3.0e9))),
                      Sat(std::llround(std::clamp(cy - ry * std::sin(a0 + sweep), -3.0e9, 3.0e9)))};
  return tg.Done(true, kind != 0);
}

}  // namespace

HLCSAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.cur;
    dc.st.cur = POINT{x, y};
    // An open path needs its own move, because the calls that draw from the current position add
    // no start point to it.
    if (dc.inPath) MoveL(dc, *dc.path, x, y);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!pt) return FALSE;
    *pt = dc.st.cur;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) {
    POINT p{x, y};
    return Lines(dc, &p, 1, true);
  });
}

HLCSAPI BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count) {
  // A negative count is refused before the cast, which would turn it into a huge size.
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return count < 0 ? FALSE : Lines(dc, pts, size_t(count), false); });
}

HLCSAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return Lines(dc, pts, count, true); });
}

HLCSAPI BOOL WINAPI PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!pts || !counts) return FALSE;
    if (!Ready(dc)) return FALSE;
    Target tg{dc, {}};
    EngPath& p = tg.path();
    size_t at = 0;
    for (DWORD k = 0; k < polys; ++k) {
      // As in Polygons, a short figure ends the call before Done, so nothing is drawn at once.
      if (counts[k] < 2) return FALSE;
      MoveL(dc, p, pts[at].x, pts[at].y);
      for (DWORD i = 1; i < counts[k]; ++i) LineL(dc, p, pts[at + i].x, pts[at + i].y);
      at += counts[k];
    }
    return tg.Done(true, false);
  });
}

HLCSAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* pts, DWORD count) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return Beziers(dc, pts, count, false); });
}

HLCSAPI BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* pts, DWORD count) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return Beziers(dc, pts, count, true); });
}

HLCSAPI BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int count) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) {
    INT n = count;
    return Polygons(dc, pts, &n, 1);
  });
}

HLCSAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return Polygons(dc, pts, counts, polys); });
}

HLCSAPI BOOL WINAPI Rectangle(HDC hdc, int l, int t, int r, int b) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!Ready(dc)) return FALSE;
    Box x = ShapeBox(dc, l, t, r, b);
    Target tg{dc, {}};
    EngPath& p = tg.path();
    MoveL(dc, p, x.l, x.t);
    LineL(dc, p, x.r, x.t);
    LineL(dc, p, x.r, x.b);
    LineL(dc, p, x.l, x.b);
    // Closing draws the fourth side and joins the outline at its first corner instead of leaving
    // two line ends there.
    p.CloseFigure();
    return tg.Done(true, true);
  });
}

HLCSAPI BOOL WINAPI Ellipse(HDC hdc, int l, int t, int r, int b) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!Ready(dc)) return FALSE;
    Box x = ShapeBox(dc, l, t, r, b);
    Target tg{dc, {}};
    EngPath& p = tg.path();
    double cx = (x.l + x.r) / 2, cy = (x.t + x.b) / 2, rx = (x.r - x.l) / 2, ry = (x.b - x.t) / 2;
    // The outline starts at the rightmost point, which is angle 0 for ArcL, and goes round in four
    // Béziers.
    MoveL(dc, p, cx + rx, cy);
    ArcL(dc, p, cx, cy, rx, ry, 0, 2 * kPi);
    p.CloseFigure();
    return tg.Done(true, true);
  });
}

HLCSAPI BOOL WINAPI RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!Ready(dc)) return FALSE;
    Box x = ShapeBox(dc, l, t, r, b);
    // Half the corner size, whatever its sign, but no more than half the box: a corner width of 50
    // in a box 30 wide gives rx = 15, and the two corners meet.
    double rx = std::min(std::fabs(double(w)) / 2, (x.r - x.l) / 2), ry = std::min(std::fabs(double(h)) / 2, (x.b - x.t) / 2);
    Target tg{dc, {}};
    EngPath& p = tg.path();
    MoveL(dc, p, x.l + rx, x.t);
    LineL(dc, p, x.r - rx, x.t);
    // The outline runs clockwise, so each corner sweeps by -pi/2: this one goes from the top
    // (pi/2) to the right side (0), and the next starts where the following line ends.
    ArcL(dc, p, x.r - rx, x.t + ry, rx, ry, kPi / 2, -kPi / 2);
    LineL(dc, p, x.r, x.b - ry);
    ArcL(dc, p, x.r - rx, x.b - ry, rx, ry, 0, -kPi / 2);
    LineL(dc, p, x.l + rx, x.b);
    ArcL(dc, p, x.l + rx, x.b - ry, rx, ry, -kPi / 2, -kPi / 2);
    LineL(dc, p, x.l, x.t + ry);
    ArcL(dc, p, x.l + rx, x.t + ry, rx, ry, kPi, -kPi / 2);
    p.CloseFigure();
    return tg.Done(true, true);
  });
}

HLCSAPI BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, 0, false); });
}
HLCSAPI BOOL WINAPI ArcTo(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, 0, true); });
}
HLCSAPI BOOL WINAPI Chord(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, 1, false); });
}
HLCSAPI BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) { return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, 2, false); });
}

// --- paths ---

HLCSAPI BOOL WINAPI BeginPath(HDC hdc) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    // Any earlier path, open or finished, is dropped here.
    dc.path = std::make_unique<EngPath>();
    dc.inPath = true;
    dc.pathDone = false;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI EndPath(HDC hdc) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!dc.inPath) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    // From here the path counts as finished: figures are drawn at once again, and pathDone lets
    // the path be used.
    dc.path->Finish();
    dc.inPath = false;
    dc.pathDone = true;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI AbortPath(HDC hdc) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    dc.path.reset();
    // Both flags are cleared along with the path, since pathDone is taken elsewhere to mean that
    // dc.path exists. Without a path the call still succeeds.
    dc.inPath = dc.pathDone = false;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI CloseFigure(HDC hdc) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!dc.inPath) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    dc.path->CloseFigure();
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI FlattenPath(HDC hdc) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!dc.pathDone) return FALSE;
    auto flat = std::make_unique<EngPath>();
    for (const auto& poly : dc.path->Flatten()) {
      if (poly.empty()) continue;
      // Back to 28.4 by rounding to the nearest sixteenth: 2.53 becomes 40, which is 2.5.
      auto fix = [](double v) { return FIX(std::lround(v * 16)); };
      flat->MoveTo(POINTFIX{fix(poly[0].first), fix(poly[0].second)});
      for (size_t i = 1; i < poly.size(); ++i) flat->LineTo(POINTFIX{fix(poly[i].first), fix(poly[i].second)});
    }
    flat->Finish();
    // PathFits is given the DC, so the new path must be in place before the check.
    dc.path = std::move(flat);
    return PathFits(dc) ? TRUE : FALSE;
  });
}

namespace {
BOOL UsePath(HDC hdc, bool stroke, bool fill) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!dc.pathDone || !dc.path) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    // Checked before the path is taken, so a DC that cannot draw keeps its path for a later call.
    if (!CanDraw(dc)) return FALSE;
    // Drawing uses the path up, even when DrawPath fails: a second StrokePath then ends with
    // ERROR_CAN_NOT_COMPLETE.
    std::unique_ptr<EngPath> p = std::move(dc.path);
    dc.pathDone = false;
    // A filled path closes its open figures.
    if (fill)
      for (auto& r : p->recs)
        if (r.flags & PD_ENDSUBPATH) r.flags |= PD_CLOSEFIGURE;
    return DrawPath(dc, *p, stroke, fill);
  });
}
}  // namespace

HLCSAPI BOOL WINAPI StrokePath(HDC hdc) { return UsePath(hdc, true, false); }
HLCSAPI BOOL WINAPI FillPath(HDC hdc) { return UsePath(hdc, false, true); }
// Open figures are closed for the fill before drawing, so the stroke includes the closing lines as
// well.
HLCSAPI BOOL WINAPI StrokeAndFillPath(HDC hdc) { return UsePath(hdc, true, true); }

HLCSAPI HRGN WINAPI PathToRegion(HDC hdc) {
  auto dc = FindDc(hdc);
  if (!dc || !dc->pathDone || !dc->path) return nullptr;
  auto o = std::make_shared<RegionObj>();
  o->type = OBJ_REGION;
  // The region is made from the flattened path's device coordinates, and the fill mode decides
  // which overlapping parts belong to it.
  o->rgn = Region::FromPolygons(dc->path->Flatten(), dc->st.polyFillMode == WINDING);
  // The region now stands in for the path, which is used up as it is by stroking or filling.
  dc->path.reset();
  dc->pathDone = false;
  return static_cast<HRGN>(AddObject(o));
}

HLCSAPI BOOL WINAPI PolyDraw(HDC hdc, const POINT* pts, const BYTE* types, int count) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!pts || !types || count < 0) return FALSE;
    // Every type is checked before anything is drawn: Béziers come in threes.
    for (int i = 0; i < count; ++i) {
      // The close flag may be combined with a line or Bézier type, so it is masked off before
      // comparing.
      BYTE t = types[i] & ~PT_CLOSEFIGURE;
      if (t == PT_BEZIERTO) {
        if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
            (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
          return FALSE;
        // Skips the two points just checked; the loop's own step then goes to the next type.
        i += 2;
      } else if (t != PT_MOVETO && t != PT_LINETO) {
        return FALSE;
      }
    }
    if (!Ready(dc)) return FALSE;
    Target tg{dc, {}};
    EngPath& p = tg.path();
    if (!dc.inPath) MoveL(dc, p, dc.st.cur.x, dc.st.cur.y);
    for (int i = 0; i < count; ++i) {
      BYTE t = types[i] & ~PT_CLOSEFIGURE;
      if (t == PT_MOVETO) {
        MoveL(dc, p, pts[i].x, pts[i].y);
      } else if (t == PT_LINETO) {
        LineL(dc, p, pts[i].x, pts[i].y);
      } else {
        BezierL(dc, p, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
        i += 2;
      }
      // After a Bézier, i already stands at its third point, so both the current position and the
      // close flag come from the curve's end point.
      dc.st.cur = pts[i];
      if (types[i] & PT_CLOSEFIGURE) p.CloseFigure();
    }
    return tg.Done(true, false);
  });
}

HLCSAPI BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD r, FLOAT startAngle, FLOAT sweepAngle) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    // NaN and infinity are refused here because the clamp below could not make a usable angle of
    // NaN.
    if (r > 0x7FFFFFFF || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return FALSE;
    if (!Ready(dc)) return FALSE;
    Target tg{dc, {}};
    EngPath& p = tg.path();
    // Degrees become radians, and the sweep is held to ten turns either way, which limits ArcL to
    // 40 Béziers.
    double a0 = startAngle * kPi / 180, sweep = std::clamp(double(sweepAngle), -3600.0, 3600.0) * kPi / 180;
    double rad = double(r);
    if (!dc.inPath) MoveL(dc, p, dc.st.cur.x, dc.st.cur.y);
    // The line to the arc's start is drawn even when the sweep is 0 and no arc follows.
    LineL(dc, p, x + rad * std::cos(a0), y - rad * std::sin(a0));
    if (sweep != 0) ArcL(dc, p, x, y, rad, rad, a0, sweep);
    double ex = x + rad * std::cos(a0 + sweep), ey = y - rad * std::sin(a0 + sweep);
    // The centre and radius together can reach 4294967294, more than a LONG holds, so the end goes
    // through Sat. It uses the limited sweep and so matches the drawn arc.
    dc.st.cur = POINT{Sat(std::llround(ex)), Sat(std::llround(ey))};
    return tg.Done(true, false);
  });
}

HLCSAPI BOOL WINAPI WidenPath(HDC hdc) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!dc.pathDone || !dc.path) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return FALSE;
    }
    PenState pen;
    if (!PreparePen(dc, pen)) return FALSE;
    // Widening works on a copy of the line attributes, which the cosmetic case below changes.
    LINEATTRS la = pen.la;
    if (!(la.fl & LA_GEOMETRIC)) {
      // A cosmetic pen widens as one pixel wide.
      la.fl |= LA_GEOMETRIC;
      la.elWidth.e = 1;
      la.fl &= ~LA_STYLED;
      // With the identity transform, the width of 1 set above means one device pixel, whatever the
      // DC's scale.
      pen.xo.m = XFORML{1, 0, 0, 1, 0, 0};
    }
    auto wide = std::make_unique<EngPath>();
    // The result is built in a separate path, so a failure here leaves dc.path as it was.
    if (!hlcs::gdi::WidenPath(*dc.path, la, &pen.xo.xo, nullptr, *wide)) return FALSE;
    dc.path = std::move(wide);
    return PathFits(dc) ? TRUE : FALSE;
  });
}
