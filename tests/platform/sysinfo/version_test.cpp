// Operating-system version: GetVersionExW per machine and VerifyVersionInfoW requirements.
#include <cstring>
#include <string>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;

// Checks the Windows version a configured machine reports and how version requirements are judged
// against it. A Machine holds its facts as text because machine values are set as text; Use writes
// them, Ex reads them back through GetVersionExW, and Verify puts a requirement to
// VerifyVersionInfoW. The values stay in force until they are written again, so a test can move
// from one machine to the next and must choose its machine before asking.
struct Machine {
  const char* name;
  const char* major;
  const char* minor;
  const char* build;
  const char* platform;
  const char* productType;
  const char* csd;
  const char* terminalServer;
};

// A Windows 95/98-like machine, a 5.0 server with a service pack, a 5.2 server
// acting as a terminal server, and the default workstation.
constexpr Machine kWin98 = {"win98", "4", "10", "2222", "1", "1", "", "0"};
// Platform 2 is the NT family and product type 3 a server, as the tests below read them back.
constexpr Machine kServer50 = {"server50", "5", "0", "2195", "2", "3", "Service Pack 4", "0"};
constexpr Machine kTerminal52 = {"terminal52", "5", "2", "3790", "2", "3", "Service Pack 2", "1"};

class Version : public SysRootTest {
 protected:
  // All facts are written, including the empty service pack text and the "0" for no terminal
  // server. Skipping them would let values of the previous machine show through.
  void Use(const Machine& m) {
    HlcsSetMachineValue("os.major", m.major);
    HlcsSetMachineValue("os.minor", m.minor);
    HlcsSetMachineValue("os.build", m.build);
    HlcsSetMachineValue("os.platform", m.platform);
    HlcsSetMachineValue("os.product_type", m.productType);
    HlcsSetMachineValue("os.csd", m.csd);
    HlcsSetMachineValue("terminal_server", m.terminalServer);
  }
  // The size has to be set before the call, since GetVersionExW uses it to choose between the
  // short and the long form. The check is an EXPECT because ASSERT can't be used in a function
  // that returns a value.
  static OSVERSIONINFOEXW Ex() {
    OSVERSIONINFOEXW v;
    memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    EXPECT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
    return v;
  }
  // Whether the machine passes one requirement built the way callers build it.
  static BOOL Verify(const OSVERSIONINFOEXW& want, DWORD typeMask, ULONGLONG cond) {
    OSVERSIONINFOEXW copy = want;
    return VerifyVersionInfoW(&copy, typeMask, cond);
  }
};

// No machine is chosen here, which pins the values that apply when nothing is configured.
TEST_F(Version, DefaultMachineIsCurrentWorkstation) {
  OSVERSIONINFOEXW v = Ex();
  EXPECT_EQ(v.dwMajorVersion, 10u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwBuildNumber, 19045u);
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(v.wSuiteMask, VER_SUITE_SINGLEUSERTS);
  EXPECT_EQ(v.szCSDVersion[0], 0);
  // 284 bytes are the 276 of the short form plus 8 for the service pack numbers, suite mask,
  // product type and reserved byte. The figure holds only while WCHAR is 16 bits wide.
  EXPECT_EQ(v.dwOSVersionInfoSize, 284u);
}

TEST_F(Version, MachinesReportTheirFacts) {
  Use(kWin98);
  OSVERSIONINFOEXW v = Ex();
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(v.dwMinorVersion, 10u);
  EXPECT_EQ(LOWORD(v.dwBuildNumber), 2222);  // the high word carries 4.10 on this platform
  // The major version sits in the upper byte and the minor in the lower: 4 and 10 give 0x040A.
  EXPECT_EQ(HIWORD(v.dwBuildNumber), 0x040A);

  Use(kServer50);
  v = Ex();
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwBuildNumber, 2195u);
  EXPECT_EQ(v.wProductType, VER_NT_SERVER);
  // Use sets no separate service pack number, so the 4 has to come from the text "Service Pack 4".
  EXPECT_EQ(v.wServicePackMajor, 4);
  EXPECT_EQ(v.wServicePackMinor, 0);
  EXPECT_EQ(std::u16string(v.szCSDVersion), u"Service Pack 4");
  EXPECT_EQ(v.wSuiteMask & VER_SUITE_TERMINAL, 0);

  Use(kTerminal52);
  v = Ex();
  EXPECT_EQ(v.dwMinorVersion, 2u);
  EXPECT_EQ(v.wServicePackMajor, 2);
  // The terminal bit is added to the single-user bit and doesn't replace it.
  EXPECT_EQ(v.wSuiteMask, VER_SUITE_SINGLEUSERTS | VER_SUITE_TERMINAL);
}

TEST_F(Version, ShortStructureKeepsWhatFollowsAndBadSizesFail) {
  Use(kServer50);
  // The short form is filled up to its own size only.
  OSVERSIONINFOEXW v;
  // The filler makes stray writes visible: a byte the call leaves alone still reads 0xCC
  // afterwards.
  memset(&v, 0xCC, sizeof v);
  v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  // Five DWORDs take 20 bytes and the 128 characters of service pack text take 256, together 276.
  EXPECT_EQ(v.dwOSVersionInfoSize, 276u);
  EXPECT_EQ(v.dwMajorVersion, 5u);
  // The service pack number is the first field past the short form, so it would be the first one
  // overwritten.
  EXPECT_EQ(v.wServicePackMajor, 0xCCCC);

  // Only the two exact sizes count. 275 is one byte short, 280 lies between the forms and 300 is
  // beyond the long one; none is rounded to a form that fits.
  for (DWORD size : {0u, 275u, 280u, 300u}) {
    OSVERSIONINFOEXW bad{};
    bad.dwOSVersionInfoSize = size;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&bad))) << size;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  }
}

TEST_F(Version, TerminalServerSuiteTest) {
  // The probe callers make: the terminal suite bit under VER_AND.
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.wSuiteMask = VER_SUITE_TERMINAL;
  // The mask starts at 0 and VerSetConditionMask adds the comparison for one member, here the
  // suite bits.
  ULONGLONG cond = VerSetConditionMask(0, VER_SUITENAME, VER_AND);

  SetLastError(0);
  EXPECT_FALSE(Verify(want, VER_SUITENAME, cond));
  // ERROR_OLD_WIN_VERSION means the request was well formed and the machine doesn't meet it.
  // Malformed requests give ERROR_INVALID_PARAMETER, as a later test shows.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_OLD_WIN_VERSION);

  HlcsSetMachineValue("terminal_server", "1");
  EXPECT_TRUE(Verify(want, VER_SUITENAME, cond));

  // VER_AND needs every bit, VER_OR any one.
  HlcsSetMachineValue("terminal_server", "0");
  want.wSuiteMask = VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS;
  // The machine now has the single-user bit but not the terminal bit: one of the two wanted bits
  // is missing for VER_AND, and one is enough for VER_OR.
  EXPECT_FALSE(Verify(want, VER_SUITENAME, cond));
  EXPECT_TRUE(Verify(want, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_OR)));
}

// The first member that differs decides, from major to minor to service pack. Version 5.2 fails
// ">= 6.0" on the major number although its minor is larger. Against 5.0 with pack 3, server50
// ties on 5.0, so its pack 4 decides and passes; against pack 5 it fails.
TEST_F(Version, VersionNumbersCompareAsOneNumber) {
  struct Case {
    const Machine* machine;  // null: the default 10.0 workstation
    DWORD major, minor;
    WORD spMajor;
    DWORD typeMask;
    BYTE cond;
    bool expect;
  };
  const DWORD kMajMin = VER_MAJORVERSION | VER_MINORVERSION;
  const Case cases[] = {
      {nullptr, 6, 1, 0, kMajMin, VER_GREATER_EQUAL, true},  // 10.0 >= 6.1 although 0 < 1
      {&kTerminal52, 6, 0, 0, kMajMin, VER_GREATER_EQUAL, false},
      {&kTerminal52, 5, 1, 0, kMajMin, VER_GREATER_EQUAL, true},
      {&kTerminal52, 5, 2, 0, kMajMin, VER_EQUAL, true},
      {&kTerminal52, 5, 2, 0, kMajMin, VER_GREATER, false},
      {&kServer50, 5, 0, 3, kMajMin | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL, true},
      {&kServer50, 5, 0, 5, kMajMin | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL, false},
      {&kServer50, 5, 1, 0, kMajMin, VER_LESS, true},
      {&kWin98, 5, 0, 0, VER_MAJORVERSION, VER_LESS_EQUAL, true},
  };
  for (const auto& c : cases) {
    // Every row sets its machine again, the default one included, because the previous row's
    // values would otherwise still apply.
    if (c.machine) Use(*c.machine);
    else Use({"default", "10", "0", "19045", "2", "1", "", "0"});
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = c.major;
    want.dwMinorVersion = c.minor;
    want.wServicePackMajor = c.spMajor;
    ULONGLONG cond = 0;
    // Each member named in the type mask gets the same comparison. Members outside it get none,
    // and their values in the structure don't take part.
    for (DWORD bit : {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR})
      if (c.typeMask & bit) VER_SET_CONDITION(cond, bit, c.cond);
    // The BOOL result is reduced to true or false first, since a success need only be non-zero.
    EXPECT_EQ(Verify(want, c.typeMask, cond) != 0, c.expect)
        << (c.machine ? c.machine->name : "default") << " against " << c.major << "." << c.minor << " sp" << c.spMajor;
  }
}

TEST_F(Version, ProductTypePlatformAndBadRequests) {
  Use(kTerminal52);
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.wProductType = VER_NT_SERVER;
  want.dwPlatformId = VER_PLATFORM_WIN32_NT;
  ULONGLONG cond = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
  EXPECT_TRUE(Verify(want, VER_PRODUCT_TYPE, cond));
  want.wProductType = VER_NT_WORKSTATION;
  EXPECT_FALSE(Verify(want, VER_PRODUCT_TYPE, cond));
  // The machine's value stands on the left of the comparison: its server type 3 is greater than
  // the wanted workstation type 1.
  EXPECT_TRUE(Verify(want, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_GREATER)));
  EXPECT_TRUE(Verify(want, VER_PLATFORMID, VerSetConditionMask(0, VER_PLATFORMID, VER_EQUAL)));

  // No member, a member without a condition, or VER_AND on a number is a bad request.
  struct Bad {
    // The last row covers the reverse mix-up: suite bits take VER_AND or VER_OR, so VER_EQUAL is
    // refused for them.
    DWORD typeMask;
    ULONGLONG cond;
  } bad[] = {
      {0, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)},
      {VER_MAJORVERSION | VER_MINORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)},
      {VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_AND)},
      {VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_EQUAL)},
  };
  for (const auto& b : bad) {
    SetLastError(0);
    EXPECT_FALSE(Verify(want, b.typeMask, b.cond));
    // The error separates these from unmet requirements. In the second row the minor version is
    // asked for but only the major one has a comparison, so the request fails before any numbers
    // count.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(VerifyVersionInfoW(nullptr, VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)));
}

}  // namespace
