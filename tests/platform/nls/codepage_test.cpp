// Code-page conversions: 1252, 932, 1250 and UTF-8, sizes, defaults and bounds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;

std::u16string ToWide(UINT cp, const std::string& bytes) {
  int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(n, 0);
  MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

std::string ToBytes(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, usedDefault);
  std::string out(n, 0);
  WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, usedDefault);
  return out;
}

TEST(CodePages, RoundTripTable) {
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {1252, "Caf\xe9 \x80 \x9f", u"Caf\u00e9 \u20ac \u0178"},
      {1252, "\x81\x8d", u"\u0081\u008d"},  // undefined bytes keep their value
      {1250, "\x8a\xe8\xf8", u"\u0160\u010d\u0159"},
      {932, "\x93\xfa\x96\x7b\x8c\xea abc \xb1", u"\u65e5\u672c\u8a9e abc \uff71"},
      {CP_UTF8, "\xe6\x97\xa5\xf0\x9f\x96\xa8", u"\u65e5\U0001F5A8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.text) << c.cp;
    EXPECT_EQ(ToBytes(c.cp, c.text), c.bytes) << c.cp;
  }
}

TEST(CodePages, UnmappableCharactersUseTheDefault) {
  BOOL used = FALSE;
  EXPECT_EQ(ToBytes(1252, u"a\u65e5b", &used), "a?b");
  EXPECT_TRUE(used);
  char out[8] = {};
  used = FALSE;
  int n = WideCharToMultiByte(932, 0, u"\uac00", 1, out, sizeof out, "*", &used);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out[0], '*');
  EXPECT_TRUE(used);
  // Invalid input bytes: a lone lead byte in 932 and a broken UTF-8 sequence.
  EXPECT_EQ(ToWide(932, "a\x93"), u"a\u30fb");
  EXPECT_EQ(ToWide(CP_UTF8, "a\xe6\x97"), u"a\ufffd");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xff", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePages, TerminatorSizesAndShortBuffers) {
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  WCHAR small[2];
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // A double-byte character is never cut in half.
  char two[3] = {'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\u65e5", 2, two, 2, nullptr, nullptr), 0);
  EXPECT_EQ(two[0], 'a');
  EXPECT_EQ(two[1], 'x');
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, two, 3, "?", nullptr), 0);  // no default with UTF-8
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, small, 2), 0);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", 3, small, 2), 0);
}

TEST_F(SysRootTest, AnsiCodePageFollowsTheMachine) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_FALSE(IsDBCSLeadByte(0x93));
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
  EXPECT_EQ(ToWide(CP_ACP, "\x93\xfa"), u"\u65e5");
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.LeadByte[0], 0x81);
  WCHAR wide[4];
  ULONG got = 0;
  EXPECT_EQ(RtlMultiByteToUnicodeN(wide, sizeof wide, &got, "\x93\xfa" "a", 3), STATUS_SUCCESS);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(wide[0], u'\u65e5');
  char narrow[2];
  EXPECT_EQ(RtlUnicodeToMultiByteN(narrow, sizeof narrow, &got, u"\u65e5a", 4), STATUS_SUCCESS);
  EXPECT_EQ(got, 2u);
}

TEST(CodePages, CharsetInfo) {
  CHARSETINFO cs;
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(932), &cs, TCI_SRCCODEPAGE));
  EXPECT_EQ(cs.ciCharset, (UINT)SHIFTJIS_CHARSET);
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(1252), &cs, TCI_SRCCODEPAGE));
  EXPECT_EQ(cs.ciCharset, (UINT)ANSI_CHARSET);
  ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(EASTEUROPE_CHARSET), &cs, TCI_SRCCHARSET));
  EXPECT_EQ(cs.ciACP, 1250u);
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(4242), &cs, TCI_SRCCODEPAGE));
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HLCS_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HLCS_TEST_ASAN 1
#endif

// A code page whose tables memory cannot hold is told from one the machine lacks: a conversion through it answers
// ERROR_NOT_ENOUGH_MEMORY. Each try runs this test alone in a new process of this program, limited to its own address
// space and a little more, which grows until the page's tables fit: a new process, as the tables other tests built and
// the memory they freed (a heap, a thread's arena) would hold the page without the limit ever being reached.
TEST(CodePages, MemoryTooShortForAPagesTablesIsNamed) {
#ifdef HLCS_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
#else
  // Told from the codes of a test program that ran nothing or failed.
  enum Outcome { kConverted = 10, kNoMemory = 11, kOther = 12 };
  static constexpr char kMarginVariable[] = "HLCS_TEST_CODEPAGE_MARGIN";
  // A try's process: the conversion within its address space and the margin given.
  if (const char* given = getenv(kMarginVariable)) {
    unsigned long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%lu", &pages) != 1) _exit(kOther);
    fclose(statm);
    const rlimit limit{pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + strtoull(given, nullptr, 10),
                       RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(kOther);
    WCHAR out[4];
    if (MultiByteToWideChar(950, 0, "\xa4\xa4", 2, out, 4) == 1) _exit(kConverted);
    _exit(GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? kNoMemory : kOther);
  }
  const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name();
  char program[] = "/proc/self/exe";
  const auto tryWithin = [&](size_t margin) {
    const std::string marginText = std::to_string(margin);
    char* argv[] = {program, filter.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
      setenv(kMarginVariable, marginText.c_str(), 1);
      unsetenv("GTEST_TOTAL_SHARDS");  // the one test runs whichever shard this is
      unsetenv("GTEST_SHARD_INDEX");
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, STDOUT_FILENO);  // the try's own test report
      execv(program, argv);
      _exit(kOther);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : int(kOther);
  };
  bool named = false;
  size_t margin = 0;
  for (; margin <= (size_t(8) << 20); margin += size_t(32) << 10) {
    const int outcome = tryWithin(margin);
    named = named || outcome == kNoMemory;
    if (outcome == kConverted) break;
  }
  EXPECT_LE(margin, size_t(8) << 20) << "the page never converted";
  EXPECT_TRUE(named) << "no limit below " << (margin >> 10) << " KiB more named memory";
#endif
}

}  // namespace
