// Job credentials at document start through the job-code stand-in: the texts it holds reach the settings, the
// settings record and the PJL header; the authentication password in its two-stage encoding; a missing or
// failing library leaves the job's credentials as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>
#include <string>

#include "gr64_fixture.h"
#include "hlcs/security_test.h"
#include "jobcode_abi.h"
#include "standin_test/jobcode.h"

namespace hlcs::test {
namespace {

using namespace hlcs::gr;
using standin::test::ClearJobCodeScript;
using standin::test::JobCodeItemAnswer;
using standin::test::JobCodeScript;
using standin::test::ScriptJobCode;
using standin::test::Utf16Bytes;
namespace S = core::Setting;


class Credentials : public GrDeviceTest {
 protected:
  void TearDown() override {
    ClearJobCodeScript();
    GrDeviceTest::TearDown();
  }
  // A script whose library holds these texts by kind.
  static JobCodeScript Holding(std::map<DWORD, std::u16string> texts) {
    JobCodeScript script;
    for (auto& [kind, text] : texts) script.items[kind] = JobCodeItemAnswer{.bytes = Utf16Bytes(text)};
    return script;
  }
  std::string Text(uint32_t id) {
    core::SettingRow* row = nullptr;
    auto* p = reinterpret_cast<const char*>(uintptr_t(core::GetSetting(dev_->session, id, &row)));
    return p && row ? std::string(p, strnlen(p, row->Size())) : "(none)";
  }
  // A text setting written as the core writes one: from a buffer at least as large as any text field.
  void SetText(uint32_t id, const char* text) {
    std::vector<char> field(1024, 0);
    std::memcpy(field.data(), text, std::min(std::strlen(text), field.size() - 1));
    core::SetSetting(dev_->session, id, reinterpret_cast<uintptr_t>(field.data()));
  }
  // The job's own credentials, as an application or escape would set them before the document starts.
  void SetJobTexts() {
    SetText(S::pdmUserID, "JOBUSER");
    SetText(S::pdmUserCode, "1111");
    SetText(S::wdmAuthenticationPassword, "job-password");
  }
  // Starts a document asking for the settings record (the DEVMODE part, without the authentication texts), with
  // one empty page; the port's bytes afterwards.
  std::string PrintOnePage() {
    EXPECT_TRUE(StartDocument());
    dev_->settingsRecord = 1;
    EXPECT_TRUE(DrvStartPage(&so_));
    EXPECT_TRUE(DrvSendPage(&so_));
    EXPECT_TRUE(EndDocument());
    return ReadHostFile(PortHost());
  }
};

TEST_F(Credentials, TheLibrarysTextsReachTheSettingsRecordAndThePjlHeader) {
  ASSERT_TRUE(ScriptJobCode(Holding({{1, u"4321"}, {2, u"OwnerQZ"}, {4, u"ALICE7"}, {6, u"0123"}, {8, u"5555"},
                                     {9, u"alice"}, {10, u"pw"}, {11, u"net"}})));
  ASSERT_NE(Enable(), nullptr);
  SetJobTexts();
  std::string port = PrintOnePage();
  EXPECT_EQ(Text(S::pdmUserCode), "4321");
  EXPECT_EQ(Text(S::pdmOwnerName), "OwnerQZ");
  EXPECT_EQ(Text(S::pdmUserID), "ALICE7");
  EXPECT_EQ(Text(S::pdmStoredPassword), "5555");
  EXPECT_EQ(Text(S::pdmTelNo), "") << "the telephone number is not asked for at job start";
  EXPECT_EQ(Text(S::wdmAuthenticationUserName), "alice");
  EXPECT_EQ(Text(S::wdmAuthenticationNetworkKey), "net");
  // The password: a hash written as base64 text, never the password itself.
  std::string password = Text(S::wdmAuthenticationPassword);
  EXPECT_EQ(password.size(), 44u) << password;
  EXPECT_EQ(password.find("pw"), std::string::npos);
  EXPECT_NE(PortDump().find("@PJL SET USERID = \\\"ALICE7\\\""), std::string::npos) << PortDump();
  EXPECT_NE(port.find("OwnerQZ"), std::string::npos) << "the settings record carries the library's texts";
  EXPECT_EQ(port.find("JOBUSER"), std::string::npos);
}

TEST_F(Credentials, TheSecureModeKeysThePasswordByUserNameAndNetworkKey) {
  auto encoded = [&](const char16_t* user) {
    EXPECT_TRUE(ScriptJobCode(Holding({{9, user}, {10, u"pw"}, {11, u"net"}})));
    EXPECT_NE(Enable(), nullptr);
    EXPECT_TRUE(StartDocument());
    std::string password = Text(S::wdmAuthenticationPassword);
    EXPECT_TRUE(EndDocument());
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    dev_ = nullptr;
    return password;
  };
  std::string plain = encoded(u"alice");
  EXPECT_EQ(plain, encoded(u"bob")) << "without the secure mode the key plays no part";
  DWORD secure = 1;
  std::u16string name = kGrPrinterW;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
  ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"AuthenticationSecureMode"), REG_DWORD,
                            reinterpret_cast<LPBYTE>(&secure), sizeof secure),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(admin);
  std::string alice = encoded(u"alice");
  EXPECT_EQ(alice.size(), 44u);
  EXPECT_NE(alice, plain);
  EXPECT_NE(alice, encoded(u"bob"));
}

// The credentials the library gives a job end with its device: the next device on the same printer handle, opened at
// once for a user the library holds nothing for, has none of them and its job carries none.
TEST_F(Credentials, TheLibrarysCredentialsEndWithTheirDevice) {
  ASSERT_TRUE(ScriptJobCode(Holding({{4, u"ALICE7"}, {9, u"alice"}, {10, u"pw"}})));
  ASSERT_NE(Enable(), nullptr);
  PrintOnePage();
  ASSERT_EQ(Text(S::wdmAuthenticationUserName), "alice");
  ASSERT_NE(PortDump().find("@PJL SET USERID = \\\"ALICE7\\\""), std::string::npos) << PortDump();
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
  dev_ = nullptr;
  ASSERT_TRUE(ClearJobCodeScript());  // the store of this user holds no item
  ASSERT_NE(Enable(), nullptr);
  PrintOnePage();
  EXPECT_EQ(Text(S::pdmUserID), "");
  EXPECT_EQ(Text(S::wdmAuthenticationUserName), "");
  EXPECT_EQ(Text(S::wdmAuthenticationPassword), "");
  EXPECT_EQ(PortDump().find("ALICE7"), std::string::npos) << PortDump();
}

// Whatever keeps the library from answering leaves the job's own credentials; a failing item only its own.
TEST_F(Credentials, AMissingOrRefusingLibraryLeavesTheJobsCredentials) {
  struct Case {
    const char* what;
    JobCodeScript script;
    bool remove;
  } cases[] = {
      {"refuses its load", {.refuseLoad = true}, false},
      {"gives no interface 517", {.errors = {{"JCGetInterface:517", ERROR_REVISION_MISMATCH}}}, false},
      {"gives no interface 642", {.errors = {{"JCGetInterface:642", ERROR_NOT_SUPPORTED}}}, false},
      {"opens no handle", {.errors = {{"JobCodeOpen", ERROR_ACCESS_DENIED}}}, false},
      {"is missing", {}, true},
  };
  std::string library = DriverDirHost() + "/TALJC64.DLL";
  for (auto& c : cases) {
    c.script.items = Holding({{1, u"4321"}, {4, u"ALICE7"}, {10, u"pw"}}).items;
    ASSERT_TRUE(ScriptJobCode(c.script)) << c.what;
    if (c.remove) std::filesystem::remove(library);
    ASSERT_NE(Enable(), nullptr) << c.what;
    SetJobTexts();
    std::string port = PrintOnePage();
    EXPECT_EQ(Text(S::pdmUserID), "JOBUSER") << c.what;
    EXPECT_EQ(Text(S::pdmUserCode), "1111") << c.what;
    EXPECT_EQ(Text(S::wdmAuthenticationPassword), "job-password") << c.what;
    EXPECT_NE(PortDump().find("@PJL SET USERID = \\\"JOBUSER\\\""), std::string::npos) << c.what;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    dev_ = nullptr;
  }
}

// A job the spooler reports as "UNKNOWN"'s has no owner to go by: the logged-on user decides, and the library's
// texts are taken for the job.
TEST_F(Credentials, AnUnknownOwnerLeavesItToTheLoggedOnUser) {
  ASSERT_TRUE(ScriptJobCode(Holding({{4, u"ALICE7"}})));
  ASSERT_NE(Enable(), nullptr);
  SetJobTexts();
  ASSERT_TRUE(HlcsSetProcessUser("UNKNOWN", 0));
  job_ = SpoolJob();
  HlcsSetProcessUser(nullptr, 0);
  ASSERT_NE(job_, 0u);
  std::u16string name = u"Report";
  ASSERT_TRUE(DrvStartDoc(&so_, name.data(), job_));
  EXPECT_EQ(Text(S::pdmUserID), "ALICE7");
  EXPECT_TRUE(EndDocument());
}

TEST_F(Credentials, ItemAnswersAreCutCheckedAndFailedOneByOne) {
  JobCodeScript script = Holding({{2, u"Owner"}, {9, u"alice"}, {10, u"pw"}, {11, u"net"}});
  // A user code far longer than its field, a user id without its terminator, an item the library cannot read.
  script.items[1] = JobCodeItemAnswer{.bytes = Utf16Bytes(u"9", false), .needed = 300};
  script.items[4] = JobCodeItemAnswer{.bytes = Utf16Bytes(u"BOB", false)};
  script.errors["JobCodeGetItem:5"] = kJobCodeNoValue;
  script.items[5] = JobCodeItemAnswer{.bytes = Utf16Bytes(u"Doc")};
  ASSERT_TRUE(ScriptJobCode(script));
  ASSERT_NE(Enable(), nullptr);
  SetText(S::pdmDocumentName, "MyDoc");
  ASSERT_TRUE(StartDocument());
  EXPECT_EQ(Text(S::pdmUserCode), "99999999");
  EXPECT_EQ(Text(S::pdmUserID), "BOB");
  EXPECT_EQ(Text(S::pdmOwnerName), "Owner");
  EXPECT_EQ(Text(S::pdmDocumentName), "MyDoc");
  EXPECT_TRUE(EndDocument());
}

// The two-stage password: an answer longer than the field is cut within it; a failed stage stores it empty.
TEST_F(Credentials, ThePasswordIsCutToItsFieldOrEmptiedWhenAStageFails) {
  struct Case {
    const char* what;
    JobCodeScript script;
    std::string expected;
  } cases[] = {
      {"oversized text", {.transforms = {{kJobCodeContextText, {.bytes = {'A'}, .needed = 400}}}}, std::string(192, 'A')},
      {"first stage fails", {.errors = {{"JobCodeTransform:4", kJobCodeNoValue}}}, ""},
      {"second stage fails", {.errors = {{"JobCodeTransform:1", ERROR_INVALID_DATA}}}, ""},
      {"no context", {.errors = {{"JobCodeCreateContext", ERROR_NOT_ENOUGH_MEMORY}}}, ""},
      {"empty first answer", {.transforms = {{kJobCodeContextPlain, {.bytes = {}, .needed = 0}}}}, ""},
  };
  for (auto& c : cases) {
    c.script.items = Holding({{10, u"pw"}}).items;
    ASSERT_TRUE(ScriptJobCode(c.script)) << c.what;
    ASSERT_NE(Enable(), nullptr) << c.what;
    SetJobTexts();
    ASSERT_TRUE(StartDocument()) << c.what;
    EXPECT_EQ(Text(S::wdmAuthenticationPassword), c.expected) << c.what;
    EXPECT_TRUE(EndDocument());
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    dev_ = nullptr;
  }
}

}  // namespace
}  // namespace hlcs::test
