// Brushes: the realised brush of a brush object, patterns and hatches realised into the pattern command's
// 32 x 32 form, and the mix fields of a colour request.
#include <cstddef>
#include <cstring>
#include <functional>

#include "bitmaps.h"
#include "drawing.h"
#include "hooks.h"

namespace hlcs::gr {
namespace {

constexpr uint32_t kSide = kBrushPatternSize;          // 32 pixels square
constexpr uint32_t kRow1 = kSide / 8;                    // bytes of a 1-bit row
constexpr uint32_t kRow24 = kSide * 3;                   // bytes of a 24-bit row
constexpr size_t kHeader = offsetof(RealizedBrush, pattern);
// What the engine is asked for: a 1-bit pattern, a 24-bit pattern, a hatch.
constexpr ULONG kAlloc1 = 156, kAlloc24 = 3100, kAllocHatch = 1052;
static_assert(kHeader + kRow1 * kSide <= kAlloc1 && kHeader + kRow24 * kSide <= kAlloc24 &&
                  kHeader + kRow1 * kSide <= kAllocHatch,
              "the realisations hold their patterns");
constexpr ULONG kHatchStyles = 6;

// The hatches, 8 x 8, one byte a row, highest bit leftmost.
constexpr uint8_t kHatch[kHatchStyles][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Pattern - the pixels of a pattern surface read top row first, whatever its orientation, never past it.
struct Pattern {
  const uint8_t* scan0;
  intptr_t delta;
  uint32_t w, h;
  const uint8_t* Row(uint32_t y) const { return scan0 + intptr_t(y % h) * delta; }
  bool Bit(uint32_t x, uint32_t y) const {
    x %= w;
    return (Row(y)[x / 8] >> (7 - x % 8)) & 1;
  }
  uint32_t Pixel24(uint32_t x, uint32_t y) const {
    const uint8_t* p = Row(y) + (x % w) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

uint32_t XlateEntry(XLATEOBJ* xlate, uint32_t i) { return xlate ? XLATEOBJ_iXlate(xlate, i) : 0; }

RealizedBrush* Allocate(BRUSHOBJ* bo, ULONG bytes, uint16_t kind, uint16_t bits) {
  auto* rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(bo, bytes));
  if (!rb) return nullptr;
  std::memset(rb, 0, bytes);
  rb->kind = kind;
  rb->bitsPerPixel = bits;
  rb->size = kSide;
  rb->hostMatched = HostMatched(bo);
  return rb;
}

// IsTwoColor - an 8 x 8 24-bit pattern of at most two colours: the first and the second.
bool IsTwoColor(const Pattern& p, uint32_t colors[2]) {
  colors[0] = p.Pixel24(0, 0);
  colors[1] = 0;
  bool second = false;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      uint32_t c = p.Pixel24(x, y);
      if (c == colors[0] || (second && c == colors[1])) continue;
      if (second) return false;
      colors[1] = c;
      second = true;
    }
  return true;
}

// Doubled8x8 - an 8 x 8 bit pattern with every pixel doubled both ways, the 16 x 16 result tiled twice each way.
void Doubled8x8(uint8_t* out, const std::function<bool(uint32_t, uint32_t)>& set) {
  for (uint32_t r = 0; r < kSide; ++r)
    for (uint32_t x = 0; x < kSide; ++x)
      if (set((x / 2) % 8, (r / 2) % 8)) out[r * kRow1 + x / 8] |= uint8_t(0x80 >> (x % 8));
}

RealizedBrush* Realize1(BRUSHOBJ* bo, const Pattern& p, ULONG format, XLATEOBJ* xlate) {
  RealizedBrush* rb = Allocate(bo, kAlloc1, kBrushPattern1, 1);
  if (!rb) return nullptr;
  uint8_t* out = rb->pattern;
  if (format == BMF_24BPP) {
    uint32_t colors[2];
    IsTwoColor(p, colors);
    Doubled8x8(out, [&](uint32_t x, uint32_t y) { return p.Pixel24(x, y) == colors[0]; });
    rb->colorA = SwapRgbBytes(colors[0]);
    rb->colorB = SwapRgbBytes(colors[1]);
    return rb;
  }
  rb->colorA = xlate ? XlateEntry(xlate, 0) : 0;
  rb->colorB = xlate ? XlateEntry(xlate, 1) : 0xFFFFFF;
  // Set bits are the pattern's 0 pixels, drawn in colour A.
  if (p.w == 8 && p.h == 8) {
    Doubled8x8(out, [&](uint32_t x, uint32_t y) { return !p.Bit(x, y); });
    return rb;
  }
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x)
      if (!p.Bit(x, y)) out[y * kRow1 + x / 8] |= uint8_t(0x80 >> (x % 8));
  return rb;
}

void PutBgr(uint8_t* at, uint32_t bgr) {
  at[0] = uint8_t(bgr >> 16), at[1] = uint8_t(bgr >> 8), at[2] = uint8_t(bgr);
}

RealizedBrush* Realize24(GraphicsPdev* dev, BRUSHOBJ* bo, SURFOBJ* so, const Pattern& p, XLATEOBJ* xlate) {
  RealizedBrush* rb = Allocate(bo, kAlloc24, kBrushPattern24, 24);
  if (!rb) return nullptr;
  rb->colorB = 0xFFFFFF;
  uint8_t* out = rb->pattern;
  ULONG format = so->iBitmapFormat;
  if ((format == BMF_8BPP || format == BMF_24BPP) && ScaleBrushBitmap(dev, so, xlate, out)) return rb;
  // Pixels are tiled from the pattern; 8 x 8 patterns repeat four times each way.
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const uint8_t* row = p.Row(y);
      uint32_t px = x % p.w;
      uint8_t* at = out + y * kRow24 + x * 3;
      switch (format) {
        case BMF_4BPP: PutBgr(at, SwapRgbBytes(XlateEntry(xlate, (row[px / 2] >> (px % 2 ? 0 : 4)) & 0x0F))); break;
        case BMF_8BPP: PutBgr(at, SwapRgbBytes(XlateEntry(xlate, row[px]))); break;
        case BMF_16BPP: {
          uint32_t v = uint32_t(row[px * 2]) | uint32_t(row[px * 2 + 1]) << 8;
          at[0] = uint8_t((v & 0x1F) * 255 / 32);
          at[1] = uint8_t(((v >> 5) & 0x1F) * 255 / 32);
          at[2] = uint8_t(((v >> 10) & 0x1F) * 255 / 32);
          break;
        }
        case BMF_24BPP: std::memcpy(at, row + px * 3, 3); break;
        case BMF_32BPP: std::memcpy(at, row + px * 4, 3); break;
        default: break;  // other formats leave the pattern cleared
      }
    }
  return rb;
}

RealizedBrush* RealizeHatch(BRUSHOBJ* bo, ULONG style, XLATEOBJ* xlate) {
  RealizedBrush* rb = Allocate(bo, kAllocHatch, kBrushPattern1, 1);
  if (!rb) return nullptr;
  rb->colorA = xlate ? XlateEntry(xlate, 1) : 0;
  rb->colorB = xlate ? XlateEntry(xlate, 0) : 0xFFFFFF;
  // Every hatch pixel becomes 4 x 4 pixels: each output byte holds two hatch pixels as its nibbles.
  for (uint32_t r = 0; r < kSide; ++r) {
    uint8_t h = kHatch[style][r / 4];
    for (uint32_t k = 0; k < kRow1; ++k) {
      uint8_t hi = (h >> (7 - 2 * k)) & 1, lo = (h >> (6 - 2 * k)) & 1;
      rb->pattern[r * kRow1 + k] = uint8_t((hi ? 0xF0 : 0) | (lo ? 0x0F : 0));
    }
  }
  return rb;
}

}  // namespace

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  GraphicsPdev* dev = CheckedPdev(psoTarget);
  if (!dev || !pbo) return FALSE;
  if (iHatch < kHatchStyles) return RealizeHatch(pbo, iHatch, pxlo) ? TRUE : FALSE;
  SURFOBJ* so = psoPattern;
  if (!so || !so->pvScan0 || so->sizlBitmap.cx <= 0 || so->sizlBitmap.cy <= 0) return FALSE;
  Pattern p{static_cast<const uint8_t*>(so->pvScan0), so->lDelta, uint32_t(so->sizlBitmap.cx),
            uint32_t(so->sizlBitmap.cy)};
  ULONG format = so->iBitmapFormat;
  uint32_t colors[2];
  bool mono = format == BMF_1BPP || (format == BMF_24BPP && p.w == 8 && p.h == 8 && IsTwoColor(p, colors));
  RealizedBrush* rb = mono ? Realize1(pbo, p, format, pxlo) : Realize24(dev, pbo, so, p, pxlo);
  return rb ? TRUE : FALSE;
}

// DrvDitherColor - the engine halftones every colour itself.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }

RealizedBrush* GetRealizedBrush(GraphicsPdev* dev, SURFOBJ*, BRUSHOBJ* bo, const POINTL* origin) {
  if (!bo) return nullptr;
  RealizedBrush* rb;
  if (IsPatternBrush(bo)) {
    rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(bo));
    if (!rb) return nullptr;
    rb->originX = origin ? uint16_t(origin->x & 0xFF) : 0;
    rb->originY = origin ? uint16_t(origin->y & 0xFF) : 0;
  } else {
    rb = &dev->ropBrush;
    rb->kind = kBrushSolid;
    rb->originX = rb->originY = 0;
    rb->colorA = bo->iSolidColor;
    rb->colorB = 0xFFFFFF;
  }
  rb->hostMatched = HostMatched(bo);
  return rb;
}

int SetRequestMix(GraphicsPdev*, uint32_t mix, ColorRequest* request, int mode) {
  constexpr uint32_t kR2Nop = 11;
  request->foregroundRop2 = uint16_t(mix & 0xFF);
  request->backgroundMode = ((mix >> 8) & 0xFF) == kR2Nop ? kBackgroundTransparent : kBackgroundOpaque;
  request->hasThird = mode == 1 ? 1 : 0;
  return 1;
}

void SwapBrushColors(ColorRequest* request) {
  request->foreground = SwapRgbBytes(request->foreground);
  request->background = SwapRgbBytes(request->background);
  if (request->third) request->third = SwapRgbBytes(request->third);
}

}  // namespace hlcs::gr
