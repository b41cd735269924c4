// The pixels a drawing covers: fills through cairo into 1-bit masks, cosmetic lines by our own stepper,
// glyph bits, and the widened outline of wide lines; as span lists and pixman regions.
#pragma once

#include <utility>
#include <vector>

#include "gdi/engine/engine.h"

namespace hlcs::gdi::cover {

// A polygon in device pixels (double precision), and whether it is a closed figure.
struct Poly {
  std::vector<std::pair<double, double>> pts;
  bool closed = false;
};
using Polys = std::vector<Poly>;

// Pixels [x0, x1) of row y.
struct Span {
  LONG y, x0, x1;
};
using Spans = std::vector<Span>;

// The subpaths of a path as polylines in device pixels, its Béziers cut into lines. Curves wholly
// outside `keep` (with their control points) become their chord: what they enclose lies outside.
Polys Flatten(const EngPath& path, const RECTL* keep = nullptr);

// The pixels whose centres the polygons fill (every figure closed), by the winding or alternate rule,
// within `limit`: cairo without antialiasing into 1-bit masks, tile by tile.
void FillSpans(const Polys& polys, bool winding, const RECTL& limit, Spans& out);

// How cosmetic lines are styled: the style array in style units, pixels per style unit.
struct CosmeticStyle {
  std::vector<LONG> dashes;  // alternating on and off lengths in style units; empty: solid
  bool startGap = false;
  bool alternate = false;    // every other pixel
  double pixelsPerUnit = 1;
};

// The pixels of one-pixel lines along the polylines: each segment from its first pixel up to, not
// including, its last (the last pixel of an open figure is not drawn), within `limit`.
void CosmeticSpans(const Polys& polys, const CosmeticStyle& style, const RECTL& limit, Spans& out);

// The region of a span list, built in one call.
Region SpansToRegion(const Spans& spans);

}  // namespace hlcs::gdi::cover
