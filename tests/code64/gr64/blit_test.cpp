// Bit-block transfers and copies: ROP fills, images of source bitmaps, span fills of complex clips, and
// transfers of a real document through the engine.
#include <cstring>
#include <functional>

#include "bitmaps.h"
#include "blit.h"
#include "capture_device.h"
#include "clip_cache.h"
#include "drawing.h"
#include "gdi/engine/engine.h"
#include "reader.h"

namespace hlcs::test {
namespace {

using namespace gr;

// The device surface a Drv call draws on. It holds just a pointer to the device block and the type
// STYPE_DEVICE, so the CaptureDevice it is built from has to outlive it; the tests declare the
// device first for that reason.
struct Surface {
  SURFOBJ so{};
  explicit Surface(GraphicsPdev* dev) {
    so.dhpdev = reinterpret_cast<DHPDEV>(dev);
    so.iType = STYPE_DEVICE;
  }
};

// Describes the caller's pixels as a top-down bitmap: pvBits and pvScan0 are the same address and
// lDelta is positive. Nothing is copied, so the array has to stay alive as long as the SURFOBJ is
// used, and the stride must be the padded row length, which is not worked out from the width.
SURFOBJ Bitmap(void* bits, LONG w, LONG h, ULONG format, LONG stride) {
  SURFOBJ so{};
  so.sizlBitmap = SIZEL{w, h};
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = BMF_TOPDOWN;
  so.pvBits = so.pvScan0 = bits;
  so.lDelta = stride;
  return so;
}

TEST(BitBlt, RopFillsSendTheirColourRopAndRectangle) {
  CaptureDevice d;
  Surface s(d.dev());
  RECTL r{10, 10, 20, 20};
  // A hatch brush realised by the device.
  gdi::EngBrush hatch;
  // Realising a brush takes a surface just for its dhpdev, so an otherwise empty SURFOBJ is
  // enough. This has to come first: it fills hatch.rbrush, whose address is taken below. Hatch 4
  // is the cross hatch.
  SURFOBJ target{};
  target.dhpdev = reinterpret_cast<DHPDEV>(d.dev());
  ASSERT_TRUE(DrvRealizeBrush(&hatch.bo, &target, nullptr, nullptr, nullptr, 4));
  // The value 0xFFFFFFFF marks a brush that is not a solid colour, which sends the driver to
  // pvRbrush. The pointer is taken after the realisation because the vector has no bytes before
  // it.
  hatch.bo.iSolidColor = 0xFFFFFFFFu;
  hatch.bo.pvRbrush = hatch.rbrush.data();
  std::string got = d.Commands([&](GraphicsPdev*) {
    // Each rop4 holds two equal rop3 bytes, so foreground and background act alike: 0x00 blackens,
    // 0xFF whitens, 0xF0 copies the brush and 0xAA leaves the destination as it is. The last
    // succeeds without sending a command, hence three rectangles in the dump for four calls that
    // return TRUE.
    EXPECT_EQ(DrvBitBlt(&s.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x0000), TRUE);
    EXPECT_EQ(DrvBitBlt(&s.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xFFFF), TRUE);
    EXPECT_EQ(DrvBitBlt(&s.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &hatch.bo, nullptr, 0xF0F0),
              TRUE);
    EXPECT_EQ(DrvBitBlt(&s.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xAAAA), TRUE);
    EXPECT_EQ(DrvBitBlt(&s.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xF0F0), FALSE)
        << "a pattern fill without a brush";
  });
  // The second fill repeats neither the pattern nor the background command, since the state they
  // set still holds; its colour and rop differ and are sent. In the stream a black fill goes under
  // rop 0xff and a white one under 0x00, the reverse of the bytes passed to DrvBitBlt.
  EXPECT_EQ(got,
            "0x40 pattern flags=0x00 size=0 bits=0 crc=00000000\n"
            "0x30 colour flags=0x09 fore=000000 back=ffffff\n"
            "0x32 background 2\n"
            "0x31 rop3 0xff\n"
            "0x10 rectangle mode=1 (10,10,20,20) (10,10,20,20)\n"
            "0x30 colour flags=0x09 fore=ffffff back=ffffff\n"
            "0x31 rop3 0x00\n"
            "0x10 rectangle mode=1 (10,10,20,20) (10,10,20,20)\n"
            "0x40 pattern flags=0x80 size=32 bits=128 crc=" +
                [&] {
                  // The expected checksum is taken from the realised brush itself, 32 rows of 4
                  // bytes, so it proves that the command carries those bytes unchanged. What the
                  // bytes should look like is checked by HatchCommand further down and by the
                  // brush tests.
                  char b[16];
                  auto* rb = reinterpret_cast<const RealizedBrush*>(hatch.rbrush.data());
                  snprintf(b, sizeof b, "%08x", jobstream::Crc32(rb->pattern, 128));
                  return std::string(b);
                }() +
                "\n"
                "0x30 colour flags=0x09 fore=000000 back=ffffff\n"
                "0x31 rop3 0xcc\n"
                "0x10 rectangle mode=1 (10,10,20,20) (10,10,20,20)\n");
}

TEST(BitBlt, WholeBitmapsGoAsTheyAreAndSubRectanglesAreCutStraightFromTheSource) {
  CaptureDevice d;
  Surface s(d.dev());
  // Eight pixels of one bit fill one byte; the other three pad the row to the 4-byte stride. The
  // rows alternate between a set left half and a set right half.
  uint8_t mono[4 * 4] = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0, 0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
  SURFOBJ src = Bitmap(mono, 8, 4, BMF_1BPP, 4);
  ULONG bw[2] = {0x000000, 0xFFFFFF};
  XLATEOBJ ramp{0, XO_TABLE, 0, 0, 2, bw};
  RECTL whole{100, 100, 108, 104};
  POINTL zero{0, 0};
  uint8_t rgb[4 * 12];
  for (size_t i = 0; i < sizeof rgb; ++i) rgb[i] = uint8_t(i);
  SURFOBJ photo = Bitmap(rgb, 4, 4, BMF_24BPP, 12);
  RECTL part{0, 0, 2, 2};
  // A 2 x 2 cut at (2,2) ends at (4,4), exactly on the edge of the 4 x 4 photo, and is the last
  // one that fits. At (3,3) it would end at (5,5).
  POINTL inside{2, 2}, outside{3, 3};
  std::string got = d.Commands([&](GraphicsPdev*) {
    // The destination is 8 x 4 and the source starts at (0,0), so the whole bitmap is sent, with
    // the two-entry black and white table as its colour translation.
    EXPECT_EQ(DrvBitBlt(&s.so, &src, nullptr, nullptr, &ramp, &whole, &zero, nullptr, nullptr, nullptr, 0xCCCC), TRUE);
    EXPECT_EQ(DrvCopyBits(&s.so, &photo, nullptr, nullptr, &part, &inside), TRUE);
  });
  // One image line per call, in call order. The format tells the two entry points apart: bit 0x80
  // marks a transfer and is absent from the DrvCopyBits image.
  std::vector<std::string> lines = LinesOf(got, "0x20");
  ASSERT_EQ(lines.size(), 2u) << got;
  EXPECT_EQ(lines[0].substr(0, 26), "0x20 image format=0x0000a0") << "1 bpp, no palette, of a transfer";
  EXPECT_NE(lines[0].find("width=8 rows=4"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].substr(0, 26), "0x20 image format=0x000024");
  EXPECT_NE(lines[1].find("width=2 rows=2"), std::string::npos) << lines[1];
  // A sub-rectangle reaching past the source is not cut from it.
  uint8_t* cmd = nullptr;
  // The helper is called directly because its null result is what matters; DrvCopyBits would hide
  // which way it took. The pointer is only compared with null, since the page has been flushed by
  // the time it is looked at.
  d.Commands([&](GraphicsPdev* dev) { cmd = CopyBitsHelper(dev, &photo, &outside, &part); });
  EXPECT_EQ(cmd, nullptr);
}

TEST(BitBlt, AVeryComplexClipIsFilledAsSpansWithTheSetting) {
  CaptureDevice d;
  Surface s(d.dev());
  // With the limit lowered to 1, a clip of 4500 rectangles is far too complex for a clip path and
  // takes the span route.
  d.dev()->pathLimit = 1;
  gdi::EngClip clip;
  clip.co.iDComplexity = DC_COMPLEX;
  clip.co.iUniq = 3;
  clip.co.rclBounds = RECTL{0, 0, 40000, 4500};
  // One rectangle per row, its left edge at y % 7, so two neighbouring rows differ and cannot be
  // joined into one taller rectangle. The right edge of 40000 is past 32767, the largest signed
  // 16-bit coordinate.
  for (LONG y = 0; y < 4500; ++y) clip.rects.push_back(RECTL{y % 7, y, 40000, y + 1});
  RECTL r{0, 0, 100, 100};
  std::string got = d.Commands([&](GraphicsPdev*) {
    EXPECT_EQ(DrvBitBlt(&s.so, nullptr, nullptr, &clip.co, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0x0000), TRUE);
  });
  std::vector<std::string> spans = LinesOf(got, "0x13");
  // The 4500 rows go out in groups of at most 2000: 2000, 2000 and 500. The flags differ for the
  // first, middle and last group, and each carries the fill rectangle, not the clip bounds.
  ASSERT_EQ(spans.size(), 3u) << got;
  EXPECT_EQ(spans[0], "0x13 spans flags=0x12 bounds=(0,0,100,100) entries=2000") << "32-bit: the clip is wider than 16 bits";
  EXPECT_EQ(spans[1], "0x13 spans flags=0x14 bounds=(0,0,100,100) entries=2000");
  EXPECT_EQ(spans[2], "0x13 spans flags=0x1c bounds=(0,0,100,100) entries=500");
  // Command 0x10 serves both filled rectangles and clip rectangles, so a count of zero shows that
  // the spans replace the fill and that no clip was set for it.
  EXPECT_EQ(LinesOf(got, "0x10").size(), 0u);
}

TEST(BitBlt, AClipOrImageThatCannotBeWrittenFailsTheTransferAndDrawsNothing) {
  CaptureDevice d;
  Surface s(d.dev());
  // CaptureDevice leaves the clip cache null, so a test that needs one creates it. Without it this
  // test could not show whether a failed clip is remembered.
  d.dev()->clipCache = CreateClipCache(d.dev());
  ASSERT_NE(d.dev()->clipCache, nullptr);
  // A clip path larger than the command buffer's room, and a photo larger than it.
  gdi::EngClip clip;
  clip.co.iDComplexity = DC_COMPLEX;
  clip.co.iUniq = 5;
  clip.co.rclBounds = RECTL{0, 0, 4000, 2000};
  for (LONG y = 0; y < 2000; ++y) clip.rects.push_back(RECTL{y % 5, y, 4000, y + 1});
  // A row of 300 pixels of 3 bytes is 900 bytes, already a multiple of 4, so the stride needs no
  // padding; 200 rows make 180,000 bytes.
  std::vector<uint8_t> rgb(size_t(300) * 3 * 200, 0x5A);
  SURFOBJ photo = Bitmap(rgb.data(), 300, 200, BMF_24BPP, 900);
  RECTL r{0, 0, 100, 100}, image{0, 0, 300, 200};
  POINTL zero{0, 0};
  // The calls are kept as functions so that the same draw can run twice, first with allocations
  // refused and then with memory. They capture by reference and use the surfaces and the clip
  // declared above.
  struct Case {
    const char* what;
    std::function<BOOL()> draw;
  } cases[] = {
      {"a fill under a clip path",
       [&] { return DrvBitBlt(&s.so, nullptr, nullptr, &clip.co, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0); }},
      {"an image under a clip path", [&] { return DrvCopyBits(&s.so, &photo, &clip.co, nullptr, &image, &zero); }},
      {"an image unclipped", [&] { return DrvCopyBits(&s.so, &photo, nullptr, nullptr, &image, &zero); }},
  };
  for (const Case& c : cases) {
    std::string got = d.Commands([&](GraphicsPdev* dev) {
      // Clearing the cache and resetting the clip first makes the draw build its clip anew.
      // Otherwise the second or third case could find a clip left by the case before it and never
      // reach the refused allocation.
      ClearClipCache(dev->clipCache);
      SetClip(dev, nullptr);
      // The first argument is how many allocations still succeed and the second how many then
      // fail; (0, 1000) refuses them from the next one on, and (0, 0) ends the failures before the
      // page is finished.
      HlcsFailAllocations(0, 1000);
      BOOL drawn = c.draw();
      HlcsFailAllocations(0, 0);
      EXPECT_EQ(drawn, FALSE) << c.what;
    });
    // Rectangles and images are counted together so that one check fits the fill and both image
    // cases. A draw without its clip would mark the whole rectangle, so on failure nothing at all
    // may be drawn.
    EXPECT_EQ(LinesOf(got, "0x10").size() + LinesOf(got, "0x20").size(), 0u) << c.what << ": " << got.substr(0, 400);
    // The next try, with memory, draws under its clip: no failed clip was kept as the device's.
    got = d.Commands([&](GraphicsPdev*) { EXPECT_EQ(c.draw(), TRUE) << c.what; });
    // Exactly one line: the fill's rectangle or the image. The clip path is a command of another
    // kind and does not add to the count.
    EXPECT_EQ(LinesOf(got, "0x10").size() + LinesOf(got, "0x20").size(), 1u) << c.what << ": " << got.substr(0, 400);
  }
  // The clip answer itself: -1 for a clip path that cannot be written.
  d.Commands([&](GraphicsPdev* dev) {
    // The case loop has just drawn under this clip, so it may be cached; with the cache cleared,
    // SetClip has to build the path and meets the refused allocation.
    ClearClipCache(dev->clipCache);
    HlcsFailAllocations(0, 1000);
    EXPECT_EQ(SetClip(dev, &clip.co), kClipFailed);
    HlcsFailAllocations(0, 0);
  });
}

TEST(BitBlt, StridesAndRopTables) {
  // Rows are rounded up to 4 bytes: 1 pixel of 1 bit takes 4, 5 pixels of 24 bits are 15 bytes and
  // take 16, and 5 pixels of 32 bits are 20 already.
  EXPECT_EQ(GetBitmapStride(BMF_1BPP, 1), 4u);
  EXPECT_EQ(GetBitmapStride(BMF_24BPP, 5), 16u);
  EXPECT_EQ(GetBitmapStride(BMF_32BPP, 5), 20u);
  // The rop3 index is bits 16 to 23 of a GDI raster operation: SRCCOPY is 0x00CC0020 and gives
  // 0xCC.
  EXPECT_EQ(ExtractRop3(SRCCOPY), 0xCC);
  EXPECT_EQ(ExtractRop3(0x8800C6), 0x88);
  // Each byte of the rop4 becomes a binary raster operation in the same place: 0xAA is R2_NOP
  // (11), 0xF0 is R2_COPYPEN (13) and 0x00 is R2_BLACK (1). 0xCC depends on the source, which no
  // pen mix can express, so the answer is 0. In the same way 0x5A is R2_XORPEN (7).
  EXPECT_EQ(LookupRop3Pair(0xAAF0), 11u << 8 | 13u);
  EXPECT_EQ(LookupRop3Pair(0x0000), 1u << 8 | 1u);
  EXPECT_EQ(LookupRop3Pair(0xCCCC), 0u);
  EXPECT_EQ(Rop3ToRop2(0x5A), 7);
}

using BitBltPrintTest = GrTest;

// A page of transfers printed through the engine: a 16-bit DIB becomes 24 bits, a masked transfer sends its
// mask first, and a sub-rectangle of an 8-bit DIB is drawn into a temporary bitmap.
TEST_F(BitBltPrintTest, TransfersOfADocumentBecomeImages) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(Print(dc, 1, u"Report",
                  [](HDC d) {
                    HDC mem = CreateCompatibleDC(d);
                    BITMAPINFO bi{};
                    // Sixteen bits under BI_RGB means 5-5-5 pixels. A row of 16 pixels is 32 bytes
                    // and needs no padding, so the section holds 16 x 16 x 2 bytes, the size the
                    // memset fills.
                    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, 16, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
                    void* bits = nullptr;
                    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
                    ASSERT_NE(dib, nullptr);
                    std::memset(bits, 0x7C, 16 * 16 * 2);
                    HGDIOBJ old = SelectObject(mem, dib);
                    EXPECT_TRUE(BitBlt(d, 100, 100, 16, 16, mem, 0, 0, SRCCOPY));
                    EXPECT_TRUE(BitBlt(d, 200, 100, 8, 8, mem, 4, 4, SRCCOPY));
                    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
                    // MAKEROP4 copies the source where the mask is 1 and keeps the destination
                    // (0xAA) where it is 0. The mask is created without initial bits, so its
                    // contents are undefined and the checks below look at its format, not at its
                    // pixels.
                    EXPECT_TRUE(MaskBlt(d, 300, 100, 16, 16, mem, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
                    // The old bitmap goes back first, because a bitmap still selected into a
                    // device context cannot be deleted.
                    SelectObject(mem, old);
                    DeleteObject(mask);
                    DeleteObject(dib);
                    DeleteDC(mem);
                  }),
            0);
  DeleteDC(dc);
  std::string dump = PortDump();
  std::vector<std::string> images = LinesOf(dump, "    0x20");
  // Three calls give four images: the whole bitmap, its 8 x 8 part, then the mask and the picture
  // of the masked transfer. The indices below rely on this order.
  ASSERT_EQ(images.size(), 4u) << dump;
  // The format field starts at column 15, after four blanks and "0x20 image ", so comparing the
  // position also rejects a match elsewhere in the line.
  for (int i : {0, 1, 3}) EXPECT_EQ(images[i].find("format=0x000084"), 15u) << images[i];  // 24 bits, of a transfer
  EXPECT_EQ(images[2].find("format=0x000020"), 15u) << "the mask: 1 bit, no palette";
  EXPECT_NE(images[1].find("width=8 rows=8"), std::string::npos) << images[1];
  // The mask whitens under 0xEE, the image is ANDed under 0x88.
  size_t mask = dump.find(images[2]);
  EXPECT_LT(dump.find("0x31 rop3 0xee"), mask);
  EXPECT_GT(dump.find("0x31 rop3 0x88"), mask);
}

// The pattern command of a hatch as the printer takes it: each of the 8 x 8 hatch's pixels four pixels wide and
// four rows high, 32 rows of 4 bytes; "0x40 ..." with the pattern's CRC.
std::string HatchCommand(const uint8_t (&rows)[8]) {
  uint8_t bits[32 * 4] = {};
  // Dividing by 4 in both directions enlarges the hatch. Row 4 of 0xFF fills output rows 16 to 19;
  // bit 0x08, pixel 4, fills columns 16 to 19, which is 0xF0 in the third byte of a row.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if ((rows[y / 4] >> (7 - x / 4)) & 1) bits[y * 4 + x / 8] |= uint8_t(0x80 >> (x % 8));
  char crc[16];
  snprintf(crc, sizeof crc, "%08x", jobstream::Crc32(bits, sizeof bits));
  return std::string("0x40 pattern flags=0x80 size=32 bits=128 crc=") + crc;
}

// Each pattern fill sends its pattern, a pattern of the same kind as the last one too.
TEST_F(BitBltPrintTest, EveryPatternFillSendsItsPattern) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(Print(dc, 1, u"Report",
                  [](HDC d) {
                    // Both hatches are realised as the same kind of pattern in the same colour, so
                    // a comparison by kind or colour would miss the change. Going back to the
                    // first brush for the third fill also shows that a pattern sent earlier is
                    // sent again.
                    HBRUSH across = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 255));
                    HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
                    HGDIOBJ old = SelectObject(d, across);
                    EXPECT_TRUE(PatBlt(d, 100, 100, 200, 200, PATCOPY));
                    SelectObject(d, cross);
                    EXPECT_TRUE(PatBlt(d, 400, 100, 200, 200, PATCOPY));
                    SelectObject(d, across);
                    EXPECT_TRUE(PatBlt(d, 700, 100, 200, 200, PATCOPY));
                    SelectObject(d, old);
                    DeleteObject(across);
                    DeleteObject(cross);
                  }),
            0);
  DeleteDC(dc);
  // The horizontal hatch is a line in row 4; the cross adds pixel 4 of the other rows, which is
  // bit 0x08.
  const uint8_t horizontal[8] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00};
  const uint8_t crossed[8] = {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08};
  std::vector<std::string> patterns;
  // Dropping the dump's four-blank indent makes the lines comparable with what HatchCommand
  // returns.
  for (const std::string& l : LinesOf(PortDump(), "    0x40")) patterns.push_back(l.substr(4));
  EXPECT_EQ(patterns, (std::vector<std::string>{HatchCommand(horizontal), HatchCommand(crossed),
                                                HatchCommand(horizontal)}))
      << PortDump();
}

// Hatch fills on an opaque background in one hatch colour: a new background colour alone is a new colour
// command, or the printer would fill the second hatch on the first one's background.
TEST_F(BitBltPrintTest, AHatchOnAnotherBackgroundSendsItsColours) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(Print(dc, 1, u"Report",
                  [](HDC d) {
                    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
                    HGDIOBJ old = SelectObject(d, hatch);
                    // The background colour shows between the hatch lines only in OPAQUE mode, so
                    // the mode is set before the colours are tried.
                    SetBkMode(d, OPAQUE);
                    SetBkColor(d, RGB(255, 255, 255));
                    EXPECT_TRUE(PatBlt(d, 100, 100, 200, 200, PATCOPY));
                    SetBkColor(d, RGB(255, 255, 0));
                    EXPECT_TRUE(PatBlt(d, 400, 100, 200, 200, PATCOPY));
                    // The third fill changes nothing, so three fills give two colour commands: one
                    // for the white background and one for the yellow.
                    EXPECT_TRUE(PatBlt(d, 700, 100, 200, 200, PATCOPY));
                    SelectObject(d, old);
                    DeleteObject(hatch);
                  }),
            0);
  DeleteDC(dc);
  const std::string dump = PortDump();
  EXPECT_EQ(LinesOf(dump, "    0x30"),
            (std::vector<std::string>{"    0x30 colour flags=0x09 fore=0000ff back=ffffff",
                                      "    0x30 colour flags=0x09 fore=0000ff back=ffff00"}))
      << dump;
}

}  // namespace
}  // namespace hlcs::test
