// The engine's rendering into bitmaps, as a graphics library calls it: transfers with ROP4, masks,
// patterns, colour translation and stretching; fills, lines and text; and bad arguments.
#include <cstring>
#include <functional>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// A bitmap the test owns: created by EngCreateBitmap and locked, with pixel access by value.
class Bitmap {
 public:
  Bitmap(LONG cx, LONG cy, ULONG format, bool topDown = true) {
    h_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
    so_ = h_ ? EngLockSurface(h_) : nullptr;
  }
  ~Bitmap() {
    if (h_) EngDeleteSurface(h_);
  }
  SURFOBJ* so() { return so_; }
  ULONG Bpp() const {
    static const ULONG bpp[] = {0, 1, 4, 8, 16, 24, 32};
    return bpp[so_->iBitmapFormat];
  }
  ULONG Get(LONG x, LONG y) const {
    const BYTE* r = static_cast<const BYTE*>(so_->pvScan0) + int64_t(y) * so_->lDelta;
    switch (Bpp()) {
      case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
      case 4: return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
      case 8: return r[x];
      case 16: return r[2 * x] | r[2 * x + 1] << 8;
      case 24: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
      default: return r[4 * x] | r[4 * x + 1] << 8 | r[4 * x + 2] << 16;
    }
  }
  void Fill(ULONG v) {
    RECTL all{0, 0, so_->sizlBitmap.cx, so_->sizlBitmap.cy};
    EngEraseSurface(so_, &all, v);
  }
  void Set(LONG x, LONG y, ULONG v) {
    RECTL one{x, y, x + 1, y + 1};
    EngEraseSurface(so_, &one, v);
  }
  // The pixels as text, one character per pixel: '#' where the value equals `on`.
  std::string Picture(ULONG on) const {
    std::string s;
    for (LONG y = 0; y < so_->sizlBitmap.cy; ++y) {
      for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) s += Get(x, y) == on ? '#' : '.';
      s += '\n';
    }
    return s;
  }

 private:
  HSURF h_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

class EngineRasterTest : public SysRootTest {};

TEST_F(EngineRasterTest, EveryFormatTakesFillsAndCopiesTopDownAndBottomUp) {
  struct Case {
    ULONG format;
    ULONG white, red;  // pixel values of white and of the source's red
  };
  // Indexed destinations without colours of their own are grey ramps: red (luma 76) is grey.
  const Case cases[] = {{BMF_1BPP, 1, 0},   {BMF_4BPP, 15, 4},          {BMF_8BPP, 255, 76},
                        {BMF_16BPP, 0x7FFF, 0x7C00}, {BMF_24BPP, 0xFFFFFF, 0xFF0000}, {BMF_32BPP, 0xFFFFFF, 0xFF0000}};
  for (const auto& c : cases)
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << c.format << (topDown ? " top-down" : " bottom-up"));
      Bitmap dst(13, 5, c.format, topDown);
      ASSERT_NE(dst.so(), nullptr);
      dst.Fill(c.white);
      // A 24-bpp source: red on the left half, copied by colour into the destination.
      Bitmap src(4, 2, BMF_24BPP);
      src.Fill(0xFFFFFF);
      RECTL left{0, 0, 2, 2};
      EngEraseSurface(src.so(), &left, 0xFF0000);
      RECTL at{3, 1, 7, 3};
      POINTL from{0, 0};
      ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &at, &from, nullptr, nullptr, nullptr, 0xCCCC));
      EXPECT_EQ(dst.Get(3, 1), c.red);
      EXPECT_EQ(dst.Get(4, 2), c.red);
      EXPECT_EQ(dst.Get(5, 1), c.white);
      EXPECT_EQ(dst.Get(2, 1), c.white);
      EXPECT_EQ(dst.Get(3, 3), c.white);
      // BLACKNESS and DSTINVERT work on the pixel bits.
      RECTL black{8, 0, 13, 5};
      ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &black, nullptr, nullptr, nullptr, nullptr, 0));
      EXPECT_EQ(dst.Get(12, 4), 0u);
      RECTL inv{12, 0, 13, 5};
      ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &inv, nullptr, nullptr, nullptr, nullptr,
                            0x5555));
      EXPECT_EQ(dst.Get(12, 4), c.format == BMF_16BPP ? 0xFFFFu : c.white);
    }
}

TEST_F(EngineRasterTest, IndexedSourcesGoThroughTheTranslationTable) {
  Bitmap src(8, 1, BMF_8BPP);
  for (LONG x = 0; x < 8; ++x) src.Set(x, 0, ULONG(x));
  Bitmap dst(8, 1, BMF_24BPP);
  ULONG table[8] = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777};
  XLATEOBJ xo{};
  xo.flXlate = XO_TABLE;
  xo.cEntries = 8;
  xo.pulXlate = table;
  RECTL all{0, 0, 8, 1};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, &xo, &all, &from));
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(dst.Get(x, 0), table[x]);
  // A value beyond the table's entries translates to 0 rather than past it.
  src.Set(0, 0, 200);
  ASSERT_TRUE(EngCopyBits(dst.so(), src.so(), nullptr, &xo, &all, &from));
  EXPECT_EQ(dst.Get(0, 0), 0u);
}

TEST_F(EngineRasterTest, MasksSelectTheForegroundOrBackgroundOperation) {
  Bitmap mask(4, 1, BMF_1BPP);
  mask.Fill(0);
  mask.Set(1, 0, 1);
  mask.Set(2, 0, 1);
  Bitmap src(4, 1, BMF_24BPP);
  src.Fill(0x0000FF);
  struct Case {
    ROP4 rop4;
    const char* picture;  // '#' where the source was copied
  };
  // Low byte where the mask is 1, high byte where it is 0.
  const Case cases[] = {{0xAACC, ".##.\n"}, {0xCCAA, "#..#\n"}, {0xCCCC, "####\n"}};
  for (const auto& c : cases) {
    Bitmap dst(4, 1, BMF_24BPP);
    dst.Fill(0xFFFFFF);
    RECTL all{0, 0, 4, 1};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &all, &zero, &zero, nullptr, nullptr, c.rop4));
    EXPECT_EQ(dst.Picture(0x0000FF), c.picture) << std::hex << c.rop4;
  }
}

TEST_F(EngineRasterTest, StretchesScaleAndMirrorByNearestPixel) {
  Bitmap src(2, 2, BMF_8BPP);
  src.Set(0, 0, 1);
  src.Set(1, 0, 2);
  src.Set(0, 1, 3);
  src.Set(1, 1, 4);
  Bitmap dst(4, 4, BMF_8BPP);
  RECTL s{0, 0, 2, 2}, d{0, 0, 4, 4};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
  EXPECT_EQ(dst.Get(1, 1), 1u);
  EXPECT_EQ(dst.Get(2, 1), 2u);
  EXPECT_EQ(dst.Get(3, 3), 4u);
  // An inverted destination mirrors: right to left.
  RECTL mirrored{4, 0, 0, 4};
  ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &mirrored, &s, nullptr,
                            COLORONCOLOR));
  EXPECT_EQ(dst.Get(0, 0), 2u);
  EXPECT_EQ(dst.Get(3, 0), 1u);
  EXPECT_EQ(dst.Get(0, 3), 4u);
  // Halftoning a grey onto one bit a pixel dithers it: about half the pixels are set.
  Bitmap grey(1, 1, BMF_24BPP);
  grey.Fill(0x808080);
  Bitmap mono(16, 16, BMF_1BPP);
  RECTL one{0, 0, 1, 1}, all{0, 0, 16, 16};
  ASSERT_TRUE(EngStretchBlt(mono.so(), grey.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &all, &one, nullptr, HALFTONE));
  int set = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) set += int(mono.Get(x, y));
  EXPECT_NEAR(set, 128, 8);
}

TEST_F(EngineRasterTest, ASourceOnItsOwnSurfaceIsReadAsItWasBeforeTheTransfer) {
  struct Case {
    const char* what;
    RECTL d;
    POINTL from;     // a same-size transfer from here, unless
    bool stretch;    // the source is `s`, stretched
    RECTL s;
    const char* rows;  // the four rows' values after the transfer
  };
  const Case cases[] = {
      {"one row down", {0, 1, 1, 4}, {0, 0}, false, {}, "1123"},
      {"one row up", {0, 0, 1, 3}, {0, 1}, false, {}, "2344"},
      {"turned upside down in place", {0, 0, 1, 4}, {}, true, {0, 4, 1, 0}, "4321"},
      {"from rows below the surface", {0, 0, 1, 4}, {0, 10}, false, {}, "1234"},
  };
  for (const auto& c : cases) {
    Bitmap b(1, 4, BMF_8BPP);
    for (LONG y = 0; y < 4; ++y) b.Set(0, y, ULONG(y + 1));
    RECTL d = c.d, s = c.s;
    POINTL from = c.from;
    ASSERT_TRUE(c.stretch ? EngStretchBlt(b.so(), b.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                          COLORONCOLOR)
                          : EngBitBlt(b.so(), b.so(), nullptr, nullptr, nullptr, &d, &from, nullptr, nullptr, nullptr,
                                      0xCCCC))
        << c.what;
    std::string rows;
    for (LONG y = 0; y < 4; ++y) rows += char('0' + b.Get(0, y));
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

TEST_F(EngineRasterTest, BadRectanglesAndPointsDrawOnlyWhatLiesInside) {
  Bitmap src(4, 4, BMF_24BPP);
  src.Fill(0x0000FF);
  Bitmap dst(8, 8, BMF_24BPP);
  dst.Fill(0xFFFFFF);
  // A negative source point: only the part inside the source is copied.
  RECTL at{0, 0, 4, 4};
  POINTL neg{-2, -2};
  ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &at, &neg, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(dst.Get(1, 1), 0xFFFFFFu);
  EXPECT_EQ(dst.Get(2, 2), 0x0000FFu);
  // A source rectangle far beyond the bitmap, a destination far off the surface, and empty ones.
  RECTL huge{-2000000000, -2000000000, 2000000000, 2000000000}, small{0, 0, 2, 2}, empty{5, 5, 5, 9};
  EXPECT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &small, &huge, nullptr,
                            COLORONCOLOR));
  EXPECT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &huge, &small, nullptr,
                            HALFTONE));
  EXPECT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &empty, &small, nullptr,
                            COLORONCOLOR));
  // Missing objects fail without touching anything.
  EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &at, nullptr, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_FALSE(EngBitBlt(nullptr, src.so(), nullptr, nullptr, nullptr, &at, &neg, nullptr, nullptr, nullptr, 0xCCCC));
}

}  // namespace
}  // namespace hlcs::test
