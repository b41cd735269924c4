// Pixels of engine bitmaps: formats, colour conversion, ROP3 transfers through masks, and patterns.
#include "gdi/engine/raster.h"

#include <algorithm>
#include <cstring>

namespace hlcs::gdi::raster {
namespace {

// The palette entries of an indexed view, when it has an indexed palette of its own.
const std::vector<ULONG>* Entries(const View& v) {
  if (!v.palette || v.palette->mode != PAL_INDEXED || v.palette->colors.empty()) return nullptr;
  return &v.palette->colors;
}

// The weights add up to 1024, so the shift by 10 brings white back to exactly 255.
ULONG Luma(ULONG rgb) { return (((rgb >> 16) & 0xFF) * 306 + ((rgb >> 8) & 0xFF) * 601 + (rgb & 0xFF) * 117) >> 10; }

// 8x8 ordered-dither thresholds.
constexpr BYTE kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                               {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                               {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                               {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

// The masks also wrap negative coordinates correctly: -1 becomes 7.
int DitherThreshold(LONG x, LONG y) { return kBayer[y & 7][x & 7]; }

bool View::Bind(const SURFOBJ* so) {
  if (!so || !so->pvScan0 || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0) return false;
  bpp = BitsPerPixel(so->iBitmapFormat);
  if (!bpp) return false;
  // Bytes one row needs, rounded up: 10 pixels at 1 bpp take 2. The stride may be negative for a
  // bottom-up bitmap, so its size is compared, taken in 64 bits because the smallest LONG has no
  // positive counterpart.
  uint64_t need = (uint64_t(so->sizlBitmap.cx) * bpp + 7) / 8;
  uint64_t stride = so->lDelta < 0 ? uint64_t(-int64_t(so->lDelta)) : uint64_t(so->lDelta);
  if (stride < need) return false;
  scan0 = static_cast<BYTE*>(so->pvScan0);
  delta = so->lDelta;
  cx = so->sizlBitmap.cx;
  cy = so->sizlBitmap.cy;
  // The palette pointer is borrowed from the surface, so the view must not outlive it or a change
  // of its palette.
  palette = so->iType == STYPE_BITMAP || so->iType == STYPE_DEVICE ? AsSurface(const_cast<SURFOBJ*>(so))->palette.get()
                                                                    : nullptr;
  return true;
}

ULONG ToRgb(const View& v, ULONG value) {
  switch (v.bpp) {
    case 16: {
      ULONG r = (value >> 10) & 31, g = (value >> 5) & 31, b = value & 31;
      // The top bits of each 5-bit channel are repeated in the low ones so that the full range is
      // reached: 31 becomes 255 and 16 becomes 132.
      return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
    }
    case 24: case 32: return value & 0xFFFFFF;
    default: {
      // An index past the palette's end reads as black.
      if (const auto* e = Entries(v)) return value < e->size() ? (*e)[value] & 0xFFFFFF : 0;
      // An indexed surface without colours of its own is a grey ramp (black and white for 1 bpp).
      ULONG max = v.Mask();
      // At 4 bpp, value 5 gives 5 * 255 / 15 = 85, and 15 gives 255.
      ULONG g = max ? (value & max) * 255 / max : 0;
      return g * 0x010101;
    }
  }
}

ULONG FromRgb(const View& v, ULONG rgb) {
  switch (v.bpp) {
    case 16: return (((rgb >> 19) & 31) << 10) | (((rgb >> 11) & 31) << 5) | ((rgb >> 3) & 31);
    case 24: case 32: return rgb & 0xFFFFFF;
    default: {
      if (const auto* e = Entries(v)) {
        ULONG best = 0;
        uint64_t bestDist = ~uint64_t(0);
        ULONG r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // Palette entries that a pixel of this format cannot name are left out of the search: at 4
        // bpp no more than 16 are compared.
        size_t n = std::min<size_t>(e->size(), size_t(v.Mask()) + 1);
        for (size_t i = 0; i < n; ++i) {
          ULONG c = (*e)[i];
          int64_t dr = int64_t((c >> 16) & 0xFF) - r, dg = int64_t((c >> 8) & 0xFF) - g, db = int64_t(c & 0xFF) - b;
          uint64_t d = uint64_t(dr * dr + dg * dg + db * db);
          // The strict comparison keeps the lowest index when several entries are equally near.
          if (d < bestDist) {
            bestDist = d;
            best = ULONG(i);
          }
        }
        return best;
      }
      ULONG max = v.Mask();
      // Rounds to the nearest grey level. At 1 bpp a luma of 127 gives 254 / 255 = 0 and 128 gives
      // 1.
      return (Luma(rgb) * max + 127) / 255;
    }
  }
}

// Picks the way of conversion once, so that the per-pixel call is only a switch. A table from the
// XLATEOBJ comes first, then passing values through, then matching by colour. Both views are kept
// by address and must outlive this object.
Xlate::Xlate(const View& src, const View& dst, XLATEOBJ* xlo) : src_(&src), dst_(&dst) {
  mask_ = dst.Mask();
  if (src.Indexed() && xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate && xlo->cEntries) {
    // Only the entries a source value can name are read.
    size_t n = std::min<size_t>(xlo->cEntries, size_t(src.Mask()) + 1);
    table_.assign(xlo->pulXlate, xlo->pulXlate + n);
    for (auto& t : table_) t &= mask_;
    kind_ = Kind::Table;
    given_ = true;
    return;
  }
  bool sameKind = src.Indexed() ? dst.Indexed() : (src.bpp == dst.bpp || (src.bpp >= 24 && dst.bpp >= 24));
  // Two indexed surfaces with different palettes may give one index different colours, so they go
  // on to matching by colour. Formats of 24 and 32 bpp hold the same channels and pass values
  // through.
  if (sameKind && !(src.Indexed() && Entries(src) && Entries(dst) && Entries(src) != Entries(dst))) {
    kind_ = Kind::Same;
    if (src.bpp >= 24 && dst.bpp >= 24) mask_ = 0xFFFFFF;
    return;
  }
  // By colour: a table for an indexed source, the conversion per pixel otherwise.
  if (src.Indexed()) {
    table_.resize(size_t(src.Mask()) + 1);
    // Nearest-colour searches are costly, so they run once per possible source value, at most 256
    // times, rather than once per pixel.
    for (size_t i = 0; i < table_.size(); ++i) table_[i] = FromRgb(dst, ToRgb(src, ULONG(i)));
    kind_ = Kind::Table;
    return;
  }
  kind_ = Kind::ByColour;
}

bool MakePattern(BRUSHOBJ* bo, const View& dst, const POINTL* origin, Pattern& out) {
  out = Pattern{};
  if (!bo) return false;
  // 0xFFFFFFFF in iSolidColor marks a brush that has a pattern instead of one colour.
  if (bo->iSolidColor != 0xFFFFFFFFu) {
    out.solid = true;
    out.color = bo->iSolidColor & dst.Mask();
    return true;
  }
  auto* b = reinterpret_cast<EngBrush*>(bo);
  if (!b->pattern) return false;
  View pat;
  if (!pat.Bind(&b->pattern->so)) return false;
  // A pattern larger than any brush needs is cut: the tile stays bounded.
  LONG cx = std::min<LONG>(pat.cx, 256), cy = std::min<LONG>(pat.cy, 256);
  Xlate x(pat, dst, &b->xlate.xo);
  out.solid = false;
  out.cx = cx;
  out.cy = cy;
  out.origin = origin ? *origin : POINTL{0, 0};
  out.pixels.resize(size_t(cx) * size_t(cy));
  bool hatch = b->hatch < HS_DDI_MAX;
  bool mono = pat.bpp == 1;
  // Only monochrome patterns get a foreground map; with the map empty, ForeAt calls each pixel
  // foreground and the background ROP is not used for it.
  if (mono) out.fore.resize(out.pixels.size());
  for (LONG y = 0; y < cy; ++y)
    for (LONG xx = 0; xx < cx; ++xx) {
      ULONG v = pat.Get(xx, y);
      out.pixels[size_t(y) * size_t(cx) + size_t(xx)] = x(v);
      // A hatch's lines are its set bits; a monochrome pattern's foreground is its 0 bits.
      if (mono) out.fore[size_t(y) * size_t(cx) + size_t(xx)] = BYTE(hatch ? v == 1 : v == 0);
    }
  return true;
}

void FillSpan(View& dst, LONG y, LONG x0, LONG x1, const Pattern& pat, ULONG rop4) {
  if (x0 >= x1) return;
  ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  BYTE* row = dst.Row(y);
  ULONG mask = dst.Mask();
  // These three ROPs do not read the destination, so a solid span can be written without looking
  // at it. Depths of 4 and 16 bpp have no short cut here and fall through to the general loop.
  if (pat.solid && fg == bg && (fg == 0xF0 || fg == 0x00 || fg == 0xFF)) {
    ULONG v = (fg == 0xF0 ? pat.color : fg == 0x00 ? 0 : 0xFFFFFFFFu) & mask;
    switch (dst.bpp) {
      case 8: memset(row + x0, int(v), size_t(x1 - x0)); return;
      case 24: {
        BYTE b0 = BYTE(v), b1 = BYTE(v >> 8), b2 = BYTE(v >> 16);
        BYTE* p = row + 3 * int64_t(x0);
        size_t bytes = 3 * size_t(x1 - x0);
        if (b0 == b1 && b1 == b2) {
          memset(p, b0, bytes);
          return;
        }
        // One pixel, then the filled part copied onto the rest, doubling each time.
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
        for (size_t done = 3; done < bytes;) {
          size_t n = std::min(done, bytes - done);
          memcpy(p + done, p, n);
          done += n;
        }
        return;
      }
      case 32: {
        uint32_t* p = reinterpret_cast<uint32_t*>(row) + x0;
        for (LONG x = x0; x < x1; ++x) memcpy(p++, &v, 4);
        return;
      }
      case 1: {
        // Whole bytes at once, the partial bytes at either end bit by bit.
        LONG x = x0;
        for (; x < x1 && (x & 7); ++x) dst.PutIn(row, x, v);
        // For x0 = 5 and x1 = 30, pixels 5 to 7 go singly, 8 to 23 as two whole bytes, and 24 to
        // 29 singly.
        LONG whole = (x1 - x) / 8;
        if (whole > 0) {
          memset(row + x / 8, v ? 0xFF : 0x00, size_t(whole));
          x += whole * 8;
        }
        for (; x < x1; ++x) dst.PutIn(row, x, v);
        return;
      }
      default: break;
    }
  }
  if (!pat.solid && fg == 0xF0 && bg == 0xF0) {
    // A pattern copied as it is: on one bit a pixel, a pattern whose width divides 8 gives every whole byte of
    // the row the same value.
    LONG x = x0;
    // Widths 1, 2, 4 and 8 qualify: the pattern then repeats at each byte boundary, whatever its
    // origin.
    if (dst.bpp == 1 && pat.cx > 0 && 8 % pat.cx == 0) {
      for (; x < x1 && (x & 7); ++x) dst.PutIn(row, x, pat.At(x, y));
      LONG whole = (x1 - x) / 8;
      if (whole > 0) {
        BYTE b = 0;
        // The leftmost pixel ends up in the top bit, the order in which View reads 1-bpp rows.
        for (LONG k = 0; k < 8; ++k) b = BYTE(b << 1 | (pat.At(x + k, y) & 1));
        memset(row + x / 8, b, size_t(whole));
        x += whole * 8;
      }
    }
    for (; x < x1; ++x) dst.PutIn(row, x, pat.At(x, y) & mask);
    return;
  }
  for (LONG x = x0; x < x1; ++x) {
    ULONG p = pat.At(x, y);
    // The foreground map stands in for the mask: foreground pixels take the low byte of the ROP4,
    // the others the high byte.
    ULONG rop = fg == bg || pat.ForeAt(x, y) ? fg : bg;
    if (rop == 0xAA) continue;
    ULONG d = dst.GetIn(row, x);
    dst.PutIn(row, x, Rop3(rop, p, 0, d) & mask);
  }
}

void Transfer::Run(const RECTL& rc) const {
  ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  ULONG dmask = dst->Mask();
  // Source and mask are touched only when the ROP4 depends on them, so src, xlate and their maps
  // may be null for a plain pattern fill.
  bool needSrc = UsesSource(fg) || UsesSource(bg);
  bool needMask = mask && fg != bg;
  for (LONG y = rc.top; y < rc.bottom; ++y) {
    // The maps are indexed from rcLeft and rcTop, not from rc, so one set serves each clipped
    // piece of a transfer. With rcTop = 10 and rc.top = 14, the first row read is entry 4.
    LONG sy = needSrc && ymap ? (*ymap)[size_t(y - rcTop)] : -1;
    if (needSrc && sy < 0) continue;
    LONG my = needMask ? (*maskYmap)[size_t(y - rcTop)] : -1;
    BYTE* drow = dst->Row(y);
    const BYTE* srow = needSrc ? src->Row(sy) : nullptr;
    // A row outside the mask leaves mrow null, which counts as mask bits of 0 and selects the
    // background ROP.
    const BYTE* mrow = needMask && my >= 0 ? mask->Row(my) : nullptr;
    // A straight copy between rows of one format.
    if (needSrc && fg == 0xCC && bg == 0xCC && xlate->Identity() && src->bpp == dst->bpp && dst->bpp >= 8) {
      LONG sx0 = (*xmap)[size_t(rc.left - rcLeft)];
      // Only the first and last columns are compared, which relies on xmap advancing evenly
      // between them. A mirrored or scaled row fails the test and goes pixel by pixel.
      bool contiguous = sx0 >= 0 && (*xmap)[size_t(rc.right - 1 - rcLeft)] == sx0 + (rc.right - 1 - rc.left);
      if (contiguous) {
        size_t bytes = dst->bpp / 8;
        // Source and destination may be the same row of one surface, so the ranges can overlap and
        // memcpy would not do.
        memmove(drow + bytes * size_t(rc.left), srow + bytes * size_t(sx0), bytes * size_t(rc.right - rc.left));
        continue;
      }
    }
    for (LONG x = rc.left; x < rc.right; ++x) {
      size_t i = size_t(x - rcLeft);
      ULONG rop = fg;
      if (needMask) {
        LONG mx = (*maskXmap)[i];
        bool bit = mrow && mx >= 0 && mask->GetIn(mrow, mx) != 0;
        rop = bit ? fg : bg;
      } else if (fg != bg && pattern && !pattern->ForeAt(x, y)) {
        rop = bg;
      }
      if (rop == 0xAA) continue;
      ULONG s = 0;
      if (UsesSource(rop)) {
        LONG sx = (*xmap)[i];
        // A column without a source pixel is skipped only when the chosen ROP reads the source.
        if (sx < 0) continue;
        // The source value is translated before the ROP, since the ROP combines bits in the
        // destination's format.
        s = (*xlate)(src->GetIn(srow, sx));
      }
      ULONG p = pattern && UsesPattern(rop) ? pattern->At(x, y) : 0;
      ULONG d = UsesDest(rop) ? dst->GetIn(drow, x) : 0;
      // ROPs that invert their input set bits above the pixel's depth, and dmask removes them.
      dst->PutIn(drow, x, Rop3(rop, p, s, d) & dmask);
    }
  }
}

}  // namespace hlcs::gdi::raster

namespace hlcs::gdi::raster {

std::vector<RECTL> ClipRects(CLIPOBJ* co, const RECTL& bounds, SIZEL surface) {
  // Bounds may come with their edges swapped: left 50 and right 10 become 10 to 50, then are cut
  // to the surface.
  RECTL b{std::max<LONG>(std::min(bounds.left, bounds.right), 0), std::max<LONG>(std::min(bounds.top, bounds.bottom), 0),
          std::min<LONG>(std::max(bounds.left, bounds.right), surface.cx),
          std::min<LONG>(std::max(bounds.top, bounds.bottom), surface.cy)};
  std::vector<RECTL> out;
  if (b.left >= b.right || b.top >= b.bottom) return out;
  auto add = [&](const RECTL& r) {
    RECTL i{std::max(r.left, b.left), std::max(r.top, b.top), std::min(r.right, b.right), std::min(r.bottom, b.bottom)};
    if (i.left < i.right && i.top < i.bottom) out.push_back(i);
  };
  if (!co || co->iDComplexity == DC_TRIVIAL) {
    add(b);
  } else if (co->iDComplexity == DC_RECT) {
    add(co->rclBounds);
  } else {
    // Rewinds the clip's shared cursor, so this must not run in the middle of another enumeration
    // of the same clip object.
    CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 0);
    struct {
      ULONG c;
      RECTL r[32];
    } e;
    BOOL more;
    do {
      e.c = 0;
      // The buffer holds exactly 32 rectangles after its count. The batch is used before `more` is
      // tested because the last one arrives with FALSE.
      more = CLIPOBJ_bEnum(co, sizeof e, reinterpret_cast<ULONG*>(&e));
      for (ULONG i = 0; i < e.c && i < 32; ++i) add(e.r[i]);
    } while (more);
  }
  return out;
}

Region ClipRegion(CLIPOBJ* co, SIZEL surface) {
  RECTL all{0, 0, surface.cx, surface.cy};
  auto rects = ClipRects(co, all, surface);
  return Region::FromRects(rects);
}

}  // namespace hlcs::gdi::raster
