// Bitmap helpers: temporary bitmaps, strides, the raster-operation tables and pattern scaling.
#include "bitmaps.h"

#include <cstring>
#include <iterator>

namespace hlcs::gr {
namespace {

// Prepares pixel data for the printer: it makes temporary bitmaps, reduces raster operations to
// binary ones, stretches patterns and sends images to the device's stream. CreateLockedBitmap
// takes its row size from GetBitmapStride, and its users here release the result through
// DeleteLockedBitmap whether their own work succeeds or fails. SendImage adds the flags PaletteOf
// chose to the format word. SendMaskImage has to run before the image it masks, because it leaves
// the ROP set for that image.
constexpr uint32_t kPatternPixels = 32;
constexpr uint32_t kPatternRowBytes = kPatternPixels * 3;

uint32_t BitsOf(ULONG format) {
  switch (format) {
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    default: return 1;
  }
}

}  // namespace

// A 24-bit row of 5 pixels needs 15 bytes and rounds up to 16. The sum runs in 64 bits, and a row
// too long for 32 bits gives 0, as does a width of zero or less; CreateLockedBitmap refuses a
// stride of 0.
uint32_t GetBitmapStride(ULONG format, LONG width) {
  uint64_t w = width > 0 ? uint64_t(width) : 0;
  uint64_t bytes = format == BMF_32BPP ? 4 * w : ((w * BitsOf(format) + 7) / 8 + 3) & ~uint64_t(3);
  return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

SURFOBJ* CreateLockedBitmap(GraphicsPdev* dev, HSURF* bitmap, LONG width, LONG height, ULONG format) {
  *bitmap = nullptr;
  uint32_t stride = GetBitmapStride(format, width);
  if (width <= 0 || height <= 0 || !stride) return nullptr;
  HSURF h = reinterpret_cast<HSURF>(
      EngCreateBitmap(SIZEL{width, height}, LONG(stride), format, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
  if (!h) return nullptr;
  SURFOBJ* so = EngAssociateSurface(h, dev->hdev, 0) ? EngLockSurface(h) : nullptr;
  if (!so) {
    // The caller's handle is still null at this point, so the new surface has to be deleted here
    // or it would leak.
    EngDeleteSurface(h);
    return nullptr;
  }
  *bitmap = h;
  return so;
}

void DeleteLockedBitmap(SURFOBJ* so, HSURF bitmap) {
  if (so) EngUnlockSurface(so);
  if (bitmap) EngDeleteSurface(bitmap);
}

uint8_t Rop3ToRop2(uint8_t rop3) {
  // The 16 ROP3 codes without a source are 0x50 x (k >> 2) + 0x05 x (k & 3), k = 0-15.
  if ((rop3 >> 4) % 5 || (rop3 & 0x0F) % 5) return 0;
  // 0x5A gives 1 * 4 + 2 + 1 = 7 and 0xF0 gives 13. 0xCC fails the test above, since 12 is not a
  // multiple of 5.
  return uint8_t(((rop3 >> 4) / 5) * 4 + (rop3 & 0x0F) / 5 + 1);
}

uint32_t LookupRop3Pair(uint32_t rop4) { return Rop3ToRop2(rop4 & 0xFF) | uint32_t(Rop3ToRop2((rop4 >> 8) & 0xFF)) << 8; }

int ScaleBrushBitmap(GraphicsPdev* dev, SURFOBJ* pattern, XLATEOBJ* xlate, uint8_t* out) {
  LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
  if (w == 8 && h == 8) return 0;
  if (w <= 0 || h <= 0) return 0;
  // The width alone picks the side, and the height is stretched to match: a 10 x 40 pattern
  // becomes 16 x 16. Each possible side divides 32, so the tiles below fit without a cut edge.
  LONG s = w < 3 ? 4 : w < 5 ? 8 : w < 11 ? 16 : 32;
  HSURF bitmap;
  SURFOBJ* tmp = CreateLockedBitmap(dev, &bitmap, s, s, BMF_24BPP);
  if (!tmp) return 0;
  RECTL dst{0, 0, s, s}, src{0, 0, w, h};
  if (!EngStretchBlt(tmp, pattern, nullptr, nullptr, xlate, nullptr, nullptr, &dst, &src, nullptr, COLORONCOLOR)) {
    DeleteLockedBitmap(tmp, bitmap);
    return 0;
  }
  // The stretched square is top-down: its rows tile the pattern as they are.
  auto* scan0 = static_cast<const uint8_t*>(tmp->pvScan0);
  for (uint32_t i = 0; i < kPatternPixels; ++i)
    for (uint32_t j = 0; j < kPatternPixels; ++j)
      std::memcpy(out + i * kPatternRowBytes + j * 3, scan0 + intptr_t(i % uint32_t(s)) * tmp->lDelta + (j % uint32_t(s)) * 3, 3);
  DeleteLockedBitmap(tmp, bitmap);
  return 1;
}

SourceFormat SourceFormatOf(ULONG bitmapFormat) {
  static constexpr struct {
    ULONG source;
    SourceFormat sent;
  } kFormats[] = {
#define IMAGE_FORMAT(source, code, temp, always) {source, {code, temp, always}},
#include "image_formats.def"
#undef IMAGE_FORMAT
  };
  for (const auto& f : kFormats)
    if (f.source == bitmapFormat) return f.sent;
  // An unlisted format is treated like the last row of the table, so the order of entries in
  // image_formats.def matters.
  return kFormats[std::size(kFormats) - 1].sent;
}

bool IsGrayRamp(const XLATEOBJ* xlate, ULONG bitmapFormat) {
  uint32_t count = bitmapFormat == BMF_1BPP ? 2 : bitmapFormat == BMF_4BPP ? 16 : bitmapFormat == BMF_8BPP ? 256 : 0;
  if (!count || !xlate || !(xlate->flXlate & XO_TABLE) || !xlate->pulXlate || xlate->cEntries != count) return false;
  // With 16 entries the step is 17, so entry 5 must be 85 in each channel, 0x555555. The top byte
  // of an entry is ignored.
  for (uint32_t i = 0; i < count; ++i)
    if ((xlate->pulXlate[i] & 0xFFFFFF) != (i * 255 / (count - 1)) * 0x010101u) return false;
  return true;
}

ImagePalette PaletteOf(const XLATEOBJ* xlate, ULONG bitmapFormat, uint32_t code) {
  ImagePalette p{nullptr, 0, 0};
  if (xlate && (xlate->flXlate & XO_HOST_ICM)) p.flags |= kImageHostMatched;
  // A 24-bit image leaves with neither entries nor the no-palette flag, but keeps the host-matched
  // bit set above.
  if (code == kImage24) return p;
  if (xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate && xlate->cEntries && !IsGrayRamp(xlate, bitmapFormat)) {
    p.entries = xlate->pulXlate;
    p.count = xlate->cEntries;
  } else {
    p.flags |= kImageNoPalette;
  }
  return p;
}

bool SendImage(GraphicsPdev* dev, const ImagePlacement& at, uint32_t format, SURFOBJ* image,
               const ImagePalette& palette) {
  ImageSource src{static_cast<const uint8_t*>(image->pvScan0), image->lDelta, palette.entries, palette.count, 0};
  format |= palette.flags;
  if (CmdImageGray(&dev->stream, at, format, src)) return true;
  return CmdImageRows(&dev->stream, at, format, src) != nullptr;
}

bool SendMaskImage(GraphicsPdev* dev, SURFOBJ* mask, const POINTL* maskPoint, uint32_t rop4, SIZEL size,
                   const ImagePlacement& at) {
  constexpr uint8_t kRopMaskWhitens = 0xEE, kRopImageAnds = 0x88;
  if (!mask) return false;
  HSURF bitmap;
  SURFOBJ* m = CreateLockedBitmap(dev, &bitmap, size.cx, size.cy, BMF_1BPP);
  if (!m) return false;
  RECTL all{0, 0, size.cx, size.cy};
  POINTL origin = maskPoint ? *maskPoint : POINTL{0, 0};
  // The erase to white gives 0x6666, an XOR, a known destination: XOR with white inverts the mask
  // for 0xCCAA, while 0xAACC copies it unchanged. ROP 0xEE is an OR, so white mask pixels whiten
  // the page and black ones leave it alone.
  bool ok = EngEraseSurface(m, &all, 0xFFFFFF) &&
            EngBitBlt(m, mask, nullptr, nullptr, nullptr, &all, &origin, nullptr, nullptr, nullptr,
                      rop4 == 0xAACC ? 0xCCCC : 0x6666) &&
            SetRop(dev, kRopMaskWhitens) &&
            SendImage(dev, at, kImage1, m, ImagePalette{nullptr, 0, kImageNoPalette});
  DeleteLockedBitmap(m, bitmap);
  return ok && SetRop(dev, kRopImageAnds);
}

}  // namespace hlcs::gr
