// The user code with the user-code switch on: the registered provider's answers (a code, none, 232, an error), the
// marks they leave, the memory written at sheet close and the user-code INI brought in step at set-up.
#include <string>

#include "record/access.h"
#include "setup/user_code.h"
#include "setup_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/usercode.h"
#include "storage/ini.h"
#include "storage/paths.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;
using standin::test::CallLogLines;
using standin::test::kUserCodeLibrary;
using standin::test::RegisterUserCodeProvider;
using standin::test::ScriptUserCodeProvider;
using standin::test::StartCallLog;
using standin::test::UnregisterUserCodeProvider;

// Scripts a registered provider, lets the user-code functions work on the session s_, and checks
// the traces they leave: settings in the record, the DllUserCodeUse value, and the remembered
// codes in the INI. SetUp starts the call log before it registers the provider, so the tests can
// count its opens and closes. The record and the INI carry over between the cases of a test, so
// each case first resets what it is going to compare.
class UserCodeProvider : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    CreateDirectoryW(u"C:\\_hlcs", nullptr);  // the data folder
    ASSERT_TRUE(StartCallLog(kUserCodeLibrary));
    ASSERT_TRUE(RegisterUserCodeProvider());
    // This settles the path alone; the file need not exist, and the set-up test relies on starting
    // without one.
    ASSERT_TRUE(DataFolderFile(s_, ini_, kPathChars, u"TV00C170.ini"));
  }
  std::u16string Text(uint32_t id) {
    char16_t buffer[64] = {};
    ReadSettingString(s_, FindSettingById(s_, id), buffer);
    return buffer;
  }
  void SetText(uint32_t id, const char16_t* text) { WriteSettingString(s_, FindSettingById(s_, id), text); }
  // The fallback "(none)" keeps a missing key apart from an empty code, which is a valid stored
  // value.
  std::u16string Ini(const char16_t* section, const char16_t* key) {
    char16_t buffer[64] = {};
    IniGetString(section, key, u"(none)", buffer, 64, ini_);
    return buffer;
  }
  std::u16string Printer(const char16_t* key) { return Ini(u"Office HLCS 1", key); }
  // Gives -1 when the value is missing or not exactly one byte long, so neither case can pass for
  // a mark of 0 or 1.
  int DllUserCodeUse() {
    DWORD type = 0;
    std::string bytes;
    return Value(u"DllUserCodeUse", type, bytes) && bytes.size() == 1 ? bytes[0] : -1;
  }
  char16_t ini_[kPathChars] = {};
};

TEST_F(UserCodeProvider, EachAnswerOfTheProviderAndTheMarksItLeaves) {
  // The column answered is 1 when the provider had its say, and both an empty code and 232 count
  // as such: they clear the user's code. On an error or a refused open it is 0, and the record
  // keeps "mine" and 7.
  struct Case {
    const char* name;
    DWORD answer;
    const char* code;
    DWORD openError;
    int answered;
    std::u16string expectCode;
    uint64_t use;
  } cases[] = {
      {"a code", 0, "4711", 0, 1, u"4711", 1},
      {"an empty code", 0, "", 0, 1, u"", 0},
      {"no code (232)", 232, "4711", 0, 1, u"", 0},
      {"an error", 5, "4711", 0, 0, u"mine", 7},
      {"an open refused", 0, "4711", 31, 0, u"mine", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(Setting::pdmLogCode, u"mine");
    // 7 is a value that no answered case leaves behind, so finding it afterwards shows that the
    // setting was not touched.
    SetSetting(s_, Setting::pdmLogCodeUse, 7);
    ASSERT_TRUE(ScriptUserCodeProvider({.answer = c.answer, .code = c.code, .openError = c.openError}));
    // The result is 1 for failures as well; whether a code was taken shows in pdmUserCodeGet.
    EXPECT_EQ(SetUserCodeProviderFlags(s_), 1);
    EXPECT_EQ(GetSetting(s_, Setting::pdmUserCodeGet), static_cast<uint64_t>(c.answered));
    EXPECT_EQ(GetSetting(s_, Setting::pdmUserCodeDLL), static_cast<uint64_t>(c.answered));
    EXPECT_EQ(DllUserCodeUse(), c.answered);
    EXPECT_EQ(Text(Setting::pdmLogCode), c.expectCode);
    EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), c.use);
    if (c.answered) {
      EXPECT_EQ(Text(Setting::pdmDllLogCode), c.expectCode);
      EXPECT_EQ(GetSetting(s_, Setting::pdmUserCodeFIX), c.expectCode.empty() ? 0u : 1u);
    }
    // The code in use is remembered, and the provider is let go whatever it answered.
    EXPECT_EQ(Printer(u"UserCodeString"), c.expectCode);
    EXPECT_EQ(Ini(u"TALVO UserCode", u"MRUUserCode"), c.expectCode);
    // A provider that was opened is closed again even after error 5, while a refused open has no
    // close to match. That row stands last, so its extra open cannot upset the count of a later
    // case.
    EXPECT_EQ(CallLogLines(kUserCodeLibrary, "TUCOpenUCDataA").size(),
              CallLogLines(kUserCodeLibrary, "TUCCloseUCDataA").size() + (c.openError ? 1 : 0));
  }
}

// Each case spoils the registration in one way and expects the user's code to stay, the mark to be
// 0 and no module to be kept.
TEST_F(UserCodeProvider, WithoutAUsableRegistrationNoCodeIsTaken) {
  ASSERT_TRUE(ScriptUserCodeProvider({.code = "4711"}));
  struct Case {
    const char* name;
    bool registered;
    std::u16string path;
    DWORD type;
  } cases[] = {
      {"none", false, u"", REG_SZ},
      {"not a text", true, u"", REG_EXPAND_SZ},
      {"a missing library", true, u"C:\\Windows\\System32\\NOSUCH.DLL", REG_SZ},
      {"a library without the entries", true, u"C:\\Windows\\System32\\TMPNInf.dll", REG_SZ},
      // The provider itself, named by no full local path: a registered library is loaded from nowhere else.
      {"a bare name", true, u"TALUCODE.DLL", REG_SZ},
      {"a relative path", true, u"Windows\\System32\\TALUCODE.DLL", REG_SZ},
      {"a path with a parent part", true, u"C:\\Windows\\Fonts\\..\\System32\\TALUCODE.DLL", REG_SZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(UnregisterUserCodeProvider());
    if (c.registered) {
      // An empty path stands for registering with the default path, and just then is the type of
      // the row used. Rows with a path register with the default type.
      ASSERT_TRUE(c.path.empty() ? RegisterUserCodeProvider(std::nullopt, c.type) : RegisterUserCodeProvider(c.path));
    }
    SetText(Setting::pdmLogCode, u"mine");
    EXPECT_EQ(GetProviderUserCodeAndMark(s_), 0);
    EXPECT_EQ(DllUserCodeUse(), 0);
    EXPECT_EQ(Text(Setting::pdmLogCode), u"mine");
    EXPECT_NE(OpenUserCodeProvider(s_), 0u);
    EXPECT_EQ(SessionState(s_)->providerModule, nullptr);
  }
  // Checked once after the loop: TUC begins the names of the entries counted in the other test, so
  // an empty list means that no case reached the provider.
  EXPECT_TRUE(CallLogLines(kUserCodeLibrary, "TUC").empty());
}

// Follows one sheet: the user has "mine", the provider replaces it with "4711", and the user types
// "typed". At close "4711" is remembered, "mine" returns to the record and "typed" is dropped.
TEST_F(UserCodeProvider, AtSheetCloseTheProvidersCodeIsRememberedAndTheUsersOwnComesBack) {
  ASSERT_TRUE(ScriptUserCodeProvider({.code = "4711"}));
  SetText(Setting::pdmLogCode, u"mine");
  ASSERT_EQ(SetUserCodeProviderFlags(s_), 1);
  SetText(Setting::pdmLogCode, u"typed");
  EXPECT_EQ(SaveProviderUserCodeAtClose(s_), 1);
  EXPECT_EQ(Printer(u"UserCodeString"), u"4711");
  EXPECT_EQ(Text(Setting::pdmLogCode), u"mine");
  // Without the provider's mark the code in the record is remembered.
  SetSetting(s_, Setting::pdmUserCodeGet, 0);
  EXPECT_EQ(SaveProviderUserCodeAtClose(s_), 1);
  EXPECT_EQ(Printer(u"UserCodeString"), u"mine");
  EXPECT_EQ(Printer(u"UserCodeFIX"), u"1");
}

// The outcome depends on pdmPrintLog, on what the INI holds and on the connection state, which are
// changed in that order.
TEST_F(UserCodeProvider, SetUpBringsTheMemoryInStep) {
  // No INI yet: the printer starts without a code.
  SetSetting(s_, Setting::pdmPrintLog, 0);
  EXPECT_EQ(SyncUserCodeIniIfEnabled(s_), 1);
  EXPECT_EQ(Printer(u"UserCode"), u"0");
  EXPECT_EQ(Printer(u"UserCodeString"), u"");
  EXPECT_EQ(Ini(u"TALVO UserCode", u"MRUUserCode"), u"");

  // UserCodeString is "66" before every case. Without a UserCode key the recent code wins: "55"
  // replaces both the record's code and the stored "66". If the recent code is empty too, the
  // record keeps "start" and the stored code is cleared. With UserCode at 1 the printer's "66"
  // beats the recent "55".
  struct Case {
    const char* name;
    const char16_t* use;     // [printer] UserCode before, or null for none
    const char16_t* recent;  // MRUUserCode before
    std::u16string code;     // pdmLogCode after
    std::u16string stored;   // UserCodeString after
  } cases[] = {
      {"only a recent code", nullptr, u"55", u"55", u"55"},
      {"nothing", nullptr, u"", u"start", u""},
      {"the printer's own code", u"1", u"55", u"66", u"66"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniWriteString(u"Office HLCS 1", u"UserCode", c.use, ini_);
    IniWriteString(u"Office HLCS 1", u"UserCodeString", u"66", ini_);
    IniWriteString(u"TALVO UserCode", u"MRUUserCode", c.recent, ini_);
    SetText(Setting::pdmLogCode, u"start");
    SetSetting(s_, Setting::pdmLogCodeUse, 1);
    EXPECT_EQ(SyncUserCodeIni(s_), 1);
    EXPECT_EQ(Text(Setting::pdmLogCode), c.code);
    EXPECT_EQ(Printer(u"UserCodeString"), c.stored);
    // UserCode ends as 0 even where it began as 1, because pdmPrintLog is still 0 from the start
    // of the test.
    EXPECT_EQ(Printer(u"UserCode"), u"0");
    EXPECT_EQ(Printer(u"UserCodeFIX"), u"0");
    // In the "nothing" case no code is taken over, so the use setting is left unchecked there.
    if (c.code != u"start") {
      EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 0u);
    }
  }

  // A printed log code is the printer's code.
  SetSetting(s_, Setting::pdmPrintLog, 1);
  SetText(Setting::pdmLogCode, u"99");
  EXPECT_EQ(SyncUserCodeIni(s_), 1);
  EXPECT_EQ(Printer(u"UserCode"), u"1");
  EXPECT_EQ(Printer(u"UserCodeString"), u"99");
  EXPECT_EQ(Ini(u"TALVO UserCode", u"MRUUserCode"), u"99");

  // A connection without a server code forgets its code.
  s_->work->connectionState = 1;
  EXPECT_EQ(SyncUserCodeIni(s_), 1);
  EXPECT_EQ(Text(Setting::pdmLogCode), u"");
  EXPECT_EQ(Printer(u"UserCode"), u"0");
}

}  // namespace
}  // namespace hlcs::test
