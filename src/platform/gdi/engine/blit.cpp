// The engine's bit-block transfers into bitmaps: EngBitBlt, EngCopyBits, EngStretchBlt, EngStretchBltROP
// and EngEraseSurface, clipped, with ROP4, masks, patterns, colour translation and stretching.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/driver/host.h"
#include "gdi/engine/engine.h"
#include "gdi/engine/raster.h"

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

// The transfer of a source (maybe stretched) through an optional mask and brush into a clipped
// destination. `rcSrc` null: a same-size transfer from `ptSrc`.
BOOL Blt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo, const RECTL* rcTrg,
         const POINTL* ptSrc, const RECTL* rcSrc, const POINTL* ptMask, BRUSHOBJ* bo, const POINTL* ptBrush,
         ROP4 rop4, ULONG mode, const POINTL* htOrg) {
  if (!trg || !rcTrg) return FALSE;
  ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  if (fg == 0xAA && bg == 0xAA) return TRUE;
  View dst;
  if (!dst.Bind(trg)) return FALSE;  // a device surface: the engine cannot draw on it
  bool needSrc = raster::UsesSource(fg) || raster::UsesSource(bg);
  bool needPat = raster::UsesPattern(fg) || raster::UsesPattern(bg);
  View sv, mv;
  if (needSrc && (!src || !sv.Bind(src))) return FALSE;
  if (needSrc && !rcSrc && !ptSrc) return FALSE;
  bool useMask = fg != bg && mask;
  if (useMask && (!mv.Bind(mask) || mv.bpp != 1)) return FALSE;
  raster::Pattern pat;
  if (needPat && !raster::MakePattern(bo, dst, ptBrush, pat)) return FALSE;
  // Destination rectangle, ordered; a stretch mirrors when one rectangle is inverted.
  RECTL d = Ordered(*rcTrg);
  if (d.left == d.right || d.top == d.bottom) return TRUE;
  bool mirrorX = false, mirrorY = false;
  RECTL s{};
  if (rcSrc) {
    mirrorX = (rcTrg->left > rcTrg->right) != (rcSrc->left > rcSrc->right);
    mirrorY = (rcTrg->top > rcTrg->bottom) != (rcSrc->top > rcSrc->bottom);
    s = Ordered(*rcSrc);
    if (s.left == s.right || s.top == s.bottom) return TRUE;
  }
  auto rects = raster::ClipRects(co, d, SIZEL{dst.cx, dst.cy});
  if (rects.empty()) return TRUE;
  // Fills without source or mask go span by span.
  if (!needSrc && !useMask) {
    ULONG r4 = fg != bg && (!needPat || pat.fore.empty()) ? fg | (fg << 8) : rop4;
    for (const auto& r : rects)
      for (LONG y = r.top; y < r.bottom; ++y) raster::FillSpan(dst, y, r.left, r.right, pat, r4);
    return TRUE;
  }
  // The columns and rows mapped are those of the clipped area only.
  RECTL area = rects[0];
  for (const auto& r : rects) {
    area.left = std::min(area.left, r.left);
    area.top = std::min(area.top, r.top);
    area.right = std::max(area.right, r.right);
    area.bottom = std::max(area.bottom, r.bottom);
  }
  std::vector<LONG> xmap, ymap, mxmap, mymap;
  bool stretch = rcSrc != nullptr;
  int64_t dw = int64_t(d.right) - d.left, dh = int64_t(d.bottom) - d.top;
  int64_t sw = int64_t(s.right) - s.left, sh = int64_t(s.bottom) - s.top;
  // Source (or mask) columns of the clipped destination columns: from `origin` one for one, or the
  // whole destination stretched over the source rectangle, nearest pixel centre, maybe mirrored.
  auto mapCols = [&](LONG limit, LONG origin) {
    if (!stretch) return OffsetMap(area.left, area.right, Sat64(int64_t(origin) + (area.left - d.left)), limit);
    std::vector<LONG> m(size_t(area.right - area.left), -1);
    for (LONG x = area.left; x < area.right; ++x) {
      int64_t k = Under(int64_t(x) - d.left, sw, dw);
      int64_t v = int64_t(origin) + (mirrorX ? sw - 1 - k : k);
      if (v >= 0 && v < limit) m[size_t(x - area.left)] = LONG(v);
    }
    return m;
  };
  auto mapRows = [&](LONG limit, LONG origin) {
    if (!stretch) return OffsetMap(area.top, area.bottom, Sat64(int64_t(origin) + (area.top - d.top)), limit);
    std::vector<LONG> m(size_t(area.bottom - area.top), -1);
    for (LONG y = area.top; y < area.bottom; ++y) {
      int64_t k = Under(int64_t(y) - d.top, sh, dh);
      int64_t v = int64_t(origin) + (mirrorY ? sh - 1 - k : k);
      if (v >= 0 && v < limit) m[size_t(y - area.top)] = LONG(v);
    }
    return m;
  };
  Snapshot snap;
  if (needSrc) {
    xmap = mapCols(sv.cx, stretch ? s.left : ptSrc->x);
    ymap = mapRows(sv.cy, stretch ? s.top : ptSrc->y);
    // A source on the destination surface is read from a copy of the rows it gives.
    if (sv.scan0 == dst.scan0) {
      LONG lo = INT32_MAX, hi = -1;
      for (LONG y : ymap)
        if (y >= 0) {
          lo = std::min(lo, y);
          hi = std::max(hi, y);
        }
      if (hi < 0 || !snap.Take(sv, lo, hi + 1)) return TRUE;
      sv = snap.view;
    }
  }
  if (useMask) {
    // The mask covers the destination from the mask point (stretched: as the source does).
    POINTL mp = ptMask ? *ptMask : POINTL{0, 0};
    mxmap = mapCols(mv.cx, mp.x);
    mymap = mapRows(mv.cy, mp.y);
  }
  raster::Xlate xl(needSrc ? sv : dst, dst, xlo);
  // Halftoning of a stretch: averaged source colours dithered onto an indexed destination. Destination pixels
  // under one source box share its average, which is worked out once per box and row of boxes.
  if (needSrc && stretch && mode == HALFTONE && fg == 0xCC && bg == 0xCC) {
    POINTL org = htOrg ? *htOrg : POINTL{0, 0};
    struct Box {
      int64_t k0, k1;
      bool operator==(const Box&) const = default;
    };
    auto boxOf = [](int64_t i, int64_t s, int64_t d) {
      int64_t k0 = i * s / d;
      return Box{k0, std::max(k0 + 1, (i + 1) * s / d)};
    };
    bool dither = dst.Indexed() && dst.bpp <= 4;
    ULONG max = dst.Mask();
    // The device value of each grey level the ordered dither picks between.
    std::vector<ULONG> levels;
    if (dither)
      for (ULONG l = 0; l <= max; ++l) levels.push_back(raster::FromRgb(dst, (l * 255 / max) * 0x010101));
    size_t columns = size_t(area.right - area.left);
    std::vector<Box> colBox(columns);
    for (LONG x = area.left; x < area.right; ++x) colBox[size_t(x - area.left)] = boxOf(int64_t(x) - d.left, sw, dw);
    // Per column of the row of boxes in hand: the device value, or (dithering) the grey scaled to 64 steps a
    // level; `has` 0 where the box holds no source pixel.
    std::vector<ULONG> value(columns);
    std::vector<BYTE> has(columns);
    auto average = [&](const Box& xb, const Box& yb, ULONG& out) {
      // At most 16 x 16 samples of the source box.
      int64_t stepX = std::max<int64_t>(1, (xb.k1 - xb.k0) / 16), stepY = std::max<int64_t>(1, (yb.k1 - yb.k0) / 16);
      uint64_t rs = 0, gs = 0, bs = 0, n = 0;
      for (int64_t ky = yb.k0; ky < yb.k1; ky += stepY) {
        int64_t sy = mirrorY ? s.bottom - 1 - ky : s.top + ky;
        if (sy < 0 || sy >= sv.cy) continue;
        const BYTE* srow = sv.Row(LONG(sy));
        for (int64_t kx = xb.k0; kx < xb.k1; kx += stepX) {
          int64_t sx = mirrorX ? s.right - 1 - kx : s.left + kx;
          if (sx < 0 || sx >= sv.cx) continue;
          ULONG c = xl.Colour(sv.GetIn(srow, LONG(sx)));
          rs += (c >> 16) & 0xFF;
          gs += (c >> 8) & 0xFF;
          bs += c & 0xFF;
          ++n;
        }
      }
      if (!n) return false;
      ULONG rgb = ULONG((rs / n) << 16 | (gs / n) << 8 | (bs / n));
      if (!dither) {
        out = raster::FromRgb(dst, rgb);
        return true;
      }
      ULONG luma = (((rgb >> 16) & 0xFF) * 306 + ((rgb >> 8) & 0xFF) * 601 + (rgb & 0xFF) * 117) >> 10;
      out = luma * max * 64 / 255;
      return true;
    };
    for (const auto& r : rects) {
      Box last{-1, -1};
      for (LONG y = r.top; y < r.bottom; ++y) {
        Box yb = boxOf(int64_t(y) - d.top, sh, dh);
        if (!(yb == last)) {
          last = yb;
          for (LONG x = r.left; x < r.right; ++x) {
            size_t i = size_t(x - area.left);
            if (x > r.left && colBox[i] == colBox[i - 1]) {
              value[i] = value[i - 1];
              has[i] = has[i - 1];
            } else {
              has[i] = average(colBox[i], yb, value[i]);
            }
          }
        }
        BYTE* drow = dst.Row(y);
        if (dither && dst.bpp == 1) {
          // One bit a pixel, whole bytes at a time: a pixel is the lighter level where its grey (0 to 64) lies
          // above the threshold.
          ULONG threshold[8];
          for (LONG k = 0; k < 8; ++k) threshold[k] = ULONG(raster::DitherThreshold(k - org.x, y - org.y));
          BYTE bits = 0, set = 0;
          for (LONG x = r.left; x < r.right; ++x) {
            size_t i = size_t(x - area.left);
            BYTE bit = BYTE(0x80 >> (x & 7));
            if (has[i]) {
              set |= bit;
              if (levels[value[i] > threshold[x & 7] ? 1 : 0] & 1) bits |= bit;
            }
            if ((x & 7) == 7 || x + 1 == r.right) {
              BYTE& b = drow[x >> 3];
              b = BYTE((b & ~set) | (bits & set));
              bits = set = 0;
            }
          }
          continue;
        }
        for (LONG x = r.left; x < r.right; ++x) {
          size_t i = size_t(x - area.left);
          if (!has[i]) continue;
          ULONG v = value[i];
          if (dither) {
            // Ordered dither between the nearest darker and lighter levels of grey.
            ULONG t = ULONG(raster::DitherThreshold(x - org.x, y - org.y));
            v = levels[std::min(v / 64 + (v % 64 > t ? 1 : 0), max)];
          }
          dst.PutIn(drow, x, v);
        }
      }
    }
    return TRUE;
  }
  raster::Transfer t;
  t.dst = &dst;
  t.src = needSrc ? &sv : nullptr;
  t.xlate = &xl;
  t.mask = useMask ? &mv : nullptr;
  t.pattern = needPat ? &pat : nullptr;
  t.rop4 = rop4;
  t.xmap = &xmap;
  t.ymap = &ymap;
  t.maskXmap = &mxmap;
  t.maskYmap = &mymap;
  t.rcLeft = area.left;
  t.rcTop = area.top;
  // Without a mask, a pattern's foreground decides between the two operations; without either, the
  // foreground operation applies everywhere.
  if (fg != bg && !useMask && !(needPat && !pat.fore.empty())) t.rop4 = fg | (fg << 8);
  for (const auto& r : rects) t.Run(r);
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
