// Memory DCs and DIB sections drawn by the engine itself: shapes, lines, text and transfers between DCs
// land in the bitmap's pixels.
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// A memory DC drawing on a 32-bpp top-down DIB section.
class MemoryDcTest : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    bm_ = Dib(kW, kH, 32, &bits_);
    ASSERT_NE(bm_, nullptr);
    old_ = SelectObject(dc_, bm_);
    ASSERT_NE(old_, nullptr);
    RECT all{0, 0, kW, kH};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_TRUE(FillRect(dc_, &all, white));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
    SysRootTest::TearDown();
  }
  static HBITMAP Dib(LONG w, LONG h, WORD bpp, void** bits) {
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
    return CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, bits, nullptr, 0);
  }
  // The pixel's colour as 0x00RRGGBB.
  uint32_t At(LONG x, LONG y) const { return static_cast<const uint32_t*>(bits_)[y * kW + x] & 0xFFFFFF; }
  std::string Row(LONG y, uint32_t on) const {
    std::string s;
    for (LONG x = 0; x < kW; ++x) s += At(x, y) == on ? '#' : '.';
    return s;
  }
  int Count(uint32_t colour) const {
    int n = 0;
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = 0; x < kW; ++x) n += At(x, y) == colour;
    return n;
  }
  static constexpr LONG kW = 24, kH = 16;
  HDC dc_ = nullptr;
  HBITMAP bm_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

TEST_F(MemoryDcTest, ShapesAndLinesLandInThePixels) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc_, red);
  // A rectangle leaves out its right and bottom edge: black frame 2..9 x 2..7, red inside.
  ASSERT_TRUE(Rectangle(dc_, 2, 2, 10, 8));
  EXPECT_EQ(Row(2, 0x000000), "..########..............");
  EXPECT_EQ(Row(4, 0xFF0000), "...######...............");
  EXPECT_EQ(Row(4, 0x000000), "..#......#..............");
  EXPECT_EQ(Row(8, 0xFFFFFF), std::string(kW, '#'));
  // A cosmetic line does not draw its last pixel.
  MoveToEx(dc_, 12, 10, nullptr);
  ASSERT_TRUE(LineTo(dc_, 20, 10));
  EXPECT_EQ(Row(10, 0x000000), "............########....");
  // XOR twice restores.
  SetROP2(dc_, R2_XORPEN);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc_, white);
  MoveToEx(dc_, 12, 10, nullptr);
  LineTo(dc_, 20, 10);
  EXPECT_EQ(Row(10, 0xFFFFFF), std::string(kW, '#'));
  SetROP2(dc_, R2_COPYPEN);
  // A wide pen with flat caps covers exactly its width.
  HPEN wide;
  LOGBRUSH lb{BS_SOLID, RGB(0, 0, 255), 0};
  wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 4, &lb, 0, nullptr);
  SelectObject(dc_, wide);
  MoveToEx(dc_, 14, 13, nullptr);
  LineTo(dc_, 22, 13);
  for (LONG y = 11; y <= 14; ++y) EXPECT_EQ(Row(y, 0x0000FF), "..............########..") << y;
  EXPECT_EQ(Count(0x0000FF), 32);
  SelectObject(dc_, oldPen);
  SelectObject(dc_, oldBrush);
  DeleteObject(wide);
  DeleteObject(white);
  DeleteObject(red);
  EXPECT_EQ(GetPixel(dc_, 3, 4), RGB(255, 0, 0));
  EXPECT_EQ(SetPixel(dc_, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(At(0, 0), 0x010203u);
  EXPECT_EQ(GetPixel(dc_, -1, 0), CLR_INVALID);
}

TEST_F(MemoryDcTest, TextAndClipsAreDrawnByTheEngine) {
  LOGFONTW lf{};
  lf.lfHeight = -14;
  memcpy(lf.lfFaceName, u"Arial", 12);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc_, font);
  SetBkMode(dc_, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc_, 1, 1, u"Hi", 2));
  int black = Count(0x000000);
  EXPECT_GT(black, 10);
  EXPECT_LT(black, 80);
  // Opaque text fills its cell with the background colour first.
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, RGB(0, 255, 0));
  ASSERT_TRUE(TextOutW(dc_, 12, 1, u"x", 1));
  EXPECT_GT(Count(0x00FF00), 10);
  // Nothing is drawn outside the clip.
  HRGN clip = CreateRectRgn(0, 0, 4, 4);
  SelectClipRgn(dc_, clip);
  RECT all{0, 0, kW, kH};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc_, &all, blue);
  EXPECT_EQ(Count(0x0000FF), 16);
  SelectClipRgn(dc_, nullptr);
  SelectObject(dc_, old);
  DeleteObject(font);
  DeleteObject(clip);
  DeleteObject(blue);
}

TEST_F(MemoryDcTest, TransfersBetweenDcsConvertMirrorAndMask) {
  // A monochrome bitmap takes the destination's text (0 bits) and background (1 bits) colours.
  HDC mono = CreateCompatibleDC(dc_);
  BYTE bits[4] = {0xA0, 0, 0x50, 0};  // 4x2: 1010 / 0101, rows of whole words
  HBITMAP m = CreateBitmap(4, 2, 1, 1, bits);
  HGDIOBJ oldMono = SelectObject(mono, m);
  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkColor(dc_, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(dc_, 0, 0, 4, 2, mono, 0, 0, SRCCOPY));
  EXPECT_EQ(At(0, 0), 0x0000FFu);
  EXPECT_EQ(At(1, 0), 0xFF0000u);
  EXPECT_EQ(At(0, 1), 0xFF0000u);
  // Stretched twice and mirrored.
  ASSERT_TRUE(StretchBlt(dc_, 15, 4, -8, 4, mono, 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(At(14, 4), 0x0000FFu);  // the mirrored first column
  EXPECT_EQ(At(12, 4), 0xFF0000u);
  // Through a mask: only where the mask is 1 (the foreground ROP3 is SRCCOPY, the background keeps).
  RECT all{0, 0, kW, kH};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(MaskBlt(dc_, 0, 0, 4, 2, mono, 0, 0, m, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_EQ(At(0, 0), 0x0000FFu);
  EXPECT_EQ(At(1, 0), 0xFFFFFFu);
  SelectObject(mono, oldMono);
  DeleteObject(m);
  DeleteDC(mono);
}

TEST_F(MemoryDcTest, BlendsGradientsAndTransparentCopies) {
  HDC src = CreateCompatibleDC(dc_);
  void* sbits = nullptr;
  HBITMAP sb = Dib(4, 1, 32, &sbits);
  HGDIOBJ old = SelectObject(src, sb);
  auto* s = static_cast<uint32_t*>(sbits);
  s[0] = 0x000000;
  s[1] = 0xFF00FF;  // the transparent colour
  s[2] = 0x000000;
  s[3] = 0x000000;
  ASSERT_TRUE(TransparentBlt(dc_, 0, 0, 4, 1, src, 0, 0, 4, 1, RGB(255, 0, 255)));
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(1, 0), 0xFFFFFFu);
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dc_, 0, 2, 4, 1, src, 0, 0, 4, 1, half));
  EXPECT_NEAR(int(At(0, 2) & 0xFF), 127, 1);
  TRIVERTEX v[2] = {{0, 4, 0, 0, 0, 0}, {kW, 6, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT r{0, 1};
  ASSERT_TRUE(GradientFill(dc_, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_LT(At(0, 4) & 0xFF, 16u);
  EXPECT_GT(At(kW - 1, 5) & 0xFF, 240u);
  SelectObject(src, old);
  DeleteObject(sb);
  DeleteDC(src);
}

// Gradient rectangles that a world transform takes past any integer of device pixels: one wholly beyond an edge of
// the bitmap, on either side, draws nothing; one across it fills it.
TEST_F(MemoryDcTest, AGradientFarPastTheBitmapsEdgesFillsOnlyWhatLiesOnIt) {
  ASSERT_EQ(SetGraphicsMode(dc_, GM_ADVANCED), GM_COMPATIBLE);
  const XFORM far{10000, 0, 0, 10000, 0, 0};
  ASSERT_TRUE(SetWorldTransform(dc_, &far));
  constexpr LONG kFar = 1000000000;  // 10^13 device pixels
  const struct {
    const char* what;
    RECT rc;
    int black;
  } cases[] = {
      {"right of it", {kFar / 2, 0, kFar, 1}, 0},
      {"above it", {0, -kFar, 1, -kFar / 2}, 0},
      {"left of and below it", {-kFar, kFar / 2, -kFar / 2, kFar}, 0},
      {"across it", {-kFar, -kFar, kFar, kFar}, kW * kH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RECT all{0, 0, kW, kH};
    ASSERT_TRUE(FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    TRIVERTEX v[2] = {{c.rc.left, c.rc.top, 0, 0, 0, 0}, {c.rc.right, c.rc.bottom, 0, 0, 0, 0}};
    GRADIENT_RECT r{0, 1};
    EXPECT_TRUE(GradientFill(dc_, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(Count(0x000000), c.black);
  }
}

TEST_F(MemoryDcTest, RasterOperationsCombineSourceAndDestinationBitwise) {
  // Source 0x00F0CC0F over destination 0x00AAAA00, each channel bitwise.
  constexpr uint32_t S = 0xF0CC0F, D = 0xAAAA00;
  const struct {
    const char* name;
    DWORD rop;
    uint32_t expected;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, S},
      {"SRCAND", SRCAND, S & D},
      {"SRCPAINT", SRCPAINT, S | D},
      {"MERGEPAINT", MERGEPAINT, (~S | D) & 0xFFFFFF},
      {"NOTSRCCOPY", NOTSRCCOPY, ~S & 0xFFFFFF},
      {"SRCINVERT", SRCINVERT, S ^ D},
      {"DSTINVERT", DSTINVERT, ~D & 0xFFFFFF},
      {"destination and not source", 0x00220326, D & ~S & 0xFFFFFF},
  };
  HDC source = CreateCompatibleDC(dc_);
  HBITMAP sb = CreateCompatibleBitmap(dc_, 2, 2);
  HGDIOBJ oldSource = SelectObject(source, sb);
  RECT box{0, 0, 2, 2};
  HBRUSH sourceBrush = CreateSolidBrush(RGB(S >> 16, (S >> 8) & 0xFF, S & 0xFF));
  HBRUSH destBrush = CreateSolidBrush(RGB(D >> 16, (D >> 8) & 0xFF, D & 0xFF));
  FillRect(source, &box, sourceBrush);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillRect(dc_, &box, destBrush);
    ASSERT_TRUE(BitBlt(dc_, 0, 0, 2, 2, source, 0, 0, c.rop));
    EXPECT_EQ(At(1, 1), c.expected);
    EXPECT_EQ(At(2, 2), 0xFFFFFFu);  // outside the box
  }
  DeleteObject(sourceBrush);
  DeleteObject(destBrush);
  SelectObject(source, oldSource);
  DeleteObject(sb);
  DeleteDC(source);
}

TEST_F(MemoryDcTest, BitmapsOfAbsurdSizeOrFormatAreRefused) {
  void* bits = nullptr;
  EXPECT_EQ(Dib(1 << 20, 1 << 20, 32, &bits), nullptr);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(Dib(10, 10, 3, &bits), nullptr);
  EXPECT_EQ(CreateBitmap(0, 10, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(10, 10, 2, 1, nullptr), nullptr);
  // A new memory DC holds a 1x1 monochrome bitmap; bitmaps compatible with it are monochrome too.
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP c = CreateCompatibleBitmap(fresh, 8, 8);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(c, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 1);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(bm_, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits_);
  EXPECT_EQ(ds.dsBmih.biWidth, kW);
  DeleteObject(c);
  DeleteDC(fresh);
}

TEST_F(MemoryDcTest, HugeTextUnknownFacesAndMillionPointPathsStillDraw) {
  // A face that is not installed falls back; an em too large for glyph bitmaps is drawn from outlines.
  for (LONG height : {-12L, -5000L}) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    memcpy(lf.lfFaceName, u"No Such Face", 26);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    RECT all{0, 0, kW, kH};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The large one puts the stem of its I over the bitmap.
    ASSERT_TRUE(TextOutW(dc_, height < -100 ? -600 : 0, height < -100 ? -2000 : 0, height < -100 ? u"I" : u"W", 1));
    EXPECT_GT(Count(0x000000), 0) << height;
    SelectObject(dc_, old);
    DeleteObject(font);
  }
  // A million points, nearly all off the bitmap (one far away): lines, a polygon and dashes.
  std::vector<POINT> pts(1000000);
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = POINT{kW + 10 + LONG(i % 1000), LONG(i % 13)};
  pts[0] = POINT{0, 0};
  pts[500000] = POINT{2000000000, -2000000000};
  EXPECT_TRUE(Polyline(dc_, pts.data(), int(pts.size())));
  EXPECT_TRUE(Polygon(dc_, pts.data(), int(pts.size())));
  HPEN wide = CreatePen(PS_DASH, 3, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(dc_, wide);
  EXPECT_TRUE(Polyline(dc_, pts.data(), 100000));
  SelectObject(dc_, old);
  DeleteObject(wide);
}

}  // namespace
}  // namespace hlcs::test
