// Coverage of fills, cosmetic lines and spans: cairo 1-bit masks tile by tile, our own line stepper,
// and pixman regions made from span lists.
#include "gdi/engine/coverage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hlcs::gdi::cover {
namespace {

// Masks are made at most this large; bigger fills are done tile by tile.
constexpr LONG kTileCols = 8192, kTileRows = 1024;
// A Bézier is cut into at most this many lines.
constexpr int kMaxCurveSteps = 64;

using Pt = std::pair<double, double>;

// A NaN or infinite coordinate would spoil the box arithmetic and the casts to integers, so both
// the fill and the line stepper test points with this first.
bool Finite(const Pt& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

// Edges that merely touch do not count as outside, because the comparisons are strict; a shape
// lying exactly on a border is still processed.
struct Box {
  double l, t, r, b;
  bool Outside(const Box& o) const { return r < o.l || l > o.r || b < o.t || t > o.b; }
};

// Needs at least one point, since the first one seeds the box. FillSpans calls it only for three
// points or more, Flatten with exactly four.
Box BoxOf(const std::vector<Pt>& pts) {
  Box b{pts[0].first, pts[0].second, pts[0].first, pts[0].second};
  for (const auto& p : pts) {
    b.l = std::min(b.l, p.first);
    b.r = std::max(b.r, p.first);
    b.t = std::min(b.t, p.second);
    b.b = std::max(b.b, p.second);
  }
  return b;
}

// Sutherland-Hodgman against one edge of a box: points inside when `in` holds.
template <class In, class Cut>
void ClipEdge(std::vector<Pt>& poly, std::vector<Pt>& tmp, In in, Cut cut) {
  tmp.clear();
  size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Pt& a = poly[i];
    // The modulo pairs the last point with the first, so the closing edge is cut too.
    const Pt& b = poly[(i + 1) % n];
    bool ia = in(a), ib = in(b);
    // Walking the edges in order keeps the outline's direction. Cutting (-2,0), (2,0), (2,4) at x
    // >= 0 gives (0,0), (2,0), (2,4), (0,2): an entering edge adds only its crossing, a leaving
    // edge adds its start and then its crossing.
    if (ia) tmp.push_back(a);
    if (ia != ib) tmp.push_back(cut(a, b));
  }
  // Only now may the lists change places, as the loop holds references into poly. The old storage
  // stays in tmp for the next edge.
  poly.swap(tmp);
}

// A closed polygon cut to a box: the winding of every point inside the box is kept.
void ClipToBox(std::vector<Pt>& poly, const Box& box) {
  std::vector<Pt> tmp;
  auto atX = [](const Pt& a, const Pt& b, double x) {
    // The divisor cannot be zero: a cut is asked for only when one end lies inside the edge and
    // the other outside, so their x values differ.
    double t = (x - a.first) / (b.first - a.first);
    return Pt{x, a.second + t * (b.second - a.second)};
  };
  auto atY = [](const Pt& a, const Pt& b, double y) {
    double t = (y - a.second) / (b.second - a.second);
    return Pt{a.first + t * (b.first - a.first), y};
  };
  ClipEdge(poly, tmp, [&](const Pt& p) { return p.first >= box.l; }, [&](const Pt& a, const Pt& b) { return atX(a, b, box.l); });
  if (poly.empty()) return;
  ClipEdge(poly, tmp, [&](const Pt& p) { return p.first <= box.r; }, [&](const Pt& a, const Pt& b) { return atX(a, b, box.r); });
  if (poly.empty()) return;
  ClipEdge(poly, tmp, [&](const Pt& p) { return p.second >= box.t; }, [&](const Pt& a, const Pt& b) { return atY(a, b, box.t); });
  if (poly.empty()) return;
  ClipEdge(poly, tmp, [&](const Pt& p) { return p.second <= box.b; }, [&](const Pt& a, const Pt& b) { return atY(a, b, box.b); });
}

// The set pixels of a cairo A1 mask as spans, at an offset.
void ReadMask(cairo_surface_t* s, LONG ox, LONG oy, Spans& out) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s),
      h = cairo_image_surface_get_height(s);
  int words = (w + 31) / 32;
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = data + size_t(y) * size_t(stride);
    LONG runStart = -1;
    for (int wi = 0; wi < words; ++wi) {
      uint32_t word;
      // Copied rather than read through a cast pointer, which avoids alignment and aliasing
      // trouble.
      memcpy(&word, row + 4 * wi, 4);
      // Native order: on a little-endian machine pixel 0 is the lowest bit.
      if (word == 0 && runStart < 0) continue;
      // A full word inside an open run changes nothing, just as an empty word outside a run does
      // not; only words where a run may start or end are looked at bit by bit.
      if (word == 0xFFFFFFFFu && runStart >= 0) continue;
      for (int bit = 0; bit < 32; ++bit) {
        int x = wi * 32 + bit;
        // The last word may hold padding bits past the width, and they must not become pixels.
        // With w = 40, the second word gives only bits 0 to 7.
        if (x >= w) break;
        bool on = (word >> bit) & 1;
        if (on && runStart < 0) runStart = x;
        if (!on && runStart >= 0) {
          out.push_back(Span{oy + y, ox + runStart, ox + x});
          runStart = -1;
        }
      }
    }
    // A run that reaches the right edge has no clear pixel to end it, so it is closed here at the
    // width.
    if (runStart >= 0) out.push_back(Span{oy + y, ox + runStart, ox + w});
  }
}

}  // namespace

Polys Flatten(const EngPath& path, const RECTL* keep) {
  Polys out;
  Box k{};
  // The box is grown by two pixels on each side, so a curve just beyond the edge is still
  // flattened properly and not replaced by its chord.
  if (keep) k = Box{double(keep->left) - 2, double(keep->top) - 2, double(keep->right) + 2, double(keep->bottom) + 2};
  // Path coordinates are 28.4 fixed point: 24 becomes 1.5 pixels.
  auto pt = [](POINTFIX p) { return Pt(p.x / 16.0, p.y / 16.0); };
  for (const auto& r : path.recs) {
    size_t i = 0;
    if (r.flags & PD_BEGINSUBPATH) {
      if (r.pts.empty()) continue;
      out.emplace_back();
      out.back().pts.push_back(pt(r.pts[0]));
      i = 1;
    }
    // Points that come before any subpath has begun have no polygon to join and are dropped. A
    // later record without PD_BEGINSUBPATH carries on the last polygon.
    if (out.empty()) continue;
    auto& poly = out.back();
    if (r.flags & PD_BEZIERS) {
      // Each curve takes three points and starts at the last point already stored; one or two left
      // over at the end of a record are ignored.
      for (; i + 2 < r.pts.size(); i += 3) {
        Pt p0 = poly.pts.back(), p1 = pt(r.pts[i]), p2 = pt(r.pts[i + 1]), p3 = pt(r.pts[i + 2]);
        if (keep) {
          // A Bézier stays within the hull of its four control points, so if their box is outside,
          // the whole curve is.
          Box cb = BoxOf({p0, p1, p2, p3});
          if (cb.Outside(k)) {
            poly.pts.push_back(p3);
            continue;
          }
        }
        double len = std::hypot(p1.first - p0.first, p1.second - p0.second) +
                     std::hypot(p2.first - p1.first, p2.second - p1.second) +
                     std::hypot(p3.first - p2.first, p3.second - p2.second);
        // The number of lines grows with the square root of the control polygon's length: 100
        // pixels give 20 lines, and 1024 or more give the maximum of 64. The last step has t = 1,
        // which yields p3 exactly, so neighbouring curves join without a gap.
        int steps = std::isfinite(len) ? int(std::clamp(std::sqrt(len) * 2.0, 1.0, double(kMaxCurveSteps))) : 1;
        for (int s = 1; s <= steps; ++s) {
          double t = double(s) / steps, u = 1 - t;
          double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          poly.pts.emplace_back(a * p0.first + b * p1.first + c * p2.first + d * p3.first,
                                a * p0.second + b * p1.second + c * p2.second + d * p3.second);
        }
      }
    } else {
      for (; i < r.pts.size(); ++i) poly.pts.push_back(pt(r.pts[i]));
    }
    if (r.flags & PD_CLOSEFIGURE) poly.closed = true;
  }
  return out;
}

void FillSpans(const Polys& polys, bool winding, const RECTL& limit, Spans& out) {
  // The area the polygons can touch within the limit.
  std::vector<Box> boxes(polys.size());
  std::vector<bool> use(polys.size(), false);
  Box all{0, 0, 0, 0};
  bool any = false;
  for (size_t i = 0; i < polys.size(); ++i) {
    const auto& p = polys[i].pts;
    // Fewer than three points enclose nothing. Polygons with a bad coordinate are left out whole,
    // and the others are still filled.
    if (p.size() < 3 || !std::all_of(p.begin(), p.end(), Finite)) continue;
    boxes[i] = BoxOf(p);
    use[i] = true;
    // The first usable polygon seeds the total; otherwise the initial zero box would pull the
    // origin into it.
    if (!any) all = boxes[i];
    all = Box{std::min(all.l, boxes[i].l), std::min(all.t, boxes[i].t), std::max(all.r, boxes[i].r),
              std::max(all.b, boxes[i].b)};
    any = true;
  }
  if (!any) return;
  LONG l = PixelWithin(std::floor(all.l), limit.left, limit.right);
  LONG r = PixelWithin(std::ceil(all.r), limit.left, limit.right);
  LONG t = PixelWithin(std::floor(all.t), limit.top, limit.bottom);
  LONG b = PixelWithin(std::ceil(all.b), limit.top, limit.bottom);
  if (l >= r || t >= b) return;
  std::vector<Pt> work;
  for (LONG ty = t; ty < b; ty += kTileRows) {
    LONG th = std::min<LONG>(kTileRows, b - ty);
    for (LONG tx = l; tx < r; tx += kTileCols) {
      LONG tw = std::min<LONG>(kTileCols, r - tx);
      // The tile is grown by one pixel so that the edges ClipToBox adds along the border fall
      // outside the mask and cannot affect its pixels.
      Box tile{double(tx) - 1, double(ty) - 1, double(tx) + tw + 1, double(ty) + th + 1};
      cairo_surface_t* s = nullptr;
      cairo_t* cr = nullptr;
      for (size_t i = 0; i < polys.size(); ++i) {
        if (!use[i]) continue;
        // A polygon wholly left, above or below the tile adds nothing there; one wholly to its
        // right adds nothing either (scan lines run left to right inside the tile only).
        if (boxes[i].Outside(tile)) continue;
        work = polys[i].pts;
        // Cutting also keeps the coordinates small, which matters because cairo holds them in
        // fixed point of limited range.
        ClipToBox(work, tile);
        if (work.size() < 3) continue;
        // The mask is made only once a polygon really reaches the tile, so empty tiles cost no
        // memory.
        if (!cr) {
          s = cairo_image_surface_create(CAIRO_FORMAT_A1, int(tw), int(th));
          cr = cairo_create(s);
          cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
          cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        }
        cairo_move_to(cr, work[0].first - tx, work[0].second - ty);
        for (size_t k = 1; k < work.size(); ++k) cairo_line_to(cr, work[k].first - tx, work[k].second - ty);
        // All polygons go into one path and are filled together after the loop, so the fill rule
        // applies across them: a hole can be a polygon of its own.
        cairo_close_path(cr);
      }
      if (!cr) continue;
      cairo_fill(cr);
      if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) ReadMask(s, tx, ty, out);
      cairo_destroy(cr);
      cairo_surface_destroy(s);
    }
  }
}

void CosmeticSpans(const Polys& polys, const CosmeticStyle& style, const RECTL& limit, Spans& out) {
  // The style as on and off runs of pixels.
  std::vector<double> runs;
  double period = 0;
  for (LONG d : style.dashes) {
    // Each run is at least one pixel, so the period is above zero whenever there are runs, and
    // fmod in the lookup has a valid divisor.
    double px = std::max(1.0, std::fabs(double(d)) * style.pixelsPerUnit);
    runs.push_back(px);
    period += px;
  }
  if (runs.size() % 2) {
    // An odd count repeats once more so that on and off alternate.
    size_t n = runs.size();
    // Lengths 3, 1, 2 become 3, 1, 2, 3, 1, 2 with a period of 12. The size is saved first because
    // the vector grows in the loop.
    for (size_t i = 0; i < n; ++i) runs.push_back(runs[i]);
    period *= 2;
  }
  double state = 0;  // pixels advanced along the figure, for the style
  auto on = [&](double pos) {
    if (style.alternate) return (int64_t(pos) & 1) == 0;
    if (runs.empty()) return true;
    double p = std::fmod(pos, period);
    bool drawing = !style.startGap;
    for (double len : runs) {
      if (p < len) return drawing;
      p -= len;
      drawing = !drawing;
    }
    return drawing;
  };
  auto put = [&](int64_t x, int64_t y) {
    if (x < limit.left || x >= limit.right || y < limit.top || y >= limit.bottom) return;
    // Pixels arriving left to right on a row lengthen the last span; a line stepped leftwards
    // gives one span for each pixel.
    if (!out.empty() && out.back().y == y && out.back().x1 == x) {
      ++out.back().x1;
      return;
    }
    out.push_back(Span{LONG(y), LONG(x), LONG(x + 1)});
  };
  for (const auto& poly : polys) {
    size_t n = poly.pts.size();
    if (n < 2 && !poly.closed) continue;
    // A closed figure has one more segment, from its last point back to the first.
    size_t segs = poly.closed ? n : n - 1;
    for (size_t sIdx = 0; sIdx < segs; ++sIdx) {
      Pt a = poly.pts[sIdx], b = poly.pts[(sIdx + 1) % n];
      if (!Finite(a) || !Finite(b)) continue;
      // The clamp keeps the cast to 64 bits defined and leaves room for the differences taken
      // below.
      auto clampPx = [](double v) { return int64_t(std::floor(std::clamp(v, -4.0e12, 4.0e12))); };
      int64_t x0 = clampPx(a.first), y0 = clampPx(a.second), x1 = clampPx(b.first), y1 = clampPx(b.second);
      int64_t dx = x1 - x0, dy = y1 - y0, adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
      int64_t steps = std::max(adx, ady);
      if (steps == 0) continue;
      bool xMajor = adx >= ady;
      int64_t sgn = (xMajor ? dx : dy) < 0 ? -1 : 1;
      int64_t major0 = xMajor ? x0 : y0;
      // Steps whose major coordinate lies within the limit (the rest are off the surface).
      int64_t lo = xMajor ? limit.left : limit.top, hi = (xMajor ? limit.right : limit.bottom) - 1;
      // The loop is narrowed to the visible steps, so a very long line costs no more than the
      // limit's size. With columns 0 to 99, a line from x = -5 going right starts at step 5; one
      // from x = 120 going left starts at step 21.
      int64_t iA = sgn > 0 ? lo - major0 : major0 - hi, iB = sgn > 0 ? hi - major0 : major0 - lo;
      iA = std::max<int64_t>(iA, 0);
      // Ending at steps - 1 leaves out the segment's last pixel, which the next segment draws as
      // its first, so joints are not drawn twice.
      iB = std::min<int64_t>(iB, steps - 1);
      for (int64_t i = iA; i <= iB; ++i) {
        // The minor coordinate rounds the exact line at this step.
        __int128 num = __int128(i) * (xMajor ? dy : dx);
        int64_t den = steps;
        int64_t minor = int64_t((num >= 0 ? num + den / 2 : num - den / 2) / den);
        int64_t x = xMajor ? x0 + sgn * i : x0 + minor, y = xMajor ? y0 + minor : y0 + sgn * i;
        if (on(state + double(i))) put(x, y);
      }
      // The full length is added even when steps were cut off by the limit, so the dashes do not
      // shift with the clipping.
      state += double(steps);
    }
  }
}

// Empty spans are left out; overlapping ones may be passed, as the region merges them.
Region SpansToRegion(const Spans& spans) {
  std::vector<RECTL> rects;
  rects.reserve(spans.size());
  for (const auto& s : spans)
    if (s.x0 < s.x1) rects.push_back(RECTL{s.x0, s.y, s.x1, s.y + 1});
  return Region::FromRects(rects);
}

}  // namespace hlcs::gdi::cover
