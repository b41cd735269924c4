// Windows and classes: creation and destruction messages, subclassing, z-order, lookups, data, geometry and state.
#include <algorithm>

#include "user_fixture.h"

namespace hlcs::test {
namespace {

// Shared by all windows of the test class, parents and children alike. SetUp empties it, and tests
// clear it again just before the action whose messages they check.
std::vector<Logged> g_log;

// Logs before calling DefWindowProcW, so messages sent from within the default handling come after
// the one that caused them.
LRESULT CALLBACK LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_log.push_back({h, m, w, l});
  return DefWindowProcW(h, m, w, l);
}

// Picks the listed messages out of g_log in the order they arrived, repeats included; a null
// window matches every window. Messages not listed are dropped, so a test can check a relative
// order without naming everything that was sent.
std::vector<UINT> Messages(HWND h, std::initializer_list<UINT> keep) {
  std::vector<UINT> out;
  for (const Logged& e : g_log)
    if ((!h || e.hwnd == h) && std::find(keep.begin(), keep.end(), e.msg) != keep.end()) out.push_back(e.msg);
  return out;
}

class WindowTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_log.clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = u"HlcsTestWindow";
    // Room for two pointer-sized values, at offsets 0 and 8; WindowDataAndExtraBytes relies on
    // this size.
    wc.cbWndExtra = 16;
    wc.style = CS_DBLCLKS;
    RegisterClassExW(&wc);  // registered once for the process
  }
  // The default style is visible, so creating the window also shows, activates and focuses it.
  HWND Top(const char16_t* title = u"top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
    return CreateWindowExW(0, u"HlcsTestWindow", title, style, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  }
  // The rectangle gives edges in the parent's client area, not a size: {5, 5, 55, 25} makes a
  // child 50 wide and 20 high. For a child window the menu argument carries the control id.
  HWND Child(HWND parent, int id, DWORD style = WS_VISIBLE, RECT r = {5, 5, 55, 25}) {
    return CreateWindowExW(0, u"HlcsTestWindow", u"", WS_CHILD | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(ULONG_PTR(id)), nullptr, nullptr);
  }
};

TEST_F(WindowTest, CreationAndDestructionMessagesComeInWindowsOrder) {
  HWND top = Top();
  ASSERT_NE(top, nullptr);
  HWND kid = Child(top, 7);
  // Messages keeps repeats, so this also checks that each of the seven came exactly once.
  EXPECT_EQ(Messages(top, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
  // Creating the child sends this to its parent.
  EXPECT_EQ(Messages(top, {WM_PARENTNOTIFY}), std::vector<UINT>{WM_PARENTNOTIFY});
  EXPECT_EQ(Text(top), u"top");
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY parent first, WM_NCDESTROY children first.
  std::vector<std::pair<HWND, UINT>> order;
  for (const Logged& e : g_log)
    if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY) order.push_back({e.hwnd, e.msg});
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{top, WM_DESTROY}, {kid, WM_DESTROY}, {kid, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(kid));
  // Cleared first, so the error read below must come from the second DestroyWindow.
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, CreationFailsCleanly) {
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  // WS_CHILD without a parent is refused even though the class exists.
  EXPECT_EQ(CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(WindowTest, ClassesRegisterOnceAndAnswerTheirInformation) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = u"HlcsTestWindow";
  // SetUp has already registered this name, so the second attempt returns no atom.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSEXW info{};
  // The function's BOOL result carries the class atom, which is compared with GCW_ATOM at the end.
  // The lower-case name shows that class names match without regard to case.
  ATOM atom = ATOM(GetClassInfoExW(nullptr, u"hlcstestwindow", &info));
  EXPECT_NE(atom, 0);
  EXPECT_EQ(info.lpfnWndProc, &LoggingProc);
  // The refused registration had no extra bytes, so 16 shows that the first one still stands.
  EXPECT_EQ(info.cbWndExtra, 16);
  for (const char16_t* system : {u"Button", u"EDIT", u"static", u"ListBox", u"ComboBox", u"ScrollBar", u"#32770",
                                 u"SysTreeView32", u"SysListView32", u"SysTabControl32"}) {
    EXPECT_TRUE(GetClassInfoExW(nullptr, system, &info)) << hlcs::test::U8(system);
    EXPECT_NE(info.lpfnWndProc, nullptr);
  }
  EXPECT_TRUE(GetClassInfoExW(nullptr, WC_DIALOG, &info));
  EXPECT_EQ(info.cbWndExtra, DLGWINDOWEXTRA);
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"NoSuchClass", &info));
  HWND top = Top();
  WCHAR name[48];
  // The length leaves out the terminating zero: "HlcsTestWindow" has 14 characters.
  EXPECT_EQ(GetClassNameW(top, name, 48), 14);
  EXPECT_EQ(std::u16string(name), u"HlcsTestWindow");
  EXPECT_EQ(GetClassLongPtrW(top, GCW_ATOM), atom);
}

// Answers WM_GETTEXTLENGTH itself and forwards the rest to the procedure kept in the window's
// "prev" property. That property is read on each message, so it must be set before the next one
// reaches the window.
LRESULT CALLBACK SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto prev = reinterpret_cast<WNDPROC>(GetPropW(h, u"prev"));
  if (m == WM_GETTEXTLENGTH) return 99;
  return CallWindowProcW(prev, h, m, w, l);
}

TEST_F(WindowTest, SubclassingChainsThroughCallWindowProc) {
  HWND top = Top();
  auto prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(prev, &LoggingProc);
  SetPropW(top, u"prev", reinterpret_cast<HANDLE>(prev));
  // The real title "top" has 3 characters, so 99 can only be the subclass's answer.
  EXPECT_EQ(GetWindowTextLengthW(top), 99);
  g_log.clear();
  EXPECT_TRUE(SetWindowTextW(top, u"renamed"));
  EXPECT_EQ(Messages(top, {WM_SETTEXT}), std::vector<UINT>{WM_SETTEXT});  // forwarded to the class procedure
  WNDCLASSEXW info{};
  GetClassInfoExW(nullptr, u"HlcsTestWindow", &info);
  EXPECT_EQ(info.lpfnWndProc, &LoggingProc);  // the class keeps its registered procedure
}

TEST_F(WindowTest, ChildrenKeepCreationOrderAndMoveInZOrder) {
  HWND top = Top();
  // Each new child goes below its siblings, so the order from the top is a, b, c.
  HWND a = Child(top, 1), b = Child(top, 2), c = Child(top, 3);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
  // The two flags make the zero position and size ignored, so only the order changes: a, c, b.
  EXPECT_TRUE(SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));  // c right after a
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
  // Moving a to the bottom leaves c, b, a, the order in which the enumeration below visits them.
  EXPECT_TRUE(SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(top, GW_CHILD), c);
  std::vector<HWND> seen;
  EnumChildWindows(top, [](HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{c, b, a}));
  EXPECT_EQ(GetParent(b), top);
  EXPECT_EQ(GetAncestor(b, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, b));
  EXPECT_EQ(GetDlgCtrlID(b), 2);
}

TEST_F(WindowTest, FindWindowMatchesClassAndExactTitle) {
  HWND one = Top(u"Printing Preferences");
  HWND two = Top(u"Other");
  EXPECT_EQ(FindWindowW(nullptr, u"Printing Preferences"), one);
  EXPECT_EQ(FindWindowW(nullptr, u"printing preferences"), nullptr);  // titles compare exactly
  // The class name matches in any case, unlike the title.
  EXPECT_EQ(FindWindowW(u"hlcstestwindow", u"Other"), two);
  EXPECT_EQ(FindWindowW(u"Shell_TrayWnd", nullptr), nullptr);
  HWND kid = Child(one, 5);
  SetWindowTextW(kid, u"inside");
  EXPECT_EQ(FindWindowW(nullptr, u"inside"), nullptr);  // top-level windows only
  EXPECT_EQ(FindWindowExW(one, nullptr, nullptr, u"inside"), kid);
}

TEST_F(WindowTest, WindowDataAndExtraBytes) {
  HWND top = Top();
  // The setter returns the previous value, which is 0 in a new window.
  EXPECT_EQ(SetWindowLongPtrW(top, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 1234);
  // Eight bytes at offset 8 end exactly at 16, the last place where a full value fits.
  EXPECT_EQ(SetWindowLongPtrW(top, 8, 0x1122334455667788), 0);
  EXPECT_EQ(GetWindowLongPtrW(top, 8), 0x1122334455667788);
  SetLastError(0);
  // Offset 12 would need bytes up to 20. Zero is also a valid stored value, so the last error,
  // cleared before, tells a failure apart.
  EXPECT_EQ(GetWindowLongPtrW(top, 12), 0);  // past the 16 extra bytes
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  g_log.clear();
  LONG style = LONG(GetWindowLongPtrW(top, GWL_STYLE));
  SetWindowLongPtrW(top, GWL_STYLE, style | WS_VSCROLL);
  EXPECT_EQ(Messages(top, {WM_STYLECHANGING, WM_STYLECHANGED}), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_TRUE(GetWindowLongPtrW(top, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(WindowTest, GeometryFollowsTheFrameAndMapsBetweenWindows) {
  HWND top = CreateWindowExW(0, u"HlcsTestWindow", u"", WS_POPUP | WS_BORDER, 100, 50, 202, 102, nullptr, nullptr,
                             nullptr, nullptr);
  RECT r;
  GetClientRect(top, &r);
  EXPECT_EQ(r.right, 200);  // one pixel of border on each side
  EXPECT_EQ(r.bottom, 100);
  HWND kid = Child(top, 1, WS_VISIBLE, {10, 20, 60, 40});
  GetWindowRect(kid, &r);
  // 100 for the parent, 1 for its border and 10 for the child's offset; the top is 50 + 1 + 20 =
  // 71.
  EXPECT_EQ(r.left, 111);
  EXPECT_EQ(r.top, 71);
  POINT pt{0, 0};
  MapWindowPoints(kid, top, &pt, 1);
  EXPECT_EQ(pt.x, 10);
  EXPECT_EQ(pt.y, 20);
  ScreenToClient(kid, &pt);
  // The point was (10, 20) after the mapping and is now read as screen coordinates, so the child's
  // left edge at 111 is taken off, giving -101.
  EXPECT_EQ(pt.x, 10 - 111);
  RECT adjusted{0, 0, 200, 100};
  AdjustWindowRectEx(&adjusted, WS_CAPTION, FALSE, 0);
  // WS_CAPTION includes a dialog frame, which is added at both top and bottom, while the caption
  // counts once.
  EXPECT_EQ(adjusted.bottom - adjusted.top, 100 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME));
  EXPECT_EQ(MulDiv(7, 3, 2), 11);   // 10.5 rounds away from zero
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
  // A zero divisor gives -1 instead of a fault.
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

TEST_F(WindowTest, DisablingAWindowTakesItsFocus) {
  HWND top = Top();
  HWND kid = Child(top, 1);
  SetFocus(kid);
  EXPECT_EQ(GetFocus(), kid);
  g_log.clear();
  // The return value tells whether the window was disabled before, not whether the call worked:
  // FALSE here and TRUE when it is enabled again.
  EXPECT_FALSE(EnableWindow(kid, FALSE));
  // Disabling leaves the focus with no window, whereas hiding, further down, hands it to the
  // parent.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(Messages(kid, {WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}),
            (std::vector<UINT>{WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}));
  EXPECT_FALSE(IsWindowEnabled(kid));
  EXPECT_TRUE(EnableWindow(kid, TRUE));
  // Hiding a window moves the focus out of it.
  SetFocus(kid);
  ShowWindow(kid, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  EXPECT_FALSE(IsWindowVisible(kid));
}

TEST_F(WindowTest, MetricsAndColoursOfTheStandardScheme) {
  EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(0x6D, 0x6D, 0x6D));
  EXPECT_NE(GetSysColorBrush(COLOR_BTNFACE), GetSysColorBrush(COLOR_WINDOW));
  // An index outside the system colours has no brush.
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

}  // namespace
}  // namespace hlcs::test
