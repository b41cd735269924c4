// Regions over pixman, and the scan conversion of polygons into regions.
#include "gdi/engine/region.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "win/gdi.h"

namespace hlcs::gdi {

namespace {
// Pixman keeps 32-bit coordinates; regions are limited to this range so sums cannot overflow.
constexpr LONG kLimit = 1 << 27;
LONG Clamp(LONG v) { return std::max(-kLimit, std::min(kLimit, v)); }
}  // namespace

Region::Region(const RECTL& rc) {
  LONG l = Clamp(std::min(rc.left, rc.right)), r = Clamp(std::max(rc.left, rc.right));
  LONG t = Clamp(std::min(rc.top, rc.bottom)), b = Clamp(std::max(rc.top, rc.bottom));
  if (l < r && t < b) pixman_region32_init_rect(&r_, l, t, unsigned(r - l), unsigned(b - t));
  else pixman_region32_init(&r_);
}

int Region::Kind() const {
  int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&r_));
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECTL Region::Bounds() const {
  if (Empty()) return RECTL{0, 0, 0, 0};
  const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&r_));
  return RECTL{b->x1, b->y1, b->x2, b->y2};
}

std::vector<RECTL> Region::Rects() const {
  int n = 0;
  const pixman_box32_t* b = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&r_), &n);
  std::vector<RECTL> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) out.push_back(RECTL{b[i].x1, b[i].y1, b[i].x2, b[i].y2});
  return out;
}

bool Region::Contains(const RECTL& rc) const {
  if (rc.left >= rc.right || rc.top >= rc.bottom) return true;
  pixman_box32_t box{rc.left, rc.top, rc.right, rc.bottom};
  return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&r_), &box) == PIXMAN_REGION_IN;
}

bool Region::ContainsPoint(LONG x, LONG y) const {
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&r_), x, y, nullptr);
}

void Region::Offset(LONG dx, LONG dy) {
  if (Empty()) return;
  RECTL b = Bounds();
  if (int64_t(b.left) + dx < -kLimit || int64_t(b.right) + dx > kLimit || int64_t(b.top) + dy < -kLimit ||
      int64_t(b.bottom) + dy > kLimit) {
    pixman_region32_clear(&r_);
    return;
  }
  pixman_region32_translate(&r_, dx, dy);
}

void Region::Xor(const Region& o) {
  Region a = *this, b = o;
  a.Subtract(o);
  b.Subtract(*this);
  *this = a;
  Union(b);
}

void Region::Combine(const Region& o, int mode) {
  switch (mode) {
    case RGN_AND: Intersect(o); break;
    case RGN_OR: Union(o); break;
    case RGN_XOR: Xor(o); break;
    case RGN_DIFF: Subtract(o); break;
    case RGN_COPY: *this = o; break;
  }
}

Region Region::FromRects(const std::vector<RECTL>& rects) {
  Region out;
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rects.size());
  for (const RECTL& r : rects) {
    LONG l = Clamp(std::min(r.left, r.right)), rr = Clamp(std::max(r.left, r.right));
    LONG t = Clamp(std::min(r.top, r.bottom)), b = Clamp(std::max(r.top, r.bottom));
    if (l < rr && t < b) boxes.push_back(pixman_box32_t{l, t, rr, b});
  }
  if (boxes.empty()) return out;
  // pixman validates the boxes into a region whatever their order and overlap.
  pixman_region32_fini(&out.r_);
  pixman_region32_init_rects(&out.r_, boxes.data(), int(boxes.size()));
  return out;
}

namespace {

// AxisAlignedBox - the corners of a polygon that is one rectangle with edges along the axes (four corners, or five
// with the first repeated), as its least and greatest x and y; false for any other polygon.
bool AxisAlignedBox(const std::vector<std::pair<double, double>>& poly, double& x0, double& y0, double& x1,
                    double& y1) {
  size_t n = poly.size();
  if (n == 5 && poly[4] == poly[0]) n = 4;
  if (n != 4) return false;
  for (const auto& [x, y] : poly)
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // Either the first edge is vertical and the second horizontal, or the other way round.
  const auto &a = poly[0], &b = poly[1], &c = poly[2], &d = poly[3];
  bool vertical = a.first == b.first && b.second == c.second && c.first == d.first && d.second == a.second;
  bool horizontal = a.second == b.second && b.first == c.first && c.second == d.second && d.first == a.first;
  if (!vertical && !horizontal) return false;
  x0 = std::min(a.first, c.first);
  x1 = std::max(a.first, c.first);
  y0 = std::min(a.second, c.second);
  y1 = std::max(a.second, c.second);
  return true;
}

}  // namespace

Region Region::FromPolygons(const std::vector<std::vector<std::pair<double, double>>>& polys, bool winding,
                           const RECTL* limit) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  constexpr LONG kScanLimit = 1 << 20;
  RECTL lim = limit ? *limit : RECTL{-kScanLimit, -kScanLimit, kScanLimit, kScanLimit};
  // One rectangle along the axes (a clip rectangle, a simple region moved or scaled) stays a rectangle: the pixels
  // whose centres lie inside, from its first column and row to the first beyond, as the scan below finds them.
  double bx0, by0, bx1, by1;
  if (polys.size() == 1 && AxisAlignedBox(polys[0], bx0, by0, bx1, by1)) {
    double l = std::max<double>(lim.left, std::ceil(bx0 - 0.5)), r = std::min<double>(lim.right, std::ceil(bx1 - 0.5));
    double t = std::max<double>(lim.top, std::ceil(by0 - 0.5)), b = std::min<double>(lim.bottom, std::ceil(by1 - 0.5));
    if (l >= r || t >= b) return Region();
    return Region(RECTL{LONG(l), LONG(t), LONG(r), LONG(b)});
  }
  std::vector<Edge> edges;
  for (const auto& poly : polys) {
    if (poly.size() < 3) continue;
    for (size_t i = 0; i < poly.size(); ++i) {
      auto a = poly[i], b = poly[(i + 1) % poly.size()];
      if (!std::isfinite(a.first) || !std::isfinite(a.second) || !std::isfinite(b.first) || !std::isfinite(b.second))
        return Region();
      if (a.second == b.second) continue;
      int dir = a.second < b.second ? 1 : -1;
      if (dir < 0) std::swap(a, b);
      edges.push_back(Edge{a.first, a.second, b.first, b.second, dir});
    }
  }
  Region out;
  if (edges.empty()) return out;
  // Scan lines from the top edge down, with the edges that cross each: edges sorted by their top,
  // the active ones kept while they last.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  double top = edges.front().y0, bottom = edges.front().y1;
  for (const auto& e : edges) bottom = std::max(bottom, e.y1);
  LONG y0 = PixelWithin(std::floor(top), lim.top, lim.bottom);
  LONG y1 = PixelWithin(std::ceil(bottom), lim.top, lim.bottom);
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> xs;
  std::vector<pixman_box32_t> boxes;
  size_t next = 0;
  for (LONG y = y0; y < y1; ++y) {
    double cy = y + 0.5;
    while (next < edges.size() && edges[next].y0 <= cy) active.push_back(&edges[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= cy; }),
                 active.end());
    xs.clear();
    for (const Edge* e : active)
      if (cy >= e->y0) xs.emplace_back(e->x0 + (cy - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind = winding ? wind + xs[i].second : wind ^ 1;
      if (wind == 0) continue;
      LONG l = PixelWithin(std::ceil(xs[i].first - 0.5), lim.left, lim.right);
      LONG r = PixelWithin(std::ceil(xs[i + 1].first - 0.5), lim.left, lim.right);
      if (l < r) boxes.push_back(pixman_box32_t{l, y, r, y + 1});
    }
  }
  if (!boxes.empty()) {
    pixman_region32_t tmp;
    pixman_region32_init_rects(&tmp, boxes.data(), int(boxes.size()));
    pixman_region32_union(&out.r_, &out.r_, &tmp);
    pixman_region32_fini(&tmp);
  }
  return out;
}

}  // namespace hlcs::gdi
