// Stretched bitmaps: the printer scales the source into the destination rectangle; the host prepares only what
// the printer cannot take (other formats, sub-rectangles, mirrors, masks) and reduces images printed smaller.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "bitmaps.h"
#include "blit.h"
#include "clip_cache.h"
#include "commands.h"
#include "drawing.h"
#include "hooks.h"

namespace hlcs::gr {
namespace {

constexpr LONG Abs(LONG v) { return v >= 0 ? v : v == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -v; }

constexpr uint8_t kRop3Copy = 0xCC;
constexpr uint32_t kCopy4 = 0xCCCC, kCopyMasked4 = 0xCCAA;
constexpr LONG kFirstReduction = 2, kLastReduction = 5;

// The colour adjustment of a stretch the engine passes none for: gammas and reference white 10,000.
constexpr COLORADJUSTMENT kStandardAdjustment{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

bool IsMonoJob(const GraphicsPdev* dev) { return dev->colorProcess == 1 && dev->color == DMCOLOR_MONOCHROME; }

// ClampAxis - a source range kept inside [0, n], whichever way it runs.
void ClampAxis(LONG* start, LONG* end, LONG n) {
  if (n == 0) return;
  if (*end > *start) {
    *end = std::min(*end, n);
    *start = std::max<LONG>(*start, 0);
  } else {
    *start = std::min(*start, n);
    *end = std::max<LONG>(*end, 0);
  }
}

// Direct 32-bit rows are halved both ways past this many bytes of 24-bit image.
constexpr uint64_t kDirectHalvingBytes = 10485760;

// The rows of a 32-bit source made one at a time: each source row stretched by the engine into a one-row 24-bit
// bitmap; halved, every other row is read and every other pixel kept, packed in place.
struct DirectRows {
  SURFOBJ* src;
  SURFOBJ* row;
  XLATEOBJ* xlate;
  COLORADJUSTMENT* ca;
  POINTL* htOrigin;
  LONG x, y, width, step;

  static const uint8_t* Make(void* context, uint32_t i) {
    auto* r = static_cast<DirectRows*>(context);
    LONG sy = r->y + LONG(i) * r->step;
    RECTL from{r->x, sy, r->x + r->width, sy + 1}, to{0, 0, r->width, 1};
    if (!EngStretchBlt(r->row, r->src, nullptr, nullptr, r->xlate, r->ca, r->htOrigin, &to, &from, nullptr,
                       COLORONCOLOR))
      return nullptr;
    auto* bits = static_cast<uint8_t*>(r->row->pvScan0);
    if (r->step == 1) return bits;
    uint32_t kept = uint32_t(r->width / 2);
    for (uint32_t px = 1; px < kept; ++px) std::memmove(bits + 3 * px, bits + 6 * px, 3);
    std::memset(bits + 3 * kept, 0, GetBitmapStride(BMF_24BPP, LONG(kept)) - 3 * kept);
    return bits;
  }
};

// StretchDirect - a source rectangle of 8, 24 or 32 bits sent row by row straight from the source, unscaled by
// the host: without a temporary bitmap of its size (32-bit rows pass through a one-row 24-bit bitmap).
uint8_t* StretchDirect(GraphicsPdev* dev, SURFOBJ* src, const RECTL& s, const RECTL& d, XLATEOBJ* xlate,
                       COLORADJUSTMENT* ca, POINTL* htOrigin) {
  ULONG format = src->iBitmapFormat;
  uint32_t bytesIn = format == BMF_32BPP ? 4 : format == BMF_24BPP ? 3 : format == BMF_8BPP ? 1 : 0;
  if (!bytesIn) return nullptr;
  LONG x = std::min(s.left, s.right), y = std::min(s.top, s.bottom);
  LONG sw = Abs(s.right - s.left), sh = Abs(s.bottom - s.top);
  if (sw == 0 || sh == 0 || x < 0 || y < 0 || x + sw > src->sizlBitmap.cx || y + sh > src->sizlBitmap.cy) return nullptr;
  ImagePalette palette = PaletteOf(xlate, format, format == BMF_8BPP ? kImage8 : kImage24);
  ImagePlacement at{std::min(d.left, d.right), std::min(d.top, d.bottom), Abs(d.right - d.left),
                    Abs(d.bottom - d.top), 0, 0, uint32_t(sw), uint32_t(sh)};
  if (format != BMF_32BPP) {
    uint32_t code = format == BMF_24BPP ? kImage24 | kImageNoPalette : kImage8;
    const uint8_t* first = static_cast<const uint8_t*>(src->pvScan0) + intptr_t(y) * src->lDelta + intptr_t(x) * bytesIn;
    ImageSource from{first, src->lDelta, palette.entries, palette.count, uint32_t(sw) * bytesIn};
    return CmdImageRows(&dev->stream, at, code | palette.flags, from);
  }
  uint32_t code = kImage24 | kImageNoPalette | palette.flags;
  LONG step = 1;
  if ((at.destWidth < sw && at.destHeight < sh) || uint64_t(sw) * uint64_t(sh) * 3 > kDirectHalvingBytes) {
    step = 2;
    at.srcWidth = uint32_t(sw / 2);
    at.rows = uint32_t(sh / 2);
    if (!at.srcWidth || !at.rows) return nullptr;
    code |= kImageReduced;
  }
  HSURF bitmap;
  SURFOBJ* row = CreateLockedBitmap(dev, &bitmap, sw, 1, BMF_24BPP);
  if (!row) return nullptr;
  DirectRows rows{src, row, xlate, ca, htOrigin, x, y, sw, step};
  ImageSource from{nullptr, 0, nullptr, 0, 0, &DirectRows::Make, &rows};
  uint8_t* sent = CmdImageRows(&dev->stream, at, code, from);
  DeleteLockedBitmap(row, bitmap);
  return sent;
}

}  // namespace

int StretchBody(GraphicsPdev* dev, XLATEOBJ* xlate, SURFOBJ* src, COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* dest,
                RECTL* srcRect, SURFOBJ* mask, POINTL* maskPoint, uint32_t rop4) {
  if (!src || !dest) return 0;
  LONG cx = src->sizlBitmap.cx, cy = src->sizlBitmap.cy;
  RECTL s = srcRect ? *srcRect : RECTL{0, 0, cx, cy};
  ClampAxis(&s.left, &s.right, cx);
  ClampAxis(&s.top, &s.bottom, cy);
  LONG dx = std::min(dest->left, dest->right), dy = std::min(dest->top, dest->bottom);
  LONG dw = dest->right - dest->left, dh = dest->bottom - dest->top;
  LONG sw = s.right - s.left, sh = s.bottom - s.top;
  SourceFormat f = SourceFormatOf(src->iBitmapFormat);
  bool convert = f.alwaysConvert || sw != cx || sh != cy || dw < 0 || dh < 0;
  LONG pw = Abs(sw), ph = Abs(sh);
  // An image printed smaller than its source is reduced to its printed size.
  bool deep = src->iBitmapFormat == BMF_24BPP || src->iBitmapFormat == BMF_32BPP;
  if (dev->imageReduction && dev->state.ropSent && dev->state.rop == kRop3Copy && deep && sw && sh && dw && dh &&
      (Abs(dw) < pw || Abs(dh) < ph)) {
    convert = true;
    pw = Abs(dw);
    ph = Abs(dh);
  }
  bool masked = IsMaskedRop(rop4) && mask;
  if (masked) convert = true;
  uint32_t format = f.code;
  ImagePlacement at{dx, dy, Abs(dw), Abs(dh), s.left, s.top, uint32_t(pw), uint32_t(ph)};
  SURFOBJ* image = src;
  HSURF bitmap = nullptr;
  if (convert) {
    if (pw == 0 || ph == 0) return 1;  // nothing of the source is left to draw
    // The temporary bitmap's rectangle runs backward where the destination does, so the engine mirrors it.
    RECTL t{0, 0, pw, ph};
    if (dw < 0) std::swap(t.left, t.right);
    if (dh < 0) std::swap(t.top, t.bottom);
    if (masked && !SendMaskImage(dev, mask, maskPoint, rop4, SIZEL{Abs(sw), Abs(sh)},
                                 ImagePlacement{dx, dy, Abs(dw), Abs(dh), 0, 0, uint32_t(Abs(sw)),
                                                uint32_t(Abs(sh))}))
      return 0;
    XLATEOBJ* copyXlate = src->iBitmapFormat == f.tempFormat ? nullptr : xlate;
    image = CreateLockedBitmap(dev, &bitmap, pw, ph, f.tempFormat);
    if (image) {
      RECTL all{0, 0, pw, ph};
      bool ok = masked ? EngEraseSurface(image, &all, 0xFFFFFF) &&
                             EngStretchBltROP(image, src, mask, nullptr, copyXlate, ca, htOrigin, &t, &s, maskPoint,
                                              COLORONCOLOR, nullptr, rop4)
                       : EngStretchBlt(image, src, nullptr, nullptr, copyXlate, ca, htOrigin, &t, &s, nullptr,
                                       COLORONCOLOR);
      if (!ok) {
        DeleteLockedBitmap(image, bitmap);
        return 0;
      }
    } else if ((src->iBitmapFormat == BMF_24BPP || src->iBitmapFormat == BMF_32BPP ||
                src->iBitmapFormat == BMF_8BPP) && cx > 0 && cy > 0) {
      return StretchDirect(dev, src, s, *dest, xlate, ca, htOrigin) ? 1 : 0;
    } else {
      // Memory is short: the source is reduced by the first factor that fits.
      for (LONG k = kFirstReduction; k <= kLastReduction && !image; ++k) {
        LONG rw = Abs(sw / k), rh = Abs(sh / k);
        if (rw == 0 || rh == 0) return 0;
        image = CreateLockedBitmap(dev, &bitmap, rw, rh, f.tempFormat);
        if (!image) continue;
        RECTL rt{t.left / k, t.top / k, t.right / k, t.bottom / k};
        if (!EngStretchBlt(image, src, nullptr, nullptr, copyXlate, ca, htOrigin, &rt, &s, nullptr, COLORONCOLOR)) {
          DeleteLockedBitmap(image, bitmap);
          return 0;
        }
        pw = rw, ph = rh;
        format |= kImageReduced;
      }
      if (!image) return 0;
    }
    at = ImagePlacement{dx, dy, Abs(dw), Abs(dh), 0, 0, uint32_t(pw), uint32_t(ph)};
  }
  bool sent = SendImage(dev, at, format, image, PaletteOf(xlate, src->iBitmapFormat, f.code));
  if (bitmap) DeleteLockedBitmap(image, bitmap);
  return sent ? 1 : 0;
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  Drawing d = BeginDrawing(psoDest);
  if (d != Drawing::Draw) return EndedAnswer(d);
  GraphicsPdev* dev = PdevOf(psoDest);
  if (dev->imagePrint) {
    ULONG mode = IsMonoJob(dev) ? HALFTONE : iMode;
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, mode);
  }
  if (!psoSrc || psoSrc->iType != STYPE_BITMAP) return FALSE;
  if (dev->oneBitSurface && IsMonoJob(dev)) {
    COLORADJUSTMENT standard = kStandardAdjustment;
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca ? pca : &standard, pptlHTOrg, prclDest, prclSrc,
                         pptlMask, HALFTONE);
  }
  if (SetClip(dev, pco) == kClipFailed || !SetRop(dev, kRop3Copy)) return FALSE;
  return StretchBody(dev, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask,
                     psoMask ? kCopyMasked4 : kCopy4)
             ? TRUE
             : FALSE;
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG, BRUSHOBJ* pbo, DWORD rop4) {
  Drawing d = BeginDrawing(psoDest);
  if (d != Drawing::Draw) return EndedAnswer(d);
  GraphicsPdev* dev = PdevOf(psoDest);
  if (!psoSrc || psoSrc->iType != STYPE_BITMAP) return FALSE;
  if (!TransferState(dev, psoDest, pbo, pptlHTOrg, rop4, psoMask != nullptr, pco, true)) return FALSE;
  return StretchBody(dev, pxlo, psoSrc, pca, pptlHTOrg, prclDest, prclSrc, psoMask, pptlMask, rop4) ? TRUE : FALSE;
}

}  // namespace hlcs::gr
