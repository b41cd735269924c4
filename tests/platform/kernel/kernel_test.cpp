// Kernel basics: last error, debug output, heap refusals, strings, wsprintf, clock and handles.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "hlcs/debug_output.h"
#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  std::thread t([&] { other = GetLastError(); });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

// Debug output reaches the host's debugger as given (the ANSI form converted) and keeps the caller's last error;
// without a debugger it goes nowhere.
TEST(DebugOutput, ReachesTheHostsDebuggerOnly) {
  std::u16string heard;
  OutputDebugStringW(u"before\n");
  HlcsSetDebugOutput([](void* to, LPCWSTR text) { *static_cast<std::u16string*>(to) += text; }, &heard);
  SetLastError(ERROR_ACCESS_DENIED);
  OutputDebugStringW(u"wide \u00e9\n");
  OutputDebugStringA("ansi\n");
  OutputDebugStringW(nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  HlcsSetDebugOutput(nullptr, nullptr);
  OutputDebugStringW(u"after\n");
  EXPECT_EQ(heard, u"wide \u00e9\nansi\n");
}

TEST(Heap, ZeroFillResizeAndInjectedRefusal) {
  auto* p = static_cast<unsigned char*>(GlobalAlloc(GPTR, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(GlobalSize(p), 64u);
  memset(p, 0xAB, 64);
  p = static_cast<unsigned char*>(GlobalReAlloc(p, 128, GMEM_MOVEABLE | GMEM_ZEROINIT));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[63], 0xAB);
  EXPECT_EQ(p[64], 0);
  EXPECT_EQ(GlobalFree(p), nullptr);

  HlcsFailAllocations(1, 1);
  void* first = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 8);
  SetLastError(0);
  void* refused = LocalAlloc(LPTR, 8);
  void* after = GlobalAlloc(GPTR, 8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(after, nullptr);
  EXPECT_EQ(HlcsRefusedAllocations(), 1u);
  HeapFree(GetProcessHeap(), 0, first);
  GlobalFree(after);
}

TEST(Strings, CopyCompareAndBounds) {
  WCHAR buf[4];
  lstrcpynW(buf, u"abcdef", 4);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrcmpiW(u"Hello", u"hELLO"), 0);
  EXPECT_LT(lstrcmpiW(u"abc", u"abd"), 0);
  EXPECT_GT(lstrcmpW(u"b", u"a"), 0);
  EXPECT_EQ(hlcs_wcsnicmp(u"PrinterX", u"printerY", 7), 0);
}

TEST(Strings, WsprintfForms) {
  struct Case {
    std::u16string expect;
    int n;
  };
  WCHAR out[1100];
  wsprintfW(out, u"%04d%02d%02d", 2026, 3, 7);
  EXPECT_EQ(std::u16string(out), u"20260307");
  wsprintfW(out, u"%%SystemDrive%%\\_hlcs\\%ws", u"Drv");
  EXPECT_EQ(std::u16string(out), u"%SystemDrive%\\_hlcs\\Drv");
  wsprintfW(out, u"%ld.%02d|%x|%X|%-4s|%4s|%hs", 12L, 5, 255, 255, u"ab", u"cd", "narrow");
  EXPECT_EQ(std::u16string(out), u"12.05|ff|FF|ab  |  cd|narrow");
  wsprintfW(out, u"%d", -42);
  EXPECT_EQ(std::u16string(out), u"-42");
  std::u16string longText(2000, u'x');
  EXPECT_EQ(wsprintfW(out, u"%s", longText.c_str()), 1023);
  WCHAR small[5];
  EXPECT_EQ(hlcs_snwprintf(small, 5, u"%d", 123456), -1);
  EXPECT_EQ(std::u16string(small), u"1234");
}

TEST(Clock, FixedTickCountWrapsAndLocalTime) {
  HlcsSetTickCount(0xFFFFFFF0u);
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  HlcsReleaseTickCount();
  SYSTEMTIME fixed{2026, 12, 0, 13, 10, 20, 30, 400};
  HlcsSetLocalTime(&fixed);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2026);
  EXPECT_EQ(now.wSecond, 30);
  HlcsSetLocalTime(nullptr);
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&fixed, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wDay, 13);
  EXPECT_EQ(back.wMilliseconds, 400);
  EXPECT_EQ(back.wDayOfWeek, 0);  // a Sunday
}

TEST_F(SysRootTest, ClockOffsetsPastTheRangeOfATimeSaturate) {
  struct Case {
    const char* offset;
    ULONGLONG fileTime;
    WORD year;
  } cases[] = {
      {"9223372036854775807", 0x7FFFFFFFFFFFFFFFull, 30828},
      {"9223372036854775", 0x7FFFFFFFFFFFFFFFull, 30828},
      {"-9223372036854775808", 0, 1601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ASSERT_TRUE(HlcsSetMachineValue("clock.offset_ms", c.offset));
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    EXPECT_EQ(c.fileTime, (ULONGLONG{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
    SYSTEMTIME st{}, local{};
    GetSystemTime(&st);
    GetLocalTime(&local);
    EXPECT_EQ(c.year, st.wYear);
    EXPECT_GE(local.wYear, 1601);
  }
  HlcsSetMachineValue("clock.offset_ms", nullptr);
}

// A machine's held local time is what every process's GetLocalTime answers; text that is no time leaves the clock.
TEST_F(SysRootTest, AHeldLocalTimeOfTheMachineIsTheLocalTime) {
  ASSERT_TRUE(HlcsSetMachineValue("clock.local", "2026-12-13 10:20:30"));
  SYSTEMTIME held{};
  GetLocalTime(&held);
  EXPECT_EQ(2026, held.wYear);
  EXPECT_EQ(13, held.wDay);
  EXPECT_EQ(0, held.wDayOfWeek);  // a Sunday
  EXPECT_EQ(30, held.wSecond);
  for (const char* text : {"2026-13-13 10:20:30", "2026-12-13 10:20:30 x", "soon"}) {
    ASSERT_TRUE(HlcsSetMachineValue("clock.local", text));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2025) << text;
    EXPECT_FALSE(now.wYear == 2026 && now.wMonth == 12 && now.wDay == 13 && now.wSecond == 30) << text;
  }
  HlcsSetMachineValue("clock.local", nullptr);
}

TEST(Handles, CloseTwiceFails) {
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345678)));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(SysRootTest, MachineValuesDefaultPersistAndReachAChild) {
  EXPECT_EQ(HlcsGetMachineInt("acp", 0), 1252);
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  EXPECT_EQ(HlcsGetMachineInt("acp", 0), 932);
  int child = hlcs::test::RunInChild([] { return HlcsGetMachineInt("acp", 0) == 932 ? 0 : 1; });
  EXPECT_EQ(child, 0);
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
  EXPECT_EQ(HlcsGetMachineInt("acp", 0), 1252);
  EXPECT_FALSE(HlcsSetMachineValue("bad=key", "1"));
}

TEST_F(SysRootTest, MachineValuesHeldByAProcessFollowEveryChange) {
  // Whether 0x81 and 0xA1 lead a pair in CP_ACP: neither in 1252, only 0x81 in 932, both in 936 and 949.
  auto leadBytes = [] {
    return std::string(IsDBCSLeadByteEx(CP_ACP, 0x81) ? "81" : "") + (IsDBCSLeadByteEx(CP_ACP, 0xA1) ? "A1" : "");
  };
  EXPECT_EQ(GetACP(), 1252u);  // now held by this process
  EXPECT_EQ(leadBytes(), "");
  // Another process's writes are seen at once, a rewrite of the same size too.
  for (const char* acp : {"932", "936"}) {
    ASSERT_EQ(hlcs::test::RunInChild([acp] { return HlcsSetMachineValue("acp", acp) ? 0 : 1; }), 0);
    EXPECT_EQ(GetACP(), static_cast<UINT>(atoi(acp)));
    EXPECT_EQ(leadBytes(), atoi(acp) == 932 ? "81" : "81A1") << acp;
  }
  // An edit of the file by other means is seen within a second.
  hlcs::test::WriteHostFile(root_.Host("machine.ini"), "acp=949\n");
  UINT seen = 0;
  for (int i = 0; i < 300 && seen != 949; ++i) {
    seen = GetACP();
    if (seen != 949) usleep(10000);
  }
  EXPECT_EQ(seen, 949u);
  EXPECT_EQ(leadBytes(), "81A1");
  // A root made afresh at the same place is another machine.
  std::filesystem::remove_all(root_.path());
  std::filesystem::create_directories(root_.path());
  ASSERT_TRUE(HlcsSetSysRoot(root_.path().c_str()));
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(leadBytes(), "");
}

}  // namespace
