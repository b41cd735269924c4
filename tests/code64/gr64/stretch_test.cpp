// Stretched bitmaps printed through the engine: the printer scales, the host prepares mirrors and reductions.
#include <cstring>

#include "gr64_fixture.h"

namespace hlcs::test {
namespace {

using StretchTest = GrTest;

// Draw - a 24-bit DIB of `size` pixels square stretched once per destination rectangle (x, y, w, h).
std::function<void(HDC)> Draw(int size, std::vector<std::array<int, 4>> dests) {
  return [size, dests](HDC d) {
    HDC mem = CreateCompatibleDC(d);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size, size, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* p = static_cast<uint8_t*>(bits);
    for (int i = 0; i < size * ((size * 3 + 3) & ~3); ++i) p[i] = uint8_t(i * 7);
    HGDIOBJ old = SelectObject(mem, dib);
    for (auto& r : dests) EXPECT_TRUE(StretchBlt(d, r[0], r[1], r[2], r[3], mem, 0, 0, size, size, SRCCOPY));
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
  };
}

TEST_F(StretchTest, ThePrinterScalesAndTheHostMirrors) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(Print(dc, 1, u"Report", Draw(16, {{100, 100, 64, 64}, {300, 100, -64, 64}})), 0);
  DeleteDC(dc);
  std::string dump = PortDump();
  std::vector<std::string> images = LinesOf(dump, "    0x20");
  ASSERT_EQ(images.size(), 2u) << dump;
  EXPECT_NE(images[0].find("dest=(100,100,164,164) source=(0,0) width=16 rows=16"), std::string::npos)
      << images[0];
  // (A monochrome printer: 24-bit images arrive as 8-bit grey.)
  // Mirrored: drawn into a temporary bitmap by the engine, placed at the rectangle's left.
  EXPECT_NE(images[1].find("dest=(236,100,300,164) source=(0,0) width=16 rows=16"), std::string::npos) << images[1];
  EXPECT_NE(images[0].substr(images[0].find("crc=")), images[1].substr(images[1].find("crc=")));
}

TEST_F(StretchTest, AnImagePrintedSmallerIsReducedToItsPrintedSize) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(Print(dc, 1, u"Report", Draw(32, {{100, 100, 8, 8}})), 0);
  DeleteDC(dc);
  std::string dump = PortDump();
  std::vector<std::string> images = LinesOf(dump, "    0x20");
  ASSERT_EQ(images.size(), 1u) << dump;
  EXPECT_NE(images[0].find("dest=(100,100,108,108) source=(0,0) width=8 rows=8"), std::string::npos) << images[0];
}

}  // namespace
}  // namespace hlcs::test
