// Stretched bitmaps printed through the engine: the printer scales, the host prepares mirrors and reductions.
#include <cstring>

#include "gr64_fixture.h"
#include "hlcs/platform_test.h"

namespace hlcs::test {
namespace {

using StretchTest = GrTest;

// Draw - a 24-bit DIB of `size` pixels square stretched once per destination rectangle (x, y, w, h).
std::function<void(HDC)> Draw(int size, std::vector<std::array<int, 4>> dests, DWORD rop = SRCCOPY) {
  return [size, dests, rop](HDC d) {
    HDC mem = CreateCompatibleDC(d);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), size, size, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* p = static_cast<uint8_t*>(bits);
    for (int i = 0; i < size * ((size * 3 + 3) & ~3); ++i) p[i] = uint8_t(i * 7);
    HGDIOBJ old = SelectObject(mem, dib);
    for (auto& r : dests) EXPECT_TRUE(StretchBlt(d, r[0], r[1], r[2], r[3], mem, 0, 0, size, size, rop));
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

// A transfer that mixes the source with a hatch brush puts its state in place before its image: a stretch sends
// the mix, the brush, the colour and the ROP in that order; a transfer of the source's own size (a block transfer)
// sends the brush, the mix, the ROP and the colour. Each is the first drawing of its page, so every state is sent.
TEST_F(StretchTest, AStretchWithABrushSendsItsMixBeforeItsPattern) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<std::string> state;  // the commands before the image, without their operands
  } const cases[] = {
      {"stretched", 64, 64, {"0x32 background", "0x40 pattern", "0x30 colour", "0x31 rop3"}},
      {"same size", 16, 16, {"0x40 pattern", "0x32 background", "0x31 rop3", "0x30 colour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(PortHost());
    HDC dc = Dc();
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(Print(dc, 1, u"Report",
                    [&](HDC d) {
                      HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
                      HGDIOBJ old = SelectObject(d, hatch);
                      Draw(16, {{100, 100, c.w, c.h}}, MERGECOPY)(d);
                      SelectObject(d, old);
                      DeleteObject(hatch);
                    }),
              0);
    DeleteDC(dc);
    std::string dump = PortDump();
    // The page's commands up to its image, each as its code and name.
    std::vector<std::string> state;
    for (const std::string& line : LinesOf(dump, "    0x")) {
      std::string command = line.substr(4, line.find(' ', 9) - 4);
      if (command == "0x20 image") break;
      if (command != "0x60 page-start") state.push_back(command);
      if (command == "0x31 rop3") {
        EXPECT_EQ(line, "    0x31 rop3 0xc0") << "the ROP of MERGECOPY";
      }
    }
    EXPECT_EQ(state, c.state) << dump;
  }
}

// A DIB of `bits` bits a pixel filled by `pixel`(x, y) as 0x00RRGGBB (top row first).
HBITMAP Dib(HDC mem, int w, int h, int bits, const std::function<uint32_t(int, int)>& pixel) {
  BITMAPINFO bi{};
  bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
  void* data = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &data, nullptr, 0);
  if (!dib) return nullptr;
  int bytes = bits / 8, stride = (w * bytes + 3) & ~3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(static_cast<uint8_t*>(data) + y * stride + x * bytes, &(const uint32_t&)pixel(x, y), 3);
  return dib;
}

TEST_F(StretchTest, WithoutMemoryForAFullSizeCopyDeepSourcesGoRowByRowStraightFromTheSource) {
  auto colour = [](int x, int y) { return uint32_t(x * 0x0B0305 + y * 0x010D07) & 0xFFFFFF; };
  struct Case {
    int w, h, bits, sample;  // sample 2: every other pixel of every other row
    std::array<int, 4> dest;
  } cases[] = {
      {40, 30, 32, 1, {300, 100, -64, 64}},  // mirrored: needs a copy, which cannot be had
      {40, 30, 24, 1, {300, 100, -64, 64}},
      {64, 64, 32, 1, {100, 300, 32, 32}},   // printed smaller: halved both ways
      {32, 32, 24, 2, {300, 300, -32, 32}},
  };
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  HDC mem = CreateCompatibleDC(dc);
  std::vector<HBITMAP> dibs;
  for (const Case& c : cases) {
    dibs.push_back(Dib(mem, c.w, c.h, c.bits, [&](int x, int y) { return colour(x * c.sample, y * c.sample); }));
    ASSERT_NE(dibs.back(), nullptr);
  }
  ASSERT_GT(Print(dc, 1, u"Report",
                  [&](HDC d) {
                    // Bitmaps of one source row are still had; a copy of a whole source, or of its printed
                    // size, is not.
                    HlcsLimitEngineBitmaps(1024);
                    for (size_t i = 0; i < dibs.size(); ++i) {
                      HGDIOBJ old = SelectObject(mem, dibs[i]);
                      const auto& c = cases[i];
                      EXPECT_TRUE(StretchBlt(d, c.dest[0], c.dest[1], c.dest[2], c.dest[3], mem, 0, 0, c.w, c.h, SRCCOPY));
                      SelectObject(mem, old);
                    }
                    HlcsLimitEngineBitmaps(0);
                  }),
            0);
  for (HBITMAP b : dibs) DeleteObject(b);
  DeleteDC(mem);
  DeleteDC(dc);
  std::string dump = PortDump();
  std::vector<std::string> images = LinesOf(dump, "    0x20");
  ASSERT_EQ(images.size(), 4u) << dump;
  // Sent unmirrored at the rectangle's place, the 32-bit rows as 24-bit ones.
  EXPECT_NE(images[0].find("format=0x000024 dest=(236,100,300,164) source=(0,0) width=40 rows=30"), std::string::npos)
      << images[0];
  EXPECT_NE(images[2].find("format=0x020024 dest=(100,300,132,332) source=(0,0) width=32 rows=32"), std::string::npos)
      << images[2];
  auto pixels = [](const std::string& l) { return l.substr(l.find("crc=")); };
  EXPECT_EQ(pixels(images[0]), pixels(images[1]));
  EXPECT_EQ(pixels(images[2]), pixels(images[3]));
}

}  // namespace
}  // namespace hlcs::test
