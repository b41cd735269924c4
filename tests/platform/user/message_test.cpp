// Messages and queues: retrieval order, posted WM_PAINT, update regions, timers on the held clock, threads.
#include <atomic>
#include <thread>

#include "user_fixture.h"

namespace hlcs::test {
namespace {

// Filled by QueueProc in order of arrival. It is global because a window procedure is a plain
// function without access to the fixture.
std::vector<Logged> g_seen;

// Logs a message before handling it, so one sent during the handling lands after its cause.
LRESULT CALLBACK QueueProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT || m == WM_TIMER || m == WM_USER || m == WM_ERASEBKGND) g_seen.push_back({h, m, w, l});
  if (m == WM_PAINT) {
    // An index, not a reference: BeginPaint can send WM_ERASEBKGND, which re-enters this procedure
    // and may reallocate the vector.
    size_t at = g_seen.size() - 1;
    PAINTSTRUCT ps;
    // This also validates the window. Without it Pump would find WM_PAINT again on every round and
    // never end.
    BeginPaint(h, &ps);
    g_seen[at].lParam = ps.rcPaint.right;  // the width painted
    EndPaint(h, &ps);
    return 0;
  }
  // Tells the sender which thread ran the procedure.
  if (m == WM_USER + 1) return LRESULT(GetCurrentThreadId());
  return DefWindowProcW(h, m, w, l);
}

class MessageTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_seen.clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = QueueProc;
    wc.lpszClassName = u"HlcsQueueWindow";
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, u"HlcsQueueWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                            nullptr);
    // The window is created visible and so owes a first paint. It is delivered here and dropped
    // from the log, so each test starts with nothing invalid.
    Pump();
    g_seen.clear();
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  HWND hwnd_ = nullptr;
};

TEST_F(MessageTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
  // Set at 1000 with an interval of 100, the timer is due at 1100, so all three kinds are waiting
  // before the one Pump.
  HlcsSetTickCount(1000);
  SetTimer(hwnd_, 7, 100, nullptr);
  HlcsSetTickCount(1100);
  // TRUE asks for the background to be erased, which accounts for the fourth logged message.
  InvalidateRect(hwnd_, nullptr, TRUE);
  // Posted last yet expected first: the kind of message decides, not the time it was made.
  PostMessageW(hwnd_, WM_USER, 1, 0);
  Pump();
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].msg, UINT(WM_USER));
  EXPECT_EQ(g_seen[1].msg, UINT(WM_PAINT));
  EXPECT_EQ(g_seen[1].lParam, 100);
  EXPECT_EQ(g_seen[2].msg, UINT(WM_ERASEBKGND));  // inside BeginPaint
  EXPECT_EQ(g_seen[3].msg, UINT(WM_TIMER));
  EXPECT_EQ(g_seen[3].wParam, 7u);
  // The timer is due again one interval after it was delivered.
  g_seen.clear();
  Pump();
  EXPECT_TRUE(g_seen.empty());
  // Delivered at 1100, the timer is next due at 1200; 1199 is one tick short.
  HlcsSetTickCount(1199);
  Pump();
  EXPECT_TRUE(g_seen.empty());
  HlcsSetTickCount(1200);
  Pump();
  EXPECT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(KillTimer(hwnd_, 7));
  EXPECT_FALSE(KillTimer(hwnd_, 7));
}

TEST_F(MessageTest, APostedPaintIsDeliveredWithNothingInvalid) {
  PostMessageW(hwnd_, WM_PAINT, 0, 0);
  Pump();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].msg, UINT(WM_PAINT));
  EXPECT_EQ(g_seen[0].lParam, 0);  // an empty rcPaint
}

TEST_F(MessageTest, UpdateRegionsGrowShrinkAndClip) {
  RECT a{10, 10, 20, 20}, b{15, 5, 200, 15};
  InvalidateRect(hwnd_, &a, FALSE);
  InvalidateRect(hwnd_, &b, FALSE);
  RECT u;
  // The box around both: left min(10, 15), top min(10, 5), bottom max(20, 15); the right edge of
  // 200 is cut.
  EXPECT_TRUE(GetUpdateRect(hwnd_, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 100);  // clipped to the client area
  EXPECT_EQ(u.bottom, 20);
  // Takes away all of b and the upper half of a. What stays is 10..20 by 15..20, so the right edge
  // falls from 100 to 20; a region kept only as its box would still answer 100.
  RECT v{0, 0, 100, 15};
  ValidateRect(hwnd_, &v);
  GetUpdateRect(hwnd_, &u, FALSE);
  EXPECT_EQ(u.top, 15);
  EXPECT_EQ(u.right, 20);
  ValidateRect(hwnd_, nullptr);
  EXPECT_FALSE(GetUpdateRect(hwnd_, &u, FALSE));
}

TEST_F(MessageTest, ThreadTimersCallTheirProcedureAndQuitEndsGetMessage) {
  // Static, so the lambda can reach it without a capture; a capturing lambda does not convert to a
  // timer procedure.
  static int calls = 0;
  calls = 0;
  HlcsSetTickCount(50);
  // With no window the system chooses the id, and KillTimer below needs the one returned.
  UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  EXPECT_NE(id, 0u);
  HlcsSetTickCount(60);
  MSG m;
  // GetMessageW blocks while nothing is waiting, so the clock must already stand at 60, when the
  // timer is due.
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  DispatchMessageW(&m);
  EXPECT_EQ(calls, 1);
  KillTimer(nullptr, id);
  PostQuitMessage(3);
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(MessageTest, TheWaitActionMovesTheHeldClockTimerByTimer) {
  HlcsSetTickCount(0);
  SetTimer(hwnd_, 2, 100, nullptr);
  HLCS_USER_ACTION wait{};
  wait.kind = HLCS_ACT_WAIT;
  wait.control = -1;
  wait.number = 1000;
  char error[128];
  ASSERT_TRUE(HlcsPerformUserAction(hwnd_, &wait, error, sizeof error)) << error;
  int timers = 0;
  for (const Logged& e : g_seen) timers += e.msg == WM_TIMER;
  // One at each of 100, 200, up to 1000, the end included. A single jump to 1000 would deliver
  // only one.
  EXPECT_EQ(timers, 10);
  EXPECT_EQ(GetTickCount(), 1000u);
}

TEST_F(MessageTest, SendingToAnotherThreadWaitsForItsQueue) {
  HWND other = nullptr;
  std::atomic<bool> done{false};
  // A window belongs to the thread that creates it. A message sent from elsewhere runs only when
  // that thread looks at its queue, hence the loop.
  std::thread t([&] {
    other = CreateWindowExW(0, u"HlcsQueueWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG m;
    while (!done) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only the owning thread may destroy a window.
    DestroyWindow(other);
  });
  while (!other) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  DWORD otherThread = GetWindowThreadProcessId(other, nullptr);
  EXPECT_NE(otherThread, GetCurrentThreadId());
  EXPECT_EQ(DWORD(SendMessageW(other, WM_USER + 1, 0, 0)), otherThread);  // ran on the owner's thread
  EXPECT_FALSE(DispatchMessageW(nullptr));
  // Must come before the join, or the loop would never end.
  done = true;
  t.join();
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

// Text put on the clipboard in one text format is read in the other, converted in the machine's code page;
// new text in one format replaces what was made of the old.
TEST(ClipboardTest, TheTextFormatsStandInForEachOther) {
  // Once SetClipboardData succeeds the clipboard owns the memory, so it is not freed here. The
  // size is in bytes and decides whether a terminator goes along.
  auto put = [](UINT format, const void* bytes, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    return SetClipboardData(format, h) == h;
  };
  auto ansi = [] {
    HANDLE h = GetClipboardData(CF_TEXT);
    // The program's own text may lack its terminator: read it within its object.
    std::string s = h ? std::string(static_cast<const char*>(GlobalLock(h)), strnlen(static_cast<const char*>(GlobalLock(h)), GlobalSize(h))) : "<none>";
    // Two unlocks, because the expression above locks the object twice.
    if (h) GlobalUnlock(h);
    if (h) GlobalUnlock(h);
    return s;
  };
  auto wide = [] {
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    std::u16string s = h ? static_cast<const char16_t*>(GlobalLock(h)) : u"<none>";
    if (h) GlobalUnlock(h);
    return s;
  };
  EXPECT_FALSE(EmptyClipboard());  // not open
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(ansi(), "<none>");
  const char16_t caf[] = u"caf\u00E9";
  // Converted with the same code page, so the comparison does not depend on how the machine
  // encodes the accented letter.
  char expected[8] = {};
  WideCharToMultiByte(CP_ACP, 0, caf, -1, expected, sizeof expected, nullptr, nullptr);
  ASSERT_TRUE(put(CF_UNICODETEXT, caf, sizeof caf));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(ansi(), expected);
  // Eight bytes are three characters and the terminator. There is no EmptyClipboard before this,
  // so the CF_TEXT made for the last read has to give way.
  ASSERT_TRUE(put(CF_UNICODETEXT, u"new", 8));
  EXPECT_EQ(ansi(), "new");
  // A text without its terminator ends with its object.
  EmptyClipboard();
  ASSERT_TRUE(put(CF_TEXT, "abc", 3));
  EXPECT_EQ(wide(), u"abc");
  EXPECT_EQ(ansi(), "abc");
  EmptyClipboard();
  // The CF_UNICODETEXT made from the CF_TEXT goes with it.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(CloseClipboard());
}

}  // namespace
}  // namespace hlcs::test
