// The engine's own drawing of paths, lines and text: EngFillPath, EngStrokePath, EngStrokeAndFillPath,
// EngLineTo and EngTextOut, into bitmaps, or broken down into DrvFillPath and DrvBitBlt on a device surface.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/driver/host.h"
#include "gdi/engine/coverage.h"
#include "gdi/engine/draw.h"
#include "gdi/engine/font_object.h"
#include "gdi/engine/raster.h"
#include "gdi/engine/widen.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

// Pixels per cosmetic style unit when the device does not say.
constexpr double kDefaultStylePixels = 3;

// The drawable area: the surface cut by the clip's bounds. For a complex clip this is only the
// outer rectangle, so the exact shape must still be applied later. The result may be inverted when
// the two do not meet, which EmptyRect reports as empty.
RECTL Limit(SURFOBJ* so, CLIPOBJ* co) {
  RECTL all{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  if (co && co->iDComplexity != DC_TRIVIAL) {
    all.left = std::max(all.left, co->rclBounds.left);
    all.top = std::max(all.top, co->rclBounds.top);
    all.right = std::min(all.right, co->rclBounds.right);
    all.bottom = std::min(all.bottom, co->rclBounds.bottom);
  }
  return all;
}

bool EmptyRect(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Without line attributes the style is solid. The device's style steps, where present, replace the
// default scale.
cover::CosmeticStyle CosmeticOf(SURFOBJ* so, const LINEATTRS* la) {
  cover::CosmeticStyle st;
  if (!la) return st;
  st.alternate = (la->fl & LA_ALTERNATE) != 0;
  if ((la->fl & LA_STYLED) && la->pstyle && la->cstyle) {
    // At most 64 style entries are read, whatever count the caller gives.
    for (ULONG i = 0; i < std::min<ULONG>(la->cstyle, 64); ++i) st.dashes.push_back(la->pstyle[i].l);
    st.startGap = (la->fl & LA_STARTGAP) != 0;
  }
  st.pixelsPerUnit = kDefaultStylePixels;
  if (Pdev* dev = AsSurface(so)->pdev) {
    const GDIINFO& g = dev->gdi;
    LONG step = std::max<LONG>(1, std::max(g.xStyleStep, g.yStyleStep));
    // Pixels per unit is the denominator over the larger step: a denominator of 3 with steps of 1
    // gives 3. A step below 1 counts as 1, so the division is always defined.
    if (g.denStyleStep > 0) st.pixelsPerUnit = std::clamp(double(g.denStyleStep) / step, 1.0, 4096.0);
  }
  return st;
}

// A path of polygons (device pixels) in 28.4.
void PolysToPath(const cover::Polys& polys, EngPath& out) {
  // Rounds to the nearest sixteenth of a pixel, so 1.5 becomes 24. The clamp keeps the result
  // within 32 bits.
  auto fix = [](double v) { return FIX(std::lround(std::clamp(v * 16.0, -2.0e9, 2.0e9))); };
  for (const auto& p : polys) {
    if (p.pts.empty()) continue;
    out.MoveTo(POINTFIX{fix(p.pts[0].first), fix(p.pts[0].second)});
    for (size_t i = 1; i < p.pts.size(); ++i) out.LineTo(POINTFIX{fix(p.pts[i].first), fix(p.pts[i].second)});
    if (p.closed) out.CloseFigure();
  }
  out.Finish();
}

// Whether a stroke was widened; a stroke too large to send fails with ERROR_NOT_ENOUGH_QUOTA.
bool Widened(cover::Widened result) {
  if (result == cover::Widened::kTooLarge) SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return result == cover::Widened::kDone;
}

}  // namespace

// The low byte of the mix is the foreground operation and the next byte the background one. A zero
// background byte repeats the foreground: if that converts to 0xF0, the result is 0xF0F0.
ULONG MixToRop4(MIX mix) {
  ULONG fg = raster::Rop2ToRop3(mix & 0xFF);
  ULONG bgByte = (mix >> 8) & 0xFF;
  ULONG bg = bgByte ? raster::Rop2ToRop3(bgByte) : fg;
  return fg | (bg << 8);
}

// Takes the region by value because it is cut to the clip here. A region holds each pixel once, so
// operations that read the destination, such as XOR, are applied a single time even where shapes
// overlapped.
BOOL PaintRegion(SURFOBJ* so, Region covered, CLIPOBJ* co, BRUSHOBJ* bo, POINTL* org, ULONG rop4) {
  // 0xAA leaves the destination as it is, so when both halves are 0xAA there is nothing to paint.
  if ((rop4 & 0xFFFF) == 0xAAAA) return TRUE;
  SIZEL size = so->sizlBitmap;
  covered.Intersect(raster::ClipRegion(co, size));
  if (covered.Empty()) return TRUE;
  raster::View view;
  if (view.Bind(so)) {
    raster::Pattern pat;
    ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
    // The brush is realised only if one of the two operations reads the pattern; for the others it
    // is not looked at.
    if ((raster::UsesPattern(fg) || raster::UsesPattern(bg)) && !raster::MakePattern(bo, view, org, pat)) return FALSE;
    for (const RECTL& r : covered.Rects())
      for (LONG y = r.top; y < r.bottom; ++y) raster::FillSpan(view, y, r.left, r.right, pat, rop4);
    return TRUE;
  }
  // A device surface: the covered pixels become the clip of a fill the device draws.
  Pdev* dev = AsSurface(so)->pdev;
  // Without a bitmap to write to, only the device's own blit can paint, so a device that does not
  // hook it makes the call fail.
  if (!dev || !dev->Hooked(HOOK_BITBLT)) return FALSE;
  RECTL bounds = covered.Bounds();
  EngClip clip;
  MakeClip(clip, &covered, 0, size, bounds);
  // There is no source and no mask; the clip alone carries the shape, and the bounds serve as the
  // target rectangle.
  return dev->Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(so, nullptr, nullptr, &clip.co, nullptr, &bounds, nullptr, nullptr,
                                                    bo, org, rop4);
}

BOOL PaintSpans(SURFOBJ* so, const cover::Spans& spans, const std::vector<RECTL>& extra, CLIPOBJ* co, BRUSHOBJ* bo,
                POINTL* org, ULONG rop4) {
  ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
  raster::View view;
  // The view is bound last, only when the other conditions hold. A complex clip is ruled out
  // because the spans are cut here by a single rectangle.
  if (fg == bg && !raster::UsesDest(fg) && (!co || co->iDComplexity != DC_COMPLEX) && view.Bind(so)) {
    // An operation that does not read the destination paints a pixel the same however often it is covered, so
    // the spans go straight to the bitmap, cut by the clip rectangle.
    raster::Pattern pat;
    if (raster::UsesPattern(fg) && !raster::MakePattern(bo, view, org, pat)) return FALSE;
    RECTL clip = Limit(so, co);
    auto fill = [&](LONG y, LONG left, LONG right) {
      if (y < clip.top || y >= clip.bottom) return;
      left = std::max(left, clip.left);
      right = std::min(right, clip.right);
      if (left < right) raster::FillSpan(view, y, left, right, pat, rop4);
    };
    for (const cover::Span& sp : spans) fill(sp.y, sp.x0, sp.x1);
    for (const RECTL& e : extra) {
      // Rectangles may come with their corners swapped: top 10 and bottom 4 cover rows 4 to 9.
      // Rows are limited before the loop, so a huge rectangle does not step through rows off the
      // surface.
      LONG bottom = std::min(std::max(e.top, e.bottom), clip.bottom);
      for (LONG y = std::max(std::min(e.top, e.bottom), clip.top); y < bottom; ++y)
        fill(y, std::min(e.left, e.right), std::max(e.left, e.right));
    }
    return TRUE;
  }
  // In all other cases the shapes are merged into one region first, so that overlaps are painted
  // once and a complex clip can be applied exactly.
  Region covered = cover::SpansToRegion(spans);
  for (const RECTL& e : extra) covered.Union(Region(e));
  return PaintRegion(so, covered, co, bo, org, rop4);
}

BOOL FillPolys(SURFOBJ* so, const cover::Polys& polys, bool winding, CLIPOBJ* co, BRUSHOBJ* bo, POINTL* org,
               ULONG rop4) {
  RECTL limit = Limit(so, co);
  if (EmptyRect(limit)) return TRUE;
  cover::Spans spans;
  cover::FillSpans(polys, winding, limit, spans);
  return PaintSpans(so, spans, {}, co, bo, org, rop4);
}

// The path is flattened in full, and `keep` only guides the widening. On failure `out` is left
// untouched. The outline is meant for a winding fill, as EngStrokePath does with it.
bool WidenPath(const EngPath& path, const LINEATTRS& la, XFORMOBJ* xo, const RECTL* keep, EngPath& out) {
  cover::Pen pen = cover::PenOf(la, xo);
  cover::Polys outline;
  if (!Widened(cover::Widen(cover::Flatten(path), pen, outline, keep))) return false;
  PolysToPath(outline, out);
  return true;
}

// Curves become lines whose points are rounded to sixteenths of a pixel.
void FlattenPath(const EngPath& path, EngPath& out) {
  cover::Polys polys = cover::Flatten(path);
  PolysToPath(polys, out);
}

}  // namespace hlcs::gdi

using namespace hlcs::gdi;

HLCSAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                         FLONG flOptions) {
  if (!pso || !ppo) return FALSE;
  try {
    RECTL limit = Limit(pso, pco);
    if (EmptyRect(limit)) return TRUE;
    // Passing the limit lets curves outside the visible area collapse to their chords, which does
    // not change the filled pixels inside it.
    return FillPolys(pso, cover::Flatten(*AsPath(ppo), &limit), (flOptions & FP_WINDINGMODE) != 0, pco, pbo,
                     pptlBrushOrg, MixToRop4(mix));
  } catch (...) {
    // No exception may leave through the driver interface, so whatever is thrown ends here as a
    // FALSE result with an error code.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// Geometric lines are widened to an outline and filled; cosmetic ones are stepped pixel by pixel.
// Both end in PaintSpans unless the device takes the outline.
HLCSAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                           POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (!pso || !ppo || !plineattrs) return FALSE;
  try {
    EngPath& path = *AsPath(ppo);
    RECTL limit = Limit(pso, pco);
    if (EmptyRect(limit)) return TRUE;
    ULONG rop4 = MixToRop4(mix);
    if (plineattrs->fl & LA_GEOMETRIC) {
      cover::Pen pen = cover::PenOf(*plineattrs, pxo);
      cover::Polys outline;
      if (!Widened(cover::Widen(cover::Flatten(path), pen, outline, &limit))) return FALSE;
      // On a device surface the outline goes to the device's fill first.
      raster::View view;
      Pdev* dev = AsSurface(pso)->pdev;
      // The device gets the outline as a 28.4 path together with the original mix, and its answer
      // is returned as the result.
      if (!view.Bind(pso) && dev && dev->Hooked(HOOK_FILLPATH)) {
        EngPath wide;
        PolysToPath(outline, wide);
        return CallFillPath(dev, pso, wide, pco, pbo, pptlBrushOrg, mix, FP_WINDINGMODE);
      }
      // Parts of a widened outline may overlap, for example at joins. The winding rule keeps them
      // filled, where the alternate rule could punch holes.
      return FillPolys(pso, outline, true, pco, pbo, pptlBrushOrg, rop4);
    }
    cover::Spans spans;
    // Flattened without the limit, because replacing a hidden curve by its chord would change the
    // number of steps and shift the dashes that follow.
    cover::CosmeticSpans(cover::Flatten(path), CosmeticOf(pso, plineattrs), limit, spans);
    return PaintSpans(pso, spans, {}, pco, pbo, pptlBrushOrg, rop4);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                  LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                  FLONG flOptions) {
  // The fill comes first so that the stroke lies on top of it, and a failed fill skips the stroke.
  // Both use the same mix.
  return EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions) &&
         EngStrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

HLCSAPI BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                       RECTL* prclBounds, MIX mix) {
  if (!pso) return FALSE;
  try {
    RECTL limit = Limit(pso, pco);
    if (EmptyRect(limit)) return TRUE;
    cover::Polys line(1);
    // An open figure of two points, so the end pixel is not drawn: a line from (0,0) to (3,0) sets
    // x = 0, 1 and 2, and one of zero length sets nothing.
    line[0].pts = {{double(x1), double(y1)}, {double(x2), double(y2)}};
    cover::Spans spans;
    cover::CosmeticSpans(line, cover::CosmeticStyle{}, limit, spans);
    POINTL org{0, 0};
    return PaintSpans(pso, spans, {}, pco, pbo, &org, MixToRop4(mix));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                        BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (!pso || !pstro || !pfo) return FALSE;
  try {
    POINTL org = pptlOrg ? *pptlOrg : POINTL{0, 0};
    RECTL limit = Limit(pso, pco);
    if (EmptyRect(limit)) return TRUE;
    if (prclOpaque && pboOpaque && !EmptyRect(*prclOpaque)) {
      // The background goes down before any glyph, or it would cover the text. 0xF0F0 copies the
      // brush, whatever the mix says.
      if (!PaintRegion(pso, Region(*prclOpaque), pco, pboOpaque, &org, 0xF0F0)) return FALSE;
    }
    cover::Spans spans;
    cover::Polys outlines;
    STROBJ_vEnumStart(pstro);
    BOOL more;
    do {
      ULONG count = 0;
      GLYPHPOS* pos = nullptr;
      more = STROBJ_bEnum(pstro, &count, &pos);
      if (!pos) break;
      // With a fixed increment, only the first position of the batch is used and the rest are
      // worked out from it: a first x of 10 and an increment of 8 put glyph 3 at x = 34.
      bool fixed = (pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && pstro->ulCharInc;
      for (ULONG i = 0; i < count; ++i) {
        POINTL at = pos[i].ptl;
        if (fixed && i > 0) {
          int64_t step = int64_t(i) * pstro->ulCharInc;
          if (pstro->flAccel & SO_HORIZONTAL) at.x = LONG(std::clamp<int64_t>(pos[0].ptl.x + step, INT32_MIN, INT32_MAX));
          else at = POINTL{pos[0].ptl.x, LONG(std::clamp<int64_t>(pos[0].ptl.y + step, INT32_MIN, INT32_MAX))};
        }
        GLYPHBITS* gb = pos[i].pgdf ? pos[i].pgdf->pgb : nullptr;
        if (!gb) {
          GLYPHDATA* gd = nullptr;
          HGLYPH hg = pos[i].hg;
          // The string object did not bring the bits along, so the font is asked for them, one
          // glyph at a time.
          if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1 && gd) gb = gd->gdf.pgb;
        }
        if (gb) {
          // The set bits of the glyph, at its origin from the position.
          int64_t gx = int64_t(at.x) + gb->ptlOrigin.x, gy = int64_t(at.y) + gb->ptlOrigin.y;
          LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
          if (cx <= 0 || cy <= 0 || gx >= limit.right || gy >= limit.bottom || gx + cx <= limit.left ||
              gy + cy <= limit.top)
            continue;
          // Glyph rows are padded to whole bytes: 10 pixels take 2 bytes.
          size_t rowBytes = size_t(cx + 7) / 8;
          for (LONG y = 0; y < cy; ++y) {
            int64_t py = gy + y;
            if (py < limit.top || py >= limit.bottom) continue;
            const BYTE* row = gb->aj + rowBytes * size_t(y);
            LONG run = -1;
            // The loop runs one step past the width so that a run touching the right edge is
            // closed. The test of x < cx comes first, so no byte is read for that extra step.
            for (LONG x = 0; x <= cx; ++x) {
              // The leftmost pixel is the highest bit of its byte: x = 9 is bit 6 of byte 1.
              bool on = x < cx && ((row[x >> 3] >> (7 - (x & 7))) & 1);
              if (on && run < 0) run = x;
              if (!on && run >= 0) {
                // Rows were checked against the limit, but columns are not cut here; PaintSpans
                // does that.
                spans.push_back(cover::Span{LONG(py), LONG(gx + run), LONG(gx + x)});
                run = -1;
              }
            }
          }
          continue;
        }
        // No bits (a very large glyph): its outline, filled.
        GLYPHDATA* gd = nullptr;
        HGLYPH hg = pos[i].hg;
        if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd || !gd->gdf.ppo)
          continue;
        cover::Polys g = cover::Flatten(*AsPath(gd->gdf.ppo), nullptr);
        for (auto& p : g) {
          for (auto& pt : p.pts) {
            // The outline is relative to the glyph's origin, so it is moved to the glyph's place
            // before being filled.
            pt.first += at.x;
            pt.second += at.y;
          }
          p.closed = true;
          outlines.push_back(std::move(p));
        }
      }
    } while (more);
    // Done after the enumeration, so all outlined glyphs share one fill and their spans join those
    // of the bitmap glyphs.
    if (!outlines.empty()) cover::FillSpans(outlines, true, limit, spans);
    // Underline and strike-out rectangles, up to the first empty one.
    std::vector<RECTL> extra;
    // The list ends with a rectangle whose four sides are all zero.
    for (RECTL* e = prclExtra; e && !(e->left == 0 && e->top == 0 && e->right == 0 && e->bottom == 0); ++e)
      extra.push_back(*e);
    // Text has no background pixels of its own, so the foreground operation fills both halves and
    // the mix's second byte is not used. Equal halves also let PaintSpans take its direct way when
    // the operation does not read the destination.
    ULONG fg = raster::Rop2ToRop3(mix & 0xFF);
    return PaintSpans(pso, spans, extra, pco, pboFore, &org, fg | (fg << 8));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
