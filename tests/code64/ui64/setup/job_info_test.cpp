// Job-information fields in printer data and the job-code steps against the job-code stand-in: transfers by field
// name, clearing, the probe with a handle open, notifications and language, the write lock, set-up, document start
// and the hand-over of an installer's job information at the next full open.
#include <string>

#include "devmode/job_code.h"
#include "jobcode_abi.h"
#include "record/access.h"
#include "session/session_open.h"
#include "setup/job_info.h"
#include "setup/user_code.h"
#include "setup_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/jobcode.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;
using standin::test::CallLogLines;
using standin::test::ClearJobCodeScript;
using standin::test::JobCodeScript;
using standin::test::kJobCodeLibrary;
using standin::test::ScriptJobCode;
using standin::test::StartCallLog;

class JobInfo : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    ASSERT_TRUE(StartCallLog(kJobCodeLibrary));
  }
  std::u16string Text(SettingsSession* s, uint32_t id) {
    char16_t buffer[300] = {};
    ReadSettingString(s, FindSettingById(s, id), buffer);
    return buffer;
  }
  std::u16string Text(uint32_t id) { return Text(s_, id); }
  void SetText(uint32_t id, const char16_t* text) { WriteSettingString(s_, FindSettingById(s_, id), text); }
  // One item as the job-code library holds it.
  std::u16string Stored(uint32_t item) {
    char16_t buffer[200] = {};
    return QueryJobCodeItemForPrinter(printer_, item, kJobCodeKindText, buffer, sizeof buffer) ? buffer : u"(none)";
  }
  // The text of a printer-data value, or "(none)".
  std::u16string Data(const char16_t* name) {
    DWORD type = 0;
    std::string bytes;
    if (!Value(name, type, bytes)) return u"(none)";
    std::string ansi(bytes.c_str());
    return std::u16string(ansi.begin(), ansi.end());
  }
  size_t Calls(const char* prefix) { return CallLogLines(kJobCodeLibrary, prefix).size(); }
  void FillFields() {
    SetText(Setting::pdmUserCode, u"1234");
    SetText(Setting::pdmOwnerName, u"Owner");
    SetText(Setting::pdmJOBPassword, u"pw1");
    SetText(Setting::pdmUserID, u"uid");
    SetText(Setting::pdmDocumentName, u"Doc");
    SetText(Setting::pdmTelNo, u"555");
    SetSetting(s_, Setting::pdmTelLine, 3);
    SetText(Setting::pdmStoredPassword, u"pw2");
    SetText(Setting::wdmAuthenticationUserName, u"alice");
    SetText(Setting::wdmAuthenticationPassword, u"secret");
    SetText(Setting::wdmAuthenticationNetworkKey, u"key");
  }
};

TEST_F(JobInfo, FieldsAreKeptUnderTheirFieldNamesAndKindsWithoutASettingAreRefused) {
  FillFields();
  EXPECT_EQ(SaveJobInfoFields(s_, JobInfoMask::All), 0);
  const char16_t* written[] = {u"pdmUserCode", u"pdmOwnerName", u"pdmJOBPassword", u"pdmUserID",
                               u"pdmDocumentName", u"pdmStoredPassword", u"wdmAuthenticationUserName",
                               u"wdmAuthenticationPassword", u"wdmAuthenticationNetworkKey"};
  for (const char16_t* name : written) EXPECT_NE(Data(name), u"(none)") << U8(name);
  EXPECT_EQ(Data(u"pdmTelNo"), u"(none)");
  EXPECT_EQ(Data(u"pdmTelLine"), u"(none)");
  EXPECT_EQ(Data(u"pdmOwnerName"), u"Owner");

  // Cleared in the record only; the printer data brings them back.
  EXPECT_EQ(ClearJobInfoFields(s_, JobInfoMask::All | 0x0060), 0);
  EXPECT_EQ(Text(Setting::pdmOwnerName), u"");
  EXPECT_EQ(Text(Setting::wdmAuthenticationNetworkKey), u"");
  EXPECT_EQ(GetSetting(s_, Setting::pdmTelLine), 0u);
  EXPECT_EQ(Data(u"pdmOwnerName"), u"Owner");
  EXPECT_EQ(LoadJobInfoFields(s_, JobInfoMask::All), 0);
  EXPECT_EQ(Text(Setting::pdmOwnerName), u"Owner");
  EXPECT_EQ(Text(Setting::pdmUserCode), u"1234");
  EXPECT_EQ(Text(Setting::wdmAuthenticationNetworkKey), u"key");

  // The field name is lent for one call: the row keeps its own value name.
  SettingRow* row = FindSettingById(s_, Setting::pdmDllLogCode);
  const char16_t* own = row->valueName;
  EXPECT_EQ(SaveJobInfoField(printer_, s_, row), 1);
  EXPECT_EQ(row->valueName, own);
  EXPECT_EQ(LoadJobInfoField(printer_, s_, FindSettingById(s_, Setting::pdmUserCodeGet)), 0);  // no field name
  EXPECT_EQ(LoadJobInfoField(printer_, s_, nullptr), 0);

  for (uint32_t kind : {0u, 12u, 256u, 257u, 258u}) {
    EXPECT_EQ(LoadJobInfoFieldByKind(s_, kind), kJobInfoUnknownKind) << kind;
    EXPECT_EQ(SaveJobInfoFieldByKind(s_, kind), kJobInfoUnknownKind) << kind;
    EXPECT_EQ(ClearJobInfoFieldByKind(s_, kind), kJobInfoUnknownKind) << kind;
  }
  EXPECT_EQ(ClearJobInfoFieldByKind(s_, 7), 0u);
  EXPECT_EQ(ClearJobInfoFieldsIfEnabled(s_, JobInfoMask::UserCode), 0);
  EXPECT_EQ(Text(Setting::pdmUserCode), u"");
  const int kinds[14] = {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11};
  for (int bit = 0; bit < 14; ++bit) EXPECT_EQ(JobInfoKindOfBit(bit), kinds[bit]);
  EXPECT_EQ(JobInfoKindOfBit(14), 0);
}

TEST_F(JobInfo, TheProbeLeavesAnOpenHandleAndItsLibraryInPlace) {
  EXPECT_EQ(ProbeJobCodePrinter(s_), 1);  // opened and closed again
  EXPECT_EQ(Calls("JobCodeOpen"), 1u);
  EXPECT_EQ(Calls("JobCodeClose"), 1u);
  EXPECT_EQ(OpenJobCodeOps(s_, nullptr, nullptr), nullptr);

  ASSERT_EQ(JobCodeOpenIfEnabled(s_), 0);
  EXPECT_EQ(ProbeJobCodePrinter(s_), 1);
  EXPECT_EQ(Calls("JobCodeOpen"), 2u);  // no second handle
  EXPECT_EQ(Calls("JCDisposeInterface"), 1u);
  // The handle still works over the table the library gave.
  SetText(Setting::pdmUserCode, u"777");
  EXPECT_EQ(JobCodeStoreIfEnabled(s_, JobInfoMask::UserCode), 0);
  EXPECT_EQ(CallLogLines(kJobCodeLibrary, "JobCodeSetItem 1 "),
            std::vector<std::string>{"JobCodeSetItem 1 kind=1 size=18 -> 0"});
  EXPECT_EQ(JobCodeCloseIfEnabled(s_), 0);
  EXPECT_EQ(Stored(kJobCodeItemUserCode), u"777");

  ASSERT_TRUE(ScriptJobCode({.errors = {{"JobCodeOpen", ERROR_ACCESS_DENIED}}}));
  EXPECT_EQ(ProbeJobCodePrinter(s_), 0);
  ASSERT_TRUE(ScriptJobCode({.refuseLoad = true}));
  EXPECT_EQ(ProbeJobCodePrinter(s_), 0);
  ASSERT_TRUE(ClearJobCodeScript());
}

TEST_F(JobInfo, NotificationsLanguageAndTheWriteLockNeedTheOpenHandle) {
  EXPECT_EQ(CallJobCodeNotify(s_, 9), 0u);  // nothing open: no call
  EXPECT_EQ(JobCodeSendLanguageIfEnabled(s_), 0u);
  EXPECT_EQ(Calls("JobCodeNotify"), 0u);
  ASSERT_EQ(JobCodeOpenIfEnabled(s_), 0);
  SetSetting(s_, Setting::pdmLanguageID, 16);  // "cs": primary 0x04, sub-language 2
  EXPECT_EQ(CallJobCodeNotify(s_, 9), 0u);
  EXPECT_EQ(JobCodeSendLanguageIfEnabled(s_), 0u);
  EXPECT_EQ(CallLogLines(kJobCodeLibrary, "JobCodeNotify"), std::vector<std::string>{"JobCodeNotify 9 -> 0"});
  EXPECT_EQ(CallLogLines(kJobCodeLibrary, "JobCodeSetLanguage"),
            std::vector<std::string>{"JobCodeSetLanguage 1 primary=4 sub=2 -> 0"});
  EXPECT_EQ(JobCodeCloseIfEnabled(s_), 0);

  for (DWORD attribute : {0u, 0x100u}) {
    ASSERT_TRUE(ScriptJobCode({.attribute9 = attribute}));
    EXPECT_EQ(IsJobCodeWriteBlocked(s_), attribute ? 1 : 0);
    EXPECT_EQ(OpenJobCodeOps(s_, nullptr, nullptr), nullptr);  // closed again
  }
  ASSERT_TRUE(ScriptJobCode({.attribute9 = 0x100, .errors = {{"JobCodeGetAttribute", ERROR_ACCESS_DENIED}}}));
  EXPECT_EQ(IsJobCodeWriteBlocked(s_), 0);  // a failed read counts as no lock
  ASSERT_TRUE(ClearJobCodeScript());
}

TEST_F(JobInfo, SetUpStoresTheDriverItemsAndAServerCodeWhenTheLibraryHadNoHandle) {
  SetSetting(s_, Setting::pdmLanguageID, kUs);
  EXPECT_EQ(SyncJobCodeAtSetup(s_), 0);
  EXPECT_EQ(Stored(kJobCodeItemDriverName), u"HLCS");
  EXPECT_EQ(Stored(kJobCodeItemUserCode), u"(none)");

  // A server code in printer data, taken when the probe fails.
  const uint8_t one = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"ServerUse"), REG_BINARY, const_cast<uint8_t*>(&one), 1), 0u);
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"UserCodeUse"), REG_BINARY, const_cast<uint8_t*>(&one), 1), 0u);
  char code[9] = "4711";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"UserCode"), REG_BINARY, reinterpret_cast<BYTE*>(code), 9),
            0u);
  // Not in use on the server: neither taken nor stored.
  const uint8_t zero = 0;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"UserCodeUse"), REG_BINARY, const_cast<uint8_t*>(&zero), 1),
            0u);
  EXPECT_EQ(CopyUserCodeToJobCode(s_), 1);
  EXPECT_EQ(Text(Setting::pdmUserCode), u"");
  EXPECT_EQ(Stored(kJobCodeItemUserCode), u"(none)");
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"UserCodeUse"), REG_BINARY, const_cast<uint8_t*>(&one), 1),
            0u);
  EXPECT_EQ(CopyUserCodeToJobCode(s_), 1);
  EXPECT_EQ(Text(Setting::pdmUserCode), u"4711");
  EXPECT_EQ(Stored(kJobCodeItemUserCode), u"4711");

  // An empty server code changes nothing and writes nothing.
  code[0] = 0;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"UserCode"), REG_BINARY, reinterpret_cast<BYTE*>(code), 9),
            0u);
  const size_t writes = Calls("JobCodeSetItem");
  EXPECT_EQ(CopyUserCodeToJobCode(s_), 1);
  EXPECT_EQ(Text(Setting::pdmUserCode), u"4711");
  EXPECT_EQ(Calls("JobCodeSetItem"), writes);
}

TEST_F(JobInfo, DocumentStartReadsTheUserNameOnlyWhenItIsLockedAndGivesBackWhatItTook) {
  UpdateJobCodeLibrary(printer_);
  EXPECT_EQ(Calls("JobCodeGetItem"), 0u);
  EXPECT_EQ(Calls("JCDisposeInterface"), 1u);
  EXPECT_EQ(Calls("JobCodeClose"), 1u);
  ASSERT_TRUE(ScriptJobCode({.attribute9 = 0x100}));
  UpdateJobCodeLibrary(printer_);
  EXPECT_EQ(Calls("JobCodeGetItem 9"), 1u);
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JCGetInterface", ERROR_NOT_SUPPORTED}}}));
  UpdateJobCodeLibrary(printer_);
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JobCodeOpen", ERROR_ACCESS_DENIED}}}));
  UpdateJobCodeLibrary(printer_);
  EXPECT_EQ(Calls("JCDisposeInterface"), 3u);  // none for the refused interface
  EXPECT_EQ(Calls("JobCodeClose"), 2u);        // none for the refused handle
  ASSERT_TRUE(ClearJobCodeScript());

  uint32_t mode = 7;
  EXPECT_EQ(ReadAuthenticationMode(printer_, &mode), 0);
  const DWORD on = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AuthenticationMode"), REG_DWORD,
                            reinterpret_cast<BYTE*>(const_cast<DWORD*>(&on)), 4),
            0u);
  EXPECT_EQ(ReadAuthenticationMode(printer_, &mode), 1);
  EXPECT_EQ(mode, 1u);
}

TEST_F(JobInfo, TheNextFullOpenHandsTheInstallersJobInformationOverOnceAndEmptiesTheStoredSecrets) {
  // The installer step leaves the fields in printer data and marks the printer in the installer INI.
  FillFields();
  SaveJobInfoFields(s_, JobInfoMask::All);
  const char16_t* ini = GetInstallerIniPath(s_);
  const char16_t* section = GetPrinterSectionName(s_, nullptr);
  ASSERT_TRUE(ini && section);
  ASSERT_EQ(SetDrvInstSet(ini, section, 1), 1);

  // A session in another mode leaves the mark.
  SettingsSession* other = CreateSettingsSession(printer_, printer_, 0, kFlagNoMutex | OpenMode::Refresh,
                                                 kKindUserInterface, 0, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  DestroySettingsSession(other, CloseMode::Free);
  EXPECT_EQ(IsDrvInstSet(ini, section), 1);
  EXPECT_EQ(Calls("JobCodeOpen"), 0u);

  SettingsSession* s = CreateSettingsSession(printer_, printer_, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr,
                                             nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(IsDrvInstSet(ini, section), 0);
  EXPECT_EQ(Stored(kJobCodeItemOwnerName), u"Owner");
  EXPECT_EQ(Stored(kJobCodeItemJobPassword), u"pw1");
  EXPECT_EQ(Stored(kJobCodeItemStoredPassword), u"pw2");
  EXPECT_EQ(Stored(kJobCodeItemAuthPassword), u"secret");
  EXPECT_EQ(Stored(kJobCodeItemAuthNetworkKey), u"key");
  EXPECT_EQ(Stored(kJobCodeItemUserCode), u"1234");
  EXPECT_EQ(Stored(kJobCodeItemFaxNumber), u"(none)");  // not the installer's
  // The passwords and the network key stay only in the job-code library; the other fields stay in printer data.
  for (const char16_t* name : {u"pdmJOBPassword", u"pdmStoredPassword", u"wdmAuthenticationPassword",
                               u"wdmAuthenticationNetworkKey"})
    EXPECT_EQ(Data(name), u"") << U8(name);
  EXPECT_EQ(Data(u"pdmOwnerName"), u"Owner");
  DestroySettingsSession(s, CloseMode::Free);

  // Handed over once: the next full open leaves the library alone.
  const size_t opens = Calls("JobCodeOpen");
  s = CreateSettingsSession(printer_, printer_, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  DestroySettingsSession(s, CloseMode::Free);
  EXPECT_EQ(Calls("JobCodeOpen"), opens);
}

}  // namespace
}  // namespace hlcs::test
