// Brushes: hatches and patterns realised into the 32 x 32 form of the pattern command, and solid brushes.
#include <cstring>

#include "capture_device.h"
#include "drawing.h"
#include "gdi/engine/engine.h"

namespace hlcs::test {
namespace {

using namespace gr;

// A pattern surface over the test's own bits (`topDown` false: the rows are stored bottom row first).
SURFOBJ PatternSurface(void* bits, LONG w, LONG h, ULONG format, LONG stride, bool topDown) {
  // pvScan0 is the top row of the picture in both layouts. Stored bottom row first, that is the
  // last row in memory: for 8 rows of 4 bytes it lies 28 bytes in, and lDelta is -4 to walk back
  // from there.
  SURFOBJ so{};
  so.sizlBitmap = SIZEL{w, h};
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = topDown ? BMF_TOPDOWN : 0;
  so.pvBits = bits;
  so.pvScan0 = topDown ? bits : static_cast<uint8_t*>(bits) + (h - 1) * stride;
  so.lDelta = topDown ? stride : -stride;
  return so;
}

// Realize - the brush the device realises, or none.
const RealizedBrush* Realize(CaptureDevice& d, gdi::EngBrush& b, SURFOBJ* pattern, XLATEOBJ* xlate, ULONG hatch) {
  // The result points into b.rbrush, so it lives as long as the EngBrush and until that is
  // realised again. A refused realisation and one that stored nothing both come back as null.
  SURFOBJ target{};
  target.dhpdev = reinterpret_cast<DHPDEV>(d.dev());
  if (!DrvRealizeBrush(&b.bo, &target, pattern, nullptr, xlate, hatch)) return nullptr;
  return b.rbrush.empty() ? nullptr : reinterpret_cast<const RealizedBrush*>(b.rbrush.data());
}

// Reads one pixel of a 1-bit pattern of 4-byte rows, leftmost pixel in the top bit: x = 17 is byte
// 2, bit 6. Both coordinates must be 0 to 31.
bool Bit(const RealizedBrush* rb, int x, int y) { return (rb->pattern[y * 4 + x / 8] >> (7 - x % 8)) & 1; }

TEST(Brushes, HatchesAreEnlargedFourTimesInTheirColours) {
  CaptureDevice d;
  // For a hatch, entry 0 is the background and entry 1 the line colour. The lines are the set bits
  // and take colorA, so the two entries come out in swapped order.
  ULONG table[2] = {0xFFFFFF, 0x0000FF};
  XLATEOBJ xlate{0, XO_TABLE, 0, 0, 2, table};
  gdi::EngBrush b;
  const RealizedBrush* rb = Realize(d, b, nullptr, &xlate, 0);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->kind, kBrushPattern1);
  EXPECT_EQ(rb->size, 32);
  EXPECT_EQ(rb->colorA, 0x0000FFu);
  EXPECT_EQ(rb->colorB, 0xFFFFFFu);
  // Hatch 0 has its line in row 4, which enlarged four times covers rows 16 to 19. The expected
  // words are all ones or all zeros, so the machine's byte order does not matter.
  for (int y = 0; y < 32; ++y) {
    uint32_t row;
    std::memcpy(&row, rb->pattern + y * 4, 4);
    EXPECT_EQ(row, y >= 16 && y < 20 ? 0xFFFFFFFFu : 0u) << "row " << y;
  }
  gdi::EngBrush vertical;
  rb = Realize(d, vertical, nullptr, &xlate, 1);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->pattern[0], 0x00);
  EXPECT_EQ(rb->pattern[2], 0xF0) << "pixel 4 of the hatch is bits 16-19";
  gdi::EngBrush none;
  // HS_DDI_MAX is one past the last hatch. The tests below pass it along with a pattern surface to
  // say that no hatch is meant.
  EXPECT_EQ(Realize(d, none, nullptr, &xlate, HS_DDI_MAX), nullptr) << "no hatch and no pattern";
}

TEST(Brushes, MonochromePatternsAreDoubledAndTheirZeroPixelsSet) {
  CaptureDevice d;
  // 8 x 8, all ones but the top-left pixel; rows of 4 bytes.
  uint8_t bits[8 * 4];
  std::memset(bits, 0xFF, sizeof bits);
  // Clearing the top bit of the first byte makes pixel (0,0) the one zero pixel of the pattern.
  bits[0] = 0x7F;
  SURFOBJ so = PatternSurface(bits, 8, 8, BMF_1BPP, 4, true);
  ULONG table[2] = {0x111111, 0x222222};
  XLATEOBJ xlate{0, XO_TABLE, 0, 0, 2, table};
  gdi::EngBrush b;
  const RealizedBrush* rb = Realize(d, b, &so, &xlate, HS_DDI_MAX);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->kind, kBrushPattern1);
  // A monochrome pattern sets the bits of its zero pixels, so colorA is entry 0 and colorB entry
  // 1, the opposite of a hatch.
  EXPECT_EQ(rb->colorA, 0x111111u);
  EXPECT_EQ(rb->colorB, 0x222222u);
  int set = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) set += Bit(rb, x, y);
  // The 8 x 8 pattern is doubled to 16 x 16 and repeated twice each way. Its one zero pixel
  // becomes a 2 x 2 block in four places: 16 set bits.
  EXPECT_EQ(set, 16);
  for (int y : {0, 1, 16, 17})
    for (int x : {0, 1, 16, 17}) EXPECT_TRUE(Bit(rb, x, y)) << x << "," << y;
  // Stored bottom row first, the top row of the picture still becomes the pattern's first row.
  uint8_t up[8 * 4];
  std::memset(up, 0xFF, sizeof up);
  up[7 * 4] = 0x7F;  // the top row is the last in memory
  SURFOBJ bottomUp = PatternSurface(up, 8, 8, BMF_1BPP, 4, false);
  gdi::EngBrush b2;
  rb = Realize(d, b2, &bottomUp, nullptr, HS_DDI_MAX);
  ASSERT_NE(rb, nullptr);
  // Row 0 has the bit and row 2 does not, so the doubled zero pixel sits at the top. Read in
  // memory order it would land in rows 14 and 15.
  EXPECT_TRUE(Bit(rb, 0, 0));
  EXPECT_FALSE(Bit(rb, 0, 2));
  // Without a colour translation the pattern falls back to black for the zero pixels and white for
  // the ones.
  EXPECT_EQ(rb->colorA, 0u);
  EXPECT_EQ(rb->colorB, 0xFFFFFFu);
  // A pattern of another size is tiled, its zero pixels set as well (the bits past its width never read).
  uint8_t odd[2 * 4] = {0xBF, 0, 0, 0, 0x7F, 0, 0, 0};  // 3 x 2: 1 0 1 and 0 1 1
  SURFOBJ tile = PatternSurface(odd, 3, 2, BMF_1BPP, 4, true);
  gdi::EngBrush b3;
  rb = Realize(d, b3, &tile, nullptr, HS_DDI_MAX);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->kind, kBrushPattern1);
  // This size is repeated without doubling, so a position maps straight to y % 2 and x % 3. As 32
  // is not a multiple of 3, the last copy across is cut after two columns.
  const bool zero[2][3] = {{false, true, false}, {true, false, false}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Bit(rb, x, y), zero[y % 2][x % 3]) << x << "," << y;
}

TEST(Brushes, ColourPatternsBecomeOneBitWithTwoColoursElse24Bit) {
  CaptureDevice d;
  // Eight pixels of 3 bytes make 24-byte rows, already a multiple of 4, so pixel i starts at byte
  // i * 3 with no padding to step over.
  uint8_t two[8 * 24], three[8 * 24];
  for (int i = 0; i < 64; ++i) {
    bool first = (i % 8) < 4;
    uint8_t* p = two + i * 3;
    p[0] = first ? 0x10 : 0x40, p[1] = first ? 0x20 : 0x50, p[2] = first ? 0x30 : 0x60;
    std::memcpy(three + i * 3, p, 3);
  }
  // Bytes 3 to 5 are the second pixel in blue, green, red order; changing its red is enough to
  // rule out the two-colour form.
  three[5] = 0x99;  // one pixel of a third colour
  SURFOBJ s2 = PatternSurface(two, 8, 8, BMF_24BPP, 24, true), s3 = PatternSurface(three, 8, 8, BMF_24BPP, 24, true);
  gdi::EngBrush b2, b3;
  const RealizedBrush* rb = Realize(d, b2, &s2, nullptr, HS_DDI_MAX);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->kind, kBrushPattern1);
  // The first pixel's colour becomes colorA and takes the set bits. Its bytes 0x10, 0x20, 0x30
  // read as 0x302010, blue in the low byte.
  EXPECT_EQ(rb->colorA, 0x302010u);
  EXPECT_EQ(rb->colorB, 0x605040u);
  EXPECT_EQ(rb->pattern[0], 0xFF) << "the first colour's four pixels doubled";
  EXPECT_EQ(rb->pattern[1], 0x00);
  rb = Realize(d, b3, &s3, nullptr, HS_DDI_MAX);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->kind, kBrushPattern24);
  EXPECT_EQ(rb->bitsPerPixel, 24);
  // A 24-bit pattern is repeated but not doubled: a row of 32 pixels is 96 bytes, four copies of
  // the 24-byte source row, and row 8 starts over at 8 * 96.
  EXPECT_EQ(std::memcmp(rb->pattern, three, 24), 0);
  EXPECT_EQ(std::memcmp(rb->pattern + 24, three, 24), 0) << "tiled four times across";
  EXPECT_EQ(std::memcmp(rb->pattern + 8 * 96, three, 24), 0) << "and four times down";
}

TEST(Brushes, SixteenAndThirtyTwoBitPatternsAndOddSizesStayInsideThePattern) {
  CaptureDevice d;
  uint16_t px16[8 * 8];
  for (auto& p : px16) p = 0x7FFF;
  SURFOBJ s16 = PatternSurface(px16, 8, 8, BMF_16BPP, 16, true);
  gdi::EngBrush b;
  const RealizedBrush* rb = Realize(d, b, &s16, nullptr, HS_DDI_MAX);
  ASSERT_NE(rb, nullptr);
  // 0x7FFF is white in 5-5-5, each channel at its full 31. It comes out as 247, not 255, in the
  // realised pattern.
  EXPECT_EQ(rb->pattern[0], 247);
  EXPECT_EQ(rb->pattern[1], 247);
  EXPECT_EQ(rb->pattern[2], 247);
  // A 2 x 3 pattern of 32 bits is tiled from its own pixels (never read as 8 x 8).
  uint32_t px32[2 * 3] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  SURFOBJ s32 = PatternSurface(px32, 2, 3, BMF_32BPP, 8, true);
  gdi::EngBrush b32;
  rb = Realize(d, b32, &s32, nullptr, HS_DDI_MAX);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->pattern[0], 0x03);
  EXPECT_EQ(rb->pattern[3], 0x06);
  EXPECT_EQ(rb->pattern[6], 0x03) << "column 2 is column 0 again";
  EXPECT_EQ(rb->pattern[3 * 96], 0x03) << "row 3 is row 0 again";
}

TEST(Brushes, SolidBrushesUseTheDevicesRecord) {
  CaptureDevice d;
  // The solid colour sits in the BRUSHOBJ itself, so no realised data is needed and pvRbrush stays
  // null. BR_HOST_ICM, meaning the host has matched the colour, comes through as hostMatched.
  BRUSHOBJ solid{0x00FF00, nullptr, BR_HOST_ICM};
  RealizedBrush* rb = GetRealizedBrush(d.dev(), nullptr, &solid, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->kind, kBrushSolid);
  EXPECT_EQ(rb->colorA, 0x00FF00u);
  EXPECT_EQ(rb->colorB, 0xFFFFFFu);
  EXPECT_EQ(rb->hostMatched, 1u);
  EXPECT_EQ(GetRealizedBrush(d.dev(), nullptr, nullptr, nullptr), nullptr);
  // Red and blue change places, and the top byte 0xAA is dropped.
  EXPECT_EQ(SwapRgbBytes(0xAA112233u), 0x332211u);
  ColorRequest r{};
  // A mix holds the foreground operation in its low byte and the background one in the next. 0x0D
  // is 13, R2_COPYPEN; 0x0B is 11, R2_NOP, which leaves the background alone and so makes it
  // transparent.
  SetRequestMix(d.dev(), 0x0B0D, &r, 1);
  EXPECT_EQ(r.foregroundRop2, 13);
  EXPECT_EQ(r.backgroundMode, kBackgroundTransparent);
  EXPECT_EQ(r.hasThird, 1);
  EXPECT_EQ(DrvDitherColor(nullptr, 0, 0, nullptr), ULONG(DCR_HALFTONE));
}

}  // namespace
}  // namespace hlcs::test
