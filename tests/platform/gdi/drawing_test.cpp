// Drawing through a printer DC: each call reaches the hook Windows would call, its objects in device space.
#include <cmath>
#include <cstring>

#include "gdi_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// Draws through a printer DC and compares the device's log of hook calls with the expected text.
// SetUp opens a document and a page, so each test starts ready to draw and with an empty log.
// Log() reads the log and leaves it in place, Take() reads and empties it, and clear_() drops it
// between steps. setFail_ makes named hooks decline and setHooks_ chooses which hooks the device
// offers, so tests that change them put them back. A test may replace dc_, but must leave it
// holding a DC that TearDown can close.
class DrawingTest : public GdiTest {
 protected:
  // The order matters: drawing fails outside a started page. The final clear_() drops the lines
  // logged for creating the DC and starting the document, which would break tests that compare the
  // whole log.
  void SetUp() override {
    GdiTest::SetUp();
    dc_ = Dc();
    ASSERT_NE(dc_, nullptr);
    DOCINFOW di{sizeof di, u"Drawing", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc_, &di), 0);
    ASSERT_GT(StartPage(dc_), 0);
    clear_();
  }
  // Unwinds SetUp in reverse while the base fixture is still up. It acts on whatever DC dc_ holds
  // at the end, not necessarily the one SetUp made.
  void TearDown() override {
    EndPage(dc_);
    EndDoc(dc_);
    DeleteDC(dc_);
    GdiTest::TearDown();
  }
  // Starts null because TearDown runs even when an assertion stops SetUp before the assignment.
  HDC dc_ = nullptr;
};

TEST_F(DrawingTest, ShapesAndLinesReachThePathHooksInDeviceSpace) {
  struct Case {
    const char* what;
    std::function<BOOL(HDC)> draw;
    const char* line;
  };
  // Counts follow from the figures. A rectangle is a start point and three lines, its fourth side
  // given by closed=1. An ellipse is a start point and four Béziers of three points each: 1 + 4 *
  // 3 = 13. The polyline has no shape box, so its bounds keep the full 50.
  const Case cases[] = {
      // MM_TEXT: the shape box leaves out its right and bottom edge.
      {"rectangle", [](HDC dc) { return Rectangle(dc, 100, 200, 300, 400); },
       "StrokeAndFillPath sub=1 pts=4 closed=1 bez=0 curves=3 bounds=(100,200,299,399) clip=trivial pen=000000 "
       "fill=ffffff mix=0xd0d mode=1"},
      {"polyline", [](HDC dc) {
         POINT p[3] = {{0, 0}, {50, 0}, {50, 50}};
         return Polyline(dc, p, 3);
       },
       "StrokePath sub=1 pts=3 closed=0 bez=0 curves=2 bounds=(0,0,50,50) clip=trivial color=000000 mix=0xd0d "
       "cosmetic width=1 styled=0 xform=0"},
      {"ellipse", [](HDC dc) { return Ellipse(dc, 0, 0, 101, 51); },
       "StrokeAndFillPath sub=1 pts=13 closed=1 bez=1 curves=4 bounds=(0,0,100,50) clip=trivial pen=000000 "
       "fill=ffffff mix=0xd0d mode=1"},
  };
  // Clearing first and comparing with a one-element vector proves that each shape makes exactly
  // one hook call.
  for (const auto& c : cases) {
    clear_();
    ASSERT_TRUE(c.draw(dc_)) << c.what;
    EXPECT_EQ(Lines(Log()), std::vector<std::string>{c.line}) << c.what;
  }
}

TEST_F(DrawingTest, MappingModesAndWorldTransformsMapIntoDevicePixels) {
  // MM_LOMETRIC: 0.1 mm, y up; 254 units are one inch, 600 pixels.
  SetMapMode(dc_, MM_LOMETRIC);
  // Without a pen there is nothing to stroke, so the call arrives as FillPath instead of
  // StrokeAndFillPath.
  SelectObject(dc_, GetStockObject(NULL_PEN));
  // With y pointing up, -508 lies two inches below the origin: 1200 pixels down and 600 across.
  // Leaving out the last edge gives 599 and 1199.
  ASSERT_TRUE(Rectangle(dc_, 0, 0, 254, -508));
  EXPECT_NE(Log().find("FillPath sub=1 pts=4 closed=1 bez=0 curves=3 bounds=(0,0,599,1199)"), std::string::npos) << Log();
  clear_();
  SetMapMode(dc_, MM_TEXT);
  // SetWorldTransform works only in GM_ADVANCED, so the mode has to change first.
  SetGraphicsMode(dc_, GM_ADVANCED);
  XFORM x{2, 0, 0, 2, 10, 20};
  ASSERT_TRUE(SetWorldTransform(dc_, &x));
  // Advanced mode keeps the right and bottom edges: 100 * 2 + 10 = 210 and 100 * 2 + 20 = 220,
  // with no pixel taken off as in the cases above.
  ASSERT_TRUE(Rectangle(dc_, 0, 0, 100, 100));
  EXPECT_NE(Log().find("bounds=(10,20,210,220)"), std::string::npos) << Log();
  XFORM singular{0, 0, 0, 0, 0, 0};
  // An all-zero matrix has no inverse, so device points could not be mapped back; the call must
  // refuse it.
  EXPECT_FALSE(SetWorldTransform(dc_, &singular));
}

TEST_F(DrawingTest, PensBecomeLineAttributes) {
  HPEN wide = CreatePen(PS_SOLID, 12, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc_, wide);
  POINT p[2] = {{0, 0}, {100, 0}};
  ASSERT_TRUE(Polyline(dc_, p, 2));
  // Device colours are 0x00RRGGBB under the device's BGR palette.
  EXPECT_NE(Log().find("color=ff0000 mix=0xd0d geometric width=12"), std::string::npos) << Log();
  clear_();
  // Width 0 keeps the pen cosmetic, one pixel wide at any scale. A dashed pen from CreatePen keeps
  // its dashes only at a width of one or less.
  HPEN dashed = CreatePen(PS_DASH, 0, RGB(0, 0, 255));
  SelectObject(dc_, dashed);
  ASSERT_TRUE(Polyline(dc_, p, 2));
  EXPECT_NE(Log().find("color=0000ff mix=0xd0d cosmetic width=1 styled=2"), std::string::npos) << Log();
  // Puts the first pen back, since a pen still selected into a DC must not be deleted.
  SelectObject(dc_, old);
  DeleteObject(wide);
  DeleteObject(dashed);
}

TEST_F(DrawingTest, APathHookThatDeclinesGetsTheEnginesFallback) {
  setFail_("StrokeAndFillPath");
  ASSERT_TRUE(Rectangle(dc_, 0, 0, 10, 10));
  auto hooks = Lines(Log());
  // The declined call is logged too, so the fallback makes three lines: the refused one, then the
  // fill, then the stroke, which leaves the outline on top. A rectangle has no curves, so there is
  // no flattened second try.
  ASSERT_EQ(hooks.size(), 3u);
  EXPECT_EQ(hooks[1].substr(0, 9), "FillPath ");
  EXPECT_EQ(hooks[2].substr(0, 11), "StrokePath ");
  // Without path hooks the engine draws itself and the device sees nothing.
  setFail_("");
}

TEST_F(DrawingTest, ClipsComeWithTheirComplexityAndAStableUniqueness) {
  IntersectClipRect(dc_, 10, 10, 100, 100);
  // Crosses the clip's left and top edges at 10, so the clip cannot be reported as trivial.
  Rectangle(dc_, 0, 0, 50, 50);
  EXPECT_NE(Log().find("clip=rect(10,10,100,100)"), std::string::npos) << Log();
  clear_();
  HRGN a = CreateRectRgn(0, 0, 20, 20), b = CreateRectRgn(40, 40, 60, 60);
  // Two rectangles that do not touch cannot merge into one, which forces a complex clip. The
  // region a is both source and destination.
  CombineRgn(a, a, b, RGN_OR);
  SelectClipRgn(dc_, a);
  Rectangle(dc_, 0, 0, 100, 100);
  Rectangle(dc_, 0, 0, 100, 100);
  auto lines = Lines(Take());
  ASSERT_EQ(lines.size(), 2u);
  size_t at = lines[0].find("clip=complex#");
  ASSERT_NE(at, std::string::npos);
  // Cuts out the text from "clip=complex#" to the next space, so the id and the rectangle count
  // are compared together.
  std::string uniq = lines[0].substr(at, lines[0].find(' ', at) - at);
  EXPECT_NE(lines[1].find(uniq), std::string::npos);  // the same region keeps its id
  EXPECT_NE(uniq.find(":2"), std::string::npos);      // two rectangles
  // The shape is the same as before; only the act of selecting it again changes the id. A device
  // that caches clips by id therefore never has to compare regions.
  SelectClipRgn(dc_, a);
  Rectangle(dc_, 0, 0, 100, 100);
  EXPECT_EQ(Log().find(uniq), std::string::npos);  // a newly selected clip gets a new one
  // A drawing wholly inside the clip needs none; one wholly outside reaches no hook.
  clear_();
  Rectangle(dc_, 1, 1, 10, 10);
  EXPECT_NE(Log().find("clip=trivial"), std::string::npos) << Log();
  clear_();
  // Lies beyond both squares, which end at 60, so the engine drops it before calling the device.
  Rectangle(dc_, 200, 200, 300, 300);
  EXPECT_EQ(Log(), "");
  DeleteObject(a);
  DeleteObject(b);
}

TEST_F(DrawingTest, PatternBrushesAreRealisedByTheDeviceOnDemand) {
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 128, 0));
  SelectObject(dc_, hatch);
  SelectObject(dc_, GetStockObject(NULL_PEN));
  SetBkColor(dc_, RGB(255, 255, 255));
  ASSERT_TRUE(Rectangle(dc_, 0, 0, 10, 10));
  auto lines = Lines(Log());
  ASSERT_EQ(lines.size(), 2u) << Log();
  // The fill's own line comes second because the device asks for the brush while handling the
  // fill. The hatch number is the value of HS_CROSS. Entry 0 is the background colour and entry 1
  // the hatch colour, the reverse of the monochrome bitmap below.
  EXPECT_EQ(lines[0], "RealizeBrush hatch=4 pattern=8x8 format=1 xlate=2:ffffff,008000");
  EXPECT_NE(lines[1].find("color=pattern"), std::string::npos);
  // A monochrome bitmap's pattern: entry 0 the text colour, entry 1 the background colour.
  BYTE bits[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  // CreateBitmap takes rows padded to 16 bits, so each 8-pixel row uses two bytes, 16 in all.
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH pattern = CreatePatternBrush(mono);
  SelectObject(dc_, pattern);
  // Set after the brush is selected: the pattern takes the DC's colours at the time of drawing,
  // not those in force when it was created or selected.
  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkColor(dc_, RGB(0, 0, 255));
  clear_();
  ASSERT_TRUE(Rectangle(dc_, 0, 0, 10, 10));
  EXPECT_EQ(Lines(Log())[0], "RealizeBrush hatch=6 pattern=8x8 format=1 xlate=2:ff0000,0000ff");
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  DeleteObject(pattern);
  DeleteObject(mono);
  DeleteObject(hatch);
}

TEST_F(DrawingTest, PatBltAndDibsReachTheBlockTransferHooks) {
  // PatBlt takes a width and height while the hook gets corners: 10 + 30 = 40 and 20 + 40 = 60.
  // The PATCOPY code 0xf0 appears twice in rop4, once for the foreground and once for the
  // background.
  ASSERT_TRUE(PatBlt(dc_, 10, 20, 30, 40, PATCOPY));
  EXPECT_EQ(Lines(Take()), std::vector<std::string>{"BitBlt trg=(10,20,40,60) src=none at=(0,0) clip=trivial "
                                                    "brush=ffffff rop4=0xf0f0"});
  // A 2x2 8-bpp bottom-up DIB stretched four times and at its own size.
  struct {
    // BITMAPINFO declares room for one colour only, so this struct puts a full 8-bpp table behind
    // the header and is cast when passed.
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
  } bmi{};
  bmi.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  bmi.colours[1] = RGBQUAD{255, 0, 0, 0};
  // DIB rows are padded to four bytes, so two rows of two pixels take eight bytes.
  BYTE bits[8] = {0, 1, 0, 0, 1, 0, 0, 0};
  // The result counts source scan lines, 2, not the 8 rows covered on the page.
  EXPECT_EQ(StretchDIBits(dc_, 100, 100, 8, 8, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS,
                          SRCCOPY),
            2);
  EXPECT_EQ(Lines(Take()), std::vector<std::string>{"StretchBlt dst=(100,100,108,108) src=(0,0,2,2) of 2x2 format=3 "
                                                    "xlate=256 clip=trivial mode=3"});
  // Source and destination sizes now match, so the engine calls BitBlt in place of StretchBlt.
  EXPECT_EQ(StretchDIBits(dc_, 5, 5, 2, 2, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS,
                          SRCCOPY),
            2);
  EXPECT_NE(Log().find("BitBlt trg=(5,5,7,7) src=2x2 at=(0,0)"), std::string::npos) << Log();
  // An absurd DIB is refused before any hook.
  clear_();
  // At one byte a pixel this asks for 2^40 bytes, a size that would wrap to 0 in 32 bits. The call
  // must return 0 without reading the 8 bytes behind it.
  bmi.h.biWidth = 1 << 20;
  bmi.h.biHeight = 1 << 20;
  EXPECT_EQ(StretchDIBits(dc_, 0, 0, 8, 8, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  EXPECT_EQ(Log(), "");
}

TEST_F(DrawingTest, TextReachesDrvTextOutWithGlyphsOfTheMachinesFonts) {
  LOGFONTW lf{};
  // A negative height asks for the em size; a positive one would ask for the cell height, and
  // em=100 would not hold.
  lf.lfHeight = -100;  // 100-pixel em
  // Twelve bytes are the five UTF-16 letters and the terminating null.
  memcpy(lf.lfFaceName, u"Arial", 12);
  lf.lfUnderline = 1;
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc_, font);
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_BASELINE);
  ASSERT_TRUE(TextOutW(dc_, 1000, 2000, u"Hi", 2));
  std::string line = Log();
  // Arial resolves to Liberation Sans here. The last glyph starts at 1072 because "H" advances 72
  // pixels.
  EXPECT_NE(line.find("TextOut \"Hi\" n=2 at=(1000,2000) last=(1072,2000) font=Liberation Sans em=100"), std::string::npos)
      << line;
  EXPECT_NE(line.find("accel=0x2"), std::string::npos) << line;  // horizontal
  // The underline travels as one extra rectangle beside the glyphs, not as a separate hook call.
  EXPECT_NE(line.find("opaque=none extra=1"), std::string::npos) << line;
  EXPECT_EQ(line.find("bits=none"), std::string::npos) << line;
  EXPECT_EQ(line.find("outline=none"), std::string::npos) << line;
  EXPECT_NE(line.find("mix=0xb0d"), std::string::npos) << line;  // transparent background
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_NEAR(tm.tmAscent, 91, 1);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"Hi", 2, &size));
  // The extent is the sum of the advances, 72 + 22 = 94.
  EXPECT_NEAR(size.cx, 94, 1);
  SelectObject(dc_, GetStockObject(DEVICE_DEFAULT_FONT));
  DeleteObject(font);
}

TEST_F(DrawingTest, TextTakesTheFontRealisedForItsOwnFontAndScale) {
  auto font = [](const char16_t* face, LONG height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    std::u16string_view f(face);
    // Copies no terminator; the zero-initialised LOGFONTW supplies it, as long as the name is
    // shorter than lfFaceName.
    std::copy(f.begin(), f.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
  };
  HFONT sans = font(u"Arial", -100), serif = font(u"Times New Roman", -150);
  auto drawn = [&](HFONT f) {
    SelectObject(dc_, f);
    clear_();
    EXPECT_TRUE(TextOutW(dc_, 100, 100, u"Hi", 2));
    std::string line = Log();
    // Face names contain spaces, so the end is the first space after "em=", not the first after
    // "font=".
    return line.substr(line.find("font="), line.find(' ', line.find("em=")) - line.find("font="));
  };
  // Back and forth between two fonts, then the first under a world transform that doubles it.
  EXPECT_EQ(drawn(sans), "font=Liberation Sans em=100");
  EXPECT_EQ(drawn(serif), "font=Liberation Serif em=150");
  EXPECT_EQ(drawn(sans), "font=Liberation Sans em=100");
  SetGraphicsMode(dc_, GM_ADVANCED);
  XFORM twice{2, 0, 0, 2, 0, 0};
  ASSERT_TRUE(SetWorldTransform(dc_, &twice));
  // The font object is unchanged; only the transform differs. A realised font looked up by font
  // alone would still report em=100.
  EXPECT_EQ(drawn(sans), "font=Liberation Sans em=200");
  // MWT_IDENTITY ignores the matrix argument, so null is enough.
  ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY);
  EXPECT_EQ(drawn(sans), "font=Liberation Sans em=100");
  SelectObject(dc_, GetStockObject(DEVICE_DEFAULT_FONT));
  DeleteObject(sans);
  DeleteObject(serif);
}

// Alignment, given advances, the opaque box, the clip of ETO_CLIPPED (for that call only), underline and strike-out,
// the current position and recording into a path, as the device's DrvTextOut (or the path) receives them.
TEST_F(DrawingTest, TextOptionsPlaceTheRunItsBoxesAndItsClip) {
  LOGFONTW lf{};
  lf.lfHeight = -100;  // 100-pixel em: "H" advances 72 pixels, "i" 22
  memcpy(lf.lfFaceName, u"Arial", 12);
  HFONT plain = CreateFontIndirectW(&lf);
  lf.lfUnderline = lf.lfStrikeOut = 1;
  HFONT marked = CreateFontIndirectW(&lf);
  // The first advance puts "i" at 1000 + 50 = 1050, and both together end the box at 1000 + 50 +
  // 60 = 1110.
  const INT widths[] = {50, 60}, pairs[] = {50, 7, 60, 7};
  // The right edge of cut, 1050, falls inside the text box that ends at 1095, so the clip cannot
  // be reduced to trivial.
  const RECT cell{900, 1800, 1200, 2100}, cut{900, 1800, 1050, 2100};
  struct Case {
    const char* what;
    UINT align;
    HFONT font;
    int bkMode;
    std::function<BOOL(HDC)> draw;
    size_t hooks;                    // the hook calls the drawing makes
    std::vector<const char*> parts;  // what they show
  };
  // Positions derive from a 94-pixel run, an ascent of 91 and a descent of 21. Centred text starts
  // at 1000 - 47 = 953 and right-aligned text at 1000 - 94 = 906. TA_TOP puts the baseline at 2000
  // + 91 = 2091, TA_BOTTOM at 2000 - 21 = 1979.
  const Case cases[] = {
      {"baseline, left", TA_BASELINE, plain, TRANSPARENT, [](HDC dc) { return TextOutW(dc, 1000, 2000, u"Hi", 2); },
       1, {"at=(1000,2000) last=(1072,2000)", "box=(1000,1909,1095,2021) opaque=none extra=0 clip=trivial"}},
      {"baseline, centred", TA_BASELINE | TA_CENTER, plain, TRANSPARENT,
       [](HDC dc) { return TextOutW(dc, 1000, 2000, u"Hi", 2); }, 1, {"at=(953,2000)", "box=(952,1909,1048,2021)"}},
      {"baseline, right", TA_BASELINE | TA_RIGHT, plain, TRANSPARENT,
       [](HDC dc) { return TextOutW(dc, 1000, 2000, u"Hi", 2); }, 1, {"at=(906,2000)", "box=(905,1909,1000,2021)"}},
      {"top", TA_TOP, plain, TRANSPARENT, [](HDC dc) { return TextOutW(dc, 1000, 2000, u"Hi", 2); }, 1,
       {"at=(1000,2091)", "box=(1000,2000,1095,2112)"}},
      {"bottom", TA_BOTTOM, plain, TRANSPARENT, [](HDC dc) { return TextOutW(dc, 1000, 2000, u"Hi", 2); }, 1,
       {"at=(1000,1979)", "box=(1000,1888,1095,2000)"}},
      {"given advances", TA_BASELINE, plain, TRANSPARENT,
       [&](HDC dc) { return ExtTextOutW(dc, 1000, 2000, 0, nullptr, u"Hi", 2, widths); }, 1,
       {"last=(1050,2000)", "box=(1000,1909,1110,2021)"}},
      {"given advance pairs", TA_BASELINE, plain, TRANSPARENT,
       [&](HDC dc) { return ExtTextOutW(dc, 1000, 2000, ETO_PDY, nullptr, u"Hi", 2, pairs); }, 1,
       {"last=(1050,2000)", "box=(1000,1909,1110,2021)"}},
      {"opaque rectangle", TA_BASELINE, plain, TRANSPARENT,
       [&](HDC dc) { return ExtTextOutW(dc, 1000, 2000, ETO_OPAQUE, &cell, u"Hi", 2, nullptr); }, 1,
       {"opaque=(900,1800,1200,2100)", "mix=0xb0d"}},
      {"opaque background", TA_BASELINE, plain, OPAQUE, [](HDC dc) { return TextOutW(dc, 1000, 2000, u"Hi", 2); }, 1,
       {"opaque=(1000,1909,1095,2021)", "mix=0xd0d"}},
      {"clipped, then a rectangle", TA_BASELINE, plain, TRANSPARENT,
       [&](HDC dc) {
         // The rectangle follows in the same case to show by its trivial clip that the text's clip
         // ended with the call.
         return ExtTextOutW(dc, 1000, 2000, ETO_CLIPPED, &cut, u"Hi", 2, nullptr) && Rectangle(dc, 0, 0, 10, 10);
       },
       2, {"opaque=none extra=0 clip=rect(900,1800,1050,2100)", "bounds=(0,0,9,9) clip=trivial"}},
      {"underlined and struck out", TA_BASELINE, marked, TRANSPARENT,
       [](HDC dc) { return TextOutW(dc, 1000, 2000, u"Hi", 2); }, 1, {"extra=2"}},
      {"no text, opaque rectangle", TA_BASELINE, plain, TRANSPARENT,
       [&](HDC dc) { return ExtTextOutW(dc, 1000, 2000, ETO_OPAQUE, &cell, nullptr, 0, nullptr); }, 1,
       {"BitBlt trg=(900,1800,1200,2100) src=none at=(0,0) clip=trivial brush=ffffff rop4=0xf0f0"}},
      {"current position, left", TA_BASELINE | TA_UPDATECP, plain, TRANSPARENT,
       [](HDC dc) {
         MoveToEx(dc, 1000, 2000, nullptr);
         // TA_UPDATECP ignores the coordinates passed and starts at the current position. The
         // first run moves it by 94, so the second starts at 1094.
         return TextOutW(dc, 0, 0, u"Hi", 2) && TextOutW(dc, 0, 0, u"Hi", 2);
       },
       2, {"at=(1094,2000)"}},
      {"current position, right", TA_BASELINE | TA_UPDATECP | TA_RIGHT, plain, TRANSPARENT,
       [](HDC dc) {
         MoveToEx(dc, 1000, 2000, nullptr);
         // Right-aligned runs move the position left: the first starts at 906 and leaves it there,
         // the second starts at 906 - 94 = 812.
         return TextOutW(dc, 0, 0, u"Hi", 2) && TextOutW(dc, 0, 0, u"Hi", 2);
       },
       2, {"at=(812,2000)"}},
      {"in a path", TA_BASELINE, plain, TRANSPARENT,
       [](HDC dc) {
         BeginPath(dc);
         // The result is kept so that EndPath runs even if the text fails and the DC does not stay
         // in recording. The three figures are the "H" and the stem and dot of the "i".
         BOOL ok = TextOutW(dc, 1000, 2000, u"Hi", 2);
         EndPath(dc);
         return ok && FillPath(dc);
       },
       1, {"FillPath sub=3 pts=23 closed=3"}},
  };
  // The DC keeps its attributes from one case to the next, so font, alignment and background mode
  // are all set each time.
  for (const auto& c : cases) {
    SelectObject(dc_, c.font);
    SetTextAlign(dc_, c.align);
    SetBkMode(dc_, c.bkMode);
    clear_();
    ASSERT_TRUE(c.draw(dc_)) << c.what;
    std::string log = Take();
    // The parts are only searched for as substrings; this count is what catches an extra hook
    // call.
    EXPECT_EQ(Lines(log).size(), c.hooks) << c.what << "\n" << log;
    for (const char* part : c.parts)
      EXPECT_NE(log.find(part), std::string::npos) << c.what << ": " << part << "\n" << log;
  }
  SelectObject(dc_, GetStockObject(DEVICE_DEFAULT_FONT));
  DeleteObject(plain);
  DeleteObject(marked);
}

TEST_F(DrawingTest, PathsRecordFiguresAndClipPathsClip) {
  BeginPath(dc_);
  MoveToEx(dc_, 0, 0, nullptr);
  LineTo(dc_, 100, 0);
  LineTo(dc_, 100, 100);
  CloseFigure(dc_);
  Rectangle(dc_, 200, 200, 300, 300);
  EndPath(dc_);
  EXPECT_EQ(Log(), "");  // nothing is drawn while recording
  ASSERT_TRUE(StrokeAndFillPath(dc_));
  // The triangle gives three points and the rectangle four, as two closed figures in a single hook
  // call.
  EXPECT_NE(Log().find("StrokeAndFillPath sub=2 pts=7 closed=2"), std::string::npos) << Log();
  EXPECT_FALSE(StrokePath(dc_));  // the path is used up
  clear_();
  BeginPath(dc_);
  Rectangle(dc_, 0, 0, 50, 50);
  EndPath(dc_);
  ASSERT_TRUE(SelectClipPath(dc_, RGN_COPY));
  // Larger than the clip, so the clip has to show. It ends at 49 because the recorded rectangle
  // had already lost its right and bottom edges.
  Rectangle(dc_, 0, 0, 100, 100);
  EXPECT_NE(Log().find("clip=rect(0,0,49,49)"), std::string::npos) << Log();
}

TEST_F(DrawingTest, DeclinedPathsFallBackInWindowsOrderDownToBitBlt) {
  // Every path hook declines: each is tried again with its curves flattened, then the engine splits
  // the stroke-and-fill and gives the device the covered pixels as the clip of a DrvBitBlt.
  setFail_("StrokeAndFillPath,FillPath,StrokePath");
  ASSERT_TRUE(Ellipse(dc_, 0, 0, 101, 51));
  auto hooks = Lines(Take());
  // Eight calls: the stroke-and-fill twice, the fill twice and its BitBlt, the stroke twice and
  // its BitBlt.
  ASSERT_EQ(hooks.size(), 8u) << Log();
  EXPECT_NE(hooks[0].find("StrokeAndFillPath sub=1 pts=13 closed=1 bez=1"), std::string::npos) << hooks[0];
  EXPECT_NE(hooks[1].find("StrokeAndFillPath sub=1"), std::string::npos);
  EXPECT_NE(hooks[1].find("bez=0"), std::string::npos) << hooks[1];
  EXPECT_NE(hooks[2].find("FillPath sub=1 pts=13 closed=1 bez=1"), std::string::npos) << hooks[2];
  EXPECT_NE(hooks[3].find("bez=0"), std::string::npos) << hooks[3];
  EXPECT_EQ(hooks[4].substr(0, 31), "BitBlt trg=(0,0,100,50) src=non");
  // Id 0 marks a region the engine made for this one call, unlike a selected clip, whose id stays
  // the same across drawings.
  EXPECT_NE(hooks[4].find("clip=complex#0:"), std::string::npos) << hooks[4];
  EXPECT_NE(hooks[4].find("brush=ffffff rop4=0xf0f0"), std::string::npos) << hooks[4];
  EXPECT_EQ(hooks[5].substr(0, 11), "StrokePath ");
  EXPECT_EQ(hooks[6].substr(0, 11), "StrokePath ");
  EXPECT_NE(hooks[7].find("clip=complex#0:"), std::string::npos) << hooks[7];
  EXPECT_NE(hooks[7].find("brush=000000"), std::string::npos) << hooks[7];
  // A wide line declined by DrvStrokePath is widened and offered to DrvFillPath, then to DrvBitBlt.
  HPEN wide = CreatePen(PS_SOLID, 20, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(dc_, wide);
  POINT p[2] = {{100, 100}, {300, 100}};
  ASSERT_TRUE(Polyline(dc_, p, 2));
  hooks = Lines(Take());
  ASSERT_EQ(hooks.size(), 3u) << Log();
  EXPECT_EQ(hooks[0].substr(0, 11), "StrokePath ");
  EXPECT_NE(hooks[1].find("FillPath sub="), std::string::npos);
  EXPECT_NE(hooks[1].find("mode=2"), std::string::npos) << hooks[1];  // the outline fills by winding
  // Half the 20-pixel width lies on each side of the line, giving 90 to 110 in y. The round ends
  // add 10 at each end: 100 - 10 = 90 and 300 + 10 = 310.
  EXPECT_NE(hooks[2].find("BitBlt trg=(90,90,310,110)"), std::string::npos) << hooks[2];
  // DDI_ERROR fails the call: no fallback.
  setFail_("StrokePath!");
  EXPECT_FALSE(Polyline(dc_, p, 2));
  EXPECT_EQ(Lines(Take()).size(), 1u);
  setFail_("");
  SelectObject(dc_, old);
  DeleteObject(wide);
}

TEST_F(DrawingTest, WithoutPathHooksTheEngineBreaksDrawingIntoBitBlt) {
  // The DC from SetUp was made with the usual hooks, so it is closed and replaced by one created
  // after setHooks_.
  EndPage(dc_);
  EndDoc(dc_);
  DeleteDC(dc_);
  setHooks_(HOOK_BITBLT);
  dc_ = Dc();
  DOCINFOW di{sizeof di, u"Plain", nullptr, nullptr, 0};
  StartDocW(dc_, &di);
  StartPage(dc_);
  clear_();
  SelectObject(dc_, GetStockObject(NULL_PEN));
  EXPECT_TRUE(Rectangle(dc_, 0, 0, 11, 11));
  // A rectangle's pixels need no clip of their own.
  EXPECT_EQ(Lines(Take()), std::vector<std::string>{"BitBlt trg=(0,0,10,10) src=none at=(0,0) clip=trivial "
                                                    "brush=ffffff rop4=0xf0f0"});
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  MoveToEx(dc_, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(dc_, 10, 10));
  auto lines = Lines(Take());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("trg=(0,0,10,10)"), std::string::npos) << lines[0];
  // LineTo leaves out its end point, so the diagonal covers ten pixels, (0,0) to (9,9), each on
  // its own row.
  EXPECT_NE(lines[0].find("clip=complex#0:10"), std::string::npos) << lines[0];  // ten one-pixel rows
  EXPECT_TRUE(TextOutW(dc_, 0, 0, u"x", 1));
  EXPECT_EQ(Lines(Take())[0].substr(0, 7), "BitBlt ");
  // With no hook at all a device surface cannot be drawn on.
  EndPage(dc_);
  EndDoc(dc_);
  DeleteDC(dc_);
  setHooks_(0);
  dc_ = Dc();
  // A new DC has no document or page yet. Without both, the rectangle below would fail for that
  // reason and prove nothing about the hooks.
  StartDocW(dc_, &di);
  StartPage(dc_);
  clear_();
  EXPECT_FALSE(Rectangle(dc_, 0, 0, 10, 10));
  EXPECT_EQ(Log(), "");
  // Restores the hook mask for DCs made later. The one in dc_ was created with no hooks and is
  // left for TearDown to close.
  setHooks_(0x24EB);
}

}  // namespace
}  // namespace hlcs::test
