// The path widener: the outline of a wide (geometric) line as GDI's WidenPath makes it, with joins,
// end caps, the miter limit and dashes.
#pragma once

#include <vector>

#include "gdi/engine/coverage.h"

namespace hlcs::gdi::cover {

struct Pen {
  double width = 1;  // in world units
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  double miterLimit = 10;
  std::vector<double> dashes;  // on and off lengths in world units; empty: solid
  bool startGap = false;
  // World to device (the linear part and the offset): pens are round in world space.
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// The most polygon points one stroke may make: a stroke that would make more is refused, not sent.
inline constexpr size_t kMaxStrokePoints = size_t(1) << 22;

enum class Widened { kDone, kUnusablePen, kTooLarge };

// The stroke of polylines in device pixels as polygons in device pixels, every one turning the
// same way: their union, filled by the winding rule, is the stroke. kUnusablePen when the pen cannot
// be used (a transform that cannot be inverted, a width that is not finite), kTooLarge (and nothing in
// `out`) when the stroke would need more than kMaxStrokePoints. Dashes wholly away from `keep` (device
// pixels) are left out; a stretch where a whole period of the pattern spans less than a device pixel is
// drawn as the line it covers.
Widened Widen(const Polys& lines, const Pen& pen, Polys& out, const RECTL* keep = nullptr);

// The pen of line attributes and a world-to-device transform.
Pen PenOf(const LINEATTRS& la, XFORMOBJ* xo);

}  // namespace hlcs::gdi::cover
