// Printer information, the session's cached printer facts and the operating-system, terminal-server
// and administrator tests, on an emulated machine with an installed printer.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

#include "base/memory.h"
#include "hlcs/security_test.h"
#include "printer_fixture.h"
#include "session/session_open.h"
#include "storage/platform_services.h"
#include "storage/printer_info.h"
#include "win/file.h"
#include "win/security.h"

using namespace hlcs::core;

namespace {

HANDLE Bogus() { return reinterpret_cast<HANDLE>(0x7777); }

class PrinterInfoTest : public hlcs::test::PrinterTest {};

TEST_F(PrinterInfoTest, InformationBlocksAreOwnedCopiesOrNone) {
  auto* pi = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
  ASSERT_NE(nullptr, pi);
  EXPECT_EQ(std::u16string(hlcs::test::kLocalPrinter), pi->pPrinterName);
  EXPECT_EQ(nullptr, pi->pServerName);
  FreeMem(pi);
  auto* di = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer_, 3));
  ASSERT_NE(nullptr, di);
  EXPECT_EQ(std::u16string(hlcs::test::kDriverDir) + u"hlcsgr.dll", di->pDriverPath);
  FreeMem(di);
  char16_t* name = GetPrinterNameCopy(printer_);
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(std::u16string(hlcs::test::kLocalPrinter), name);
  FreeMem(name);
  // Invalid and closed handles answer none (the sanitizer build sees any leaked block).
  EXPECT_EQ(nullptr, GetPrinterInfo(Bogus(), 2));
  EXPECT_EQ(nullptr, GetDriverInfo(nullptr, 3));
  HANDLE closed = Open(hlcs::test::kLocalPrinter);
  ClosePrinter(closed);
  EXPECT_EQ(nullptr, GetPrinterInfo(closed, 2));
  EXPECT_EQ(nullptr, GetPrinterNameCopy(closed));
  // A refused allocation between the two calls answers none as well.
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(nullptr, GetPrinterInfo(printer_, 2));
  HlcsFailAllocations(0, 0);
}

// An answer larger than the first block tried is fetched whole at the size the spooler asks for.
TEST_F(PrinterInfoTest, ALargeAnswerIsFetchedWhole) {
  auto* pi = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
  ASSERT_NE(nullptr, pi);
  std::u16string comment(6000, u'c');
  comment.back() = u'e';
  pi->pComment = comment.data();
  ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(pi), 0)) << GetLastError();
  FreeMem(pi);
  pi = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
  ASSERT_NE(nullptr, pi);
  EXPECT_EQ(comment, pi->pComment);
  EXPECT_EQ(std::u16string(hlcs::test::kLocalPrinter), pi->pPrinterName);
  FreeMem(pi);
}

TEST_F(PrinterInfoTest, ConnectionStateIsAskedOnceAndKeptInTheSession) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  EXPECT_EQ(1, IsConnectionByHandle(conn));
  EXPECT_EQ(1, IsConnectionPrinterOfHandle(conn));
  EXPECT_EQ(0, IsConnectionByHandle(printer_));
  EXPECT_EQ(0, IsConnectionByInfo(nullptr));

  // A session opened without printer facts learns them on the first question.
  SettingsSession* s = Session(Bogus());
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0u, s->work->connectionState);
  EXPECT_EQ(0, IsConnectionPrinter(s));  // no information: no answer kept
  EXPECT_EQ(0u, s->work->connectionState);
  s->printer = conn;
  EXPECT_EQ(1, IsConnectionPrinter(s));
  EXPECT_EQ(1u, s->work->connectionState);
  EXPECT_EQ(u"\\\\SRVLONGNAME\\Queue", std::u16string(s->work->rawPrinterName));
  s->printer = Bogus();  // the spooler is not asked again
  EXPECT_EQ(1, IsConnectionPrinter(s));
}

TEST_F(PrinterInfoTest, AttributesAreFetchedOnceWhenUnknown) {
  SettingsSession* s = Session(Bogus());
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0u, HasPrinterAttribute(s, PRINTER_ATTRIBUTE_LOCAL));
  s->printer = printer_;
  EXPECT_EQ(static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL), HasPrinterAttribute(s, PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_EQ(0, IsBidiEnabledPrinter(s));
  EXPECT_EQ(2u, s->work->connectionState);

  PRINTER_INFO_2W info{};
  std::u16string name = u"Bidi";
  info.pPrinterName = name.data();
  info.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
  SettingsSession* bidi = Session(Bogus(), kKindConstraint, &info);
  ASSERT_NE(nullptr, bidi);
  EXPECT_EQ(1, IsBidiEnabledPrinter(bidi));
  EXPECT_EQ(0u, HasPrinterAttribute(bidi, 0));
  EXPECT_EQ(0u, HasPrinterAttribute(nullptr, PRINTER_ATTRIBUTE_ENABLE_BIDI));
}

TEST_F(PrinterInfoTest, OperatingSystemTests) {
  struct Case {
    int major, minor, platform, product;
    int nt5, vista, win9x, win98, server;
  } cases[] = {
      {10, 0, 2, 1, 1, 1, 0, 0, 1}, {6, 0, 2, 1, 1, 1, 0, 0, 1}, {5, 2, 2, 3, 1, 0, 0, 0, 1},
      {5, 2, 2, 1, 1, 0, 0, 0, 0},  {5, 1, 2, 1, 1, 0, 0, 0, 0}, {5, 0, 2, 2, 1, 0, 0, 0, 0},
      {4, 10, 1, 1, 2, 0, 1, 1, 0}, {4, 0, 1, 1, 2, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " platform " + std::to_string(c.platform));
    SetOs(c.major, c.minor, c.product);
    HlcsSetMachineValue("os.platform", std::to_string(c.platform).c_str());
    EXPECT_EQ(c.nt5 == 1, IsNt5OrLater() != 0);
    EXPECT_EQ(c.vista, IsVistaOrLater());
    EXPECT_EQ(c.win9x, IsWin9x());
    EXPECT_EQ(c.win98, IsWin98OrMe());
    EXPECT_EQ(c.server, IsServer2003OrVistaLater());
    OSVERSIONINFOW v;
    v.dwOSVersionInfoSize = 1;
    ASSERT_TRUE(GetOsVersion(&v));
    EXPECT_EQ(static_cast<DWORD>(c.major), v.dwMajorVersion);
  }
  // The Windows 2000 answer is kept for the process.
  SetOs(10, 0);
  EXPECT_EQ(1, IsNt5OrLater());
  HlcsSetMachineValue("os.major", "4");
  EXPECT_EQ(1, IsNt5OrLater());
}

TEST_F(PrinterInfoTest, TerminalServerWithoutHandleOrOnOlderSystemsAsksTheSuite) {
  HlcsSetMachineValue("terminal_server", "1");
  EXPECT_EQ(1, IsTerminalServerDriver(nullptr));
  SetOs(5, 1);  // XP: the suite decides even with a handle
  EXPECT_EQ(1, IsTerminalServerDriver(printer_));
  HlcsSetMachineValue("terminal_server", "0");
  EXPECT_EQ(0, IsTerminalServerDriver(printer_));
  EXPECT_EQ(0, ProbeTerminalServerDriver(nullptr, nullptr));
}

TEST_F(PrinterInfoTest, TerminalServerProbeBesideTheDriver) {
  HlcsSetMachineValue("terminal_server", "1");
  EXPECT_EQ(1, IsTerminalServerDriver(printer_));
  HlcsSetMachineValue("terminal_server", "0");
  EXPECT_EQ(0, IsTerminalServerDriver(printer_));
  HlcsSetMachineValue("terminal_server", "1");
  // A driver directory without the probe answers 0 although the machine is a terminal server.
  std::u16string elsewhere = u"C:\\Windows\\System32\\hlcsgr.dll";
  DRIVER_INFO_3W other{};
  other.pDriverPath = elsewhere.data();
  EXPECT_EQ(0, ProbeTerminalServerDriver(printer_, &other));
  ASSERT_EQ(0, std::remove(root_.Host("c/Windows/System32/spool/drivers/x64/3/TV00C150.dll").c_str()));
  EXPECT_EQ(0, IsTerminalServerDriver(printer_));
}

TEST_F(PrinterInfoTest, TheFirstCachedTerminalServerAnswerDecidesForTheProcess) {
  HlcsSetMachineValue("terminal_server", "1");
  int first = IsTerminalServerDriverCached(printer_, nullptr);
  EXPECT_EQ(1, first);
  HlcsSetMachineValue("terminal_server", first ? "0" : "1");
  std::remove(root_.Host("c/Windows/System32/spool/drivers/x64/3/TV00C150.dll").c_str());
  EXPECT_EQ(first, IsTerminalServerCached(nullptr));
  EXPECT_EQ(first, IsTerminalServerDriverCached(printer_, nullptr));
}

TEST_F(PrinterInfoTest, AdministratorTest) {
  EXPECT_EQ(1, IsUserAdmin());
  EXPECT_EQ(1, CheckAdminIfNeeded(nullptr));
  HlcsSetProcessUser("Visitor", 0);
  EXPECT_EQ(0, IsUserAdmin());
  // The impersonation is over when the test returns.
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_TOKEN), GetLastError());

  SettingsSession* checked = Session(printer_);
  ASSERT_NE(nullptr, checked);
  EXPECT_EQ(0, CheckAdminIfNeeded(checked));
  SettingsSession* unchecked = CreateSettingsSession(printer_, printer_, 0, 4 | kFlagNoAdminCheck,
                                                           kKindConstraint, 0, nullptr, nullptr);
  ASSERT_NE(nullptr, unchecked);
  sessions_.push_back(unchecked);
  EXPECT_EQ(1, CheckAdminIfNeeded(unchecked));
  HlcsSetProcessUser(nullptr, 0);
}

}  // namespace

namespace {

// Each open takes the driver's facts as the spooler has them then: a data file another process registered for the
// driver between two opens is the model the second open reads, and the session's driver-information copy stays
// the caller's only.
TEST_F(PrinterInfoTest, EachOpenTakesTheDriversFactsAsTheyStandThen) {
  auto* di = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer_, 3));
  ASSERT_NE(nullptr, di);
  const std::u16string dataFile = di->pDataFile;
  FreeMem(di);
  // Sessions of open mode 0, which read the model.
  auto open = [&] {
    SettingsSession* s = CreateSettingsSession(printer_, printer_, 0, 0, kKindConstraint, 0, nullptr, nullptr);
    if (s) sessions_.push_back(s);
    return s;
  };
  SettingsSession* first = open();
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, first->modelImage);
  EXPECT_EQ(nullptr, first->work->driverInfo);
  EXPECT_EQ(nullptr, first->work->openDriverFacts);
  const void* firstImage = first->modelImage;

  // The same model under another name, registered for the driver by another process.
  const std::u16string copy = dataFile.substr(0, dataFile.rfind(u'.')) + u"B.dat";
  ASSERT_TRUE(CopyFileW(dataFile.c_str(), copy.c_str(), FALSE));
  ASSERT_EQ(0, hlcs::test::RunInChild([&] {
    auto* info = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer_, 3));
    if (!info) return 1;
    info->pDataFile = const_cast<LPWSTR>(copy.c_str());
    const BOOL ok = AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(info), 0);
    FreeMem(info);
    return ok ? 0 : 2;
  }));
  di = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer_, 3));
  ASSERT_NE(nullptr, di);
  EXPECT_EQ(copy, std::u16string(di->pDataFile));
  FreeMem(di);
  SettingsSession* second = open();
  ASSERT_NE(nullptr, second);
  EXPECT_NE(nullptr, second->modelImage);
  EXPECT_NE(firstImage, second->modelImage);
  EXPECT_EQ(nullptr, second->work->driverInfo);
  EXPECT_EQ(nullptr, second->work->openDriverFacts);
}

}  // namespace
