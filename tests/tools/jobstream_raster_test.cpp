// The decoder's rasteriser: a page's commands drawn onto a white page, pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

class Rasteriser : public testing::Test {
 protected:
  // Draws commands between a 40 x 30 page start and its end.
  void Draw(const std::string& body) {
    std::string c = W::Words({0x60, 40, 30, 600u | (600u << 16)}) + body + W::PageEnd();
    jobstream::Error e;
    ASSERT_TRUE(jobstream::RenderCommands(reinterpret_cast<const uint8_t*>(c.data()), c.size(), page_, e, 1 << 20))
        << e.offset << ": " << e.message;
  }
  uint32_t At(int x, int y) const { return page_.pixels[size_t(y) * page_.width + size_t(x)]; }
  std::string Row(int y, uint32_t on) const {
    std::string s;
    for (uint32_t x = 0; x < page_.width; ++x) s += At(int(x), y) == on ? '#' : '.';
    return s;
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

TEST_F(Rasteriser, PagesTooLargeOrCommandsBeforeTheStartAreRefused) {
  jobstream::Error e;
  std::string big = W::Words({0x60, 100000, 100000, 0}) + W::PageEnd();
  EXPECT_FALSE(jobstream::RenderCommands(reinterpret_cast<const uint8_t*>(big.data()), big.size(), page_, e, 1 << 20));
  std::string early = Rect(1, 0, 0, 1, 1) + W::Words({0x60, 4, 4, 0});
  EXPECT_FALSE(jobstream::RenderCommands(reinterpret_cast<const uint8_t*>(early.data()), early.size(), page_, e, 1 << 20));
}

}  // namespace
}  // namespace hlcs::test
