// Memory DCs, bitmaps and DIB sections, and the transfers between DCs: BitBlt, StretchBlt, MaskBlt,
// PlgBlt, TransparentBlt, AlphaBlend, GradientFill, SetPixel and GetPixel.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
#include "gdi/engine/coverage.h"
#include "gdi/engine/raster.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

// The largest bitmap made for an application: 2^28 pixels.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

// Returns 0 for a depth without a format, and callers use that as their test for a supported
// depth. CreateBitmap and CreateDIBSection both refuse such a depth before anything is allocated.
ULONG FormatOf(UINT bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

std::shared_ptr<EngPalette> IndexedPalette(std::vector<ULONG> colours) {
  auto p = std::make_shared<EngPalette>();
  p->mode = PAL_INDEXED;
  p->colors = std::move(colours);
  return p;
}

// One palette object is shared by the 1-bpp bitmaps NewBitmap makes, so its colours must not be
// changed in place. A bitmap that needs other colours gets a new palette pointer, as
// CreateDIBSection does.
std::shared_ptr<EngPalette> MonoPalette() {
  static const auto mono = IndexedPalette({0x000000, 0xFFFFFF});
  return mono;
}

// Returns null for an unsupported depth, a size that is not positive, or too many pixels. The
// product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 bits and pass; 16384 x
// 16384 is exactly the limit and is accepted.
std::shared_ptr<BitmapObj> NewBitmap(LONG cx, LONG cy, UINT bpp, bool topDown) {
  ULONG format = FormatOf(bpp);
  if (!format || cx <= 0 || cy <= 0 || uint64_t(cx) * uint64_t(cy) > kMaxPixels) return nullptr;
  auto surf = NewBitmapSurface(SIZEL{cx, cy}, format, topDown);
  if (!surf) return nullptr;
  auto bm = std::make_shared<BitmapObj>();
  bm->type = OBJ_BITMAP;
  bm->width = cx;
  bm->height = cy;
  bm->bitsPixel = WORD(bpp);
  bm->surf = std::move(surf);
  if (bpp == 1) bm->surf->palette = MonoPalette();
  return bm;
}

// The stock 1x1 monochrome bitmap every memory DC starts with.
HGDIOBJ DefaultBitmap() {
  // Made on first use and then shared, so memory DCs start out with the same handle. The stock
  // flag marks it as not belonging to one application object.
  static HGDIOBJ h = [] {
    auto bm = NewBitmap(1, 1, 1, true);
    bm->stock = true;
    return AddObject(bm);
  }();
  return h;
}

// Swaps the byte order between the engine's 0x00RRGGBB and a COLORREF's 0x00BBGGRR: 0x112233
// becomes 0x332211. Colours compared with raster::ToRgb need the opposite swap, written out where
// it is used.
COLORREF RefOf(ULONG rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

using Source = BlitSource;

// The translation of a source's pixel values into device colours. The monochrome bitmaps of a DC
// (not DIBs) take the destination's text and background colours.

void SourceXlate(DcObj& dst, const EngSurface& s, bool monoDdb, EngXlate& out) {
  // Sources above 8 bits a pixel hold colours rather than indexes, so their table is left empty.
  // TransferTo turns an empty table into a null XLATEOBJ, and AlphaBlendFrom then reads the RGB
  // value directly.
  ULONG bpp = BitsPerPixel(s.so.iBitmapFormat);
  if (bpp > 8) {
    out.SetTable({});
    return;
  }
  std::vector<ULONG> t(size_t(1) << bpp);
  if (monoDdb) {
    t[0] = DeviceColorOf(dst, dst.st.textColor);
    t[1] = DeviceColorOf(dst, dst.st.bkColor);
  } else {
    for (size_t i = 0; i < t.size(); ++i) {
      // An index without a palette entry falls back to a grey ramp over the depth. At 4 bpp index
      // 5 gives 5 * 255 / 15 = 85, which the multiplication spreads to 0x555555.
      ULONG rgb = s.palette && s.palette->mode == PAL_INDEXED && i < s.palette->colors.size()
                      ? s.palette->colors[i]
                      : ULONG(i * 255 / (t.size() - 1)) * 0x010101;
      t[i] = DeviceColorOf(dst, RefOf(rgb));
    }
  }
  out.SetTable(std::move(t));
}

// The source of a DC: a memory DC's bitmap or a surface DC's surface. Printer surfaces cannot be read.
bool SourceOfDc(DcObj& dst, DcObj& src, Source& out) {
  // Besides driver DCs, this refuses a DC whose surface has no readable bits, so the code below
  // can bind a view to the pixels.
  if (src.pdev() || !src.device->surface || !src.device->surface->so.pvScan0) return false;
  out.surf = src.device->surface;
  bool monoDdb = src.device->bitmap && src.device->bitmap->bitsPixel == 1 && !src.device->bitmap->dib;
  SourceXlate(dst, *out.surf, monoDdb, out.xlate);
  // Colour into a monochrome bitmap: the source's background colour becomes white, all else black.
  bool monoDst = dst.device->bitmap && dst.device->bitmap->bitsPixel == 1;
  ULONG srcBpp = BitsPerPixel(out.surf->so.iBitmapFormat);
  if (monoDst && srcBpp > 1) {
    // The whole source surface is converted, not just the rectangle asked for, so the caller's
    // source coordinates still fit the replacement. The table is emptied afterwards, since the new
    // bits are already the destination's values.
    raster::View v;
    if (!v.Bind(&out.surf->so)) return false;
    auto mono = NewBitmapSurface(out.surf->so.sizlBitmap, BMF_1BPP, true);
    if (!mono) return false;
    raster::View m;
    m.Bind(&mono->so);
    ULONG bk = src.st.bkColor;
    ULONG bkRgb = ULONG(GetRValue(bk)) << 16 | ULONG(GetGValue(bk)) << 8 | GetBValue(bk);
    for (LONG y = 0; y < v.cy; ++y)
      for (LONG x = 0; x < v.cx; ++x) m.Put(x, y, raster::ToRgb(v, v.Get(x, y)) == bkRgb ? 1 : 0);
    out.surf = mono;
    out.xlate.SetTable({});
  }
  return true;
}

}  // namespace

// Maps two opposite corners and keeps their order, so a negative extent or a flipping transform
// comes back as left > right or top > bottom. TransferTo reads mirroring from that. Clamping to
// 1e9 either way keeps the rounded values, and the difference of two of them, inside a 32-bit
// LONG.
RECTL DeviceBox(DcObj& dc, double x, double y, double w, double h) {
  double x0, y0, x1, y1;
  dc.ToDevice(x, y, x0, y0);
  dc.ToDevice(x + w, y + h, x1, y1);
  auto px = [](double v) { return LONG(std::lround(std::clamp(v, -1.0e9, 1.0e9))); };
  return RECTL{px(x0), px(y0), px(x1), px(y1)};
}

namespace {

// Drops the direction of a rectangle, so code that must know about mirroring has to look at the
// original one.
RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// A source (and mask) stretched to the destination's size by the engine, for transfers the device
// takes only at one size.
bool Prestretch(const Source& src, const RECTL& d, const RECTL& s, const EngSurface* mask, POINTL maskPt,
                Source& outSrc, std::shared_ptr<EngSurface>& outMask) {
  // The stretched copy starts at (0, 0) and has the destination's size. Mirroring is done here
  // through the unordered rectangle `to`: a destination from 50 to 10 has od.left = 10, so `to`
  // runs from 40 to 0. The caller can then make a plain same-size transfer.
  RECTL od = Ordered(d);
  SIZEL size{od.right - od.left, od.bottom - od.top};
  if (uint64_t(size.cx) * uint64_t(size.cy) > kMaxPixels) return false;
  outSrc.surf = NewBitmapSurface(size, src.surf->so.iBitmapFormat, true);
  if (!outSrc.surf) return false;
  // The copy keeps the source's format, palette and translation. COLORONCOLOR picks pixels and
  // does not average them, so index values remain meaningful after the stretch.
  outSrc.surf->palette = src.surf->palette;
  outSrc.xlate = src.xlate;
  RECTL to{d.left - od.left, d.top - od.top, d.right - od.left, d.bottom - od.top};
  RECTL from = s;
  if (!EngStretchBlt(&outSrc.surf->so, &src.surf->so, nullptr, nullptr, nullptr, nullptr, nullptr, &to, &from, nullptr,
                     COLORONCOLOR))
    return false;
  if (mask) {
    outMask = NewBitmapSurface(size, BMF_1BPP, true);
    if (!outMask) return false;
    // The mask part has the source rectangle's extent, sign included, so mask and source are
    // mirrored and scaled alike and stay aligned pixel for pixel.
    RECTL mfrom{maskPt.x, maskPt.y, maskPt.x + (s.right - s.left), maskPt.y + (s.bottom - s.top)};
    if (!EngStretchBlt(&outMask->so, const_cast<SURFOBJ*>(&mask->so), nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                       &mfrom, nullptr, COLORONCOLOR))
      return false;
  }
  return true;
}

}  // namespace

// The common end of the transfers here. It checks the DC, prepares clip and brush, then picks one
// of four ways: no source, same size, stretched with a mask, or stretched without one. An empty
// destination or clip counts as success because there is nothing to draw.
BOOL TransferTo(DcObj& dc, const RECTL& d, const BlitSource* src, const RECTL& s, const EngSurface* mask,
                POINTL maskPt, ULONG rop4) {
  if (!CanDraw(dc)) return FALSE;
  RECTL bounds = Ordered(d);
  if (bounds.left == bounds.right || bounds.top == bounds.bottom) return TRUE;
  EngClip clip;
  PrepareClip(dc, clip, bounds);
  if (clip.empty) return TRUE;
  // The low byte of rop4 is the ROP3 used where the mask is 1, the next byte the one used where it
  // is 0. Callers without a mask put the same ROP3 in both, such as 0xCCCC for a plain copy.
  ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  EngBrush brush;
  bool hasBrush = (raster::UsesPattern(fg) || raster::UsesPattern(bg)) && PrepareBrush(dc, dc.st.brush.get(), brush);
  POINTL org{dc.st.brushOrg.x, dc.st.brushOrg.y};
  SURFOBJ* so = dc.device->so();
  // A source that neither ROP reads is ignored, and so is the mask passed with it. Below this
  // point src is not null.
  if (!src || !(raster::UsesSource(fg) || raster::UsesSource(bg)))
    return CallBitBlt(dc.pdev(), so, nullptr, nullptr, &clip.co, nullptr, &bounds, nullptr, nullptr,
                      hasBrush ? &brush.bo : nullptr, &org, rop4);
  RECTL os = Ordered(s);
  // The transfer is mirrored on an axis only when the two rectangles run in opposite directions
  // there. If both are reversed the flips cancel, and a same-size copy from the ordered corners
  // gives the same picture.
  bool mirrored = (d.left > d.right) != (s.left > s.right) || (d.top > d.bottom) != (s.top > s.bottom);
  bool sameSize = !mirrored && os.right - os.left == bounds.right - bounds.left &&
                  os.bottom - os.top == bounds.bottom - bounds.top;
  XLATEOBJ* xo = src->xlate.table.empty() ? nullptr : const_cast<XLATEOBJ*>(&src->xlate.xo);
  SURFOBJ* srcSo = &src->surf->so;
  if (sameSize) {
    POINTL at{os.left, os.top};
    return CallBitBlt(dc.pdev(), so, srcSo, mask ? const_cast<SURFOBJ*>(&mask->so) : nullptr, &clip.co, xo, &bounds,
                      &at, &maskPt, hasBrush ? &brush.bo : nullptr, &org, rop4);
  }
  // CallStretchBlt takes no mask, so source and mask are first brought to the destination's size
  // and then go through the bit transfer, both starting at (0, 0).
  if (mask) {
    Source stretched;
    std::shared_ptr<EngSurface> stretchedMask;
    if (!Prestretch(*src, d, s, mask, maskPt, stretched, stretchedMask)) return FALSE;
    POINTL zero{0, 0};
    XLATEOBJ* sxo = stretched.xlate.table.empty() ? nullptr : &stretched.xlate.xo;
    return CallBitBlt(dc.pdev(), so, &stretched.surf->so, &stretchedMask->so, &clip.co, sxo, &bounds, &zero, &zero,
                      hasBrush ? &brush.bo : nullptr, &org, rop4);
  }
  // Neutral colour adjustment: the gammas of 10000 stand for 1.0, and contrast, brightness,
  // colourfulness and tint are 0.
  COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  ULONG mode = dc.st.stretchMode == STRETCH_HALFTONE ? HALFTONE : COLORONCOLOR;
  // The unordered rectangles are passed on, so the stretch does the mirroring itself. They are
  // copied because the call takes pointers to non-const rectangles.
  RECTL dd = d, ss = s;
  return CallStretchBlt(dc.pdev(), so, srcSo, &clip.co, xo, &ca, &org, &dd, &ss, mode, hasBrush ? &brush.bo : nullptr,
                        rop4);
}

// Reads the pixels under a device rectangle of a DC into a new 24-bpp bitmap: from the DC's own
// bits, from the device (DrvCopyBits), or white paper.
std::shared_ptr<EngSurface> ReadBack(DcObj& dc, const RECTL& r) {
  // Pixel (0, 0) of the result is the top-left corner of r. The surface is filled with white
  // before any copying, so when the DC has neither bits nor a copy hook, white is what the caller
  // gets. r must be ordered and not empty; AlphaBlendFrom sees to that.
  SIZEL size{r.right - r.left, r.bottom - r.top};
  auto tmp = NewBitmapSurface(size, BMF_24BPP, true);
  if (!tmp) return nullptr;
  RECTL all{0, 0, size.cx, size.cy};
  EngEraseSurface(&tmp->so, &all, 0xFFFFFF);
  SURFOBJ* so = dc.device->so();
  POINTL from{r.left, r.top};
  if (so->pvScan0) {
    EngCopyBits(&tmp->so, so, nullptr, nullptr, &all, &from);
  } else if (Pdev* dev = dc.pdev(); dev && dev->Hooked(HOOK_COPYBITS)) {
    if (auto copy = dev->Hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits)) copy(&tmp->so, so, nullptr, nullptr, &all, &from);
  }
  return tmp;
}

}  // namespace hlcs::gdi

namespace hlcs::gdi {

BOOL TransparentFrom(DcObj& dst, const RECTL& d, const BlitSource& s, const RECTL& from, COLORREF crTransparent) {
  RECTL sr = Ordered(from);
  raster::View v;
  if (!v.Bind(&s.surf->so)) return FALSE;
  // The mask: 1 where the source is not the transparent colour.
  auto mask = NewBitmapSurface(s.surf->so.sizlBitmap, BMF_1BPP, true);
  if (!mask) return FALSE;
  raster::View m;
  m.Bind(&mask->so);
  // Put into ToRgb's byte order for the comparison below. The test uses the source's own colours,
  // before any translation into the destination's.
  ULONG key = ULONG(GetRValue(crTransparent)) << 16 | ULONG(GetGValue(crTransparent)) << 8 | GetBValue(crTransparent);
  for (LONG y = std::max<LONG>(sr.top, 0); y < std::min<LONG>(sr.bottom, v.cy); ++y)
    for (LONG x = std::max<LONG>(sr.left, 0); x < std::min<LONG>(sr.right, v.cx); ++x)
      m.Put(x, y, raster::ToRgb(v, v.Get(x, y)) == key ? 0 : 1);
  // 0xAACC copies the source (CC) where the mask is 1 and keeps the destination (AA) where it is
  // 0. The mask has the source surface's coordinates, so its origin is the source rectangle's
  // corner.
  return TransferTo(dst, d, &s, sr, mask.get(), POINTL{sr.left, sr.top}, 0xAACC);
}

BOOL AlphaBlendFrom(DcObj& dst, const RECTL& box, const BlitSource& s, const RECTL& from, BLENDFUNCTION ftn) {
  if (!CanDraw(dst)) return FALSE;
  raster::View sv;
  if (!sv.Bind(&s.surf->so)) return FALSE;
  RECTL sr = Ordered(from);
  RECTL d = Ordered(box);
  SIZEL size = dst.device->Size();
  // Just the part of the destination on the device is read and blended. Sampling below still
  // measures from the full rectangle d, so cutting off an edge does not shift or rescale the
  // picture.
  RECTL on{std::max<LONG>(d.left, 0), std::max<LONG>(d.top, 0), std::min<LONG>(d.right, size.cx),
           std::min<LONG>(d.bottom, size.cy)};
  if (on.left >= on.right || on.top >= on.bottom || sr.left >= sr.right || sr.top >= sr.bottom) return TRUE;
  // What lies under the destination, blended with the source, then put back.
  auto under = ReadBack(dst, on);
  if (!under) return FALSE;
  raster::View uv;
  uv.Bind(&under->so);
  // Per-pixel alpha needs a 32-bpp source, where the top byte holds it. With another depth the
  // flag has no effect and the constant alpha alone applies.
  bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) && sv.bpp == 32;
  ULONG ca = ftn.SourceConstantAlpha;
  int64_t dw = d.right - d.left, dh = d.bottom - d.top, sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  for (LONG y = on.top; y < on.bottom; ++y) {
    // Samples at pixel centres in whole numbers. With a source 2 high and a destination 4 high,
    // rows 0 to 3 give 2/8, 6/8, 10/8 and 14/8, so source rows 0, 0, 1, 1. Pixels that fall
    // outside the source are skipped and keep what ReadBack found.
    int64_t sy = sr.top + (2 * (y - d.top) + 1) * sh / (2 * dh);
    if (sy < 0 || sy >= sv.cy) continue;
    for (LONG x = on.left; x < on.right; ++x) {
      int64_t sx = sr.left + (2 * (x - d.left) + 1) * sw / (2 * dw);
      if (sx < 0 || sx >= sv.cx) continue;
      ULONG raw = sv.Get(LONG(sx), LONG(sy));
      ULONG c = s.xlate.table.empty() ? raster::ToRgb(sv, raw) : s.xlate.table[raw % s.xlate.table.size()];
      ULONG a = perPixel ? (raw >> 24) & 0xFF : 255;
      ULONG under_ = uv.Get(x - on.left, y - on.top);
      ULONG out = 0;
      for (int sh8 = 0; sh8 < 24; sh8 += 8) {
        ULONG sc = (c >> sh8) & 0xFF, dc = (under_ >> sh8) & 0xFF;
        // Premultiplied when per pixel: src * ca + dst * (1 - a * ca).
        ULONG srcPart = perPixel ? sc * ca / 255 : sc * ca / 255;
        // With per-pixel alpha 128, constant alpha 255, a premultiplied source 64 and 200 beneath,
        // keep is 127 and the result 64 + 99 = 163. The cap of 255 stops a source value larger
        // than its alpha from spilling into the next channel.
        ULONG keep = 255 - (perPixel ? a * ca / 255 : ca);
        out |= std::min<ULONG>(255, srcPart + dc * keep / 255) << sh8;
      }
      uv.Put(x - on.left, y - on.top, out);
    }
  }
  Source blended;
  blended.surf = under;
  blended.xlate.SetTable({});
  RECTL whole{0, 0, on.right - on.left, on.bottom - on.top};
  // The blended pixels go back at the same size through TransferTo, so the DC's clip still decides
  // which of them are drawn.
  return TransferTo(dst, on, &blended, whole, nullptr, POINTL{0, 0}, 0xCCCC);
}

BOOL PlgBltFrom(DcObj& dst, const POINT* lpPoint, const BlitSource& s, const RECTL& from, const EngSurface* maskSurf,
                POINTL maskPt) {
  raster::View sv;
  if (!sv.Bind(&s.surf->so)) return FALSE;
  LONG xMask = maskPt.x, yMask = maskPt.y;
  // The parallelogram: the source's top-left, top-right and bottom-left corners in device pixels.
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) dst.ToDevice(lpPoint[i].x, lpPoint[i].y, px[i], py[i]);
  // a is the edge from the first corner to the second, b the edge from the first to the third. det
  // is their cross product, which is 0 when the three points lie on one line; the mapping back to
  // the source then does not exist and the call fails.
  double ax = px[1] - px[0], ay = py[1] - py[0], bx = px[2] - px[0], by = py[2] - py[0];
  double det = ax * by - ay * bx;
  if (det == 0 || !std::isfinite(det)) return FALSE;
  // Left unordered on purpose: with a negative extent, u and v walk the source backwards, which
  // mirrors it.
  RECTL sr = from;
  cover::Polys shape(1);
  // The fourth corner is derived from the others: (0, 0), (10, 0) and (0, 5) give (10, 5). Corners
  // are listed round the outline so that its edges do not cross.
  shape[0].pts = {{px[0], py[0]}, {px[1], py[1]}, {px[1] + bx, py[1] + by}, {px[2], py[2]}};
  shape[0].closed = true;
  SIZEL size = dst.device->Size();
  cover::Spans spans;
  cover::FillSpans(shape, false, RECTL{0, 0, size.cx, size.cy}, spans);
  Region covered = cover::SpansToRegion(spans);
  if (covered.Empty()) return TRUE;
  RECTL box = covered.Bounds();
  // The image has the source's format and palette, so raw pixel values are copied unchanged and
  // the source's translation is applied later, in the transfer.
  auto img = NewBitmapSurface(SIZEL{box.right - box.left, box.bottom - box.top}, s.surf->so.iBitmapFormat, true);
  if (!img) return FALSE;
  img->palette = s.surf->palette;
  raster::View iv;
  iv.Bind(&img->so);
  raster::View mv;
  bool masked = maskSurf && mv.Bind(&maskSurf->so);
  std::vector<RECTL> hits;
  for (LONG y = box.top; y < box.bottom; ++y)
    for (LONG x = box.left; x < box.right; ++x) {
      // The unit coordinates (u, v) of the pixel centre within the parallelogram.
      double qx = x + 0.5 - px[0], qy = y + 0.5 - py[0];
      // Solves q = u * a + v * b for the pixel centre. With a = (10, 0), b = (0, 5) and q = (2.5,
      // 2.5), det is 50, u is 0.25 and v is 0.5, so an 8 x 4 source at (0, 0) is sampled at (2,
      // 2). Values of 1 or more are refused because they lie past the source's last pixel.
      double u = (qx * by - qy * bx) / det, v = (ax * qy - ay * qx) / det;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      LONG sx = LONG(std::floor(sr.left + u * (sr.right - sr.left)));
      LONG sy = LONG(std::floor(sr.top + v * (sr.bottom - sr.top)));
      if (sx < 0 || sy < 0 || sx >= sv.cx || sy >= sv.cy) continue;
      if (masked) {
        // The mask is looked up by the source pixel's place, so it turns and shears with the
        // picture. A pixel outside the mask is treated as masked out.
        LONG mx = xMask + (sx - sr.left), my = yMask + (sy - sr.top);
        if (mx < 0 || my < 0 || mx >= mv.cx || my >= mv.cy || !mv.Get(mx, my)) continue;
      }
      iv.Put(x - box.left, y - box.top, sv.Get(sx, sy));
      // Each pixel written adds its own 1 x 1 rectangle. The region made from them becomes the
      // clip, which keeps the unwritten pixels of img off the destination.
      hits.push_back(RECTL{x, y, x + 1, y + 1});
    }
  Region clip = Region::FromRects(hits);
  // The DC's clip is replaced for one transfer and put back afterwards, whether or not the
  // transfer succeeds. Region and clipUniq change together and are restored together, so the
  // number keeps matching the region it stands for.
  std::optional<Region> keep = dst.st.clip;
  ULONG keepUniq = dst.st.clipUniq;
  if (dst.st.clip) clip.Intersect(*dst.st.clip);
  dst.st.clip = clip;
  NewClipUniq(dst.st);
  Source warped;
  warped.surf = img;
  warped.xlate = s.xlate;
  BOOL ok = TransferTo(dst, box, &warped, RECTL{0, 0, box.right - box.left, box.bottom - box.top}, nullptr,
                       POINTL{0, 0}, 0xCCCC);
  dst.st.clip = keep;
  dst.st.clipUniq = keepUniq;
  return ok;
}

}  // namespace hlcs::gdi

using namespace hlcs::gdi;

namespace {

// The bitmap selected into a memory DC.
bool SelectBitmap(DcObj& dc, std::shared_ptr<BitmapObj> bm, HGDIOBJ h, HGDIOBJ& old) {
  // Works for memory DCs without a driver device and otherwise changes nothing. Bitmap, handle,
  // surface and palette must move together, since drawing reads the surface while other calls read
  // the bitmap. old receives the previous handle for the caller to hand back.
  if (dc.type != OBJ_MEMDC || dc.pdev() || !bm->surf) return false;
  old = dc.device->hbitmap;
  dc.device->bitmap = bm;
  dc.device->hbitmap = h;
  dc.device->surface = bm->surf;
  dc.device->palette = bm->surf->palette && bm->surf->palette->mode == PAL_INDEXED ? bm->surf->palette : nullptr;
  return true;
}

// Looks up both DCs and holds references to them while body runs. A null b is allowed and gives
// body a null second pointer, which callers use when the ROP reads no source. Exceptions end here
// as ERROR_NOT_ENOUGH_MEMORY and do not pass through the API.
template <class F>
BOOL WithTwo(HDC a, HDC b, F body) {
  auto da = FindDc(a);
  auto db = b ? FindDc(b) : nullptr;
  if (!da || (b && !db)) return FALSE;
  try {
    return body(*da, db.get());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// The source rectangle of a DC in its pixels (a negative extent mirrors).
RECTL SourceBox(DcObj& src, int x, int y, int w, int h) { return DeviceBox(src, x, y, w, h); }

}  // namespace

namespace hlcs::gdi {
bool SelectBitmapInto(DcObj& dc, HGDIOBJ h, HGDIOBJ& old) {
  auto bm = Find<BitmapObj>(h);
  return bm && SelectBitmap(dc, bm, h, old);
}
}  // namespace hlcs::gdi

HLCSAPI HDC WINAPI CreateCompatibleDC(HDC hdc) {
  try {
    std::shared_ptr<DcObj> ref = hdc ? FindDc(hdc) : nullptr;
    if (hdc && !ref) return nullptr;
    auto dc = std::make_shared<DcObj>();
    dc->type = OBJ_MEMDC;
    dc->device = std::make_shared<Device>();
    // The reference DC passes on its resolution and nothing else; drawing state starts fresh and
    // the bitmap is the 1x1 default. A null hdc leaves the Device's initial resolution.
    if (ref) {
      dc->device->logPixelsX = ref->device->logPixelsX;
      dc->device->logPixelsY = ref->device->logPixelsY;
    }
    HGDIOBJ old = nullptr;
    SelectBitmap(*dc, Find<BitmapObj>(DefaultBitmap()), DefaultBitmap(), old);
    ResetState(dc->st);
    return static_cast<HDC>(AddObject(dc));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI HBITMAP WINAPI CreateBitmap(int cx, int cy, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || !FormatOf(bitsPerPixel)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto bm = NewBitmap(cx, cy, bitsPerPixel, true);
    if (!bm) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    if (bits) {
      // Device-dependent bits come in rows of whole 16-bit words.
      size_t in = ((size_t(cx) * bitsPerPixel + 15) / 16) * 2;
      // The caller's rows and the surface's rows can differ in length, so each is copied by
      // itself, up to the shorter of the two. For example, 3 pixels at 24 bpp take (72 + 15) / 16
      // * 2 = 10 bytes in the caller's data.
      for (LONG y = 0; y < cy; ++y)
        memcpy(static_cast<BYTE*>(bm->surf->so.pvScan0) + int64_t(y) * bm->surf->so.lDelta,
               static_cast<const BYTE*>(bits) + in * size_t(y), std::min<size_t>(in, size_t(bm->surf->so.lDelta)));
    }
    return static_cast<HBITMAP>(AddObject(bm));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  auto dc = FindDc(hdc);
  if (!dc) return nullptr;
  // A memory DC's bitmaps are like the one it holds; other DCs' like their surface.
  UINT bpp = 32;
  if (dc->device->bitmap) bpp = dc->device->bitmap->bitsPixel;
  else if (dc->device->surface) bpp = BitsPerPixel(dc->device->surface->so.iBitmapFormat);
  // Comes last because it overrides the depth found above: a DC with a driver device gets 24-bpp
  // bitmaps.
  if (dc->pdev()) bpp = 24;
  return CreateBitmap(cx, cy, 1, bpp ? bpp : 32, nullptr);
}

HLCSAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                        DWORD offset) {
  // Cleared before any check, so a caller that looks at the pointer after a failure finds null.
  if (bits) *bits = nullptr;
  // Sections backed by a file mapping are refused, which is why offset is not used later on.
  if (!bmi || usage > DIB_PAL_COLORS || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BITMAPINFOHEADER h;
  memcpy(&h, &bmi->bmiHeader, sizeof h);
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool standardFields = h.biCompression == BI_RGB ||
                        (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32));
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !FormatOf(h.biBitCount) || !standardFields ||
      h.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    // The sign of biHeight chooses the row order: -100 makes 100 rows stored top-down, 100 makes
    // them bottom-up.
    auto bm = NewBitmap(h.biWidth, rows, h.biBitCount, h.biHeight < 0);
    if (!bm) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    bm->dib = true;
    bm->header = h;
    // Gives the section its own colour table. For 1 bpp this replaces the shared black and white
    // palette NewBitmap put there.
    if (h.biBitCount <= 8) bm->surf->palette = IndexedPalette(DibColours(bmi, usage));
    // The pointer leads into the surface's own memory, so what the application writes there is
    // what later transfers read. It is good for as long as that surface exists.
    if (bits) *bits = bm->surf->so.pvBits;
    (void)hdc;
    (void)offset;
    return static_cast<HBITMAP>(AddObject(bm));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto bm = Find<BitmapObj>(hbm);
  if (!bm || !bm->surf) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->type = OBJ_BRUSH;
  b->style = BS_PATTERN;
  // The brush shares the bitmap object and makes no copy, and its reference keeps the pixels
  // alive. mono excludes 1-bpp DIB sections, which have colours of their own.
  b->bitmap = bm;
  b->mono = bm->bitsPixel == 1 && !bm->dib;
  return static_cast<HBRUSH>(AddObject(b));
}

// Equal extents do not guarantee an unscaled copy: they are logical units, so DCs with different
// transforms can still make TransferTo stretch.
HLCSAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

HLCSAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                               int wSrc, int hSrc, DWORD rop) {
  // The ROP3 index is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC and so the rop4 0xCCCC.
  // PATCOPY gives 0xF0, which reads no source, so hdcSrc is not looked up and may be anything.
  ULONG rop3 = (rop >> 16) & 0xFF;
  bool needSrc = raster::UsesSource(rop3);
  return WithTwo(hdcDest, needSrc ? hdcSrc : nullptr, [&](DcObj& dst, DcObj* src) -> BOOL {
    RECTL d = DeviceBox(dst, xDest, yDest, wDest, hDest);
    if (!needSrc) return TransferTo(dst, d, nullptr, RECTL{}, nullptr, POINTL{0, 0}, rop3 | (rop3 << 8));
    Source s;
    if (!SourceOfDc(dst, *src, s)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    return TransferTo(dst, d, &s, SourceBox(*src, xSrc, ySrc, wSrc, hSrc), nullptr, POINTL{0, 0}, rop3 | (rop3 << 8));
  });
}

HLCSAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                            HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  // The foreground ROP3 in bits 16-23 where the mask is 1, the background one in bits 24-31.
  ULONG fore = (rop >> 16) & 0xFF, back = (rop >> 24) & 0xFF;
  // The background byte is removed because BitBlt has no mask to choose it by; the foreground
  // operation then applies everywhere.
  if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
  auto mask = Find<BitmapObj>(hbmMask);
  if (!mask || !mask->surf || mask->bitsPixel != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool needSrc = raster::UsesSource(fore) || raster::UsesSource(back);
  return WithTwo(hdcDest, needSrc ? hdcSrc : nullptr, [&](DcObj& dst, DcObj* src) -> BOOL {
    RECTL d = DeviceBox(dst, xDest, yDest, width, height);
    Source s;
    if (needSrc && !SourceOfDc(dst, *src, s)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Without a source the rectangle is a mere placeholder, as TransferTo does not read it when
    // src is null.
    RECTL sr = needSrc ? SourceBox(*src, xSrc, ySrc, width, height) : RECTL{0, 0, width, height};
    // A rop of 0xAACC0020 gives fore 0xCC and back 0xAA, so 0xAACC: copy where the mask is 1,
    // leave the destination where it is 0.
    return TransferTo(dst, d, needSrc ? &s : nullptr, sr, mask->surf.get(), POINTL{xMask, yMask}, fore | (back << 8));
  });
}

HLCSAPI BOOL WINAPI TransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                   int ySrc, int wSrc, int hSrc, UINT crTransparent) {
  // Negative extents are refused here, unlike in StretchBlt, where they mirror the picture.
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithTwo(hdcDest, hdcSrc, [&](DcObj& dst, DcObj* src) -> BOOL {
    Source s;
    if (!SourceOfDc(dst, *src, s)) return FALSE;
    return TransparentFrom(dst, DeviceBox(dst, xDest, yDest, wDest, hDest), s,
                           SourceBox(*src, xSrc, ySrc, wSrc, hSrc), crTransparent);
  });
}

HLCSAPI BOOL WINAPI AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                               int wSrc, int hSrc, BLENDFUNCTION ftn) {
  if (ftn.BlendOp != AC_SRC_OVER || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithTwo(hdcDest, hdcSrc, [&](DcObj& dst, DcObj* src) -> BOOL {
    Source s;
    if (!SourceOfDc(dst, *src, s)) return FALSE;
    return AlphaBlendFrom(dst, DeviceBox(dst, xDest, yDest, wDest, hDest), s, SourceBox(*src, xSrc, ySrc, wSrc, hSrc),
                          ftn);
  });
}

HLCSAPI BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode) {
  if (!pVertex || !pMesh || nVertex == 0 || ulMode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!CanDraw(dc)) return FALSE;
    SIZEL size = dc.device->Size();
    struct P {
      double x, y;
      double c[3];
    };
    // Returns false for an index past the vertex array or a point that does not map to finite
    // coordinates, and the caller skips that mesh element. The 16-bit colour channels are scaled
    // to 0 to 255: 0xFF00 becomes 255, 0x8000 becomes 128.
    auto vert = [&](ULONG i, P& out) {
      if (i >= nVertex) return false;
      double x, y;
      dc.ToDevice(pVertex[i].x, pVertex[i].y, x, y);
      out = P{x, y, {pVertex[i].Red / 256.0, pVertex[i].Green / 256.0, pVertex[i].Blue / 256.0}};
      return std::isfinite(x) && std::isfinite(y);
    };
    for (ULONG k = 0; k < nMesh; ++k) {
      P v[3];
      cover::Polys shape(1);
      bool tri = ulMode == GRADIENT_FILL_TRIANGLE;
      if (tri) {
        const auto& t = static_cast<const GRADIENT_TRIANGLE*>(pMesh)[k];
        if (!vert(t.Vertex1, v[0]) || !vert(t.Vertex2, v[1]) || !vert(t.Vertex3, v[2])) continue;
        for (auto& p : v) shape[0].pts.emplace_back(p.x, p.y);
      } else {
        const auto& r = static_cast<const GRADIENT_RECT*>(pMesh)[k];
        if (!vert(r.UpperLeft, v[0]) || !vert(r.LowerRight, v[1])) continue;
        double l = std::min(v[0].x, v[1].x), t = std::min(v[0].y, v[1].y), rr = std::max(v[0].x, v[1].x),
               b = std::max(v[0].y, v[1].y);
        // The two vertices may be any opposite corners. The outline is sorted but v[0] and v[1]
        // keep their colours and places, so swapped corners still shade in the right direction.
        shape[0].pts = {{l, t}, {rr, t}, {rr, b}, {l, b}};
      }
      shape[0].closed = true;
      RECTL limit{0, 0, size.cx, size.cy};
      cover::Spans spans;
      cover::FillSpans(shape, false, limit, spans);
      Region covered = cover::SpansToRegion(spans);
      if (covered.Empty()) continue;
      RECTL box = covered.Bounds();
      // The image covers the bounds of the shape already limited to the device, so a huge mesh
      // element does not ask for a huge surface.
      auto img = NewBitmapSurface(SIZEL{box.right - box.left, box.bottom - box.top}, BMF_24BPP, true);
      if (!img) return FALSE;
      raster::View iv;
      iv.Bind(&img->so);
      double det = tri ? (v[1].y - v[2].y) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].y - v[2].y) : 0;
      for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x) {
          double px = x + 0.5, py = y + 0.5, w0, w1, w2;
          if (tri) {
            if (det == 0) continue;
            // Barycentric weights of the pixel centre. For (0, 0), (10, 0), (0, 10) det is 100,
            // and the point (2.5, 2.5) gets w0 = 0.5, w1 = 0.25 and w2 = 0.25.
            w0 = ((v[1].y - v[2].y) * (px - v[2].x) + (v[2].x - v[1].x) * (py - v[2].y)) / det;
            w1 = ((v[2].y - v[0].y) * (px - v[2].x) + (v[0].x - v[2].x) * (py - v[2].y)) / det;
            w2 = 1 - w0 - w1;
          } else {
            bool h = ulMode == GRADIENT_FILL_RECT_H;
            double a0 = h ? v[0].x : v[0].y, a1 = h ? v[1].x : v[1].y, at = h ? px : py;
            // t is the share of the second vertex's colour. Pixel centres beyond an edge are
            // clamped to the end colour, and equal coordinates give t = 0 instead of a division by
            // zero.
            double t = a1 != a0 ? std::clamp((at - a0) / (a1 - a0), 0.0, 1.0) : 0;
            w0 = 1 - t;
            w1 = t;
            w2 = 0;
          }
          ULONG rgb = 0;
          for (int c = 0; c < 3; ++c) {
            double val = w0 * v[0].c[c] + w1 * v[1].c[c] + (tri ? w2 * v[2].c[c] : 0);
            // The loop visits the whole bounding box, and outside a triangle weights go below 0 or
            // above 1. Clamping keeps such values within their channel; the clip set below hides
            // those pixels.
            rgb |= ULONG(std::clamp(std::lround(val), 0L, 255L)) << (16 - 8 * c);
          }
          iv.Put(x - box.left, y - box.top, raster::FromRgb(iv, rgb));
        }
      // The gradient goes through the DC's clip narrowed to the shape.
      std::optional<Region> keep = dc.st.clip;
      ULONG keepUniq = dc.st.clipUniq;
      Region clip = covered;
      if (dc.st.clip) clip.Intersect(*dc.st.clip);
      dc.st.clip = clip;
      NewClipUniq(dc.st);
      // The image's colours are 0x00RRGGBB; the engine maps them into an indexed device's palette.
      Source s;
      s.surf = img;
      s.xlate.SetTable({});
      BOOL ok = TransferTo(dc, box, &s, RECTL{0, 0, box.right - box.left, box.bottom - box.top}, nullptr,
                           POINTL{0, 0}, 0xCCCC);
      dc.st.clip = keep;
      dc.st.clipUniq = keepUniq;
      // Stops at the first failed element, after the clip has been restored. Elements drawn before
      // it stay drawn.
      if (!ok) return FALSE;
    }
    return TRUE;
  });
}

HLCSAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  return WithDc(hdc, COLORREF(CLR_INVALID), [&](DcObj& dc) -> COLORREF {
    RECTL d = DeviceBox(dc, x, y, 1, 1);
    RECTL one = Ordered(d);
    // A transform that shrinks one logical unit below a pixel would leave an empty rectangle, so
    // at least one device pixel is set. An enlarging transform fills the whole block.
    if (one.right == one.left) one.right = one.left + 1;
    if (one.bottom == one.top) one.bottom = one.top + 1;
    if (!CanDraw(dc)) return CLR_INVALID;
    EngClip clip;
    PrepareClip(dc, clip, one);
    if (clip.empty) return CLR_INVALID;
    EngBrush b;
    b.pdev = dc.pdev();
    b.bo.iSolidColor = DeviceColorOf(dc, color);
    POINTL org{0, 0};
    // A solid brush with ROP 0xF0 paints without a source, through the same driver path as other
    // transfers.
    if (!CallBitBlt(dc.pdev(), dc.device->so(), nullptr, nullptr, &clip.co, nullptr, &one, nullptr, nullptr, &b.bo,
                    &org, 0xF0F0))
      return CLR_INVALID;
    // Returns the colour asked for, without its top byte, not the one the device ended up with.
    return color & 0xFFFFFF;
  });
}

HLCSAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  return WithDc(hdc, COLORREF(CLR_INVALID), [&](DcObj& dc) -> COLORREF {
    raster::View v;
    if (!dc.device->surface || !v.Bind(&dc.device->surface->so)) return CLR_INVALID;
    double dx, dy;
    dc.ToDevice(x, y, dx, dy);
    // Rounds down, not to nearest, to find the pixel that contains the point: 3.7 belongs to pixel
    // 3. The bounds are checked before v.Get reads the surface.
    LONG px = LONG(std::floor(dx)), py = LONG(std::floor(dy));
    if (px < 0 || py < 0 || px >= v.cx || py >= v.cy) return CLR_INVALID;
    if (dc.st.clip && !dc.st.clip->ContainsPoint(px, py)) return CLR_INVALID;
    return RefOf(raster::ToRgb(v, v.Get(px, py)));
  });
}

HLCSAPI BOOL WINAPI PlgBlt(HDC hdcDest, const POINT* lpPoint, HDC hdcSrc, int xSrc, int ySrc, int width, int height,
                           HBITMAP hbmMask, int xMask, int yMask) {
  if (!lpPoint || width == 0 || height == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<BitmapObj> mask = hbmMask ? Find<BitmapObj>(hbmMask) : nullptr;
  // A given mask must be a 1-bpp bitmap with a surface. A null hbmMask is fine and means every
  // sampled source pixel is used.
  if (hbmMask && (!mask || !mask->surf || mask->bitsPixel != 1)) return FALSE;
  return WithTwo(hdcDest, hdcSrc, [&](DcObj& dst, DcObj* src) -> BOOL {
    Source s;
    if (!SourceOfDc(dst, *src, s)) return FALSE;
    return PlgBltFrom(dst, lpPoint, s, SourceBox(*src, xSrc, ySrc, width, height), mask ? mask->surf.get() : nullptr,
                      POINTL{xMask, yMask});
  });
}
