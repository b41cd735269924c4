// Bit-block transfers and copies: fills of rectangles or clip regions with the current colour, pattern and ROP,
// and images of source bitmaps, drawn first into a temporary bitmap when the printer cannot take the source.
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <cstring>

#include "bitmaps.h"
#include "blit.h"
#include "clip_cache.h"
#include "commands.h"
#include "drawing.h"
#include "hooks.h"

namespace hlcs::gr {
namespace {

// Turns the DDI's BitBlt and CopyBits calls into commands on the device's stream. DrvBitBlt sends
// sourceless, black and white transfers to FillWithBrush; for the others TransferState sets mix,
// ROP, colours and clip before BitBltBody sends the image. DrvCopyBits needs just a ROP and a
// clip, then leaves the pixels to CopyBitsBody. Both bodies send the source bitmap directly where
// they can and otherwise draw into a temporary bitmap that they delete again. State has to be set
// before the drawing command that relies on it.
constexpr LONG Abs(LONG v) { return v >= 0 ? v : v == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -v; }

// Both ROP3 bytes are 0xAA, which keeps the destination, so such a transfer draws nothing with or
// without a mask.
constexpr uint32_t kRopNop = 0xAAAA;
constexpr uint8_t kRop3Black = 0x00, kRop3White = 0xFF, kRop3Invert = 0x55, kRop3Dest = 0xAA, kRop3Copy = 0xCC;
constexpr uint32_t kCopy4 = 0xCCCC;
// This also fixes the size of the span buffer: 12,000 bytes for narrow entries of 6 bytes, 24,000
// for wide ones of 12.
constexpr uint32_t kSpansPerCommand = 2000;
constexpr uint32_t kSpanCurveLimit = 5000;
constexpr int32_t kShortMax = 0x7FFF, kShortMin = -0x8000;

bool FitsShort(const RECTL& r) {
  for (LONG v : {r.left, r.top, r.right, r.bottom})
    if (v > kShortMax || v < kShortMin) return false;
  return true;
}

// SpanWriter - span entries collected 2,000 at a time, each batch one span-list command.
struct SpanWriter {
  CommandStream* cs;
  bool wide;
  RECTL bounds;
  void* buffer;
  uint32_t count = 0, commands = 0;
  uint8_t* last = nullptr;
  bool failed = false;

  // The first batch is marked first and later ones more, with the last flag added on the final
  // call. 4,500 spans go as 2,000, 2,000 and 500; a list that fits one batch carries both first
  // and last. With no spans collected nothing is sent and `last` stays null.
  bool Send(bool final) {
    if (!count) return true;
    uint8_t flags = uint8_t((commands == 0 ? kSpansFirst : kSpansMore) | (wide ? kSpansWide : 0));
    if (final) flags = uint8_t((commands == 0 ? kSpansFirst | kSpansLast : kSpansMore | kSpansLast) | (wide ? kSpansWide : 0));
    uint8_t* cmd = CmdRectangleList(cs, count * (wide ? 12 : 6), flags, bounds, buffer);
    if (!cmd) return !(failed = true);
    last = cmd;
    ++commands;
    count = 0;
    return true;
  }
  bool Add(LONG y, LONG left, LONG right) {
    // A full batch waits until another span arrives, so the final Send still has entries to carry
    // the last flag even when the total is exactly 2,000.
    if (count == kSpansPerCommand && !Send(false)) return false;
    if (wide) {
      int32_t e[3] = {int32_t(y), int32_t(left), int32_t(right)};
      std::memcpy(static_cast<uint8_t*>(buffer) + count * 12, e, 12);
    } else {
      int16_t e[3] = {int16_t(y), int16_t(left), int16_t(right)};
      std::memcpy(static_cast<uint8_t*>(buffer) + count * 6, e, 6);
    }
    ++count;
    return true;
  }
};

// ClipCurves - the number of curves of a complex clip's outline.
ULONG ClipCurves(CLIPOBJ* clip) {
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return 0;
  ULONG curves = path->cCurves;
  // The path returned by CLIPOBJ_ppoGetPath belongs to the caller, so it is deleted once the count
  // has been read.
  EngDeletePath(path);
  return curves;
}

// SolidFill - the device's solid record in two colours.
RealizedBrush* SolidFill(GraphicsPdev* dev, uint32_t fore, uint32_t back) {
  // The record lives in the device and is reused: the next call overwrites it, so the result must
  // not be kept or freed.
  RealizedBrush* rb = &dev->ropBrush;
  *rb = RealizedBrush{};
  rb->kind = kBrushSolid;
  rb->colorA = fore;
  rb->colorB = back;
  return rb;
}

// FillWithBrush - a transfer without a source: the target rectangle filled with the brush (black or white for
// those ROPs) under the ROP4, through the clip.
BOOL FillWithBrush(GraphicsPdev* dev, SURFOBJ* so, CLIPOBJ* clip, RECTL* rect, BRUSHOBJ* bo, POINTL* origin,
                   ROP4 rop4) {
  uint8_t low = uint8_t(rop4 & 0xFF);
  RealizedBrush* rb;
  if (low == kRop3Black) rb = SolidFill(dev, 0x000000, 0xFFFFFF);
  else if (low == kRop3White) rb = SolidFill(dev, 0xFFFFFF, 0xFFFFFF);
  else if (low == kRop3Invert && !bo) rb = SolidFill(dev, 0xFFFFFF, 0xFFFFFF);
  else rb = GetRealizedBrush(dev, so, bo, origin);
  if (!rb || !SetPatternBrush(dev, rb)) return FALSE;
  ColorRequest r{};
  uint32_t pair = LookupRop3Pair(rop4);
  // The request must pass through here before its backgroundMode goes to SetMix below. For 0x5A5A
  // the pair is 0x0707, and the ROP sent is made from its low byte, 7.
  SetRequestMix(dev, pair, &r, 0);
  r.foreground = rb->colorA;
  r.background = rb->colorB;
  SwapBrushColors(&r);
  r.object = kObjectFill;
  r.hostMatched = HostMatched(bo);
  if (!SetColor(dev, &r) || !SetMix(dev, uint8_t(r.backgroundMode)) || !SetRop(dev, MixToRop3(pair & 0xFF)))
    return FALSE;
  // A very complex clip goes as spans rather than as a clip path.
  if (dev->pathLimit && clip && clip->iDComplexity == DC_COMPLEX && ClipCurves(clip) > kSpanCurveLimit &&
      SetClip(dev, nullptr) == 0 && EnumClipRectangles(&dev->stream, clip, *rect))
    return TRUE;
  if (SetClip(dev, clip) == kClipFailed) return FALSE;
  return CmdRectangle(&dev->stream, *rect, *rect, kRectFill) ? TRUE : FALSE;
}

// SourceColors - the brush of a source transfer made current; its colours, else white on white. False when
// the pattern cannot be sent.
bool SourceColors(GraphicsPdev* dev, SURFOBJ* so, BRUSHOBJ* bo, POINTL* origin, ColorRequest* r) {
  r->foreground = r->background = 0xFFFFFF;
  // Having no brush, or one that cannot be realised, is not an error: the colours stay white on
  // white.
  if (RealizedBrush* rb = bo ? GetRealizedBrush(dev, so, bo, origin) : nullptr) {
    if (!SetPatternBrush(dev, rb)) return false;
    r->foreground = rb->colorA;
    r->background = rb->colorB;
  }
  return true;
}

}  // namespace

// The high ROP byte applies where the mask is 0, so 0xAA there means the background is kept and
// the mix is transparent. A stretch sends the mix ahead of brush and colour, a plain transfer
// after the brush. A false answer can come after part of the state has been set, so the caller
// must not go on to draw.
bool TransferState(GraphicsPdev* dev, SURFOBJ* so, BRUSHOBJ* bo, POINTL* origin, uint32_t rop4, bool mask,
                   CLIPOBJ* clip, bool stretch) {
  uint8_t high = uint8_t(rop4 >> 8), low = uint8_t(rop4);
  uint8_t mix = high == kRop3Dest ? kBackgroundTransparent : kBackgroundOpaque;
  // Without a mask the low byte of 0xCCAA, 0xAA, would leave the page unchanged, so the source is
  // copied instead.
  uint8_t rop = rop4 == 0xCCAA && !mask ? kRop3Copy : low;
  if (stretch && !SetMix(dev, mix)) return false;
  ColorRequest r{};
  if (!SourceColors(dev, so, bo, origin, &r)) return false;
  SwapBrushColors(&r);
  r.backgroundMode = mix;
  r.object = kObjectBitmap;
  r.hostMatched = HostMatched(bo);
  if (stretch) return SetColor(dev, &r) && SetRop(dev, rop) && SetClip(dev, clip) != kClipFailed;
  return SetMix(dev, mix) && SetRop(dev, rop) && SetColor(dev, &r) && SetClip(dev, clip) != kClipFailed;
}

// Each clip rectangle is cut into one span per row. The result is the last command written, or
// null when the buffer cannot be had, a command fails or there are no spans. The buffer is taken
// from the device's pool and given back here on both outcomes after the enumeration.
uint8_t* EnumClipRectangles(CommandStream* cs, CLIPOBJ* clip, const RECTL& bounds) {
  GraphicsPdev* dev = cs->pdev;
  // Entries are wide when the bounds or the clip itself reach beyond 16 bits.
  bool wide = !FitsShort(bounds) || !FitsShort(clip->rclBounds);
  void* buffer = PoolAlloc(dev->pool, kSpansPerCommand * (wide ? 12 : 6));
  if (!buffer) return nullptr;
  SpanWriter w{cs, wide, bounds, buffer};
  CLIPOBJ_cEnumStart(clip, FALSE, CT_RECTANGLES, CD_ANY, 0);
  bool more = true;
  while (more && !w.failed) {
    // There is room for one rectangle per call, and the zeroed count means that a call which
    // writes nothing adds no spans.
    struct {
      ULONG c;
      RECTL r[1];
    } e{};
    // The engine can return FALSE together with the last rectangle, so the entry is handled before
    // `more` is tested again.
    more = CLIPOBJ_bEnum(clip, sizeof e, reinterpret_cast<ULONG*>(&e)) != FALSE;
    for (ULONG k = 0; k < std::min<ULONG>(e.c, 1) && !w.failed; ++k) {
      RECTL r = e.r[k];
      // Right and bottom edges lie outside a rectangle, while spans include both ends: left 5, top
      // 10, right 20, bottom 13 gives rows 10 to 12, each from 5 to 19.
      LONG top = std::min(r.top, r.bottom), bottom = std::max<LONG>(std::max(r.top, r.bottom) - 1, 0);
      LONG left = std::min(r.left, r.right), right = std::max<LONG>(std::max(r.left, r.right) - 1, 0);
      for (LONG y = top; y <= bottom; ++y)
        if (!w.Add(y, left, right)) break;
    }
  }
  // The final Send can itself fail, which is why `failed` is read once more for the result.
  if (!w.failed) w.Send(true);
  PoolFree(dev->pool, buffer);
  return w.failed ? nullptr : w.last;
}

int BitBltBody(GraphicsPdev* dev, XLATEOBJ* xlate, SURFOBJ* src, POINTL* origin, RECTL* rect, POINTL* srcPoint,
               SURFOBJ* mask, POINTL* maskPoint, uint32_t rop4) {
  if (!src || !srcPoint || !rect) return 0;
  LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
  LONG cx = src->sizlBitmap.cx, cy = src->sizlBitmap.cy;
  SourceFormat f = SourceFormatOf(src->iBitmapFormat);
  bool masked = IsMaskedRop(rop4) && mask;
  // A source goes out directly only if the printer takes its format, its size equals the target's
  // and no mask applies. A 100 x 50 target from a 640 x 480 source therefore gets a 100 x 50
  // temporary bitmap.
  bool convert = f.alwaysConvert || w != cx || h != cy || masked;
  uint32_t format = f.code | kImageBitBlt;
  ImagePlacement at{rect->left, rect->top, w, h, srcPoint->x, srcPoint->y, uint32_t(cx), uint32_t(cy)};
  SURFOBJ* image = src;
  HSURF bitmap = nullptr;
  if (convert) {
    LONG aw = Abs(w), ah = Abs(h);
    // The mask goes first: it whitens the masked area and leaves ROP 0x88 set, so that the image
    // sent afterwards is ANDed into that white.
    if (masked &&
        !SendMaskImage(dev, mask, maskPoint, rop4, SIZEL{aw, ah}, ImagePlacement{rect->left, rect->top, w, h, 0, 0, uint32_t(aw), uint32_t(ah)}))
      return 0;
    image = CreateLockedBitmap(dev, &bitmap, aw, ah, f.tempFormat);
    if (!image) return 0;
    RECTL all{0, 0, aw, ah};
    // With equal formats the pixels are copied as they are, and PaletteOf passes on the
    // translation's table where the image carries one. Otherwise the engine translates during the
    // copy.
    XLATEOBJ* copyXlate = src->iBitmapFormat == f.tempFormat ? nullptr : xlate;
    // The new bitmap holds undefined pixels, so it is erased first. Those the mask leaves out stay
    // white, and ANDing white leaves the page as it was.
    bool ok = masked ? EngEraseSurface(image, &all, 0xFFFFFF) &&
                           EngBitBlt(image, src, mask, nullptr, copyXlate, &all, srcPoint, maskPoint, nullptr, origin, rop4)
                     : (EngEraseSurface(image, &all, 0xFFFFFF) &&
                        EngBitBlt(image, src, nullptr, nullptr, copyXlate, &all, srcPoint, nullptr, nullptr, nullptr, kCopy4));
    if (!ok) {
      DeleteLockedBitmap(image, bitmap);
      return 0;
    }
    // The temporary bitmap starts at the wanted pixel, so the source offset becomes 0, while w and
    // h keep their sign for the page.
    at = ImagePlacement{rect->left, rect->top, w, h, 0, 0, uint32_t(aw), uint32_t(ah)};
  }
  ImagePalette palette = PaletteOf(xlate, src->iBitmapFormat, f.code);
  bool sent = SendImage(dev, at, format, image, palette);
  // The handle is set only after a conversion, so the caller's own source is not unlocked or
  // deleted.
  if (bitmap) DeleteLockedBitmap(image, bitmap);
  return sent ? 1 : 0;
}

// Sends part of a 24-bit source straight from its own memory, saving a temporary bitmap. The
// caller must have checked the format, since 3 bytes a pixel are assumed. Null means an empty
// rectangle, one not wholly inside the source, or a command that could not be built; the sums use
// 64 bits so that offset plus size cannot overflow.
uint8_t* CopyBitsHelper(GraphicsPdev* dev, SURFOBJ* src, POINTL* srcPoint, RECTL* rect) {
  LONG w = Abs(rect->right - rect->left), h = Abs(rect->bottom - rect->top);
  if (srcPoint->x < 0 || srcPoint->y < 0 || int64_t(src->sizlBitmap.cx) < int64_t(srcPoint->x) + w ||
      int64_t(src->sizlBitmap.cy) < int64_t(srcPoint->y) + h || w == 0 || h == 0)
    return nullptr;
  // With a row step of 300, the point (10, 2) starts at byte 2 * 300 + 10 * 3 = 630. The step is
  // signed, so bottom-up bitmaps work too.
  const uint8_t* first =
      static_cast<const uint8_t*>(src->pvScan0) + intptr_t(srcPoint->y) * src->lDelta + intptr_t(srcPoint->x) * 3;
  ImageSource s{first, src->lDelta, nullptr, 0, uint32_t(3 * w)};
  ImagePlacement at{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom), w, h, 0, 0, uint32_t(w),
                    uint32_t(h)};
  return CmdImage(&dev->stream, at, kImage24 | kImageNoPalette, s);
}

int CopyBitsBody(GraphicsPdev* dev, XLATEOBJ* xlate, SURFOBJ* src, POINTL* srcPoint, RECTL* rect) {
  if (!src || !rect) return 0;
  POINTL zero{0, 0};
  POINTL sp = srcPoint ? *srcPoint : zero;
  LONG x = std::min(rect->left, rect->right), y = std::min(rect->top, rect->bottom);
  LONG w = Abs(rect->right - rect->left), h = Abs(rect->bottom - rect->top);
  LONG cx = Abs(src->sizlBitmap.cx), cy = Abs(src->sizlBitmap.cy);
  SourceFormat f = SourceFormatOf(src->iBitmapFormat);
  bool convert = f.alwaysConvert;
  if (w != cx || h != cy) {
    // If the direct route gives null, the copy falls back to a temporary bitmap.
    if (src->iBitmapFormat == BMF_24BPP && cx > 0 && cy > 0 && CopyBitsHelper(dev, src, &sp, rect)) return 1;
    convert = true;
  }
  ImagePlacement at{x, y, w, h, sp.x, sp.y, uint32_t(cx), uint32_t(cy)};
  SURFOBJ* image = src;
  HSURF bitmap = nullptr;
  if (convert) {
    // The copy shrinks to what the source still holds: from a 100-pixel-wide source at x = 80, a
    // 50-pixel rectangle keeps 20. The placement below uses the reduced size too, so the image is
    // not stretched.
    w = std::min<LONG>(w, cx - sp.x);
    h = std::min<LONG>(h, cy - sp.y);
    if (w <= 0 || h <= 0) return 1;  // nothing of the source lies in the rectangle
    image = CreateLockedBitmap(dev, &bitmap, w, h, f.tempFormat);
    if (!image) return 0;
    RECTL all{0, 0, w, h};
    XLATEOBJ* copyXlate = src->iBitmapFormat == f.tempFormat ? nullptr : xlate;
    if (!EngEraseSurface(image, &all, 0xFFFFFF) || !EngCopyBits(image, src, nullptr, copyXlate, &all, &sp)) {
      DeleteLockedBitmap(image, bitmap);
      return 0;
    }
    at = ImagePlacement{x, y, w, h, 0, 0, uint32_t(w), uint32_t(h)};
  }
  bool sent = SendImage(dev, at, f.code, image, PaletteOf(xlate, src->iBitmapFormat, f.code));
  if (bitmap) DeleteLockedBitmap(image, bitmap);
  return sent ? 1 : 0;
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  Drawing d = BeginDrawing(psoTrg);
  if (d != Drawing::Draw) return EndedAnswer(d);
  GraphicsPdev* dev = PdevOf(psoTrg);
  // In this mode the engine gets the call unchanged, before any state or image command is sent
  // from here.
  if (dev->imagePrint)
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  if (rop4 == kRopNop) return TRUE;
  if (!prclTrg) return FALSE;
  uint8_t low = uint8_t(rop4 & 0xFF);
  // Black and white results do not depend on the source, so a source that was passed in is ignored
  // for them.
  if (!psoSrc || low == kRop3Black || low == kRop3White)
    return FillWithBrush(dev, psoTrg, pco, prclTrg, pbo, pptlBrush, rop4);
  if (!TransferState(dev, psoTrg, pbo, pptlBrush, rop4, psoMask != nullptr, pco, false)) return FALSE;
  return BitBltBody(dev, pxlo, psoSrc, pptlBrush, prclTrg, pptlSrc, psoMask, pptlMask, rop4) ? TRUE : FALSE;
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  if (!psoSrc || !psoDest || !prclDest) return FALSE;
  // A copy from the printer's surface gets white: the device cannot read back what it drew.
  if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  if (psoDest->iType != STYPE_DEVICE) return FALSE;
  Drawing d = BeginDrawing(psoDest);
  if (d != Drawing::Draw) return EndedAnswer(d);
  GraphicsPdev* dev = PdevOf(psoDest);
  // No brush or colour is set, since SRCCOPY, ROP3 0xCC, takes its result from the source alone.
  if (!SetRop(dev, ExtractRop3(SRCCOPY)) || SetClip(dev, pco) == kClipFailed) return FALSE;
  return CopyBitsBody(dev, pxlo, psoSrc, pptlSrc, prclDest) ? TRUE : FALSE;
}

}  // namespace hlcs::gr
