// The data folder from the machine registry and from a connection's client value, the profile
// lookup through UserEnv.dll, the companion applications and the terminal-server probe's answers.
#include <gtest/gtest.h>
#include <string>

#include "hlcs/module_test.h"
#include "printer_fixture.h"
#include "storage/paths.h"
#include "storage/platform_services.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

using namespace hlcs::core;

namespace {

std::u16string Str(const char16_t* s) { return s ? s : u"(null)"; }

class MachineFoldersTest : public hlcs::test::PrinterTest {
 protected:
  void TearDown() override {
    HlcsSetSystemModuleAbsent("UserEnv.dll", FALSE);
    HlcsUnregisterFakeModule("TV00C150.dll");
    PrinterTest::TearDown();
  }
  static bool SetHklm(const char16_t* key, const char16_t* value, DWORD type, const void* data, DWORD bytes) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
      return false;
    LSTATUS rc = RegSetValueExW(h, value, 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
  }
  static bool SetDataFolderValue(const std::u16string& text, DWORD type = REG_SZ, DWORD bytes = 0) {
    return SetHklm(u"SOFTWARE\\TALVO\\HlcsDrv", u"_HLCSDirectory", type, text.c_str(),
                   bytes ? bytes : static_cast<DWORD>((text.size() + 1) * 2));
  }
  static void MakeFolder(const std::u16string& path) { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)); }
};

TEST_F(MachineFoldersTest, RegistryValueComesBeforeTheSystemDrive) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  char16_t buf[260];
  ASSERT_TRUE(SetDataFolderValue(u"D:\\hlcsdata"));
  EXPECT_EQ(11u, GetDataFolder(s, buf, 260));
  EXPECT_EQ(u"D:\\hlcsdata", Str(buf));
  EXPECT_EQ(u"D:\\hlcsdata\\TV15D170.ini", Str(hlcs::core::DataFolderFile(s, buf, 260, u"TV15D170.ini")));
  // The type is ignored, and a value without terminator is read as the text it holds.
  ASSERT_TRUE(SetDataFolderValue(u"E:\\bin", REG_BINARY, 12));
  EXPECT_EQ(6u, GetDataFolder(s, buf, 260));
  EXPECT_EQ(u"E:\\bin", Str(buf));
  // An empty value, or one that does not fit, falls through to the system drive.
  ASSERT_TRUE(SetDataFolderValue(u""));
  EXPECT_EQ(8u, GetDataFolder(s, buf, 260));
  ASSERT_TRUE(SetDataFolderValue(u"D:\\" + std::u16string(40, u'd')));
  EXPECT_EQ(8u, GetDataFolder(s, buf, 20));
  EXPECT_EQ(u"C:\\_hlcs", Str(buf));
}

TEST_F(MachineFoldersTest, ConnectionClientValueNamingAnExistingFolder) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  SettingsSession* s = Session(conn);
  ASSERT_NE(nullptr, s);
  ASSERT_TRUE(SetDataFolderValue(u"D:\\hlcsdata"));
  MakeFolder(u"C:\\Windows\\spooldata");
  char16_t buf[260];
  ASSERT_TRUE(SetString(conn, u"_HLCSDirectoryClient", u"%SystemRoot%\\spooldata"));
  EXPECT_GT(GetDataFolder(s, buf, 260), 0u);
  EXPECT_EQ(u"C:\\Windows\\spooldata\\_hlcs", Str(buf));
  MakeFolder(u"C:\\share");
  ASSERT_TRUE(SetString(conn, u"_HLCSDirectoryClient", u"C:\\share\\"));
  EXPECT_GT(GetDataFolderEx(s, buf, 260, nullptr), 0u);
  EXPECT_EQ(u"C:\\share\\_hlcs", Str(buf));
  // A folder that is not there: the registry value answers.
  ASSERT_TRUE(SetString(conn, u"_HLCSDirectoryClient", u"C:\\gone"));
  EXPECT_GT(GetDataFolder(s, buf, 260), 0u);
  EXPECT_EQ(u"D:\\hlcsdata", Str(buf));
  // The same printer seen locally never reads its client value.
  SettingsSession* local = Session(printer_);
  ASSERT_NE(nullptr, local);
  ASSERT_TRUE(SetString(printer_, u"_HLCSDirectoryClient", u"C:\\share"));
  EXPECT_GT(GetDataFolder(local, buf, 260), 0u);
  EXPECT_EQ(u"D:\\hlcsdata", Str(buf));
}

TEST_F(MachineFoldersTest, WithoutUserEnvThePerUserFolderIsBelowTheDataFolder) {
  ASSERT_TRUE(HlcsSetSystemModuleAbsent("UserEnv.dll", TRUE));
  char16_t buf[260];
  EXPECT_EQ(0, GetUserProfileDirEx(buf, 260, printer_, 1, nullptr));
  EXPECT_EQ(1, GetUserProfileDir(buf, 260, printer_));
  EXPECT_EQ(u"C:\\_hlcs", Str(buf));
  EXPECT_GT(GetUserIniFolderOfPrinter(buf, 260, printer_), 0u);
  EXPECT_EQ(u"C:\\_hlcs\\_hlcs", Str(buf));
}

// A session asks the registry once while it is in use; a session taken again from the cache asks anew, so that
// a tool another process installed meanwhile shows.
TEST_F(MachineFoldersTest, CompanionAnswerIsKeptWhileTheSessionIsInUse) {
  const char16_t* key = u"Software\\TALVO\\WorkMosaic\\Preview";
  DWORD one = 1, zero = 0;
  ASSERT_TRUE(SetHklm(key, u"VERSION", REG_DWORD, &zero, 4));
  HlcsSetTickCount(1000);  // the parked session does not expire while the test runs
  SettingsSession* s = OpenSettingsSession(printer_, printer_, 0, kKindConstraint);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(0, IsCompanionToolInstalled(s, kCompanionPreview));
  ASSERT_EQ(0, hlcs::test::RunInChild([&] {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) return 1;
    LSTATUS rc = RegSetValueExW(h, u"VERSION", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? 0 : 2;
  }));
  EXPECT_EQ(0, IsCompanionToolInstalled(s, kCompanionPreview));  // the answer of this use
  EXPECT_EQ(1, IsCompanionToolInstalled(nullptr, kCompanionPreview));
  CloseSettingsSession(s);  // parked in the cache
  SettingsSession* again = OpenSettingsSession(printer_, printer_, 0, kKindConstraint);
  ASSERT_EQ(s, again);
  EXPECT_EQ(1, IsCompanionToolInstalled(again, kCompanionPreview));
  DestroySettingsSession(again, CloseMode::Free);
  PurgeSessionCache(1);
  HlcsReleaseTickCount();
}

TEST_F(MachineFoldersTest, CompanionApplications) {
  struct Case {
    int selector;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {{2, u"Software\\TALVO\\WorkMosaic\\GatherDesk", u"INSTALL_COUNT"},
               {8, u"Software\\TALVO\\WorkMosaic\\Preview", u"VERSION"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(0, IsCompanionToolInstalled(nullptr, c.selector));  // no key
    DWORD one = 3, zero = 0;
    ASSERT_TRUE(SetHklm(c.key, c.value, REG_DWORD, &zero, 4));
    EXPECT_EQ(0, IsCompanionToolInstalled(nullptr, c.selector));
    ASSERT_TRUE(SetHklm(c.key, c.value, REG_DWORD, &one, 4));
    EXPECT_EQ(1, IsCompanionToolInstalled(nullptr, c.selector));
    std::u16string text = u"12345";  // 12 bytes: longer than the 4 the value is read into
    ASSERT_TRUE(SetHklm(c.key, c.value, REG_SZ, text.c_str(), 12));
    EXPECT_EQ(0, IsCompanionToolInstalled(nullptr, c.selector));
    uint8_t little = 1;
    ASSERT_TRUE(SetHklm(c.key, c.value, REG_BINARY, &little, 1));
    EXPECT_EQ(1, IsCompanionToolInstalled(nullptr, c.selector));
  }
  uint32_t v = 0;
  EXPECT_EQ(1, ReadHklmValue(u"Software\\TALVO\\WorkMosaic\\Preview", u"VERSION", &v, 4));
  EXPECT_EQ(0, ReadHklmValue(u"Software\\TALVO\\Missing", u"VERSION", &v, 4));
  EXPECT_EQ(0, ReadHklmValue(nullptr, u"VERSION", &v, 4));
}

int ProbeAnswersTwo() { return 2; }

TEST_F(MachineFoldersTest, TerminalServerProbeWithoutEntryOrWithAnotherAnswer) {
  HlcsSetMachineValue("terminal_server", "1");
  ASSERT_TRUE(HlcsRegisterFakeModule("TV00C150.dll", nullptr, 0));
  EXPECT_EQ(0, IsTerminalServerDriver(printer_));
  HLCS_FAKE_EXPORT two{"_IsTSE_WMICOM_HLCS_Printer_Driver", reinterpret_cast<FARPROC>(&ProbeAnswersTwo)};
  ASSERT_TRUE(HlcsRegisterFakeModule("TV00C150.dll", &two, 1));
  EXPECT_EQ(0, IsTerminalServerDriver(printer_));  // only 1 means a terminal server
}

}  // namespace
