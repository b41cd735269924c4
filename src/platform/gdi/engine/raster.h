// The engine's pixel work: surfaces as rows of pixels, colour conversion through palettes and
// XLATEOBJs, ROP3 evaluation, patterns, and the one transfer loop that EngBitBlt, EngCopyBits,
// EngStretchBlt and every fill end in.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/engine/engine.h"
#include "win/ddi.h"

namespace hlcs::gdi::raster {

// A bitmap surface as rows of pixels. Pixel values are palette indices for 1, 4 and 8 bpp, 5-5-5
// words for 16 bpp and 0x00RRGGBB for 24 and 32 bpp (24-bpp memory order blue, green, red).
struct View {
  BYTE* scan0 = nullptr;
  LONG delta = 0;
  LONG cx = 0, cy = 0;
  ULONG bpp = 0;
  const EngPalette* palette = nullptr;  // an indexed surface's colours, when known

  // False for a surface without bits, an unknown format or rows that do not fit its stride.
  bool Bind(const SURFOBJ* so);
  BYTE* Row(LONG y) const { return scan0 + int64_t(y) * delta; }
  ULONG Get(LONG x, LONG y) const { return GetIn(Row(y), x); }
  ULONG GetIn(const BYTE* row, LONG x) const {
    switch (bpp) {
      case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
      case 4: return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
      case 8: return row[x];
      case 16: return ULONG(row[2 * x] | row[2 * x + 1] << 8);
      case 24: return ULONG(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
      default: return ULONG(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | ULONG(row[4 * x + 3]) << 24);
    }
  }
  void PutIn(BYTE* row, LONG x, ULONG v) const {
    switch (bpp) {
      case 1: {
        BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
        break;
      }
      case 4:
        row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | (v & 0xF)) : BYTE((row[x >> 1] & 0x0F) | ((v & 0xF) << 4));
        break;
      case 8: row[x] = BYTE(v); break;
      case 16:
        row[2 * x] = BYTE(v);
        row[2 * x + 1] = BYTE(v >> 8);
        break;
      case 24:
        row[3 * x] = BYTE(v);
        row[3 * x + 1] = BYTE(v >> 8);
        row[3 * x + 2] = BYTE(v >> 16);
        break;
      default:
        row[4 * x] = BYTE(v);
        row[4 * x + 1] = BYTE(v >> 8);
        row[4 * x + 2] = BYTE(v >> 16);
        row[4 * x + 3] = BYTE(v >> 24);
        break;
    }
  }
  void Put(LONG x, LONG y, ULONG v) { PutIn(Row(y), x, v); }
  // The bits of a pixel value this format keeps.
  ULONG Mask() const { return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }
  bool Indexed() const { return bpp <= 8; }
};

// The colour (0x00RRGGBB) of a pixel value, and the pixel value nearest to a colour.
ULONG ToRgb(const View& v, ULONG value);
ULONG FromRgb(const View& v, ULONG rgb);

// Source pixel values to destination pixel values: a table of an XLATEOBJ, the value itself, or
// by colour between formats.
class Xlate {
 public:
  Xlate(const View& src, const View& dst, XLATEOBJ* xlo);
  ULONG operator()(ULONG v) const {
    switch (kind_) {
      case Kind::Same: return v & mask_;
      case Kind::Table: return v < table_.size() ? table_[v] : 0;
      default: return FromRgb(*dst_, ToRgb(*src_, v));
    }
  }
  bool Identity() const { return kind_ == Kind::Same; }
  // The colour (0x00RRGGBB) a source value stands for: through the table, else its own.
  ULONG Colour(ULONG v) const { return given_ ? ToRgb(*dst_, (*this)(v)) : ToRgb(*src_, v); }

 private:
  enum class Kind { Same, Table, ByColour } kind_ = Kind::Same;
  ULONG mask_ = 0xFFFFFFFFu;
  std::vector<ULONG> table_;
  bool given_ = false;  // the table is the XLATEOBJ's
  const View* src_;
  const View* dst_;
};

// ROP3 over the bits of pattern, source and destination values: result bit = rop bit number
// (P << 2 | S << 1 | D).
inline ULONG Rop3(ULONG rop, ULONG p, ULONG s, ULONG d) {
  switch (rop) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x0F: return ~p;
    case 0x66: return s ^ d;
    case 0x5A: return p ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0xA0: return p & d;
    case 0xFA: return p | d;
    case 0xC0: return p & s;
    case 0xBB: return ~s | d;
    case 0x22: return ~s & d;
    case 0x44: return s & ~d;
    default: {
      ULONG r = 0;
      for (int i = 0; i < 8; ++i)
        if ((rop >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
      return r;
    }
  }
}
inline bool UsesSource(ULONG rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
inline bool UsesPattern(ULONG rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
inline bool UsesDest(ULONG rop3) { return ((rop3 >> 1) & 0x55) != (rop3 & 0x55); }
// The ROP3 of a binary raster operation (R2_BLACK 1 ... R2_WHITE 16); 0xAA for anything else.
inline ULONG Rop2ToRop3(ULONG rop2) {
  if (rop2 < 1 || rop2 > 16) return 0xAA;
  ULONG k = rop2 - 1;
  return 0x50 * (k >> 2) + 0x05 * (k & 3);
}

// A brush as destination pixel values: one colour, or a tiled pattern anchored at an origin.
// `fore` marks the pattern's foreground pixels (the set bits of a hatch or monochrome pattern)
// for a mix whose background operation differs.
struct Pattern {
  bool solid = true;
  ULONG color = 0;
  LONG cx = 0, cy = 0;
  POINTL origin{0, 0};
  std::vector<ULONG> pixels;  // cy rows of cx values
  std::vector<BYTE> fore;     // 1 where foreground (empty: every pixel)
  ULONG At(LONG x, LONG y) const {
    if (solid) return color;
    LONG px = LONG((int64_t(x) - origin.x) % cx), py = LONG((int64_t(y) - origin.y) % cy);
    if (px < 0) px += cx;
    if (py < 0) py += cy;
    return pixels[size_t(py) * size_t(cx) + size_t(px)];
  }
  bool ForeAt(LONG x, LONG y) const {
    if (fore.empty()) return true;
    LONG px = LONG((int64_t(x) - origin.x) % cx), py = LONG((int64_t(y) - origin.y) % cy);
    if (px < 0) px += cx;
    if (py < 0) py += cy;
    return fore[size_t(py) * size_t(cx) + size_t(px)] != 0;
  }
};

// The pattern of a brush object on a destination: solid colours as they are, pattern brushes
// made by this engine from their pattern surface and colour translation (halftone patterns
// included). False for a brush the engine cannot draw.
bool MakePattern(BRUSHOBJ* bo, const View& dst, const POINTL* origin, Pattern& out);

// One transfer into the destination rectangle `rc` (already inside the destination and the clip):
// each pixel becomes ROP3(P, S, D), the ROP3 the low byte of rop4 where the mask is 1 and the high
// byte where it is 0. The source pixel of destination (x, y) is column xmap[x - rc.left] of row
// ymap(y); negative entries leave the pixel alone.
struct Transfer {
  View* dst = nullptr;
  const View* src = nullptr;
  const Xlate* xlate = nullptr;
  const View* mask = nullptr;
  const Pattern* pattern = nullptr;
  ULONG rop4 = 0xCCCC;
  // Source and mask columns per destination column, and rows per destination row.
  const std::vector<LONG>* xmap = nullptr;
  const std::vector<LONG>* maskXmap = nullptr;
  LONG rcLeft = 0, rcTop = 0;
  const std::vector<LONG>* ymap = nullptr;
  const std::vector<LONG>* maskYmap = nullptr;
  void Run(const RECTL& rc) const;
};

// Fills spans of one row with a pattern under a ROP4 whose mask is the pattern's foreground.
void FillSpan(View& dst, LONG y, LONG x0, LONG x1, const Pattern& pat, ULONG rop4);

// The parts of `bounds` a clip object leaves (none: all of it), each within the surface size.
std::vector<RECTL> ClipRects(CLIPOBJ* co, const RECTL& bounds, SIZEL surface);
// The clip object's region within the surface.
Region ClipRegion(CLIPOBJ* co, SIZEL surface);

// An ordered-dither 8x8 threshold (0..63) at a pixel, anchored at an origin.
int DitherThreshold(LONG x, LONG y);

}  // namespace hlcs::gdi::raster
