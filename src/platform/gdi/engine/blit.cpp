// The engine's bit-block transfers into bitmaps: EngBitBlt, EngCopyBits, EngStretchBlt, EngStretchBltROP
// and EngEraseSurface, clipped, with ROP4, masks, patterns, colour translation and stretching.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/driver/host.h"
#include "gdi/engine/engine.h"
#include "gdi/engine/raster.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

using raster::View;

// The source pixel (of sw) under the centre of destination pixel i (of dw).
int64_t Under(int64_t i, int64_t sw, int64_t dw) {
  return int64_t((__int128(2 * i + 1) * sw) / (__int128(2) * dw));
}

LONG Sat64(int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// A copy of part of a view (when source and destination are one surface and may overlap).
struct Snapshot {
  std::vector<BYTE> bytes;
  View view;
  bool Take(const View& from, LONG y0, LONG y1) {
    y0 = std::max<LONG>(y0, 0);
    y1 = std::min<LONG>(y1, from.cy);
    if (y0 >= y1) return false;
    size_t stride = size_t(from.delta < 0 ? -int64_t(from.delta) : from.delta);
    bytes.resize(stride * size_t(y1 - y0));
    for (LONG y = y0; y < y1; ++y) memcpy(bytes.data() + stride * size_t(y - y0), from.Row(y), stride);
    view = from;
    view.delta = LONG(stride);
    view.scan0 = bytes.data() - int64_t(stride) * y0;  // rows keep their numbers
    return true;
  }
};

std::vector<LONG> OffsetMap(LONG d0, LONG d1, LONG s0, LONG limit) {
  std::vector<LONG> m(size_t(std::max<LONG>(d1 - d0, 0)), -1);
  for (int64_t i = 0; i < int64_t(m.size()); ++i) {
    int64_t s = int64_t(s0) + i;
    if (s >= 0 && s < limit) m[size_t(i)] = LONG(s);
  }
  return m;
}

// A transfer in hand: its surfaces as views, its brush as a pattern, which of them the ROP4 reads, and the
// destination (and, stretching, source) rectangle ordered.
struct BltPlan {
  ROP4 rop4 = 0;
  ULONG fg = 0, bg = 0;  // the operations where the mask is 1 and where it is 0
  View dst, sv, mv;
  raster::Pattern pat;
  bool needSrc = false, needPat = false, useMask = false;
  RECTL d{}, s{};
  bool stretch = false, mirrorX = false, mirrorY = false;
};

// One axis of a transfer: the ordered destination from d0, dn long, over sn source pixels when stretching,
// maybe mirrored.
struct Axis {
  LONG d0;
  int64_t dn, sn;
  bool mirror;
};

Axis XAxis(const BltPlan& p) {
  return {p.d.left, int64_t(p.d.right) - p.d.left, int64_t(p.s.right) - p.s.left, p.mirrorX};
}
Axis YAxis(const BltPlan& p) {
  return {p.d.top, int64_t(p.d.bottom) - p.d.top, int64_t(p.s.bottom) - p.s.top, p.mirrorY};
}

// BindViews - the destination, and the source, mask and pattern the ROP4 reads; false when one cannot be read or
// drawn on.
bool BindViews(BltPlan& p, SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, const POINTL* ptSrc, const RECTL* rcSrc,
               BRUSHOBJ* bo, const POINTL* ptBrush) {
  if (!p.dst.Bind(trg)) return false;  // a device surface: the engine cannot draw on it
  p.needSrc = raster::UsesSource(p.fg) || raster::UsesSource(p.bg);
  p.needPat = raster::UsesPattern(p.fg) || raster::UsesPattern(p.bg);
  if (p.needSrc && (!src || !p.sv.Bind(src))) return false;
  if (p.needSrc && !rcSrc && !ptSrc) return false;
  p.useMask = p.fg != p.bg && mask;
  if (p.useMask && (!p.mv.Bind(mask) || p.mv.bpp != 1)) return false;
  return !p.needPat || raster::MakePattern(bo, p.dst, ptBrush, p.pat);
}

// OrderRects - the destination rectangle ordered, and a stretch's source rectangle; a stretch mirrors when one
// rectangle is inverted. False when either is empty.
bool OrderRects(BltPlan& p, const RECTL& rcTrg, const RECTL* rcSrc) {
  p.d = Ordered(rcTrg);
  if (p.d.left == p.d.right || p.d.top == p.d.bottom) return false;
  p.stretch = rcSrc != nullptr;
  if (!rcSrc) return true;
  p.mirrorX = (rcTrg.left > rcTrg.right) != (rcSrc->left > rcSrc->right);
  p.mirrorY = (rcTrg.top > rcTrg.bottom) != (rcSrc->top > rcSrc->bottom);
  p.s = Ordered(*rcSrc);
  return p.s.left != p.s.right && p.s.top != p.s.bottom;
}

// RunRop4 - the ROP4 to run: without a mask, a pattern's foreground decides between the two operations; without
// either, the foreground operation applies everywhere.
ULONG RunRop4(const BltPlan& p) {
  if (p.fg != p.bg && !p.useMask && (!p.needPat || p.pat.fore.empty())) return p.fg | (p.fg << 8);
  return p.rop4;
}

// FillSpans - a fill without source or mask, span by span.
void FillSpans(BltPlan& p, const std::vector<RECTL>& rects) {
  ULONG r4 = RunRop4(p);
  for (const auto& r : rects)
    for (LONG y = r.top; y < r.bottom; ++y) raster::FillSpan(p.dst, y, r.left, r.right, p.pat, r4);
}

// Bounds - the smallest rectangle that holds every one of the (at least one) rectangles.
RECTL Bounds(const std::vector<RECTL>& rects) {
  RECTL area = rects[0];
  for (const auto& r : rects) {
    area.left = std::min(area.left, r.left);
    area.top = std::min(area.top, r.top);
    area.right = std::max(area.right, r.right);
    area.bottom = std::max(area.bottom, r.bottom);
  }
  return area;
}

// AxisMap - the source (or mask) pixels of destination pixels a0 to a1 - 1 along an axis: from `origin` one for
// one, or the whole destination stretched over the source, nearest pixel centre, maybe mirrored; -1 where that
// lies outside 0 to limit - 1.
std::vector<LONG> AxisMap(const Axis& ax, bool stretch, LONG a0, LONG a1, LONG origin, LONG limit) {
  if (!stretch) return OffsetMap(a0, a1, Sat64(int64_t(origin) + (a0 - ax.d0)), limit);
  std::vector<LONG> m(size_t(a1 - a0), -1);
  for (LONG a = a0; a < a1; ++a) {
    int64_t k = Under(int64_t(a) - ax.d0, ax.sn, ax.dn);
    int64_t v = int64_t(origin) + (ax.mirror ? ax.sn - 1 - k : k);
    if (v >= 0 && v < limit) m[size_t(a - a0)] = LONG(v);
  }
  return m;
}

// The source and mask pixels of the clipped area's columns and rows.
struct Maps {
  std::vector<LONG> x, y, maskX, maskY;
};

// MapSource - the source's columns and rows of the clipped area; a source on the destination surface is read
// from a copy of the rows it gives. False when it gives none.
bool MapSource(BltPlan& p, const RECTL& area, const POINTL* ptSrc, Maps& m, Snapshot& snap) {
  m.x = AxisMap(XAxis(p), p.stretch, area.left, area.right, p.stretch ? p.s.left : ptSrc->x, p.sv.cx);
  m.y = AxisMap(YAxis(p), p.stretch, area.top, area.bottom, p.stretch ? p.s.top : ptSrc->y, p.sv.cy);
  if (p.sv.scan0 != p.dst.scan0) return true;
  LONG lo = INT32_MAX, hi = -1;
  for (LONG y : m.y) {
    if (y < 0) continue;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  if (hi < 0 || !snap.Take(p.sv, lo, hi + 1)) return false;
  p.sv = snap.view;
  return true;
}

// MapMask - the mask's columns and rows of the clipped area: the mask covers the destination from the mask point
// (stretching: as the source does).
void MapMask(const BltPlan& p, const RECTL& area, const POINTL* ptMask, Maps& m) {
  POINTL mp = ptMask ? *ptMask : POINTL{0, 0};
  m.maskX = AxisMap(XAxis(p), p.stretch, area.left, area.right, mp.x, p.mv.cx);
  m.maskY = AxisMap(YAxis(p), p.stretch, area.top, area.bottom, mp.y, p.mv.cy);
}

// Halftone - a stretch halftoned: averaged source colours, dithered onto an indexed destination. Destination
// pixels under one source box share its average, which is worked out once per box and row of boxes.
class Halftone {
 public:
  Halftone(const BltPlan& p, const raster::Xlate& xl, const RECTL& area, const POINTL* htOrg);
  void Run(const std::vector<RECTL>& rects);

 private:
  // The source pixels k0 to k1 - 1 along an axis under one destination pixel.
  struct Box {
    int64_t k0, k1;
    bool operator==(const Box&) const = default;
  };
  static Box BoxOf(int64_t i, int64_t s, int64_t d) {
    int64_t k0 = i * s / d;
    return Box{k0, std::max(k0 + 1, (i + 1) * s / d)};
  }
  // Red, green and blue summed over samples of a source box, and the samples counted.
  struct Sums {
    uint64_t r = 0, g = 0, b = 0, n = 0;
  };
  Sums Sample(const Box& xb, const Box& yb) const;
  bool Average(const Box& xb, const Box& yb, ULONG& out) const;
  void AverageRow(const RECTL& r, const Box& yb);
  void PutBits(BYTE* drow, const RECTL& r, LONG y) const;
  void PutPixels(BYTE* drow, const RECTL& r, LONG y) const;

  const BltPlan& p_;
  const raster::Xlate& xl_;
  LONG areaLeft_;
  POINTL org_;
  bool dither_;
  ULONG max_;
  std::vector<ULONG> levels_;  // the device value of each grey level the ordered dither picks between
  std::vector<Box> colBox_;
  // Per column of the row of boxes in hand: the device value, or (dithering) the grey scaled to 64 steps a
  // level; `has_` 0 where the box holds no source pixel.
  std::vector<ULONG> value_;
  std::vector<BYTE> has_;
};

Halftone::Halftone(const BltPlan& p, const raster::Xlate& xl, const RECTL& area, const POINTL* htOrg)
    : p_(p),
      xl_(xl),
      areaLeft_(area.left),
      org_(htOrg ? *htOrg : POINTL{0, 0}),
      dither_(p.dst.Indexed() && p.dst.bpp <= 4),
      max_(p.dst.Mask()) {
  if (dither_)
    for (ULONG l = 0; l <= max_; ++l) levels_.push_back(raster::FromRgb(p.dst, (l * 255 / max_) * 0x010101));
  size_t columns = size_t(area.right - area.left);
  colBox_.resize(columns);
  int64_t sw = int64_t(p.s.right) - p.s.left, dw = int64_t(p.d.right) - p.d.left;
  for (LONG x = area.left; x < area.right; ++x)
    colBox_[size_t(x - area.left)] = BoxOf(int64_t(x) - p.d.left, sw, dw);
  value_.resize(columns);
  has_.resize(columns);
}

// Sample - the colours of at most 16 x 16 samples of a source box, summed.
Halftone::Sums Halftone::Sample(const Box& xb, const Box& yb) const {
  const View& sv = p_.sv;
  Sums sums;
  int64_t stepX = std::max<int64_t>(1, (xb.k1 - xb.k0) / 16), stepY = std::max<int64_t>(1, (yb.k1 - yb.k0) / 16);
  for (int64_t ky = yb.k0; ky < yb.k1; ky += stepY) {
    int64_t sy = p_.mirrorY ? p_.s.bottom - 1 - ky : p_.s.top + ky;
    if (sy < 0 || sy >= sv.cy) continue;
    const BYTE* srow = sv.Row(LONG(sy));
    for (int64_t kx = xb.k0; kx < xb.k1; kx += stepX) {
      int64_t sx = p_.mirrorX ? p_.s.right - 1 - kx : p_.s.left + kx;
      if (sx < 0 || sx >= sv.cx) continue;
      ULONG c = xl_.Colour(sv.GetIn(srow, LONG(sx)));
      sums.r += (c >> 16) & 0xFF;
      sums.g += (c >> 8) & 0xFF;
      sums.b += c & 0xFF;
      ++sums.n;
    }
  }
  return sums;
}

// Average - a source box's average colour as a device value, or (dithering) as a grey of 64 steps a level;
// false when the box holds no source pixel.
bool Halftone::Average(const Box& xb, const Box& yb, ULONG& out) const {
  Sums sums = Sample(xb, yb);
  uint64_t n = sums.n;
  if (!n) return false;
  ULONG rgb = ULONG((sums.r / n) << 16 | (sums.g / n) << 8 | (sums.b / n));
  if (!dither_) {
    out = raster::FromRgb(p_.dst, rgb);
    return true;
  }
  ULONG luma = (((rgb >> 16) & 0xFF) * 306 + ((rgb >> 8) & 0xFF) * 601 + (rgb & 0xFF) * 117) >> 10;
  out = luma * max_ * 64 / 255;
  return true;
}

// AverageRow - the averages of a row of boxes over the columns of a clip rectangle; a column under the same box
// as the one before takes its value.
void Halftone::AverageRow(const RECTL& r, const Box& yb) {
  for (LONG x = r.left; x < r.right; ++x) {
    size_t i = size_t(x - areaLeft_);
    if (x > r.left && colBox_[i] == colBox_[i - 1]) {
      value_[i] = value_[i - 1];
      has_[i] = has_[i - 1];
    } else {
      has_[i] = Average(colBox_[i], yb, value_[i]);
    }
  }
}

// PutBits - a row of one bit a pixel, whole bytes at a time: a pixel is the lighter level where its grey (0 to 64)
// lies above the threshold.
void Halftone::PutBits(BYTE* drow, const RECTL& r, LONG y) const {
  ULONG threshold[8];
  for (LONG k = 0; k < 8; ++k) threshold[k] = ULONG(raster::DitherThreshold(k - org_.x, y - org_.y));
  const BYTE* has = has_.data();
  const ULONG* value = value_.data();
  BYTE bits = 0, set = 0;
  for (LONG x = r.left; x < r.right; ++x) {
    size_t i = size_t(x - areaLeft_);
    BYTE bit = BYTE(0x80 >> (x & 7));
    if (has[i]) {
      set |= bit;
      if (levels_[value[i] > threshold[x & 7] ? 1 : 0] & 1) bits |= bit;
    }
    if ((x & 7) == 7 || x + 1 == r.right) {
      BYTE& b = drow[x >> 3];
      b = BYTE((b & ~set) | (bits & set));
      bits = set = 0;
    }
  }
}

// PutPixels - a row pixel by pixel; dithering, by ordered dither between the nearest darker and lighter levels of
// grey.
void Halftone::PutPixels(BYTE* drow, const RECTL& r, LONG y) const {
  const BYTE* has = has_.data();
  const ULONG* value = value_.data();
  for (LONG x = r.left; x < r.right; ++x) {
    size_t i = size_t(x - areaLeft_);
    if (!has[i]) continue;
    ULONG v = value[i];
    if (dither_) {
      ULONG t = ULONG(raster::DitherThreshold(x - org_.x, y - org_.y));
      v = levels_[std::min(v / 64 + (v % 64 > t ? 1 : 0), max_)];
    }
    p_.dst.PutIn(drow, x, v);
  }
}

// Run - each row of each clip rectangle, averaging again where the row of boxes changes.
void Halftone::Run(const std::vector<RECTL>& rects) {
  int64_t sh = int64_t(p_.s.bottom) - p_.s.top, dh = int64_t(p_.d.bottom) - p_.d.top;
  for (const auto& r : rects) {
    Box last{-1, -1};
    for (LONG y = r.top; y < r.bottom; ++y) {
      Box yb = BoxOf(int64_t(y) - p_.d.top, sh, dh);
      if (!(yb == last)) AverageRow(r, yb);
      last = yb;
      BYTE* drow = p_.dst.Row(y);
      if (dither_ && p_.dst.bpp == 1)
        PutBits(drow, r, y);
      else
        PutPixels(drow, r, y);
    }
  }
}

// RunTransfer - the source, mask and pattern through the ROP4 into each clip rectangle.
void RunTransfer(BltPlan& p, const raster::Xlate& xl, const RECTL& area, const Maps& m,
                 const std::vector<RECTL>& rects) {
  raster::Transfer t;
  t.dst = &p.dst;
  t.src = p.needSrc ? &p.sv : nullptr;
  t.xlate = &xl;
  t.mask = p.useMask ? &p.mv : nullptr;
  t.pattern = p.needPat ? &p.pat : nullptr;
  t.rop4 = RunRop4(p);
  t.xmap = &m.x;
  t.ymap = &m.y;
  t.maskXmap = &m.maskX;
  t.maskYmap = &m.maskY;
  t.rcLeft = area.left;
  t.rcTop = area.top;
  for (const auto& r : rects) t.Run(r);
}

// Blt - the transfer of a source (maybe stretched) through an optional mask and brush into a clipped
// destination. `rcSrc` null: a same-size transfer from `ptSrc`.
BOOL Blt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo, const RECTL* rcTrg,
         const POINTL* ptSrc, const RECTL* rcSrc, const POINTL* ptMask, BRUSHOBJ* bo, const POINTL* ptBrush,
         ROP4 rop4, ULONG mode, const POINTL* htOrg) {
  if (!trg || !rcTrg) return FALSE;
  BltPlan p;
  p.rop4 = rop4;
  p.fg = rop4 & 0xFF;
  p.bg = (rop4 >> 8) & 0xFF;
  if (p.fg == 0xAA && p.bg == 0xAA) return TRUE;
  if (!BindViews(p, trg, src, mask, ptSrc, rcSrc, bo, ptBrush)) return FALSE;
  if (!OrderRects(p, *rcTrg, rcSrc)) return TRUE;
  auto rects = raster::ClipRects(co, p.d, SIZEL{p.dst.cx, p.dst.cy});
  if (rects.empty()) return TRUE;
  if (!p.needSrc && !p.useMask) {
    FillSpans(p, rects);
    return TRUE;
  }
  // The columns and rows mapped are those of the clipped area only.
  RECTL area = Bounds(rects);
  Maps m;
  Snapshot snap;
  if (p.needSrc && !MapSource(p, area, ptSrc, m, snap)) return TRUE;
  if (p.useMask) MapMask(p, area, ptMask, m);
  raster::Xlate xl(p.needSrc ? p.sv : p.dst, p.dst, xlo);
  if (p.needSrc && p.stretch && mode == HALFTONE && p.fg == 0xCC && p.bg == 0xCC)
    Halftone(p, xl, area, htOrg).Run(rects);
  else
    RunTransfer(p, xl, area, m, rects);
  return TRUE;
}

}  // namespace
}  // namespace hlcs::gdi

using namespace hlcs::gdi;

HLCSAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (!pso || !prcl) return FALSE;
  raster::View v;
  if (!v.Bind(pso)) return FALSE;
  raster::Pattern pat;
  pat.color = iColor & v.Mask();
  RECTL r = Ordered(*prcl);
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, v.cx);
  r.bottom = std::min<LONG>(r.bottom, v.cy);
  for (LONG y = r.top; y < r.bottom; ++y) raster::FillSpan(v, y, r.left, r.right, pat, 0xF0F0);
  return TRUE;
}

HLCSAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       ROP4 rop4) {
  try {
    return Blt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, nullptr, pptlMask, pbo, pptlBrush, rop4 & 0xFFFF,
               COLORONCOLOR, nullptr);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                         POINTL* pptlSrc) {
  if (!psoSrc || !pptlSrc) return FALSE;
  try {
    return Blt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, nullptr, 0xCCCC,
               COLORONCOLOR, nullptr);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT*, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  if (!psoSrc || !prclSrc) return FALSE;
  try {
    return Blt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, nullptr, prclSrc, pptlMask, pbo, pptlHTOrg,
               rop4 & 0xFFFF, iMode, pptlHTOrg);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                           POINTL* pptlMask, ULONG iMode) {
  // A mask lets the source through where it is 1.
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                          nullptr, psoMask ? 0xAACC : 0xCCCC);
}
