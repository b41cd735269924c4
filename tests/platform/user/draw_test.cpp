// The user-interface drawing helpers on a memory DC: DrawTextW, edges, frame controls, focus rectangles, system brushes,
// icons, visual styles and the common controls' version.
#include "hlcs/module_test.h"
#include "hlcs/platform_test.h"
#include "user_fixture.h"

namespace hlcs::test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// A 32-bit top-down bitmap in a memory DC, white, with a font.
class DrawTest : public UserTest {
 protected:
  static constexpr int kW = 200, kH = 100;
  void SetUp() override {
    UserTest::SetUp();
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bm_ = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    SelectObject(dc_, bm_);
    font_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    SelectObject(dc_, font_);
    Clear();
  }
  void TearDown() override {
    DeleteDC(dc_);
    DeleteObject(bm_);
    DeleteObject(font_);
    UserTest::TearDown();
  }
  void Clear() {
    for (int i = 0; i < kW * kH; ++i) bits_[i] = 0xFFFFFF;
  }
  COLORREF At(int x, int y) const {
    uint32_t v = bits_[y * kW + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // The box around every pixel that is not white ({0,0,0,0}: none).
  RECT Ink() const {
    RECT r{kW, kH, 0, 0};
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (At(x, y) != kWhite) r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                                         std::max<LONG>(r.bottom, y + 1)};
    return r.right ? r : RECT{0, 0, 0, 0};
  }
  int Extent(const char16_t* s) {
    SIZE size;
    GetTextExtentPoint32W(dc_, s, int(std::char_traits<char16_t>::length(s)), &size);
    return size.cx;
  }
  TEXTMETRICW Metrics() {
    TEXTMETRICW tm;
    GetTextMetricsW(dc_, &tm);
    return tm;
  }
  uint32_t* bits_ = nullptr;
  HBITMAP bm_ = nullptr;
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(DrawTest, DrawTextMeasuresBreaksAndPlacesText) {
  const TEXTMETRICW tm = Metrics();
  RECT r{0, 0, 0, 0};
  EXPECT_EQ(DrawTextW(dc_, u"File", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  EXPECT_EQ(r.right, Extent(u"File"));
  EXPECT_EQ(r.bottom, tm.tmHeight);
  EXPECT_EQ(Ink().right, 0);  // measuring draws nothing
  // Prefixes: "&F" underlines F and takes no room, "&&" is one "&".
  r = RECT{0, 0, 0, 0};
  DrawTextW(dc_, u"&File", -1, &r, DT_CALCRECT);
  EXPECT_EQ(r.right, Extent(u"File"));
  r = RECT{0, 0, 0, 0};
  DrawTextW(dc_, u"A&&B", -1, &r, DT_CALCRECT);
  EXPECT_EQ(r.right, Extent(u"A&B"));
  // Word breaks: each word alone when two do not fit; lines break at CR LF too.
  const int two = Extent(u"abcd abcd");
  r = RECT{0, 0, two - 1, 0};
  EXPECT_EQ(DrawTextW(dc_, u"abcd abcd abcd", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
  r = RECT{0, 0, two, 0};
  EXPECT_EQ(DrawTextW(dc_, u"abcd abcd abcd", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
  EXPECT_EQ(r.right, two);
  r = RECT{0, 0, 500, 0};
  EXPECT_EQ(DrawTextW(dc_, u"one\r\ntwo\nthree", -1, &r, DT_CALCRECT), 3 * tm.tmHeight);
  // Tabs go to stops of eight average characters.
  r = RECT{0, 0, 0, 0};
  DrawTextW(dc_, u"a\tb", -1, &r, DT_CALCRECT | DT_EXPANDTABS);
  EXPECT_EQ(r.right, 8 * tm.tmAveCharWidth + Extent(u"b"));
}

TEST_F(DrawTest, DrawTextAlignsClipsAndEllipsizes) {
  RECT box{20, 20, 180, 80};
  EXPECT_GT(DrawTextW(dc_, u"Middle", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
  RECT ink = Ink();
  EXPECT_NEAR((ink.left + ink.right) / 2, 100, 2);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, 50, 3);
  // Clipped to the rectangle unless DT_NOCLIP.
  Clear();
  RECT narrow{10, 10, 30, 40};
  DrawTextW(dc_, u"Wide words here", -1, &narrow, DT_SINGLELINE);
  EXPECT_LE(Ink().right, 30);
  Clear();
  DrawTextW(dc_, u"Wide words here", -1, &narrow, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink().right, 30);
  // An ellipsis ends text that does not fit; DT_MODIFYSTRING hands it back.
  Clear();
  WCHAR text[40] = u"A long line of text to shorten";
  RECT r{0, 0, Extent(u"A long line"), 30};
  DrawTextW(dc_, text, int(std::char_traits<char16_t>::length(text)), &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_MODIFYSTRING);
  std::u16string shown(text);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_LE(Extent(text), r.right);
  EXPECT_LE(Ink().right, r.right);
  // The prefixed letter is underlined below the baseline.
  Clear();
  r = RECT{0, 0, 100, 40};
  DrawTextW(dc_, u"&L", -1, &r, DT_SINGLELINE);
  const int underline = Metrics().tmAscent + 1;
  int inked = 0;
  for (int x = 0; x < Extent(u"L"); ++x) inked += At(x, underline) != kWhite;
  EXPECT_GE(inked, Extent(u"L") - 1);
}

TEST_F(DrawTest, EdgesAndFrameControlsUseTheSystemColours) {
  RECT r{0, 0, 20, 20};
  ASSERT_TRUE(DrawEdge(dc_, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(At(0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(At(1, 1), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(At(19, 19), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(At(18, 18), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(At(10, 10), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 18);
  RECT s{30, 0, 50, 20};
  DrawEdge(dc_, &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(At(30, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(At(31, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(At(49, 19), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(At(48, 18), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(At(40, 10), kWhite);  // no BF_MIDDLE: the inside is left alone
  // A check box's mark: in the text colour when checked, none when not, grey when inactive.
  auto marks = [&](const RECT& box, COLORREF c) {
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) n += At(x, y) == c;
    return n;
  };
  RECT on{60, 0, 73, 13}, off{80, 0, 93, 13}, grey{100, 0, 113, 13};
  DrawFrameControl(dc_, &on, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  DrawFrameControl(dc_, &off, DFC_BUTTON, DFCS_BUTTONCHECK);
  DrawFrameControl(dc_, &grey, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
  EXPECT_GE(marks(on, GetSysColor(COLOR_WINDOWTEXT)), 15);
  EXPECT_EQ(marks(off, GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_EQ(At(86, 6), GetSysColor(COLOR_WINDOW));
  EXPECT_GE(marks(grey, GetSysColor(COLOR_3DSHADOW)), 15);
  // A radio button's dot sits in its middle.
  RECT radio{120, 0, 132, 12};
  DrawFrameControl(dc_, &radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
  EXPECT_EQ(At(126, 6), GetSysColor(COLOR_WINDOWTEXT));
  // A scroll arrow: a raised button with the arrow in the button-text colour.
  RECT arrow{140, 0, 157, 17};
  DrawFrameControl(dc_, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_GE(marks(arrow, GetSysColor(COLOR_BTNTEXT)), 9);
}

TEST_F(DrawTest, FocusFrameAndInvertedRectanglesAndSystemBrushes) {
  RECT r{10, 10, 30, 20};
  ASSERT_TRUE(DrawFocusRect(dc_, &r));
  EXPECT_NE(At(10, 10), At(11, 10));  // every other pixel inverted
  EXPECT_EQ(At(20, 15), kWhite);
  DrawFocusRect(dc_, &r);  // a second time takes it away
  EXPECT_EQ(Ink().right, 0);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(FrameRect(dc_, &r, black));
  EXPECT_EQ(At(10, 19), kBlack);
  EXPECT_EQ(At(29, 10), kBlack);
  EXPECT_EQ(At(20, 15), kWhite);
  RECT inv{40, 10, 50, 20};
  EXPECT_TRUE(InvertRect(dc_, &inv));
  EXPECT_EQ(At(45, 15), kBlack);
  // A system colour index plus one stands for its brush; the system brushes are stock objects.
  RECT f{60, 10, 70, 20};
  EXPECT_TRUE(FillRect(dc_, &f, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)));
  EXPECT_EQ(At(65, 15), GetSysColor(COLOR_HIGHLIGHT));
  HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectW(face, sizeof lb, &lb), int(sizeof lb));
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_3DFACE));
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_EQ(GetObjectType(face), DWORD(OBJ_BRUSH));
  EXPECT_EQ(GetSysColorBrush(COLOR_3DFACE), face);
}

TEST_F(DrawTest, StandardIconsAreDrawnAsTheirShapes) {
  HICON hand = LoadIconW(nullptr, IDI_HAND);
  ASSERT_TRUE(DrawIconEx(dc_, 10, 10, hand, 32, 32, 0, nullptr, DI_NORMAL));
  RECT ink = Ink();
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 42);
  COLORREF c = At(14, 26);  // the red disc, left of the cross
  EXPECT_GT(GetRValue(c), 150);
  EXPECT_LT(GetGValue(c), 100);
  EXPECT_FALSE(DrawIconEx(dc_, 0, 0, reinterpret_cast<HICON>(1), 0, 0, 0, nullptr, DI_NORMAL));
}

TEST_F(DrawTest, VisualStylesDrawOnlyWhileTheMachineHasThemOn) {
  // The library as a program finds it, by name at run time.
  HMODULE ux = LoadLibraryW(u"UxTheme.DLL");
  ASSERT_NE(ux, nullptr);
  auto open = reinterpret_cast<decltype(&OpenThemeData)>(GetProcAddress(ux, "OpenThemeData"));
  auto close = reinterpret_cast<decltype(&CloseThemeData)>(GetProcAddress(ux, "CloseThemeData"));
  auto draw = reinterpret_cast<decltype(&DrawThemeBackground)>(GetProcAddress(ux, "DrawThemeBackground"));
  auto active = reinterpret_cast<decltype(&IsThemeActive)>(GetProcAddress(ux, "IsThemeActive"));
  ASSERT_TRUE(open && close && draw && active && GetProcAddress(ux, "SetWindowTheme"));
  EXPECT_FALSE(active());
  EXPECT_EQ(open(nullptr, u"Tab"), nullptr);
  ASSERT_TRUE(HlcsSetMachineValue("theme.active", "1"));
  EXPECT_TRUE(active());
  EXPECT_EQ(open(nullptr, u"NoSuchClass"), nullptr);
  HTHEME tab = open(nullptr, u"NoSuchClass; tab");  // the first known class of the list, in any case
  ASSERT_NE(tab, nullptr);
  // The tab pane: a light gradient framed by a grey line, only inside the clip.
  RECT pane{10, 10, 110, 60}, clip{0, 0, 60, 100};
  EXPECT_EQ(draw(tab, dc_, TABP_PANE, 0, &pane, &clip), S_OK);
  EXPECT_EQ(At(10, 30), RGB(137, 140, 149));
  const COLORREF top = At(30, 11), bottom = At(30, 58);
  EXPECT_GT(GetRValue(top) + GetGValue(top) + GetBValue(top), GetRValue(bottom) + GetGValue(bottom) + GetBValue(bottom));
  EXPECT_NE(top, kWhite);
  EXPECT_EQ(At(70, 30), kWhite);  // outside the clip
  EXPECT_EQ(At(5, 5), kWhite);    // outside the pane
  EXPECT_EQ(draw(tab, dc_, 77, 0, &pane, nullptr), E_INVALIDARG);
  EXPECT_EQ(draw(tab, dc_, TABP_PANE, 0, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(close(tab), S_OK);
  EXPECT_EQ(close(tab), HRESULT(0x80070006L));  // no longer open
  EXPECT_EQ(draw(tab, dc_, TABP_PANE, 0, &pane, nullptr), HRESULT(0x80070006L));
  ASSERT_TRUE(HlcsSetMachineValue("theme.active", nullptr));
  FreeLibrary(ux);
  // A machine without the library.
  ASSERT_TRUE(HlcsSetSystemModuleAbsent("uxtheme.dll", TRUE));
  EXPECT_EQ(LoadLibraryW(u"UxTheme.DLL"), nullptr);
  HlcsSetSystemModuleAbsent("uxtheme.dll", FALSE);
}

TEST_F(DrawTest, TheCommonControlsAnswerVersionSix) {
  HMODULE comctl = LoadLibraryW(u"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  auto get = reinterpret_cast<decltype(&DllGetVersion)>(GetProcAddress(comctl, "DllGetVersion"));
  ASSERT_NE(get, nullptr);
  DLLVERSIONINFO info{sizeof info, 0, 0, 0, 0};
  EXPECT_EQ(get(&info), S_OK);
  EXPECT_EQ(info.dwMajorVersion * 100 + info.dwMinorVersion, 600u);
  info.cbSize = 8;
  EXPECT_EQ(get(&info), E_INVALIDARG);
  EXPECT_EQ(get(nullptr), E_INVALIDARG);
  FreeLibrary(comctl);
}

}  // namespace
}  // namespace hlcs::test
