// Window surfaces and painting: DC origins and clips, update regions, erasing, frames and pictures of windows.
#include <cstdio>
#include <functional>
#include <map>

#include "user_fixture.h"

namespace hlcs::test {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0),
                   kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

Picture Take(HWND h) {
  Picture p = Picture::Of(h);
  EXPECT_FALSE(p.px.empty());
  return p;
}

// A window's rectangle in another window's picture (its frame included).
RECT RectIn(HWND inner, HWND outer) {
  RECT a, b;
  GetWindowRect(inner, &a);
  GetWindowRect(outer, &b);
  OffsetRect(&a, -b.left, -b.top);
  return a;
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Windows of a test class: a class brush of their own colour, and a paint procedure the test chooses.
std::function<void(HWND, HDC, const PAINTSTRUCT&)> g_paint;

LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT && g_paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_paint(h, dc, ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

const char16_t* ClassOf(COLORREF c) {
  static std::map<COLORREF, std::u16string> names;
  auto it = names.find(c);
  if (it != names.end()) return it->second.c_str();
  std::u16string name = u"HlcsPaint" + W(std::to_string(c));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TestProc;
  wc.hbrBackground = CreateSolidBrush(c);
  wc.lpszClassName = (names[c] = name).c_str();
  RegisterClassExW(&wc);
  return names[c].c_str();
}

HWND Make(COLORREF c, DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0) {
  return CreateWindowExW(exStyle, ClassOf(c), u"", style | WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP), x, y, w, h, parent,
                         nullptr, nullptr, nullptr);
}

void FillWith(HDC dc, COLORREF c, RECT r = RECT{-1000, -1000, 1000, 1000}) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

class PaintTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_paint = nullptr;
  }
  void TearDown() override {
    g_paint = nullptr;
    UserTest::TearDown();
  }
};

TEST_F(PaintTest, ChildrenDrawInsideTheirParentsAsTheClipStylesSay) {
  // Two children overlap; the lower one clips its higher sibling away.
  HWND top = Make(kRed, 0, 100, 100, 100, 80);
  HWND a = Make(kGreen, 0, 10, 10, 40, 30, top);
  HWND b = Make(kBlue, WS_CLIPSIBLINGS, 30, 20, 40, 30, top);
  Picture p = Take(top);
  ASSERT_EQ(p.size.cx, 100);
  EXPECT_EQ(p.At(5, 5), kRed);     // the parent erased with its class brush
  EXPECT_EQ(p.At(15, 15), kGreen);
  EXPECT_EQ(p.At(40, 30), kGreen); // the higher child over the lower one
  EXPECT_EQ(p.At(60, 45), kBlue);
  // A child's DC draws on its own client area only, clipped by the sibling above it.
  HDC dc = GetDC(b);
  FillWith(dc, kBlack);
  EXPECT_EQ(ReleaseDC(b, dc), 1);
  p = Take(top);
  EXPECT_EQ(p.At(40, 30), kGreen);
  EXPECT_EQ(p.At(60, 45), kBlack);
  EXPECT_EQ(p.At(75, 45), kRed);
  EXPECT_EQ(p.At(60, 55), kRed);
  // Without WS_CLIPCHILDREN the parent's DC draws over its children; with it, around them.
  dc = GetDC(top);
  FillWith(dc, kYellow);
  ReleaseDC(top, dc);
  EXPECT_EQ(Take(top).At(15, 15), kYellow);
  HWND clipping = Make(kRed, WS_CLIPCHILDREN, 300, 100, 100, 80);
  Make(kGreen, 0, 10, 10, 40, 30, clipping);
  Pump();
  dc = GetDC(clipping);
  EXPECT_EQ(WindowFromDC(dc), clipping);
  FillWith(dc, kYellow);
  ReleaseDC(clipping, dc);
  p = Take(clipping);
  EXPECT_EQ(p.At(5, 5), kYellow);
  EXPECT_EQ(p.At(15, 15), kGreen);
  // A hidden window draws nothing.
  ShowWindow(a, SW_HIDE);
  Pump();
  dc = GetDC(a);
  FillWith(dc, kBlack);
  ReleaseDC(a, dc);
  EXPECT_NE(Take(top).At(15, 15), kBlack);
}

TEST_F(PaintTest, BeginPaintDrawsTheUpdateRegionAndErasesWithTheClassBrush) {
  COLORREF fill = kBlack;
  RECT lastPaint{};
  BOOL lastErase = TRUE;
  g_paint = [&](HWND, HDC dc, const PAINTSTRUCT& ps) {
    lastPaint = ps.rcPaint;
    lastErase = ps.fErase;
    if (fill != kRed) FillWith(dc, fill);
  };
  HWND w = Make(kRed, 0, 0, 0, 60, 60);
  Pump();
  Picture p = Take(w);
  EXPECT_EQ(p.Count(kBlack, RECT{0, 0, 60, 60}), 3600);
  // Only the invalid part is drawn.
  fill = kWhite;
  RECT square{10, 10, 20, 20};
  InvalidateRect(w, &square, FALSE);
  Pump();
  EXPECT_TRUE(EqualRect(&lastPaint, &square));
  p = Take(w);
  EXPECT_EQ(p.Count(kWhite, square), 100);
  EXPECT_EQ(p.Count(kWhite, square, false), 0);
  // Erasing paints the class brush; WM_PAINT then leaves it.
  fill = kRed;
  RECT other{30, 30, 40, 40};
  InvalidateRect(w, &other, TRUE);
  Pump();
  EXPECT_FALSE(lastErase);  // the default procedure erased
  EXPECT_EQ(Take(w).Count(kRed, other), 100);
  // A region of two parts: the gap between them is left alone.
  fill = kBlue;
  HRGN rgn = CreateRectRgn(0, 0, 5, 5), second = CreateRectRgn(50, 50, 55, 55);
  CombineRgn(rgn, rgn, second, RGN_OR);
  InvalidateRgn(w, rgn, FALSE);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, update, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(update, 52, 52));
  EXPECT_FALSE(PtInRegion(update, 25, 25));
  Pump();
  p = Take(w);
  EXPECT_EQ(p.Count(kBlue, RECT{0, 0, 60, 60}), 50);
  EXPECT_EQ(p.At(25, 25), kBlack);
  // A region validated is not painted.
  InvalidateRgn(w, rgn, FALSE);
  ValidateRgn(w, second);
  RECT left;
  EXPECT_TRUE(GetUpdateRect(w, &left, FALSE));
  EXPECT_EQ(left.right, 5);
  DeleteObject(rgn);
  DeleteObject(second);
  DeleteObject(update);
  // A class brush may be a system colour index plus one.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
  wc.lpszClassName = u"HlcsPaintInfo";
  RegisterClassExW(&wc);
  HWND info = CreateWindowExW(0, u"HlcsPaintInfo", u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Take(info).At(10, 10), GetSysColor(COLOR_INFOBK));
}

TEST_F(PaintTest, AParentsInvalidationReachesTheChildrenUnderIt) {
  std::vector<HWND> painted;
  g_paint = [&](HWND h, HDC, const PAINTSTRUCT&) { painted.push_back(h); };
  HWND top = Make(kRed, 0, 0, 0, 100, 100);
  HWND under = Make(kGreen, 0, 10, 10, 20, 20, top), away = Make(kGreen, 0, 60, 60, 20, 20, top);
  Pump();
  painted.clear();
  RECT r{0, 0, 40, 40};
  InvalidateRect(top, &r, TRUE);
  Pump();
  EXPECT_EQ(painted, (std::vector<HWND>{top, under}));  // the parent first, then the child under the area
  SetWindowLongPtrW(top, GWL_STYLE, GetWindowLongPtrW(top, GWL_STYLE) | WS_CLIPCHILDREN);
  painted.clear();
  InvalidateRect(top, &r, TRUE);
  Pump();
  EXPECT_EQ(painted, std::vector<HWND>{top});
  (void)away;
}

TEST_F(PaintTest, ClipCallsOnAWindowDcWorkInClientCoordinatesInsideTheWindow) {
  HWND top = Make(kRed, 0, 100, 100, 100, 80);
  HWND child = Make(kGreen, 0, 20, 20, 40, 30, top);
  Pump();
  HDC dc = GetDC(child);
  RECT box, whole{0, 0, 40, 30};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_TRUE(EqualRect(&box, &whole));
  // An excluded corner keeps what lay there; an intersection narrows further, and RestoreDC undoes it.
  EXPECT_EQ(ExcludeClipRect(dc, 0, 0, 10, 10), COMPLEXREGION);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 30, 30);
  FillWith(dc, kBlue);
  RestoreDC(dc, saved);
  Picture p = Take(top);
  EXPECT_EQ(p.At(25, 25), kGreen);  // the excluded corner
  EXPECT_EQ(p.At(45, 45), kBlue);
  EXPECT_EQ(p.At(55, 45), kGreen);  // outside the intersection
  FillWith(dc, kYellow);
  p = Take(top);
  EXPECT_EQ(p.At(25, 25), kGreen);
  EXPECT_EQ(p.At(55, 45), kYellow);
  // Removing the clip region gives back the window's visible region, not the whole surface.
  SelectClipRgn(dc, nullptr);
  FillWith(dc, kBlack);
  p = Take(top);
  EXPECT_EQ(p.At(25, 25), kBlack);
  EXPECT_EQ(p.At(15, 15), kRed);
  EXPECT_EQ(p.At(65, 45), kRed);
  // A viewport origin moves the drawing, not the clip.
  SetViewportOrgEx(dc, 30, 0, nullptr);
  FillWith(dc, kWhite, RECT{0, 0, 20, 5});
  p = Take(top);
  EXPECT_EQ(p.At(55, 22), kWhite);
  EXPECT_EQ(p.At(25, 22), kBlack);
  EXPECT_EQ(p.Count(kWhite, RECT{0, 0, 100, 80}), 10 * 5);
  ReleaseDC(child, dc);
}

INT_PTR CALLBACK ColourDlgProc(HWND, UINT m, WPARAM w, LPARAM) {
  static HBRUSH green = CreateSolidBrush(kGreen), yellow = CreateSolidBrush(kYellow);
  switch (m) {
    case WM_INITDIALOG: return TRUE;
    case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(green);
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(w), kBlue);
      SetBkMode(reinterpret_cast<HDC>(w), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(yellow);
    default: return FALSE;
  }
}

TEST_F(PaintTest, DialogsAndControlsTakeThePaintOfTheirParentsBrushes) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 120, 60);
  t.Control(kStatic, 10, SS_LEFT, 10, 10, 60, 20, u"Label text");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, ColourDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  Picture p = Take(dlg);
  RECT label = RectIn(GetDlgItem(dlg, 10), dlg);
  EXPECT_EQ(p.At(2, 2), kGreen);
  EXPECT_EQ(p.At(label.right - 1, label.bottom - 1), kYellow);
  // The text is ink of the colour the parent chose, inside the label only.
  EXPECT_GT(p.Count(kBlue, label), 20);
  EXPECT_EQ(p.Count(kBlue, label, false), 0);
  EXPECT_EQ(p.Count(kYellow, label, false), 0);
}

TEST_F(PaintTest, FramesShowCaptionsBordersAndTheActiveState) {
  HWND dlg = CreateWindowExW(WS_EX_DLGMODALFRAME, u"#32770", u"Title", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                             10, 10, 200, 120, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 20, dlg, nullptr, nullptr,
                              nullptr);
  SetActiveWindow(dlg);
  Pump();
  int captionY = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  Picture p = Take(dlg);
  EXPECT_EQ(p.At(100, captionY), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(p.At(0, 60), GetSysColor(COLOR_3DLIGHT));  // the raised frame's outer line
  // The window DC's origin is the frame's corner, the client DC's the client area's.
  HDC wdc = GetWindowDC(dlg), cdc = GetDC(dlg);
  SetPixel(wdc, 0, 0, kBlue);
  SetPixel(cdc, 0, 0, kYellow);
  ReleaseDC(dlg, wdc);
  ReleaseDC(dlg, cdc);
  POINT client{0, 0};
  ClientToScreen(dlg, &client);
  RECT win;
  GetWindowRect(dlg, &win);
  p = Picture::Of(dlg);
  EXPECT_EQ(p.At(0, 0), kBlue);
  EXPECT_EQ(p.At(client.x - win.left, client.y - win.top), kYellow);
  RECT e = RectIn(edit, dlg);
  EXPECT_EQ(p.At(e.left, e.top + 5), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(p.At(e.left + 5, e.top + 5), GetSysColor(COLOR_WINDOW));
  HWND other = Make(kRed, 0, 400, 400, 10, 10);
  SetActiveWindow(other);
  EXPECT_EQ(Take(dlg).At(100, captionY), GetSysColor(COLOR_INACTIVECAPTION));
  // The icon WM_SETICON gives is shown at the caption's left.
  HICON hand = LoadIconW(nullptr, IDI_HAND);
  EXPECT_EQ(SendMessageW(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hand)), 0);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dlg, WM_GETICON, ICON_SMALL, 0)), hand);
  p = Take(dlg);
  int red = 0;
  for (int x = 3; x < 3 + GetSystemMetrics(SM_CXSMICON); ++x) red += GetRValue(p.At(x, captionY)) > 150 && GetGValue(p.At(x, captionY)) < 100;
  EXPECT_GT(red, 3);
}

// The width and height a PNG file's header gives.
bool PngSize(const std::string& file, uint32_t& w, uint32_t& h) {
  std::string bytes = ReadHostFile(file);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
  auto be = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  w = be(16);
  h = be(20);
  return true;
}

TEST_F(PaintTest, PicturesOfWindowsAreWrittenAsPng) {
  TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 60, u"Picture");
  t.Control(kButton, 10, BS_PUSHBUTTON, 10, 10, 50, 14, u"Push");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  std::string whole = root_.Host("whole.png"), part = root_.Host("part.png");
  ASSERT_TRUE(HlcsWriteWindowPng(dlg, whole.c_str()));
  uint32_t w, h;
  ASSERT_TRUE(PngSize(whole, w, h));
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(w, uint32_t(r.right - r.left));
  EXPECT_EQ(h, uint32_t(r.bottom - r.top));
  // The scripted user's picture of one control.
  std::u16string file = W(part);
  HLCS_USER_ACTION png{};
  png.kind = HLCS_ACT_PNG;
  png.control = 10;
  png.text = file.c_str();
  char error[256];
  ASSERT_TRUE(HlcsPerformUserAction(dlg, &png, error, sizeof error)) << error;
  ASSERT_TRUE(PngSize(part, w, h));
  GetWindowRect(GetDlgItem(dlg, 10), &r);
  EXPECT_EQ(w, uint32_t(r.right - r.left));
  // A file that cannot be written fails the step.
  std::u16string bad = W(root_.Host("no/such/folder/x.png"));
  png.text = bad.c_str();
  EXPECT_FALSE(HlcsPerformUserAction(dlg, &png, error, sizeof error));
  EXPECT_NE(std::string(error).find("could not be written"), std::string::npos);
  EXPECT_EQ(HlcsGetWindowPixels(nullptr, nullptr, 0, nullptr), 0u);
}

}  // namespace
}  // namespace hlcs::test
