// The user-information file and the per-user switch in a test build of the core with build features 1 and 3 on:
// the special settings a session's stored settings take from them.
#include <gtest/gtest.h>

#include <string>

#include "hlcs/security_test.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/features.h"

namespace hlcs::test {
namespace {

using namespace core;

constexpr char16_t kModelIni[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15D172.ini";
constexpr char16_t kSwitchKey[] = u"SOFTWARE\\TALVO\\DRIVER\\SETTINGS";

class UserInformationBuild : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    HlcsSetProcessUser("alice", 0);
  }
  void TearDown() override {
    HlcsSetProcessUser(nullptr, 0);
    PrinterTest::TearDown();
  }
  // The specials of a new session: wdmSpecial1 ... wdmSpecial4.
  std::vector<uint64_t> Specials() {
    auto* s = FullSession(printer_);
    EXPECT_NE(s, nullptr);
    if (!s) return {};
    std::vector<uint64_t> out;
    for (uint32_t id = Setting::wdmSpecial1; id <= Setting::wdmSpecial4; ++id) out.push_back(GetSetting(s, id));
    return out;
  }
  static void NameFile(const char16_t* name) {
    WritePrivateProfileStringW(kLocalPrinter, u"UserInfomationFile", name, kModelIni);
  }
  static void SetSwitch(const DWORD* enabled) {
    RegDeleteKeyW(HKEY_CURRENT_USER, kSwitchKey);
    if (!enabled) return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSwitchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LONG(ERROR_SUCCESS));
    RegSetValueExW(key, u"Enabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(enabled), sizeof *enabled);
    RegCloseKey(key);
  }
};

// Each feature that is on takes "Function" k + 1 of the section the file chooses; the others stay 0, and the
// per-user switch decides wdmSpecial2 whatever the file says.
TEST_F(UserInformationBuild, TheChosenSectionFillsTheSpecialsOfTheFeaturesOn) {
  ASSERT_TRUE(IsBuildFeature(BuildFeature::PerUserSwitch));
  ASSERT_TRUE(IsBuildFeature(3));
  WriteHostFile(root_.Host("c/Windows/userinfo.ini"),
                "[Common]\r\nSectionName=Printer\r\n"
                "[alice]\r\nFunction1=11\r\nFunction2=12\r\nFunction4=14\r\n"
                "[Office HLCS 1]\r\nFunction1=21\r\nFunction2=22\r\nFunction4=24\r\n"
                "[HLCS TV15C170]\r\nFunction4=34\r\n");
  NameFile(u"%SYSTEMROOT%\\userinfo.ini");
  EXPECT_EQ(Specials(), (std::vector<uint64_t>{0, 0, 0, 24}));
  struct Case {
    const char* sectionName;
    uint64_t special4;
  } const cases[] = {{"user", 14}, {"Driver", 34}, {"PRINTER", 24}, {"Somebody", 0}, {"", 0}};
  for (const Case& c : cases) {
    WritePrivateProfileStringW(u"Common", u"SectionName", W(c.sectionName).c_str(), u"C:\\Windows\\userinfo.ini");
    EXPECT_EQ(Specials(), (std::vector<uint64_t>{0, 0, 0, c.special4})) << c.sectionName;
  }
  // A file named from the system drive; no file named at all.
  WritePrivateProfileStringW(u"Common", u"SectionName", u"User", u"C:\\Windows\\userinfo.ini");
  WriteHostFile(root_.Host("c/info/userinfo.ini"), "[Common]\r\nSectionName=User\r\n[alice]\r\nFunction4=44\r\n");
  NameFile(u"%SystemDrive%\\info\\userinfo.ini");
  EXPECT_EQ(Specials(), (std::vector<uint64_t>{0, 0, 0, 44}));
  NameFile(nullptr);
  EXPECT_EQ(Specials(), (std::vector<uint64_t>{0, 0, 0, 0}));
}

TEST_F(UserInformationBuild, ThePerUserSwitch) {
  struct Case {
    const char* name;
    bool present;
    DWORD enabled;
    uint64_t special2;
  } const cases[] = {{"on", true, 1, 2}, {"off", true, 0, 1}, {"other", true, 7, 0}, {"missing", false, 0, 0}};
  for (const Case& c : cases) {
    SetSwitch(c.present ? &c.enabled : nullptr);
    EXPECT_EQ(Specials()[1], c.special2) << c.name;
  }
}

}  // namespace
}  // namespace hlcs::test
