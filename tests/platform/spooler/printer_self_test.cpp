// The identity a driver's printer-event work runs under, and the directory-service names the spooler keeps.
#include <gtest/gtest.h>

#include <string>

#include "hlcs/security_test.h"
#include "spooler_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

std::u16string UserName() {
  char16_t user[64] = {};
  DWORD size = 64;
  return GetUserNameW(user, &size) ? std::u16string(user) : u"<none>";
}

class PrinterSelf : public SysRootTest {
 protected:
  void TearDown() override {
    RevertToSelf();
    HlcsSetProcessUser(nullptr, 0);
  }
};

TEST_F(PrinterSelf, TheSpoolerAccountAndBackToTheClient) {
  HlcsSetProcessUser("alice", 0);
  // A thread acting as the process comes back to the process's identity, without an impersonation.
  HANDLE token = RevertToPrinterSelf();
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(UserName(), u"SYSTEM");
  ASSERT_TRUE(ImpersonatePrinterClient(token));
  EXPECT_EQ(UserName(), u"alice");
  HANDLE thread = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &thread));
  // A thread impersonating a client gets that client back.
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  HlcsSetProcessUser("bob", 0);
  token = RevertToPrinterSelf();
  EXPECT_EQ(UserName(), u"SYSTEM");
  ASSERT_TRUE(ImpersonatePrinterClient(token));
  EXPECT_EQ(UserName(), u"alice");
  EXPECT_FALSE(ImpersonatePrinterClient(token));  // the token was closed
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

class DsNames : public SpoolerTest {};

TEST_F(DsNames, EveryPrinterCarriesItsNameAndServer) {
  auto text = [](HANDLE h, const char16_t* name) {
    char16_t buffer[64] = {};
    DWORD type = 0, needed = 0;
    return GetPrinterDataExW(h, u"DsSpooler", name, &type, reinterpret_cast<LPBYTE>(buffer), sizeof buffer,
                             &needed) == ERROR_SUCCESS
               ? std::u16string(buffer)
               : u"<none>";
  };
  HANDLE h = OpenSample();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(text(h, u"printerName"), W(kSamplePrinter));
  char16_t computer[64] = {};
  DWORD size = 64;
  ASSERT_TRUE(GetComputerNameW(computer, &size));
  EXPECT_EQ(text(h, u"shortServerName"), std::u16string(computer));
  // A rename carries the name along.
  std::u16string renamed = u"Renamed";
  PRINTER_INFO_2W info{};
  info.pPrinterName = renamed.data();
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  EXPECT_EQ(text(h, u"printerName"), u"Renamed");
  ClosePrinter(h);
}

}  // namespace
}  // namespace hlcs::test
