// Screen bitmaps made from DIBs (CreateDIBitmap), run-length encoded DIBs, logical palettes on the true-colour and
// the 256-colour screen, and the help viewer and speaker recorders.
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "hlcs/user_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

class DibBitmaps : public SysRootTest {};

// A 4 x 2 DIB of 4 bits a pixel: palette {black, red}, every pixel red.
struct FourBitDib {
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 4, 2, 1, 4, BI_RGB, 0, 0, 0, 2, 0};
  RGBQUAD colours[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
  uint8_t pixels[8] = {0x11, 0x11, 0, 0, 0x11, 0x11, 0, 0};
};

TEST_F(DibBitmaps, CreateDIBitmapTakesThePixelsTheHeaderDescribes) {
  FourBitDib dib;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib.header);
  HBITMAP b = CreateDIBitmap(nullptr, &dib.header, CBM_INIT, dib.pixels, info, DIB_RGB_COLORS);
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(b, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
  // Without CBM_INIT: a bitmap of the header's size; a header the call cannot read, or palette colours, none.
  HBITMAP blank = CreateDIBitmap(nullptr, &dib.header, 0, nullptr, nullptr, 0);
  EXPECT_NE(blank, nullptr);
  DeleteObject(blank);
  FourBitDib bad = dib;
  bad.header.biBitCount = 3;
  EXPECT_EQ(CreateDIBitmap(nullptr, &bad.header, CBM_INIT, bad.pixels, reinterpret_cast<const BITMAPINFO*>(&bad),
                           DIB_RGB_COLORS),
            nullptr);
  bad = dib;
  bad.header.biSize = 4000;  // a header larger than any
  EXPECT_EQ(CreateDIBitmap(nullptr, &bad.header, 0, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(CreateDIBitmap(nullptr, &dib.header, CBM_INIT, dib.pixels, info, DIB_PAL_COLORS), nullptr);
  EXPECT_EQ(CreateDIBitmap(nullptr, nullptr, 0, nullptr, nullptr, 0), nullptr);
}

TEST_F(DibBitmaps, PalettesChangeNoColourOfTheTrueColourScreen) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetNearestColor(screen, 0x00FF3333), COLORREF(0x00FF3333));
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = 2;
  HPALETTE palette = CreatePalette(log);
  ASSERT_NE(palette, nullptr);
  WORD entries = 0;
  EXPECT_EQ(GetObjectW(palette, sizeof entries, &entries), int(sizeof entries));
  EXPECT_EQ(entries, 2);
  HPALETTE previous = SelectPalette(screen, palette, FALSE);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(screen), 0u);
  EXPECT_EQ(SelectPalette(screen, previous, FALSE), palette);
  DeleteObject(palette);
  log->palVersion = 0x200;
  EXPECT_EQ(CreatePalette(log), nullptr);
  ReleaseDC(nullptr, screen);
}

// A run-length encoded DIB of 6 x 3 pixels whose palette index i is red i, drawn by SetDIBitsToDevice (or made a
// bitmap by CreateDIBitmap) and read back top row first, one hex digit a pixel.
struct RleCase {
  const char* name;
  DWORD compression;
  std::vector<uint8_t> data;
  const char* rows;  // top, middle, bottom
};

class RleDib {
 public:
  static constexpr LONG kW = 6, kH = 3;
  RleDib(DWORD compression, const std::vector<uint8_t>& data, LONG height = kH, WORD bpp = 0) : data_(data) {
    info_.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, height, 1,
                                    WORD(bpp ? bpp : compression == BI_RLE8 ? 8 : 4), compression,
                                    DWORD(data.size()), 0, 0, 16, 0};
    for (int i = 0; i < 16; ++i) info_.colours[i] = RGBQUAD{0, 0, BYTE(i), 0};
  }
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(&info_); }
  BITMAPINFOHEADER& header() { return info_.header; }
  const uint8_t* bits() const { return data_.data(); }
  // The pixels of a DC as hex digits of their red value, rows joined by '/'.
  static std::string Read(HDC dc) {
    std::string out;
    for (LONG y = 0; y < kH; ++y) {
      if (y) out += '/';
      for (LONG x = 0; x < kW; ++x) out += "0123456789abcdef"[GetRValue(GetPixel(dc, x, y)) & 15];
    }
    return out;
  }

 private:
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[16];
  } info_{};
  std::vector<uint8_t> data_;
};

TEST_F(DibBitmaps, RunLengthEncodedDibsDecodeWithinTheirBounds) {
  const RleCase cases[] = {
      {"runs and line ends", BI_RLE8, {3, 1, 3, 2, 0, 0, 6, 3, 0, 0, 2, 4, 0, 1}, "440000/333333/111222"},
      {"absolute pixels padded to a word", BI_RLE8, {0, 3, 5, 6, 7, 0, 3, 1, 0, 1}, "000000/000000/567111"},
      {"a delta moves right and up", BI_RLE8, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, "000000/000200/100000"},
      {"a run past the row end is cut", BI_RLE8, {9, 5, 0, 0, 1, 6, 0, 1}, "000000/600000/555555"},
      {"a stream cut off ends the image", BI_RLE8, {4, 7, 2}, "000000/000000/777700"},
      {"absolute pixels past the data are dropped", BI_RLE8, {2, 9, 0, 5, 1, 2}, "000000/000000/990000"},
      {"a delta past the top ends the image", BI_RLE8, {0, 2, 0, 9, 1, 1}, "000000/000000/000000"},
      {"rows past the top are dropped", BI_RLE8, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 1},
       "300000/200000/100000"},
      {"4-bit runs alternate two indexes", BI_RLE4, {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1},
       "000000/345670/121210"},
      {"4-bit delta and end of bitmap", BI_RLE4, {2, 0xAA, 0, 2, 1, 2, 2, 0xBB, 0, 1, 3, 0xCC}, "000bb0/000000/aa0000"},
  };
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, RleDib::kW, RleDib::kH);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, RleDib::kW, RleDib::kH};
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    RleDib dib(c.compression, c.data);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The scans the call names do not matter: compressed bits are the whole image.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, RleDib::kW, RleDib::kH, 0, 0, 1, 1, dib.bits(), dib.info(), DIB_RGB_COLORS),
              int(RleDib::kH));
    EXPECT_EQ(RleDib::Read(dc), c.rows);
    // The same pixels as a bitmap object.
    HBITMAP b = CreateDIBitmap(nullptr, &dib.info()->bmiHeader, CBM_INIT, dib.bits(), dib.info(), DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ was = SelectObject(source, b);
    EXPECT_EQ(RleDib::Read(source), c.rows);
    SelectObject(source, was);
    DeleteDC(source);
    DeleteObject(b);
  }
  // Refused: a compression that does not fit the depth, a top-down compressed DIB, one without its size, one that
  // would decode to a huge bitmap.
  RleDib wrongDepth(BI_RLE8, {1, 1, 0, 1}, RleDib::kH, 4);
  RleDib topDown(BI_RLE8, {1, 1, 0, 1}, -RleDib::kH);
  RleDib unsized(BI_RLE4, {1, 1, 0, 1});
  unsized.header().biSizeImage = 0;
  RleDib huge(BI_RLE8, {1, 1, 0, 1});  // a few bytes said to make 2^30 pixels
  huge.header().biWidth = 0x8000;
  huge.header().biHeight = 0x8000;
  for (RleDib* bad : {&wrongDepth, &topDown, &unsized, &huge}) {
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, RleDib::kW, RleDib::kH, 0, 0, 0, RleDib::kH, bad->bits(), bad->info(),
                                DIB_RGB_COLORS),
              0);
    EXPECT_EQ(CreateDIBitmap(nullptr, &bad->info()->bmiHeader, CBM_INIT, bad->bits(), bad->info(), DIB_RGB_COLORS),
              nullptr);
  }
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

TEST_F(DibBitmaps, AScreenOf256ColoursShowsTheNearestStaticOrPaletteColour) {
  ASSERT_TRUE(HlcsSetMachineValue("display.bits", "8"));
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 20);
  EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
  // Without a palette of its own the screen shows the static colours: 0x00FF3333 (blue-ish red) is not one.
  EXPECT_EQ(GetNearestColor(screen, 0x00FF3333), COLORREF(RGB(0, 0, 255)));
  EXPECT_EQ(GetNearestColor(screen, RGB(165, 200, 241)), COLORREF(RGB(166, 202, 240)));
  EXPECT_EQ(GetNearestColor(screen, RGB(192, 192, 192)), COLORREF(RGB(192, 192, 192)));
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = 2;
  log->palPalEntry[0] = PALETTEENTRY{0x33, 0x33, 0xFF, 0};
  log->palPalEntry[1] = PALETTEENTRY{10, 20, 30, 0};
  HPALETTE palette = CreatePalette(log);
  HPALETTE previous = SelectPalette(screen, palette, FALSE);
  EXPECT_EQ(RealizePalette(screen), 2u);
  EXPECT_EQ(GetNearestColor(screen, 0x00FF3333), COLORREF(0x00FF3333));
  EXPECT_EQ(GetNearestColor(screen, RGB(12, 20, 28)), COLORREF(RGB(10, 20, 30)));
  SelectPalette(screen, previous, FALSE);
  DeleteObject(palette);
  // Memory DCs on the screen follow it; a printer's would not.
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(GetNearestColor(memory, 0x00FF3333), COLORREF(RGB(0, 0, 255)));
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(HlcsSetMachineValue("display.bits", nullptr));
  screen = GetDC(nullptr);
  EXPECT_EQ(GetNearestColor(screen, 0x00FF3333), COLORREF(0x00FF3333));
  ReleaseDC(nullptr, screen);
}

TEST_F(DibBitmaps, HelpAndBeepsAreRecordedInOrder) {
  HlcsClearHelpCalls();
  HlcsClearBeeps();
  EXPECT_TRUE(WinHelpW(nullptr, u"C:\\help.hlp", HELP_CONTEXT, 42));
  EXPECT_TRUE(WinHelpW(nullptr, nullptr, HELP_QUIT, 0));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  ASSERT_EQ(HlcsGetHelpCallCount(), 2u);
  HLCS_HELP_CALL call{};
  ASSERT_TRUE(HlcsGetHelpCall(0, &call));
  EXPECT_EQ(std::u16string(call.file), u"C:\\help.hlp");
  EXPECT_EQ(call.data, ULONG_PTR(42));
  ASSERT_TRUE(HlcsGetHelpCall(1, &call));
  EXPECT_EQ(std::u16string(call.file), u"");
  EXPECT_FALSE(HlcsGetHelpCall(2, &call));
  ASSERT_EQ(HlcsGetBeepCount(), 1u);
  EXPECT_EQ(HlcsGetBeep(0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace hlcs::test
