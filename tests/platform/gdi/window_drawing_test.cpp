// Drawing on a window's surface: turned fonts, character ABC widths, letters collected in a path and stroked,
// full-circle arcs and the pattern and source raster operations of masks.
#include "../user/user_fixture.h"

namespace hlcs::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// A white pop-up window of 160 x 100 pixels and a DC on it.
class WindowDrawing : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    window_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window_, nullptr);
    UpdateWindow(window_);  // its own paint first: later pictures show only what the tests draw
    dc_ = GetDC(window_);
    PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
  }
  void TearDown() override {
    if (font_) {
      SelectObject(dc_, GetStockObject(SYSTEM_FONT));
      DeleteObject(font_);
    }
    ReleaseDC(window_, dc_);
    UserTest::TearDown();
  }
  void Font(int height, int escapement, int weight = FW_NORMAL, DWORD italic = 0) {
    if (font_) {
      SelectObject(dc_, GetStockObject(SYSTEM_FONT));
      DeleteObject(font_);
    }
    font_ = CreateFontW(height, 0, escapement, escapement, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                        u"Arial");
    SelectObject(dc_, font_);
  }
  // The box around the pixels that are not white, and their count.
  RECT Ink(int* count = nullptr) {
    const Picture p = Picture::Of(window_);
    RECT r{kW, kH, 0, 0};
    int n = 0;
    for (int y = 0; y < p.size.cy; ++y)
      for (int x = 0; x < p.size.cx; ++x)
        if (p.At(x, y) != kWhite) {
          ++n;
          r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                   std::max<LONG>(r.bottom, y + 1)};
        }
    if (count) *count = n;
    return n ? r : RECT{0, 0, 0, 0};
  }
  static constexpr int kW = 160, kH = 100;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(WindowDrawing, AnEscapementTurnsTheTextCounterClockwise) {
  Font(-20, 0);
  TextOutW(dc_, 20, 40, u"HHHHHH", 6);
  const RECT flat = Ink();
  EXPECT_GT(flat.right - flat.left, 2 * (flat.bottom - flat.top));
  PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
  // A quarter turn: the text runs up from its origin.
  Font(-20, 900);
  TextOutW(dc_, 40, 90, u"HHHHHH", 6);
  const RECT up = Ink();
  EXPECT_GT(up.bottom - up.top, 2 * (up.right - up.left));
  EXPECT_LE(up.bottom, 91);
  EXPECT_GE(up.left, 40);
}

TEST_F(WindowDrawing, AbcWidthsAddUpToTheAdvance) {
  for (DWORD italic : {0u, 1u}) {
    Font(-40, 0, FW_NORMAL, italic);
    for (char16_t c : {u'A', u'f', u'j', u'W', u'i', u' '}) {
      ABC abc{};
      ASSERT_TRUE(GetCharABCWidthsW(dc_, c, c, &abc));
      SIZE size{};
      GetTextExtentPoint32W(dc_, &c, 1, &size);
      EXPECT_NEAR(abc.abcA + int(abc.abcB) + abc.abcC, size.cx, 1) << char(c);
      if (c == u' ') EXPECT_EQ(abc.abcB, 0u);
      else EXPECT_GT(abc.abcB, 0u) << char(c);
    }
  }
  // A range fills one entry a character; the same character alone gives the same widths.
  ABC range[3]{}, single{};
  ASSERT_TRUE(GetCharABCWidthsW(dc_, u'a', u'c', range));
  ASSERT_TRUE(GetCharABCWidthsW(dc_, u'b', u'b', &single));
  EXPECT_EQ(range[1].abcA, single.abcA);
  EXPECT_EQ(range[1].abcB, single.abcB);
  EXPECT_EQ(range[1].abcC, single.abcC);
  // Bad calls.
  EXPECT_FALSE(GetCharABCWidthsW(dc_, u'c', u'a', range));
  EXPECT_FALSE(GetCharABCWidthsW(dc_, u'a', u'a', nullptr));
  EXPECT_FALSE(GetCharABCWidthsW(nullptr, u'a', u'a', range));
}

TEST_F(WindowDrawing, LettersInAPathDrawOnlyWhenStrokedAsTheirOutlines) {
  Font(-72, 0, FW_BOLD);
  TextOutW(dc_, 10, 10, u"O", 1);
  int filled = 0;
  const RECT solid = Ink(&filled);
  PatBlt(dc_, 0, 0, kW, kH, WHITENESS);

  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc_, pen);
  ASSERT_TRUE(BeginPath(dc_));
  EXPECT_TRUE(TextOutW(dc_, 10, 10, u"O", 1));
  ASSERT_TRUE(EndPath(dc_));
  int drawn = 0;
  Ink(&drawn);
  EXPECT_EQ(drawn, 0);  // collected, not drawn
  ASSERT_TRUE(StrokePath(dc_));
  int stroked = 0;
  const RECT outline = Ink(&stroked);
  EXPECT_GT(stroked, 0);
  EXPECT_LT(stroked, filled);
  EXPECT_NEAR(outline.left, solid.left, 1);
  EXPECT_NEAR(outline.right, solid.right, 1);
  EXPECT_NEAR(outline.top, solid.top, 1);
  EXPECT_NEAR(outline.bottom, solid.bottom, 1);
  // The middle of the bold stroke stays white: only the outline is drawn, in the pen.
  const Picture p = Picture::Of(window_);
  const int midY = (outline.top + outline.bottom) / 2;
  int reds = 0, whitesInside = 0;
  for (int x = outline.left; x < outline.right; ++x) {
    reds += p.At(x, midY) == RGB(255, 0, 0);
    whitesInside += p.At(x, midY) == kWhite;
  }
  EXPECT_GE(reds, 4);  // the outer and inner edges on both sides
  EXPECT_GT(whitesInside, 0);
  SelectObject(dc_, oldPen);
  DeleteObject(pen);
}

TEST_F(WindowDrawing, AnArcFromAPointBackToItselfIsAFullCircle) {
  HGDIOBJ old = SelectObject(dc_, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(Arc(dc_, 20, 20, 61, 61, 61, 40, 61, 40));
  SelectObject(dc_, old);
  // A closed ring: ink on all four sides around a white centre, as wide as high.
  const RECT ink = Ink();
  EXPECT_EQ(ink.left, 20);
  EXPECT_EQ(ink.top, 20);
  EXPECT_EQ(ink.right - ink.left, ink.bottom - ink.top);
  const Picture p = Picture::Of(window_);
  const int mid = (ink.left + ink.right) / 2;
  EXPECT_EQ(p.At(ink.left, mid), kBlack);
  EXPECT_EQ(p.At(ink.right - 1, mid), kBlack);
  EXPECT_EQ(p.At(mid, ink.top), kBlack);
  EXPECT_EQ(p.At(mid, ink.bottom - 1), kBlack);
  EXPECT_EQ(p.At(mid, mid), kWhite);
}

TEST_F(WindowDrawing, MaskRasterOperationsCombineDestinationPatternAndSource) {
  struct Case {
    const char* name;
    COLORREF destination, pattern, source;
    DWORD rop;
    bool blit;
    COLORREF result;
  };
  const COLORREF red = RGB(255, 0, 0), grey = RGB(128, 128, 128), cyan = RGB(0, 255, 255);
  const Case cases[] = {
      {"destination or pattern on black", kBlack, red, 0, 0xFA0089, false, red},
      {"destination or pattern on white", kWhite, red, 0, 0xFA0089, false, kWhite},
      {"destination and pattern on white", kWhite, red, 0, 0xA000C9, false, red},
      {"destination and pattern on black", kBlack, red, 0, 0xA000C9, false, kBlack},
      {"destination inverted", grey, 0, 0, DSTINVERT, false, RGB(127, 127, 127)},
      {"source and", cyan, 0, grey, SRCAND, true, RGB(0, 128, 128)},
      {"source paint", red, 0, grey, SRCPAINT, true, RGB(255, 128, 128)},
      {"source copy", red, 0, grey, SRCCOPY, true, grey},
  };
  HDC memory = CreateCompatibleDC(dc_);
  HBITMAP bitmap = CreateCompatibleBitmap(dc_, 20, 20);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  for (const Case& c : cases) {
    HBRUSH ground = CreateSolidBrush(c.destination);
    const RECT box{10, 10, 30, 30};
    FillRect(dc_, &box, ground);
    DeleteObject(ground);
    HBRUSH brush = CreateSolidBrush(c.pattern);
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    if (c.blit) {
      HBRUSH source = CreateSolidBrush(c.source);
      const RECT all{0, 0, 20, 20};
      FillRect(memory, &all, source);
      DeleteObject(source);
      EXPECT_TRUE(BitBlt(dc_, 10, 10, 20, 20, memory, 0, 0, c.rop)) << c.name;
    } else {
      EXPECT_TRUE(PatBlt(dc_, 10, 10, 20, 20, c.rop)) << c.name;
    }
    SelectObject(dc_, oldBrush);
    DeleteObject(brush);
    const Picture p = Picture::Of(window_);
    EXPECT_EQ(p.At(15, 15), c.result) << c.name;
    EXPECT_EQ(p.At(5, 5), kWhite) << c.name;
  }
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace
}  // namespace hlcs::test
