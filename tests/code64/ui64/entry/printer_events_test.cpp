// The printer events and the driver upgrade as the spooler sends them: a new printer, a connection added and
// deleted, a driver installed anew, and the identity the driver's work runs under.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../ui_printer_fixture.h"
#include "hlcs/security_test.h"
#include "standin_test/call_log.h"
#include "setup/driver_paths.h"
#include "storage/ini.h"
#include "storage/printer_info.h"

namespace hlcs::test {
namespace {

using standin::test::CallLogLines;
using standin::test::kJobCodeLibrary;
using standin::test::StartCallLog;
using EventFn = BOOL(WINAPI*)(LPWSTR, INT, DWORD, LPARAM);
using UpgradeFn = BOOL(WINAPI*)(DWORD, LPBYTE);

class PrinterEvents : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    event_ = Export<EventFn>("DrvPrinterEvent");
    upgrade_ = Export<UpgradeFn>("DrvUpgradePrinter");
    ASSERT_NE(event_, nullptr);
    ASSERT_NE(upgrade_, nullptr);
  }
  static std::u16string Text(HANDLE printer, const char16_t* name) {
    char16_t buffer[261] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(buffer), sizeof buffer - 2,
                        &needed) != ERROR_SUCCESS)
      return u"<none>";
    return buffer;
  }
  static bool Has(HANDLE printer, const char16_t* name) {
    BYTE buffer[64];
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buffer, sizeof buffer, &needed);
    return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
  }
  static std::u16string SharedIni(HANDLE printer) {
    char16_t path[260] = {};
    EXPECT_TRUE(ui::GetPrinterSettingsIniPath(path, 0, 0, printer, nullptr));
    return path;
  }
  static std::u16string Key(const std::u16string& ini, const char16_t* section, const char16_t* key) {
    char16_t text[261] = {};
    core::IniGetString(section, key, u"<none>", text, 261, ini.c_str());
    return text;
  }
  // The printer's mark that its batch installation is done (1) or not (0).
  void MarkBatchInstallDone(DWORD done) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BatchInstallDone"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&done), sizeof done),
              DWORD(ERROR_SUCCESS));
  }
  // A printer "Queue" on the emulated server \\SRV and its UNC name.
  std::u16string AddServerPrinter() {
    EXPECT_TRUE(hlcs::test::AddServerQueue(u"\\\\SRV", u"Queue")) << GetLastError();
    return u"\\\\SRV\\Queue";
  }

  EventFn event_ = nullptr;
  UpgradeFn upgrade_ = nullptr;
};

TEST_F(PrinterEvents, AddingAPrinterInitialisesItAsTheSpoolerDoes) {
  // The spooler's INITIALIZE ran when the fixture added the printer.
  EXPECT_EQ(Text(printer_, u"HLCSPrinterName"), u"Office");
  EXPECT_EQ(Text(printer_, u"DriverName"), u"HLCS TV15C170");
  EXPECT_TRUE(Has(printer_, u"BidiFlag"));
  EXPECT_TRUE(Has(printer_, u"BidiFunc"));
  EXPECT_TRUE(Has(printer_, u"SPLUserModePrinterDriver"));
  const std::u16string ini = SharedIni(printer_);
  EXPECT_NE(Key(ini, u"PrinterInformation", u"TALVOINFO"), u"<none>");
  // Outside per-user mode no stamp is written.
  EXPECT_EQ(Key(ini, u"Office", u"DrvInstTime"), u"<none>");
  // The directory-service values the spooler keeps.
  char16_t name[64] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataExW(printer_, u"DsSpooler", u"printerName", &type, reinterpret_cast<LPBYTE>(name),
                              sizeof name, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(name), u"Office");
}

TEST_F(PrinterEvents, InitializeSkipsABatchInstalledPrinterAndRepeatsToTheSameState) {
  const std::u16string ini = SharedIni(printer_);
  const std::u16string first = Key(ini, u"PrinterInformation", u"TALVOINFO");
  ASSERT_TRUE(event_(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(Key(ini, u"PrinterInformation", u"TALVOINFO"), first);
  EXPECT_EQ(Text(printer_, u"HLCSPrinterName"), u"Office");

  ASSERT_NO_FATAL_FAILURE(MarkBatchInstallDone(1));
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"HLCSPrinterName")), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(event_(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_FALSE(Has(printer_, u"HLCSPrinterName"));
}

TEST_F(PrinterEvents, InitializeLeavesAPrinterTheInstallerSetsUpToItsFirstUse) {
  char16_t installer[core::kPathChars] = {};
  ASSERT_TRUE(ui::GetInstallerIniPathInto(installer, core::kPathChars));
  ASSERT_TRUE(core::IniWriteString(u"Office", u"SetOwnerID", u"owner", installer));
  // Not batch-installed yet; the printer's initialisation would write its name again.
  ASSERT_NO_FATAL_FAILURE(MarkBatchInstallDone(0));
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"HLCSPrinterName")), DWORD(ERROR_SUCCESS));
  EXPECT_TRUE(event_(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_FALSE(Has(printer_, u"HLCSPrinterName"));
  // Without the installer's section the printer is initialised.
  ASSERT_TRUE(core::IniWriteString(u"Office", nullptr, nullptr, installer));
  EXPECT_TRUE(event_(name_.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(Text(printer_, u"HLCSPrinterName"), u"Office");
}

TEST_F(PrinterEvents, EventResultsAndTheUpgradeLevel) {
  std::u16string missing = u"No such printer";
  EXPECT_FALSE(event_(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_FALSE(event_(missing.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
  EXPECT_TRUE(event_(missing.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
  EXPECT_TRUE(event_(missing.data(), PRINTER_EVENT_DELETE, 0, 0));
  for (INT other : {5, 6, 7, 99}) EXPECT_TRUE(event_(name_.data(), other, 0, 0)) << other;

  DRIVER_UPGRADE_INFO_1 info{name_.data(), nullptr};
  SetLastError(0);
  EXPECT_FALSE(upgrade_(2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(upgrade_(1, nullptr));
  DRIVER_UPGRADE_INFO_1 gone{missing.data(), nullptr};
  EXPECT_FALSE(upgrade_(1, reinterpret_cast<LPBYTE>(&gone)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(PrinterEvents, ADriverInstalledAnewUpgradesItsPrinters) {
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"SPLUserModePrinterDriver")), DWORD(ERROR_SUCCESS));
  DWORD needed = 0;
  GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &needed);
  std::vector<uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed));
  // Copies kept for client-side rendering: a section of the installer INI and a job-code value of the user.
  char16_t installer[core::kPathChars] = {};
  ASSERT_TRUE(ui::GetInstallerIniPathInto(installer, core::kPathChars));
  ASSERT_TRUE(core::IniWriteString(u"\\\\CSR|SRV\\Office", u"k", u"1", installer));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\JOBCODE\\JCUserName", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            LONG(ERROR_SUCCESS));
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"\\\\CSR|SRV\\Office", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
            LONG(ERROR_SUCCESS));
  auto copiesKept = [&] {
    DWORD value = 0, size = sizeof value;
    const bool named = RegQueryValueExW(key, u"\\\\CSR|SRV\\Office", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                        &size) == ERROR_SUCCESS;
    return std::make_pair(Key(installer, u"\\\\CSR|SRV\\Office", u"k") == u"1", named);
  };
  // The same driver registered again without new files changes nothing; copying every file again is an upgrade,
  // which also removes the copies.
  ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(buffer.data()), 0));
  EXPECT_FALSE(Has(printer_, u"SPLUserModePrinterDriver"));
  EXPECT_EQ(copiesKept(), std::make_pair(true, true));
  ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(buffer.data()), APD_COPY_ALL_FILES));
  EXPECT_TRUE(Has(printer_, u"SPLUserModePrinterDriver"));
  EXPECT_EQ(copiesKept(), std::make_pair(false, false));
  RegCloseKey(key);
}

TEST_F(PrinterEvents, AConnectionIsInitialisedAndItsMarksClearedWhenDeleted) {
  std::u16string unc = AddServerPrinter();
  ASSERT_TRUE(AddPrinterConnectionW(unc.data())) << GetLastError();
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE connection = nullptr;
  ASSERT_TRUE(OpenPrinterW(unc.data(), &connection, &use));
  const std::u16string ini = SharedIni(connection);
  EXPECT_EQ(Key(ini, unc.c_str(), u"DrvInstVersion"), u"9.00");
  // A ready connection passes the first use; the shared installation is then marked done.
  ASSERT_TRUE(StartCallLog(kJobCodeLibrary));
  ASSERT_TRUE(DeletePrinterConnectionW(unc.data()));
  EXPECT_EQ(Key(ini, unc.c_str(), u"DrvInstVersion"), u"");
  EXPECT_EQ(Key(ini, unc.c_str(), u"BatchInstallDone"), u"0");
  // The job-code library hears that the connection's job items go, in this order.
  EXPECT_EQ(CallLogLines(kJobCodeLibrary, "JobCodeNotify"),
            (std::vector<std::string>{"JobCodeNotify 2 -> 0", "JobCodeNotify 3 -> 0", "JobCodeNotify 4 -> 0",
                                      "JobCodeNotify 5 -> 0", "JobCodeNotify 8 -> 0", "JobCodeNotify 9 -> 0",
                                      "JobCodeNotify 10 -> 0"}));
  ClosePrinter(connection);

  std::u16string nowhere = u"\\\\SRV\\Nothing";
  EXPECT_FALSE(AddPrinterConnectionW(nowhere.data()));
  EXPECT_FALSE(DeletePrinterConnectionW(nowhere.data()));
}

TEST_F(PrinterEvents, DeletingThePrinterTellsTheJobCodeLibrary) {
  ASSERT_TRUE(StartCallLog(kJobCodeLibrary));
  ASSERT_TRUE(DeletePrinter(printer_));
  EXPECT_EQ(CallLogLines(kJobCodeLibrary, "JobCodeNotify"),
            (std::vector<std::string>{"JobCodeNotify 256 -> 0", "JobCodeNotify 257 -> 0", "JobCodeNotify 258 -> 0"}));
  EXPECT_EQ(CallLogLines(kJobCodeLibrary, "JobCodeClose").size(), 1u);
}

TEST_F(PrinterEvents, TheEventWorkRunsAsTheSpoolerAndTheClientComesBack) {
  HlcsSetProcessUser("alice", 1);
  std::u16string unc = AddServerPrinter();
  ASSERT_TRUE(AddPrinterConnectionW(unc.data()));
  char16_t user[64] = {};
  DWORD size = 64;
  ASSERT_TRUE(GetUserNameW(user, &size));
  EXPECT_EQ(std::u16string(user), u"alice");
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));  // no impersonation left behind
  HlcsSetProcessUser(nullptr, 0);
}

}  // namespace
}  // namespace hlcs::test
