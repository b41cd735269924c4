// Screen bitmaps made from DIBs (CreateDIBitmap), logical palettes on the true-colour screen, and the help viewer
// and speaker recorders.
#include <cstring>
#include <vector>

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
