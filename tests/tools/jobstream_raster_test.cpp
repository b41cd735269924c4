// The decoder's rasteriser: a page's commands drawn onto a white page, pixel by pixel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "jobstream.h"
#include "jobstream_builder.h"

namespace hlcs::test {
namespace {

using W = JobBuilder;

std::string Colour(uint8_t r, uint8_t g, uint8_t b, uint8_t flags = 0x01) {
  std::string c = W::Words({0x30u | 8u << 8 | uint32_t(flags) << 16, 0});
  c[4] = char(r);
  c[5] = char(g);
  c[6] = char(b);
  return c;
}
std::string Rop(uint8_t rop) { return W::Words({0x31u | uint32_t(rop) << 8}); }
std::string Rect(uint8_t mode, int32_t l, int32_t t, int32_t r, int32_t b) {
  if (mode == 5) return W::Words({0x10u | 5u << 16, 24, uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
  return W::Words({0x10u | uint32_t(mode) << 16, 40, uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b), uint32_t(l),
                   uint32_t(t), uint32_t(r), uint32_t(b)});
}
uint32_t F(int v) { return uint32_t(v * 16); }
// A path of lines, each subpath its points in pixels (moved to pixel centres), with its mode and flag bits.
std::string Lines(uint32_t modeAndFlags, const std::vector<std::vector<std::pair<int, int>>>& subpaths) {
  std::string body;
  for (const auto& points : subpaths) {
    body += W::Words({uint32_t(points.size() - 1), F(points[0].first) + 8, F(points[0].second) + 8});
    for (size_t i = 1; i < points.size(); ++i) body += W::Words({0, F(points[i].first) + 8, F(points[i].second) + 8});
  }
  return W::Words({0x12u | modeAndFlags << 16, uint32_t(28 + body.size()), 0, 0, 39, 29, 0}) + body;
}
// A font select of a face name, style bits and weight, at an em height.
std::string Font(const std::string& face, uint16_t style, uint16_t weight, uint16_t em) {
  uint32_t length = uint32_t(face.size() + 1 + 28) & ~3u;
  std::string c = W::Words({0x50u | 0x22u << 24, uint32_t(style) | uint32_t(weight) << 16, uint32_t(em) << 16,
                            uint32_t(em) | length << 16, 0, 32u << 16}) +
                  face;
  c.resize(length, '\0');
  return c;
}
// One character of text with its cell's top left at (x, y).
std::string Character(int x, int y, char16_t code) {
  return W::Words({0x52u | 0x80u << 16, 40, uint32_t(x), uint32_t(y), uint32_t(x + 1), uint32_t(y + 1), uint32_t(x),
                   uint32_t(y), 1, uint32_t(code) << 16});
}

class Rasteriser : public testing::Test {
 protected:
  // Draws commands between a page start (40 x 30 unless given) and its end.
  void Draw(const std::string& body, uint32_t width = 40, uint32_t height = 30) {
    std::string c = W::Words({0x60, width, height, 600u | (600u << 16)}) + body + W::PageEnd();
    jobstream::Error e;
    ASSERT_TRUE(jobstream::RenderCommands(reinterpret_cast<const uint8_t*>(c.data()), c.size(), page_, e,
                                          uint64_t(1) << 26))
        << e.offset << ": " << e.message;
  }
  uint32_t At(int x, int y) const { return page_.pixels[size_t(y) * page_.width + size_t(x)]; }
  std::string Row(int y, uint32_t on) const {
    std::string s;
    for (uint32_t x = 0; x < page_.width; ++x) s += At(int(x), y) == on ? '#' : '.';
    return s;
  }
  std::string Column(int x, uint32_t on) const {
    std::string s;
    for (uint32_t y = 0; y < page_.height; ++y) s += At(x, int(y)) == on ? '#' : '.';
    return s;
  }
  // The first column of row y that is not white, or -1.
  int LeftInk(int y) const {
    for (uint32_t x = 0; x < page_.width; ++x)
      if (At(int(x), y) != 0xFFFFFFu) return int(x);
    return -1;
  }
  jobstream::Raster page_;
};

TEST_F(Rasteriser, RectanglesPathsAndClipsCombineByTheRop) {
  std::string body = Colour(255, 0, 0) + Rop(0xCC) + Rect(1, 2, 2, 10, 6);
  // A filled closed square path (lines only) at (20,2)-(30,12), alternate rule.
  body += W::Words({0x12u | (1u | 0x08u) << 16, 28 + 12 + 4 * 12, 20, 2, 30, 12, 0, 4, F(20), F(2), 0, F(30), F(2), 0,
                    F(30), F(12), 0, F(20), F(12), 0, F(20), F(2)});
  // A clip to (0,20)-(5,30), a blue fill of the whole page, then the clip reset.
  body += Rect(5, 0, 20, 5, 30) + Colour(0, 0, 255) + Rect(1, 0, 0, 40, 30) + W::Words({0x37});
  // XOR of green over the red rectangle's left half: red ^ green = yellow.
  body += Colour(0, 255, 0) + Rop(0x66) + Rect(1, 2, 2, 6, 6) + Rop(0xCC);
  Draw(body);
  EXPECT_EQ(Row(3, 0xFF0000), "......####..........##########..........");
  EXPECT_EQ(At(3, 3), 0xFFFF00u);
  EXPECT_EQ(Row(20, 0x0000FF), "#####...................................");
  EXPECT_EQ(At(10, 25), 0xFFFFFFu);
}

TEST_F(Rasteriser, TheBlackAndWhiteMixesPaintBlackAndWhite) {
  // The black mix is sent as ROP 0xFF with a black colour, the white mix as 0x00 with a white one.
  Draw(Colour(0, 0, 0) + Rop(0xFF) + Rect(1, 0, 0, 10, 10) + Colour(255, 255, 255) + Rop(0x00) + Rect(1, 2, 2, 4, 4));
  EXPECT_EQ(Row(0, 0x000000), "##########..............................");
  EXPECT_EQ(Row(2, 0x000000), "##..######..............................");
  EXPECT_EQ(At(2, 2), 0xFFFFFFu);
}

TEST_F(Rasteriser, ImagesAndGlyphsLandWhereTheirCommandsSay) {
  // A 2 x 2 one-bit image with a black-and-white palette (B, G, R), stretched over 4 x 4 at (1,1).
  // Length: roundup4(56 + 6) + 2 rows x 4 bytes = 72.
  std::string fixedImg = W::Words({0x20u | 0x00u << 16, 72, 1, 1, 5, 5, 0, 0, 2, 2, 1, 1, 4, 4});
  fixedImg += std::string("\0\0\0\xff\xff\xff", 6);
  fixedImg += std::string("\x40\0\0\0\x80\0\0\0\0\0", 10);
  // A glyph downloaded run-length coded (8 x 2: FF FF is "C=0 repeat" 0x80 FF), drawn by a run twice.
  std::string download = W::Words({0x54u | 0x08u << 16, 28 + 4, 2, 8, 2, 0, 0x41u | 2u << 16});
  download += std::string("\x80\xff\0\0", 4);
  std::string run = W::Words({0x55u | 0x08u << 16, 36 + 12, 0, 0, 0, 0, 20, 20, 2});
  run += std::string("\0\0\0\0\x41\0\x0a\0\x02\0\x41\0", 12);
  Draw(Colour(0, 0, 0) + fixedImg + download + run);
  EXPECT_EQ(Row(1, 0x000000), ".##.....................................");
  EXPECT_EQ(Row(3, 0x000000), "...##...................................");
  EXPECT_EQ(Row(20, 0x000000), "....................########............");
  EXPECT_EQ(Row(21, 0x000000), Row(20, 0x000000));
  EXPECT_EQ(Row(22, 0x000000), "..............................########..");
  EXPECT_EQ(Row(23, 0x000000), "..............................########..");
  // A glyph the device does not hold is a fault.
  std::string c = W::Words({0x60, 40, 30, 0}) + run + W::PageEnd();
  jobstream::Error e;
  EXPECT_FALSE(jobstream::RenderCommands(reinterpret_cast<const uint8_t*>(c.data()), c.size(), page_, e, 1 << 20));
}

TEST_F(Rasteriser, PensStrokeWithTheirWidthAndDashes) {
  // Width 3, butt caps, a dash of 8 steps on and 8 off, one pixel a step.
  std::string pen = W::Words({0x33u | 1u << 8 | 3u << 16, 0xFF00FF00u}) + W::Words({0x35u | 1u << 8});
  // Along the middle of row 10, three rows wide.
  std::string line = W::Words({0x12u | 0u << 16, 28 + 12 + 12, 0, 10, 40, 10, 0, 1, F(0), F(10) + 8, 0, F(40), F(10) + 8});
  Draw(Colour(0, 0, 0) + pen + line);
  EXPECT_EQ(Row(10, 0x000000), "########........########........########");
  EXPECT_EQ(Row(9, 0x000000), Row(10, 0x000000));
  EXPECT_EQ(Row(11, 0x000000), Row(10, 0x000000));
  EXPECT_EQ(Row(8, 0x000000), std::string(40, '.'));
  EXPECT_EQ(Row(12, 0x000000), std::string(40, '.'));
}

TEST_F(Rasteriser, ClosedFiguresAreStrokedWithTheirClosingEdge) {
  // One pixel wide with butt caps: a square's sides at x = 5 and x = 15, from y = 5 to 15; the side at x = 5
  // closes the figure. Rows 7 to 13 of those columns show whether each side was stroked.
  std::string pen = W::Words({0x33u | 1u << 8 | 1u << 16, 0xFFFFFFFFu}) + W::Words({0x35u | 1u << 8});
  std::vector<std::pair<int, int>> square = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  auto sides = [&](uint32_t colour) { return Column(5, colour).substr(7, 7) + "|" + Column(15, colour).substr(7, 7); };
  Draw(Colour(0, 0, 0) + pen + Lines(0x08, {square}));
  EXPECT_EQ(sides(0x000000), "#######|#######");
  Draw(Colour(0, 0, 0) + pen + Lines(0x00, {square}));
  EXPECT_EQ(sides(0x000000), ".......|#######");
  // A stroke and fill of two figures closes both: their closing sides take the pen's (third) colour.
  std::string colours = W::Words({0x30u | 12u << 8 | 0x11u << 16, 0x0000FF00, 0x0000FF00});  // fill 00ff00, pen 0000ff
  std::vector<std::pair<int, int>> other = {{25, 5}, {35, 5}, {35, 15}, {25, 15}};
  Draw(pen + colours + Lines(0x03 | 0x08 | 0x10, {square, other}));
  EXPECT_EQ(sides(0x0000FF), "#######|#######");
  EXPECT_EQ(Column(25, 0x0000FF).substr(7, 7), "#######");
  EXPECT_EQ(At(10, 10), 0x00FF00u);
}

TEST_F(Rasteriser, TextIsDrawnInTheFaceItNamesSlantedWhenItIsItalic) {
  // A lower-case l: how far its left edge moves right from a quarter of its height above its foot to a quarter
  // below its top.
  auto slant = [&](const std::string& face, uint16_t style, uint16_t weight) {
    Draw(Colour(0, 0, 0) + Font(face, style, weight, 160) + Character(40, 10, u'l'), 200, 200);
    int top = -1, bottom = -1;
    for (int y = 0; y < int(page_.height); ++y)
      if (LeftInk(y) >= 0) (top < 0 ? top : bottom) = y;
    if (top < 0 || bottom < 0) return -1000;
    int quarter = (bottom - top) / 4;
    return LeftInk(top + quarter) - LeftInk(bottom - quarter);
  };
  struct Case {
    const char* face;
    uint16_t style, weight;
    bool slanted;
  };
  const Case cases[] = {
      {"Liberation Sans", 0x0008, 400, false},
      {"Liberation Sans Italic", 0x0008, 400, true},
      {"Liberation Sans Bold Italic", 0x0008, 700, true},
      {"Liberation Sans", 0x0009, 400, true},  // italic simulated on the upright face
  };
  for (const auto& c : cases) {
    int moved = slant(c.face, c.style, c.weight);
    ASSERT_NE(moved, -1000) << c.face << " drew nothing";
    if (c.slanted) EXPECT_GE(moved, 8) << c.face << " style " << c.style;
    else EXPECT_LE(std::abs(moved), 1) << c.face << " style " << c.style;
  }
  jobstream::ReleaseRasterCaches();
}

TEST_F(Rasteriser, ClipsAndSpansCostWhatTheyCoverNotThePage) {
  // A 300-dpi A4 page; clip rectangles, each with a small fill and a short span list inside.
  auto time = [&](int commands) {
    std::string body = Colour(0, 0, 0);
    for (int i = 0; i < commands; ++i) {
      int x = 100 + (i % 20) * 100, y = 100 + (i / 20) * 100;
      body += Rect(5, x, y, x + 50, y + 50) + Rect(1, x, y, x + 40, y + 40);
      body += W::Words({0x13u | 0x0Au << 16, 24 + 12, 0, 0, 0, 0, uint32_t(y + 45) | uint32_t(x) << 16,
                        uint32_t(x + 40) | uint32_t(y + 46) << 16, uint32_t(x) | uint32_t(x + 40) << 16});
    }
    auto start = std::chrono::steady_clock::now();
    Draw(body + W::Words({0x37}), 2480, 3508);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double one = std::min(time(1), time(1)), many = time(100);
  EXPECT_EQ(At(110, 110), 0x000000u);
  EXPECT_EQ(At(110, 146), 0x000000u);
  EXPECT_EQ(At(145, 146), 0xFFFFFFu);
  EXPECT_LT(many, 4 * one + 1.0) << "one: " << one << " s, a hundred: " << many << " s";
}

TEST_F(Rasteriser, PagesTooLargeOrCommandsBeforeTheStartAreRefused) {
  jobstream::Error e;
  std::string big = W::Words({0x60, 100000, 100000, 0}) + W::PageEnd();
  EXPECT_FALSE(jobstream::RenderCommands(reinterpret_cast<const uint8_t*>(big.data()), big.size(), page_, e, 1 << 20));
  std::string early = Rect(1, 0, 0, 1, 1) + W::Words({0x60, 4, 4, 0});
  EXPECT_FALSE(jobstream::RenderCommands(reinterpret_cast<const uint8_t*>(early.data()), early.size(), page_, e, 1 << 20));
}

}  // namespace
}  // namespace hlcs::test
