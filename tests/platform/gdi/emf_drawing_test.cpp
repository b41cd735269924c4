// Metafile records that draw through the engine's own transfers: gradients, blends, masks, parallelograms,
// PolyDraw, AngleArc and pixels, played into a memory DC.
#include <cstring>

#include "emf_builder.h"
#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// A record's bytes, written field by field.
struct Record {
  std::vector<BYTE> b;
  explicit Record(DWORD type, size_t size) : b(size) { U32(0, type); }
  Record& U32(size_t at, uint32_t v) {
    memcpy(b.data() + at, &v, 4);
    return *this;
  }
  // A DIB (header, then pixels) appended; its offsets and sizes written at `at` (usage, offBmi, cbBmi,
  // offBits, cbBits).
  Record& Dib(size_t at, LONG w, LONG h, WORD bpp, const std::vector<BYTE>& pixels, const std::vector<uint32_t>& table = {}) {
    size_t offBmi = b.size();
    BITMAPINFOHEADER bh{sizeof(BITMAPINFOHEADER), w, h, 1, bpp, BI_RGB, 0, 0, 0, uint32_t(table.size()), 0};
    b.resize(b.size() + sizeof bh + 4 * table.size());
    memcpy(b.data() + offBmi, &bh, sizeof bh);
    if (!table.empty()) memcpy(b.data() + offBmi + sizeof bh, table.data(), 4 * table.size());
    size_t offBits = b.size();
    b.insert(b.end(), pixels.begin(), pixels.end());
    b.resize((b.size() + 3) & ~size_t(3));
    U32(at, DIB_RGB_COLORS).U32(at + 4, uint32_t(offBmi)).U32(at + 8, uint32_t(offBits - offBmi));
    U32(at + 12, uint32_t(offBits)).U32(at + 16, uint32_t(pixels.size()));
    return *this;
  }
  Record& Identity(size_t at) {
    float one = 1;
    memcpy(b.data() + at, &one, 4);
    memcpy(b.data() + at + 12, &one, 4);
    return *this;
  }
};

class EmfDrawingTest : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bm_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bm_);
    RECT all{0, 0, kSize, kSize};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
    SysRootTest::TearDown();
  }
  // Plays records into the whole bitmap: the frame (254 x 254 .01 mm on the 600-dpi reference) is
  // 60 x 60 pixels, one logical unit a pixel.
  void Play(EmfBuilder& b) {
    auto bytes = b.Bytes();
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    RECT rc{0, 0, kSize, kSize};
    ASSERT_TRUE(PlayEnhMetaFile(dc_, emf, &rc));
    DeleteEnhMetaFile(emf);
  }
  uint32_t At(LONG x, LONG y) const { return static_cast<const uint32_t*>(bits_)[y * kSize + x] & 0xFFFFFF; }
  static constexpr LONG kSize = 60;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

TEST_F(EmfDrawingTest, TransferRecordsDrawThroughTheEngine) {
  EmfBuilder b(254, 254);
  // A horizontal gradient from black to white over the top rows.
  b.Rec(EMR_GRADIENTFILL, {0, 0, 0, 0, 2, 1, GRADIENT_FILL_RECT_H, 0, 0, 0, 0, uint32_t(kSize), 10, 0xFF00FF00, 0xFF00,
                           0, 1});
  b.Rec(EMR_SETPIXELV, {30, 12, RGB(255, 0, 0)});
  // A blue pixel blended at half strength over white.
  Record alpha(EMR_ALPHABLEND, 108);
  alpha.U32(24, 0).U32(28, 20).U32(32, 10).U32(36, 10).U32(40, 0x00800000).Identity(52).U32(100, 1).U32(104, 1);
  alpha.Dib(80, 1, 1, 32, {0xFF, 0, 0, 0});
  b.Raw(alpha.b);
  // Black and the transparent magenta, stretched over 20 x 10.
  Record transparent(EMR_TRANSPARENTBLT, 108);
  transparent.U32(24, 20).U32(28, 20).U32(32, 20).U32(36, 10).U32(40, RGB(255, 0, 255)).Identity(52);
  transparent.U32(100, 2).U32(104, 1).Dib(80, 2, 1, 24, {0, 0, 0, 0xFF, 0, 0xFF, 0, 0});
  b.Raw(transparent.b);
  // Red through a mask whose left half is set: only there the source is copied.
  Record mask(EMR_MASKBLT, 128);
  mask.U32(24, 44).U32(28, 20).U32(32, 4).U32(36, 2).U32(40, MAKEROP4(SRCCOPY, 0x00AA0029)).Identity(52);
  std::vector<BYTE> red(2 * 12, 0);
  for (int i = 0; i < 8; ++i) red[(i / 4) * 12 + (i % 4) * 3 + 2] = 0xFF;
  mask.Dib(80, 4, 2, 24, red).Dib(108, 4, 2, 1, {0xC0, 0, 0, 0, 0xC0, 0, 0, 0}, {0x000000, 0xFFFFFF});
  b.Raw(mask.b);
  // A green pixel stretched over a parallelogram.
  Record plg(EMR_PLGBLT, 140);
  plg.U32(24, 40).U32(28, 32).U32(32, 52).U32(36, 32).U32(40, 40).U32(44, 40).U32(56, 1).U32(60, 1).Identity(64);
  plg.Dib(92, 1, 1, 24, {0, 0xFF, 0, 0});
  b.Raw(plg.b);
  // PolyDraw: a move and a line across row 45; AngleArc: a quarter circle.
  b.Rec(EMR_POLYDRAW16, {0, 0, 0, 0, 2, 45u << 16, (45u << 16) | 59, PT_MOVETO | (PT_LINETO << 8)});
  b.Rec(EMR_MOVETOEX, {10, 55});
  b.Rec(EMR_ANGLEARC, {10, 55, 4, 0, 0x42B40000});  // 0 to 90 degrees
  Play(b);
  EXPECT_LT(At(2, 5) & 0xFF, 32u);
  EXPECT_GT(At(57, 5) & 0xFF, 220u);
  EXPECT_EQ(At(30, 12), 0xFF0000u);
  EXPECT_NEAR(int((At(5, 25) >> 16) & 0xFF), 127, 2);
  EXPECT_EQ(At(5, 25) & 0xFF, 0xFFu);
  EXPECT_EQ(At(25, 25), 0u);
  EXPECT_EQ(At(35, 25), 0xFFFFFFu);
  EXPECT_EQ(At(44, 20), 0xFF0000u);
  EXPECT_EQ(At(47, 20), 0xFFFFFFu);
  EXPECT_EQ(At(45, 35), 0x00FF00u);
  EXPECT_EQ(At(30, 45), 0u);
  int arc = 0;
  for (LONG y = 48; y < 56; ++y)
    for (LONG x = 10; x < 16; ++x) arc += At(x, y) == 0;
  EXPECT_GT(arc, 3);
}

TEST_F(EmfDrawingTest, DamagedTransferRecordsAreRefused) {
  Record alpha(EMR_ALPHABLEND, 108);
  alpha.Identity(52).Dib(80, 1 << 15, 1 << 15, 32, {0, 0, 0, 0});  // pixels far short of the header
  Record gradient(EMR_GRADIENTFILL, 36);
  gradient.U32(24, 1000).U32(28, 1);
  Record noSource(EMR_TRANSPARENTBLT, 108);
  for (const auto* r : {&alpha.b, &gradient.b, &noSource.b}) {
    auto bytes = EmfBuilder(254, 254).Raw(*r).Bytes();
    EXPECT_EQ(SetEnhMetaFileBits(UINT(bytes.size()), bytes.data()), nullptr);
  }
}

}  // namespace
}  // namespace hlcs::test
