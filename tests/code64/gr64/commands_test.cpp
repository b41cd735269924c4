// Drawing commands read back through the decoder, and the state cache that keeps them from repeating.
#include <cstring>

#include "capture_device.h"
#include "clip_cache.h"
#include "reader.h"

namespace hlcs::test {
namespace {

using namespace gr;

// One page holds a call to each builder, and the dump is compared as a whole, so order matters as
// well as content: line n of the expected text belongs to the n-th command written. The one call
// that returns null adds no line.
TEST(DrawingCommands, EachBuilderMakesACommandTheDecoderReads) {
  CaptureDevice d;
  RECTL box{10, 20, 110, 70};
  FontSelectRecord font{};
  font.bold = 1;
  font.method = kFontByName;
  font.charSet = 128;
  font.pitchAndFamily = 0x31;
  font.weight = 700;
  font.escapement = 90;
  font.emHeight = 50;
  font.emWidth = 25;
  std::memcpy(font.faceName, "ABCDE", 5);  // 5 bytes: 3 units with its zero, then one zero byte
  const uint16_t codes[] = {72, 105};
  // The same two codes go out twice below, first with both advances and then with one, to show
  // that the number of advances is separate from the number of codes.
  const int16_t advances[] = {30, 0};
  const GlyphRunEntry run[] = {{0, 0, 65}, {12, -1, 66}};
  const uint8_t bits[] = {0xF0, 0x0F};
  char crc[16];
  snprintf(crc, sizeof crc, "%08x", jobstream::Crc32(bits, 2));
  const std::string bitsCrc = crc;
  const uint8_t outline[] = {3, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0};  // an estimate and no subpath
  std::string got = d.Commands([&](GraphicsPdev* dev) {
    CommandStream* cs = &dev->stream;
    CmdRectangle(cs, box, box, kRectFill);
    CmdClipRectangle(cs, box);
    CmdClipReset(cs);
    CmdMix(cs, kBackgroundOpaque);
    CmdPenWidth(cs, 3, 0xF0F0F0F0, 2);
    CmdDashPhase(cs, 4);
    CmdLineCap(cs, 1);
    // The miter limit is passed multiplied by 256, so a limit of 10 is read back as 2560.
    CmdLineJoin(cs, 2, 10 * 256);
    uint8_t* f = CmdFontSelect(cs, font);
    EXPECT_EQ(f[14] | f[15] << 8, 32);
    // The record is changed after the first command was built. The first font line still shows
    // style 0x002a and the second 0x2022, so a command keeps the values it was given when it was
    // made.
    font.method = kFontBitmaps;
    CmdFontSelectEx(cs, font);
    CmdGlyphOutline(cs, box, 10, 60, 65);
    CmdGlyphPath(cs, box, 10, 60, 66, outline, 4);
    CmdTextString(cs, box, 10, 60, codes, advances, 2, 2);
    CmdTextString(cs, box, 10, 60, codes, advances, 2, 1);
    // A glyph of 8 x 2 pixels at one bit each is 2 bytes. The second call has flag 0x40 added and
    // no data, and still makes a command, read as "bits none"; a download without data makes none.
    CmdGlyphBitmap(cs, true, box, 0x08, 65, 10, 60, POINTL{0, -8}, SIZEL{8, 2}, bits, 2, 0);
    CmdGlyphBitmap(cs, true, box, 0x48, 65, 30, 60, POINTL{0, -8}, SIZEL{8, 2}, nullptr, 0, 0);
    CmdGlyphBitmapRef(cs, 0x08, 66, SIZEL{8, 2}, bits, 2, 0);
    EXPECT_EQ(CmdGlyphBitmapRef(cs, 0x08, 67, SIZEL{8, 2}, bits, 0, 0), nullptr) << "no data, no command";
    CmdGlyphRun(cs, box, 0x08, 10, 60, run, 2);
  });
  EXPECT_EQ(got,
            "0x10 rectangle mode=1 (10,20,110,70) (10,20,110,70)\n"
            "0x10 rectangle mode=5 (10,20,110,70)\n"
            "0x37 clip-reset\n"
            "0x32 background 2\n"
            "0x33 pen unit=2 width=3 pattern=0xf0f0f0f0\n"
            "0x34 dash-phase 4\n"
            "0x35 cap 1\n"
            "0x36 join 2 miter=2560\n"
            "0x50 font charset=128 pitch=0x31 style=0x002a weight=700 escapement=90 em=25x50 leading=0 default=0 "
            "face=\"ABCDE\"\n"
            "0x56 font charset=128 pitch=0x31 style=0x2022 weight=700 escapement=90 em=25x50 leading=0 default=0 "
            "face=\"ABCDE\"\n"
            "0x51 character cell=(10,20,110,70) at=(10,60) code=65\n"
            "0x51 character cell=(10,20,110,70) at=(10,60) code=66 outline\n"
            "0x52 text box=(10,20,110,70) at=(10,60) count=2 advances 30 0 codes 72 105\n"
            "0x52 text box=(10,20,110,70) at=(10,60) count=2 advances 30 codes 72 105\n"
            "0x53 glyph flags=0x08 box=(10,20,110,70) at=(10,60) origin=(0,-8) size=8x2 code=65 bits raw 2 crc=" +
                bitsCrc +
                "\n"
                "0x53 glyph flags=0x48 box=(10,20,110,70) at=(30,60) origin=(0,-8) size=8x2 code=65 bits none\n"
                "0x54 download flags=0x08 size=8x2 code=66 bits raw 2 crc=" +
                bitsCrc +
                "\n"
                "0x55 run flags=0x08 box=(10,20,110,70) at=(10,60) count=2 (0,0)65 (12,-1)66\n");
}

TEST(DrawingCommands, ColoursAndPatternsTakeTheirLengths) {
  CaptureDevice d;
  // The pattern bytes follow the RealizedBrush record in the same block, so room for 64 x 64
  // pixels of 3 bytes, 12,288 bytes, is added to its size. The 0x5A filling gives the fields other
  // than those set below odd values, hence hostMatched is cleared explicitly.
  std::vector<uint8_t> brushBytes(sizeof(RealizedBrush) + 64 * 64 * 3, 0x5A);
  auto* brush = reinterpret_cast<RealizedBrush*>(brushBytes.data());
  brush->kind = kBrushPattern24;
  brush->bitsPerPixel = 24;
  brush->size = 64;
  brush->hostMatched = 0;
  std::string got = d.Commands([&](GraphicsPdev* dev) {
    ColorRequest r{};
    r.backgroundMode = kBackgroundOpaque;
    // A COLORREF holds red in its low byte, so 0x112233 is sent as 33 22 11 and the decoder prints
    // 332211.
    r.foreground = 0x112233;
    r.background = 0x445566;
    r.hasThird = 1;
    r.third = 0x778899;
    uint8_t* c = CmdColor(&dev->stream, r);
    // With three colours the command has 13 bytes of content and is rounded up to 16; the three
    // left over must be zero, since the buffer may hold bytes of an earlier command.
    EXPECT_EQ(c[1], 16);
    EXPECT_EQ(std::vector<uint8_t>(c + 13, c + 16), std::vector<uint8_t>(3, 0)) << "zero bytes to its length";
    // In transparent mode the background colour is left out, and the third colour goes with
    // hasThird, so the decoder finds the foreground alone.
    r.backgroundMode = kBackgroundTransparent;
    r.hasThird = 0;
    r.object = kObjectText;
    CmdColor(&dev->stream, r);
    uint8_t* p = CmdPatternBrush(&dev->stream, *brush);
    // Reserving zero bytes returns the place where the next command would start without using any
    // of the buffer, and the distance from p is the pattern command's padded length: 12,294
    // becomes 12,296.
    EXPECT_EQ(ReserveCommand(&dev->stream, 0) - p, 12296) << "6 + 12,288 bytes, rounded up to 4";
    // A solid brush sends a pattern command without bits, although the size field still says 64. A
    // kind that is not known, such as 7, makes no command and returns null.
    brush->kind = kBrushSolid;
    CmdPatternBrush(&dev->stream, *brush);
    brush->kind = 7;
    EXPECT_EQ(CmdPatternBrush(&dev->stream, *brush), nullptr);
  });
  EXPECT_EQ(got,
            "0x30 colour flags=0x19 fore=332211 back=665544 third=998877\n"
            "0x30 colour flags=0x41 fore=332211\n"
            "0x40 pattern flags=0x81 size=64 bits=12288 crc=" +
                [&] {
                  char b[16];
                  snprintf(b, sizeof b, "%08x", jobstream::Crc32(brush->pattern, 12288));
                  return std::string(b);
                }() +
                "\n0x40 pattern flags=0x00 size=64 bits=0 crc=00000000\n");
}

// The Set functions compare a request with the device's drawing state and write a command only
// when it differs. Each pair of equal calls below therefore leaves one line in the dump.
TEST(DrawingCommands, StateCommandsAreSentOncePerPageUnlessTheyChange) {
  CaptureDevice d;
  std::string got = d.Commands([](GraphicsPdev* dev) {
    SetRop(dev, 0xF0);  // pattern copy goes as source copy
    SetRop(dev, 0xCC);
    SetMix(dev, kBackgroundTransparent);
    SetMix(dev, kBackgroundTransparent);
    ColorRequest r{};
    r.foreground = 0xFF;
    SetColor(dev, &r);
    SetColor(dev, &r);
    // The object kind is part of the comparison: the same colour for a stroke is sent again,
    // though both lines read alike in the dump.
    r.object = kObjectStroke;
    SetColor(dev, &r);
    RealizedBrush solid{};
    SetPatternBrush(dev, &solid);
    SetPatternBrush(dev, &solid);
    EXPECT_EQ(SetPatternBrush(dev, nullptr), 0);
    // A new page starts with full state.
    ResetDrawingState(&dev->state);
    SetRop(dev, 0xCC);
  });
  EXPECT_EQ(got,
            "0x31 rop3 0xcc\n"
            "0x32 background 1\n"
            "0x30 colour flags=0x01 fore=ff0000\n"
            "0x30 colour flags=0x01 fore=ff0000\n"
            "0x40 pattern flags=0x00 size=0 bits=0 crc=00000000\n"
            "0x31 rop3 0xcc\n");
  // The low byte is the R2 operation from 1 to 16; 0 and 17 are outside it and fall back to a
  // plain copy, 0xCC, as 13 (R2_COPYPEN) gives. R2_BLACK becomes 0xFF and R2_WHITE 0x00, the
  // stream's own sense of the two. In 0x0D0B the low byte 11, R2_NOP, gives 0xAA and the
  // background byte is ignored.
  struct { uint32_t mix; uint8_t rop; } mixes[] = {{0, 0xCC}, {1, 0xFF}, {2, 0x11}, {13, 0xCC}, {16, 0x00}, {17, 0xCC},
                                                   {0x0D0B, 0xAA}};
  for (auto m : mixes) EXPECT_EQ(MixToRop3(m.mix), m.rop) << m.mix;
}

TEST(DrawingCommands, ImagesCarryTheirPaletteAndRowsAtTheirPlace) {
  CaptureDevice d;
  // 100 pixels of one bit: rows of 16 bytes; a palette of two entries puts the rows at offset 62.
  constexpr uint32_t kRows = 3;
  std::vector<uint8_t> bits(16 * kRows);
  // The bytes differ from row to row, so a wrong row order changes the checksum.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7 + 1);
  const uint32_t palette[] = {0x000000, 0xFFFFFF};
  ImageSource src{bits.data(), 16, palette, 2};
  ImagePlacement at{50, 60, 100, kRows, 0, 0, 100, kRows};
  char crc[16];
  snprintf(crc, sizeof crc, "%08x", jobstream::Crc32(bits.data(), bits.size()));
  std::string expect = std::string("0x20 image format=0x000000 dest=(50,60,150,63) source=(0,0) width=100 rows=3 ") +
                       "at=(50,60) size=100x3 palette=2 pixels crc=" + crc + "\n";
  EXPECT_EQ(d.Commands([&](GraphicsPdev* dev) {
              uint8_t* p = CmdImageGray(&dev->stream, at, kImage1, src);
              ASSERT_NE(p, nullptr);
              // The command length is stored low byte first at offset 4. The rows start at 62 and
              // take 48 bytes; the 110 are rounded up to 112, which is 64 + 48.
              EXPECT_EQ(p[4] | p[5] << 8, 64 + 16 * int(kRows));
            }),
            expect);
  // In a colour job there is nothing to turn grey, so both builders write the same command.
  EXPECT_EQ(d.Commands([&](GraphicsPdev* dev) { CmdImage(&dev->stream, at, kImage1, src); }), expect);

  // A bottom-up source is walked from its last row in memory.
  ImageSource up{bits.data() + 16 * (kRows - 1), -16, palette, 2};
  std::vector<uint8_t> flipped;
  for (int r = kRows - 1; r >= 0; --r) flipped.insert(flipped.end(), bits.begin() + 16 * r, bits.begin() + 16 * r + 16);
  snprintf(crc, sizeof crc, "%08x", jobstream::Crc32(flipped.data(), flipped.size()));
  EXPECT_NE(d.Commands([&](GraphicsPdev* dev) { CmdImageGray(&dev->stream, at, kImage1, up); }).find(crc),
            std::string::npos);

  // A 24-bit image of a monochrome job arrives as 8-bit grey.
  const uint8_t rgb[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};  // red, white (blue green red)
  ImageSource color{rgb, 8, nullptr, 0};
  ImagePlacement two{0, 0, 2, 1, 0, 0, 2, 1};
  d.dev()->color = DMCOLOR_MONOCHROME;
  // Red has a weight of 306 / 1024, so pure red becomes 78,030 >> 10 = 76 and white stays 255. Two
  // grey pixels are 2 bytes, and two zeros pad the row to 4, which the checksum takes in.
  const uint8_t gray[4] = {uint8_t((306 * 255) >> 10), 255, 0, 0};
  snprintf(crc, sizeof crc, "%08x", jobstream::Crc32(gray, 4));
  EXPECT_EQ(d.Commands([&](GraphicsPdev* dev) { CmdImageGray(&dev->stream, two, kImage24, color); }),
            std::string("0x20 image format=0x000032 dest=(0,0,2,1) source=(0,0) width=2 rows=1 at=(0,0) size=2x1 ") +
                "palette=0 pixels crc=" + crc + "\n");
}

TEST(DrawingCommands, ALargeImageGoesInRowGroupsThatMaySpanRecords) {
  CaptureDevice d;
  // 70,000 rows of 16 bytes: groups of 65,536 rows, and the buffer flushed between them.
  constexpr uint32_t kRows = 70000;
  // 70,000 rows are 1,120,000 bytes, sent as one group of 65,536 rows and one of 4,464.
  std::vector<uint8_t> bits(16 * size_t(kRows), 0x3C);
  ImageSource src{bits.data(), 16, nullptr, 0};
  ImagePlacement at{0, 0, 128, kRows, 0, 0, 128, kRows};
  std::string dump = d.Page([&](GraphicsPdev* dev) {
    ASSERT_NE(CmdImageGray(&dev->stream, at, kImage1 | kImageNoPalette, src), nullptr);
  });
  // At least two command records went out, yet the decoder reads one image of the full 70,000
  // rows: the groups belong to the same command.
  EXPECT_GE(LinesOf(dump, "record 0xf5").size(), 2u);
  EXPECT_NE(dump.find("width=128 rows=70000"), std::string::npos) << dump.substr(0, 600);
}

TEST(DrawingCommands, AnImageThatCannotBeFinishedIsTakenOutWholeOrEndsTheJob) {
  CaptureDevice d;
  // One buffer of 80,000 rows serves both parts of the test; the small image uses its first 1000.
  std::vector<uint8_t> bits(16 * size_t(80000), 0x3C);
  ImageSource src{bits.data(), 16, nullptr, 0};
  // The first row group's chunk is refused: the header already in the buffer is taken back out.
  ImagePlacement small{0, 0, 128, 1000, 0, 0, 128, 1000};
  std::string got = d.Commands([&](GraphicsPdev* dev) {
    // The two rop commands stand around the refused image. Both must decode, which shows that the
    // earlier command survives the removal and that the next one starts where the image had begun.
    CmdRop3(&dev->stream, 0xCC);
    HlcsFailAllocations(0, 1);
    EXPECT_EQ(CmdImageGray(&dev->stream, small, kImage1 | kImageNoPalette, src), nullptr);
    HlcsFailAllocations(0, 0);
    // Nothing of the image had left the buffer, so taking it out repairs the stream and the job
    // can go on.
    EXPECT_FALSE(ChannelFailed(dev));
    CmdRop3(&dev->stream, 0x66);
  });
  EXPECT_EQ(got, "0x31 rop3 0xcc\n0x31 rop3 0x66\n");
  // A later group refused after the buffer went out: the image's start has reached the channel, so the
  // channel is failed and the job ends.
  ImagePlacement large{0, 0, 128, 80000, 0, 0, 128, 80000};
  // One allocation succeeds and the next fails, so the first group of 65,536 rows gets its memory
  // and the second, of 14,464, is refused. The builder is called outside a page because the stream
  // ends broken and is not decoded.
  HlcsFailAllocations(1, 1);
  EXPECT_EQ(CmdImageGray(d.cs(), large, kImage1 | kImageNoPalette, src), nullptr);
  HlcsFailAllocations(0, 0);
  EXPECT_TRUE(ChannelFailed(d.dev()));
}

// SetClip returns a positive value for a clip in force, 0 for no clip, and kClipFailed when the
// clip cannot be written. It writes a command just when the wanted clip differs from the one the
// device holds.
TEST(Clipping, AClipIsSentOnceWhileItStaysTheDevicesClip) {
  CaptureDevice d;
  d.dev()->clipCache = CreateClipCache(d.dev());
  ASSERT_NE(d.dev()->clipCache, nullptr);
  CLIPOBJ rect{}, same{}, other{};
  rect.iDComplexity = same.iDComplexity = other.iDComplexity = DC_RECT;
  rect.rclBounds = same.rclBounds = RECTL{0, 0, 100, 100};
  // The ids differ although two of the bounds are equal, so the test can tell a comparison by
  // rectangle from one by id: "same" must not be sent after "rect".
  rect.iUniq = 1, same.iUniq = 2, other.iUniq = 3;
  other.rclBounds = RECTL{0, 0, 50, 50};
  std::string got = d.Commands([&](GraphicsPdev* dev) {
    for (int i = 0; i < 10; ++i) EXPECT_GT(SetClip(dev, &rect), 0);
    EXPECT_GT(SetClip(dev, &same), 0) << "the same bounds by another clip object";
    EXPECT_EQ(SetClip(dev, nullptr), 0);
    EXPECT_EQ(SetClip(dev, nullptr), 0);
    SetClip(dev, &other);
    SetClip(dev, &rect);
    // Emptying the cache makes the unchanged rectangle go out again, which is the second of the
    // two equal lines that end the dump. Kept across pages, the entry would leave the new page
    // without its clip command.
    ClearClipCache(dev->clipCache);  // a page start
    SetClip(dev, &rect);
  });
  EXPECT_EQ(got,
            "0x10 rectangle mode=5 (0,0,100,100)\n"
            "0x37 clip-reset\n"
            "0x10 rectangle mode=5 (0,0,50,50)\n"
            "0x10 rectangle mode=5 (0,0,100,100)\n"
            "0x10 rectangle mode=5 (0,0,100,100)\n");
  // A path clip is found by its clip id; id 0 is never cached.
  ClipCache* cache = d.dev()->clipCache;
  // The cache is used directly here: 0x1000 is just a value to find again, and 0 is the answer for
  // no match. The last lookup asks for the stored id as a rectangle and fails, so the kind has to
  // match too.
  StoreClipCache(cache, 9, 0x1000, kClipPath, nullptr);
  EXPECT_EQ(FindClipCache(cache, 9, kClipPath, nullptr), 0x1000u);
  EXPECT_EQ(FindClipCache(cache, 8, kClipPath, nullptr), 0u);
  EXPECT_EQ(FindClipCache(cache, 9, kClipRectangle, &rect.rclBounds), 0u);
  ClearClipCache(cache);
  EXPECT_EQ(FindClipCache(cache, 9, kClipPath, nullptr), 0u);
  // Both functions accept a null cache, finding nothing and storing nothing, which lets a device
  // without one still draw.
  EXPECT_EQ(FindClipCache(nullptr, 9, kClipPath, nullptr), 0u);
  EXPECT_EQ(StoreClipCache(nullptr, 9, 1, kClipPath, nullptr), 0);
}

}  // namespace
}  // namespace hlcs::test
