// Regions of device pixels: sets of rectangles with set operations, and polygons scan-converted into them.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "win/types.h"

namespace hlcs::gdi {

// PixelWithin - a device coordinate held to [lo, hi] before it becomes a LONG (NaN gives lo): a span's end far past
// the limit, even past any integer, ends at the limit.
inline LONG PixelWithin(double v, LONG lo, LONG hi) { return LONG(std::min<double>(hi, std::max<double>(lo, v))); }

class Region {
 public:
  Region() { pixman_region32_init(&r_); }
  explicit Region(const RECTL& rc);
  Region(const Region& o) {
    pixman_region32_init(&r_);
    pixman_region32_copy(&r_, &o.r_);
  }
  Region& operator=(const Region& o) {
    if (this != &o) pixman_region32_copy(&r_, &o.r_);
    return *this;
  }
  ~Region() { pixman_region32_fini(&r_); }

  bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&r_)); }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Kind() const;
  RECTL Bounds() const;
  size_t RectCount() const { return size_t(pixman_region32_n_rects(const_cast<pixman_region32_t*>(&r_))); }
  std::vector<RECTL> Rects() const;
  bool Contains(const RECTL& rc) const;
  bool ContainsPoint(LONG x, LONG y) const;
  void Intersect(const Region& o) { pixman_region32_intersect(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_)); }
  void Union(const Region& o) { pixman_region32_union(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_)); }
  void Subtract(const Region& o) { pixman_region32_subtract(&r_, &r_, const_cast<pixman_region32_t*>(&o.r_)); }
  void Xor(const Region& o);
  // Moves the region; what would leave the coordinate range is dropped with it.
  void Offset(LONG dx, LONG dy);
  // A region mode of CombineRgn (RGN_AND ... RGN_COPY) of this and o into this.
  void Combine(const Region& o, int mode);
  bool operator==(const Region& o) const {
    return pixman_region32_equal(const_cast<pixman_region32_t*>(&r_), const_cast<pixman_region32_t*>(&o.r_));
  }

  // The union of rectangles (any order, overlapping or not), built in one call.
  static Region FromRects(const std::vector<RECTL>& rects);
  // The pixels whose centres lie inside the polygons (device pixels), by the alternate or
  // winding rule, within `limit` (null: 2^20 pixels either way of the origin).
  static Region FromPolygons(const std::vector<std::vector<std::pair<double, double>>>& polys, bool winding,
                             const RECTL* limit = nullptr);

 private:
  pixman_region32_t r_;
};

}  // namespace hlcs::gdi
