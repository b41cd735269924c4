// The job-type feature: the character and clipboard filters (code pages 1252 and 932, texts without a
// terminator), the confirmations, the merge-file checks, the printer-data writes of the disk limit and the hidden
// functions (and their failures), the set-up, tray-name and version pages, and the finishing page's default button.
#include "engine/job_type.h"

#include <string>
#include <vector>

#include "file_dialog_fixture.h"
#include "hlcs/platform_test.h"
#include "page_fixture.h"
#include "record/module_events.h"
#include "rules/predicates.h"
#include "setup/control_values.h"
#include "win/prsht.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// A sheet window that keeps the pages it was told changed (PSM_CHANGED).
std::vector<HWND> g_changed;
WNDPROC g_sheetProc = nullptr;
LRESULT CALLBACK SheetSpy(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == PSM_CHANGED) g_changed.push_back(reinterpret_cast<HWND>(wp));
  return CallWindowProcW(g_sheetProc, w, message, wp, lp);
}

// The paste rule on raw clipboard bytes.
struct PasteCase {
  const char* acp;
  std::string bytes;  // the clipboard object, terminator included only where given
  size_t examined;
  PasteRule rule;
  bool refused;
};

class PasteText : public SysRootTest {};

TEST_F(PasteText, OnlyTheTextBeforeItsEndIsExamined) {
  using R = PasteRule;
  const std::string cut("AB12-", 4);  // no terminator: the object ends before the '-'
  const PasteCase cases[] = {
      {"1252", std::string("AB12cd34", 9), 8, R::AlphaNumeric, false},
      {"1252", std::string("AB-1", 5), 8, R::AlphaNumeric, true},
      {"1252", std::string("AB12", 5), 8, R::AlphaNumeric, false},  // shorter than 8: its terminator ends it
      {"1252", cut, 8, R::AlphaNumeric, false},
      {"1252", std::string("AB12cd34-", 10), 8, R::AlphaNumeric, false},  // the ninth byte is not looked at
      {"1252", std::string("ab\xE9", 4), 8, R::AlphaNumeric, true},
      {"932", std::string("\x82\xA0x", 4), 8, R::AlphaNumeric, true},  // a double-byte character
      {"1252", std::string("own\"er", 7), 16, R::NoQuote, true},
      {"1252", std::string(15, 'a') + "\"", 16, R::NoQuote, true},
      {"1252", std::string(16, 'a') + "\"", 16, R::NoQuote, false},
      {"932", std::string("\x82\x22z", 4), 17, R::NoQuote, false},    // the '"' is the trail byte of a pair
      {"1252", std::string("\x82\x22z", 4), 17, R::NoQuote, true},    // no pairs in 1252
      {"932", std::string("ab\x82", 3), 17, R::NoQuote, false},       // a lead byte at the very end
      {"1252", std::string("user.name", 10), 128, R::AuthName, false},
      {"1252", std::string("user:1", 7), 128, R::AuthName, true},
      {"932", std::string("u\x82\xA0", 4), 128, R::AuthName, true},
      {"1252", std::string("0123456789", 11), 10, R::Digits, false},
      {"1252", std::string("12a4", 5), 8, R::Digits, true},
      {"1252", std::string("1234 ", 6), 8, R::Digits, true},
      {"1252", std::string("1234x", 6), 4, R::Digits, false},  // past what the box takes
      {"932", std::string("1\x82\x4F", 4), 8, R::Digits, true},  // a double-byte digit
      {"1252", std::string(), 8, R::AlphaNumeric, false},
  };
  for (const PasteCase& c : cases) {
    ASSERT_TRUE(HlcsSetMachineValue("acp", c.acp));
    EXPECT_EQ(IsPasteTextRefused(c.bytes.data(), c.bytes.size(), c.examined, c.rule), c.refused)
        << c.acp << " \"" << c.bytes << "\" " << c.examined;
  }
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
}

// A session of the sample printer, with pages of our own for the filters and the sub-dialogs of the model.
class JobType : public FileDialogTest {
 protected:
  void TearDown() override {
    for (auto& c : controls_)
      if (c.window) DestroyWindow(c.window);
    FileDialogTest::TearDown();
  }
  // A page row with edits of the given ids.
  UiPage* Page(uint16_t pageId, std::initializer_list<int> ids, const char16_t* windowClass = u"EDIT",
               DWORD style = WS_POPUP) {
    page_ = UiPage{};
    page_.pageId = pageId;
    int n = 0;
    for (int id : ids) {
      controls_[n] = UiControl{};
      controls_[n].controlId = static_cast<uint16_t>(id);
      controls_[n].window =
          CreateWindowExW(0, windowClass, u"", style, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
      ++n;
    }
    page_.controls = controls_;
    page_.controlCount = static_cast<int16_t>(n);
    return &page_;
  }
  int Send(UiPage* page, int controlId, UINT message, WPARAM w = 0) {
    return JobTypeDialogProc(s_, page, controlId ? ControlOf(page, controlId) : nullptr, message, w, 0, nullptr);
  }
  int Ok(UiPage* page) { return Send(page, 0, WM_COMMAND, IDOK); }
  static void PutClipboard(const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
  }
  std::u16string Text(uint32_t id) {
    char16_t text[1025] = {};
    ReadSettingString(s_, FindSettingById(s_, id), text);
    return text;
  }
  bool Has(const char16_t* name, DWORD* value = nullptr) {
    DWORD type = 0, needed = 0, v = 0;
    const bool found = GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&v),
                                       sizeof v, &needed) == ERROR_SUCCESS;
    if (value) *value = v;
    return found && type == REG_DWORD && needed == 4;
  }
  // Runs with the session's printer opened for use only (no right to administer it).
  template <class F>
  void AsUser(F f) {
    HANDLE user = nullptr;
    std::u16string name = u"Office HLCS 1";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &user, &defaults));
    HANDLE kept = s_->printer;
    s_->printer = user;
    f();
    s_->printer = kept;
    ClosePrinter(user);
  }
  static constexpr int kMaxControls = 16;
  UiControl controls_[kMaxControls]{};
  UiPage page_{};
};

TEST_F(JobType, TypedCharactersAndPastesAreFilteredPerField) {
  struct Typed {
    uint16_t page;
    int control;
    char16_t ch;
    int discarded;
  };
  const Typed typed[] = {
      {1019, 2423, u'"', 1}, {1019, 2423, u'a', 0}, {1019, 2243, u'"', 1}, {1019, 3107, u'"', 1},
      {1019, 2241, u'"', 1}, {1019, 2241, u'a', 0}, {1019, 2241, 0xe9, 1}, {1019, 2241, 8, 0},
      {4019, 2988, 0x7f, 1}, {4019, 2988, u'~', 0}, {4019, 2988, 8, 0},
      {4021, 2999, 0x1f, 1}, {4022, 3003, u':', 1}, {4022, 3003, u'a', 0}, {4022, 3006, u':', 0},
      {4022, 3006, 0xe9, 1}, {4020, 2996, 0x100, 1}, {1010, 2241, u'-', 0},
  };
  for (const Typed& t : typed) {
    UiPage* page = Page(t.page, {t.control});
    EXPECT_EQ(Send(page, t.control, WM_CHAR, t.ch), t.discarded) << t.page << " " << t.control << " " << int(t.ch);
  }
  // Pastes into password, key and limit fields are always discarded; the others are checked.
  PutClipboard(std::string("AB12", 4));  // no terminator
  for (int id : {2245, 2533, 3060, 3108}) EXPECT_EQ(Send(Page(1019, {id}), id, WM_PASTE), 1) << id;
  EXPECT_EQ(Send(Page(4005, {2527}), 2527, WM_PASTE), 1);
  EXPECT_EQ(Send(Page(4019, {2988}), 2988, WM_PASTE), 1);
  EXPECT_EQ(Send(Page(4029, {3110}), 3110, WM_PASTE), 1);
  EXPECT_EQ(Send(Page(1019, {2241}), 2241, WM_PASTE), 0);
  EXPECT_EQ(Send(Page(1010, {2241}), 2241, WM_PASTE), 0);
  PutClipboard(std::string("AB-1", 5));
  EXPECT_EQ(Send(Page(1019, {2241}), 2241, WM_PASTE), 1);
  EXPECT_EQ(Send(Page(1010, {2241}), 2241, WM_PASTE), 1);
  EXPECT_EQ(Send(Page(1019, {2423}), 2423, WM_PASTE), 0);
  PutClipboard("own\"er");
  EXPECT_EQ(Send(Page(1019, {2423}), 2423, WM_PASTE), 1);
  EXPECT_EQ(Send(Page(4022, {3003}), 3003, WM_PASTE), 1);
  // The pasted text reaches an edit that lets it through.
  PutClipboard("AB12cd34");
  UiPage* page = Page(1019, {2241});
  EXPECT_EQ(Send(page, 2241, WM_PASTE), 0);
}

TEST_F(JobType, TheDiskLimitIsWrittenOnlyWhenEnteredAndAFailedWriteKeepsTheDialog) {
  UiPage* page = Page(4029, {3110});
  SetSetting(s_, Setting::pdmDiskSpace, static_cast<uint32_t>(-1));
  EXPECT_EQ(Ok(page), 1);
  EXPECT_FALSE(Has(u"DiskLimit"));
  SetSetting(s_, Setting::pdmDiskSpace, 500);
  EXPECT_EQ(Ok(page), 0);
  DWORD value = 0;
  EXPECT_TRUE(Has(u"DiskLimit", &value));
  EXPECT_EQ(value, 500u);
  EXPECT_TRUE(Messages().empty());
  // Without the right to administer the printer the write fails: the user is told, and the dialog stays.
  SetSetting(s_, Setting::pdmDiskSpace, 700);
  AsUser([&] { EXPECT_EQ(Ok(page), 1); });
  EXPECT_TRUE(Has(u"DiskLimit", &value));
  EXPECT_EQ(value, 500u);
  EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Access is denied.\r\n"});
}

TEST_F(JobType, HiddenFunctionsWriteAndRemoveTheirPrinterDataAndAFailureKeepsTheDialog) {
  UiPage* page = Page(1065, {});
  DWORD old = 7;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"RDFSave"), REG_DWORD, reinterpret_cast<LPBYTE>(&old), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  SetSetting(s_, Setting::pdmHidden2Func3, 1);
  SetSetting(s_, Setting::pdmHidden2Func4, 0);
  SetSetting(s_, Setting::pdmHidden2Func5, 0);
  EXPECT_EQ(Ok(page), 0);
  DWORD value = 0;
  EXPECT_TRUE(Has(u"RMFSave", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(Has(u"RDFSave"));
  // Nothing to remove is no failure.
  EXPECT_EQ(Ok(page), 0);
  EXPECT_TRUE(Messages().empty());
  // A user without the right to administer: the failure shows and the dialog stays.
  SetSetting(s_, Setting::pdmHidden2Func3, 0);
  AsUser([&] { EXPECT_EQ(Ok(page), 1); });
  EXPECT_TRUE(Has(u"RMFSave"));
  EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Access is denied.\r\n"});
  // With the disk limit asked for, Cancel in DISKLIMIT keeps the dialog; the values are written already.
  SetSetting(s_, Setting::pdmHidden2Func5, 1);
  EXPECT_EQ(Ok(page), 1);  // no user: the modal dialog ends as Cancel
  EXPECT_FALSE(Has(u"RMFSave"));
}

TEST_F(JobType, TheHiddenGestureOpensTheDialogOnlyFromThePrinterSheet) {
  UiPage* page = Page(1025, {2361});
  struct {
    UiPage* page;
    UiControl* control;
  } gesture{page, ControlOf(page, 2361)};
  int opened = 0;
  HlcsSetUserAgent(
      [](void* context, HWND, HLCS_USER_ACTION* next) -> BOOL {
        ++*static_cast<int*>(context);
        *next = HLCS_USER_ACTION{};
        next->kind = HLCS_ACT_CANCEL;
        return TRUE;
      },
      &opened);
  SetSetting(s_, Setting::pdmCallSrc, 0);
  EXPECT_EQ(JobTypeModuleUiEvent(s_, ModuleEvent::HiddenGesture, &gesture, nullptr), 1);
  EXPECT_EQ(opened, 0);
  SetSetting(s_, Setting::pdmCallSrc, 1);
  EXPECT_EQ(JobTypeModuleUiEvent(s_, ModuleEvent::HiddenGesture, &gesture, nullptr), 1);
  EXPECT_EQ(opened, 1);
  HlcsSetUserAgent(nullptr, nullptr);
  // Other events are the rule side's.
  intptr_t answer = 0;
  EXPECT_EQ(JobTypeModuleUiEvent(s_, ModuleEvent::StandardPaperQuery, &answer, nullptr), 1);
  EXPECT_EQ(answer, 1);
}

TEST_F(JobType, PrintTypeOkChecksTheMergeFileAndSetsTheCharacterSetOfNames) {
  UiPage* page = Page(1019, {2243, 2423});
  SetSetting(s_, Setting::pdmPrnMethod, 5);
  SetControlTextById(s_, 2243, u"");
  EXPECT_EQ(Ok(page), 0);  // no name: no folder check
  SetControlTextById(s_, 2243, u"a:b");
  EXPECT_EQ(Ok(page), 1);
  std::vector<std::u16string> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(IsMessage(shown[0], 10051));
  // An existing file in the folder the settings INI names ("<OSDRIVE>" is the Windows folder's drive).
  IniWriteString(Section(), u"DrvDefJobMergePath", u"<OSDRIVE>\\Merge", ini_.c_str());
  IniWriteString(Section(), u"DrvDefJobMergeFileExt", u"jm", ini_.c_str());
  CreateDirectoryW(u"C:\\Merge", nullptr);
  WriteWindowsFile(u"C:\\Merge\\job.jm", "x");
  SetControlTextById(s_, 2243, u"job");
  EXPECT_EQ(Ok(page), 1);
  shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(IsMessage(shown[0], 10050));
  SetControlTextById(s_, 2243, u"other");
  SetSetting(s_, Setting::pdmCharSet, 77);
  EXPECT_EQ(Ok(page), 0);
  EXPECT_EQ(GetSetting(s_, Setting::pdmCharSet), static_cast<uint64_t>(GetAcpCharsetValue()));
  // Stored print without names leaves the character set alone.
  SetSetting(s_, Setting::pdmPrnMethod, 3);
  SetControlTextById(s_, 2423, u"");
  SetControlTextById(s_, 2532, u"");
  SetSetting(s_, Setting::pdmCharSet, 77);
  EXPECT_EQ(Ok(page), 0);
  EXPECT_EQ(GetSetting(s_, Setting::pdmCharSet), 77u);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(JobType, APasswordCountsOnlyWhenConfirmed) {
  SetSetting(s_, Setting::pdmPrnMethod, 1);
  UiPage* page = Page(1019, {2245});
  SetControlTextById(s_, 2245, u"4512");
  // Unchanged: no confirmation is asked for.
  ClearChangeFlags(s_, 0x8000000);
  EXPECT_EQ(Ok(page), 0);
  EXPECT_EQ(Text(Setting::pdmJOBPassword), u"4512");
  // Changed: the confirmation dialog opens; the same text again is accepted.
  RaiseChangeFlags(s_, 0x8000000);
  char error[256] = {};
  ASSERT_TRUE(HlcsSetUserScript("type 2527 \"4512\"\nok\n", error, sizeof error)) << error;
  EXPECT_EQ(Ok(page), 0);
  EXPECT_EQ(GetChangeFlags(s_) & 0x8000000, 0u);
  EXPECT_EQ(Text(Setting::pdmJOBPassword), u"4512");
  // A different one warns and empties the password; Cancel empties it too.
  RaiseChangeFlags(s_, 0x8000000);
  ASSERT_TRUE(HlcsSetUserScript("type 2527 \"4513\"\nok\n", error, sizeof error)) << error;
  EXPECT_EQ(Ok(page), 1);
  std::vector<std::u16string> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(IsMessage(shown[0], 10034));
  EXPECT_EQ(Text(Setting::pdmJOBPassword), u"");
  SetControlTextById(s_, 2245, u"4512");
  HlcsSetUserAgent(nullptr, nullptr);
  EXPECT_EQ(Ok(page), 1);
  EXPECT_EQ(Text(Setting::pdmJOBPassword), u"");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(JobType, TheNetworkKeyIsConfirmedOnApplyOnlyInSecureMode) {
  UiPage* page = Page(4019, {2988});
  NMHDR apply{nullptr, 0, static_cast<UINT>(PSN_APPLY)};
  auto Apply = [&] {
    return JobTypeDialogProc(s_, page, nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply), nullptr);
  };
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmAuthenticationNetworkKey), u"key1");
  SetSetting(s_, Setting::pdmPrnFuncAuthenticationMode, 1);
  SetSetting(s_, Setting::pdmPrnFuncAuthenticationSecureMode, 0);
  EXPECT_EQ(Send(page, 2988, WM_SETFOCUS), 0);
  EXPECT_NE(GetChangeFlags(s_) & 0x400000, 0u);
  EXPECT_EQ(Apply(), 0);  // secure mode off: never asked again
  EXPECT_EQ(GetChangeFlags(s_) & 0x400000, 0u);
  EXPECT_EQ(Text(Setting::wdmAuthenticationNetworkKey), u"key1");
  // Secure mode on, the confirmation cancelled: the key is emptied and the apply refused.
  SetSetting(s_, Setting::pdmPrnFuncAuthenticationSecureMode, 1);
  Send(page, 2988, WM_SETFOCUS);
  EXPECT_EQ(Apply(), 1);
  EXPECT_EQ(Text(Setting::wdmAuthenticationNetworkKey), u"");
  // Reset forgets the edit.
  NMHDR reset{nullptr, 0, static_cast<UINT>(PSN_RESET)};
  EXPECT_EQ(JobTypeDialogProc(s_, page, nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&reset), nullptr), 0);
  EXPECT_EQ(GetChangeFlags(s_) & 0x400000, 0u);
}

TEST_F(JobType, TrayNameFocusAndTheDummyVersion) {
  UiPage* page = Page(1015, {2193, 2195, 2209, 2210});
  for (int k : {0, 1, 8}) {
    EXPECT_EQ(Send(page, 2193 + 2 * k, WM_SETFOCUS), 0);
    EXPECT_EQ(GetSetting(s_, Setting::wdmPrintPostTrayNo), static_cast<uint64_t>(k + 1));
  }
  Send(page, 2210, WM_SETFOCUS);  // not a tray-name edit
  EXPECT_EQ(GetSetting(s_, Setting::wdmPrintPostTrayNo), 9u);
  Send(page, 2209, WM_KILLFOCUS);
  EXPECT_EQ(GetSetting(s_, Setting::wdmPrintPostTrayNo), 0u);
  // The version dialog shows the model INI's dummy version and OK puts the real one back.
  const std::u16string real = Text(Setting::wdmDriverVersion);
  UiPage* version = Page(1025, {2361});
  Send(version, 0, WM_INITDIALOG);
  EXPECT_EQ(Text(Setting::wdmDriverVersion), real);  // no dummy version
  ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.99", GetModelIniPath(s_)));
  Send(version, 0, WM_INITDIALOG);
  EXPECT_EQ(Text(Setting::wdmDriverVersion), u"9.99");
  EXPECT_EQ(Ok(version), 0);
  EXPECT_EQ(Text(Setting::wdmDriverVersion), real);
}

TEST_F(JobType, EveryDialogOpensFromItsTemplateAndIsPictured) {
  for (uint16_t pageId : {1019, 4005, 4019, 4020, 4021, 4022, 4029, 1027, 1065, 1025, 4027}) {
    SCOPED_TRACE(pageId);
    const std::string png = root_.Host("jobtype" + std::to_string(pageId) + ".png");
    EXPECT_EQ(Open(pageId, "png \"" + png + "\"\ncancel\n"), IDCANCEL);
    const std::string bytes = ReadHostFile(png);
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
}

TEST_F(JobType, ASecurePrintPasswordIsTypedAndConfirmedInTheDialogs) {
  SetSetting(s_, Setting::pdmPrnMethod, 1);
  const std::string png = root_.Host("confirm.png");
  // The password typed, OK, the confirmation typed the same and pictured, OK: both dialogs close with OK.
  EXPECT_EQ(Open(1019, "type 2245 \"1234\"\nok\ntype 2527 \"1234\"\npng \"" + png + "\"\nok\n"), IDOK);
  EXPECT_EQ(Text(Setting::pdmJOBPassword), u"1234");
  EXPECT_GT(ReadHostFile(png).size(), 200u);
  // A different confirmation warns, empties the password and keeps PRINTTYPE open.
  EXPECT_EQ(Open(1019, "type 2245 \"5678\"\nok\ntype 2527 \"5600\"\nok\nanswer ok\ncancel\n"), IDCANCEL);
  std::vector<std::u16string> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(IsMessage(shown[0], 10034));
  EXPECT_EQ(Text(Setting::pdmJOBPassword), u"1234");  // Cancel of PRINTTYPE put back what it had
}

TEST_F(JobType, AnEightDigitPasswordIsConfirmedAndSecurePrintIsNeverKeptWithoutOne) {
  SetSetting(s_, Setting::pdmPrnMethod, 1);
  WriteSettingString(s_, FindSettingById(s_, Setting::pdmJOBPassword), u"");
  // As long as the password box takes, though the confirmation's own setting holds 4 characters; nothing of the
  // confirmation stays behind.
  for (const char* password : {"12345678", "12345"}) {
    SCOPED_TRACE(password);
    const std::string typed = std::string("type 2245 \"") + password + "\"\nok\ntype 2527 \"" + password + "\"\nok\n";
    EXPECT_EQ(Open(1019, typed), IDOK);
    EXPECT_EQ(U8(Text(Setting::pdmJOBPassword)), password);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Text(Setting::IDC_PASSWORD_INPUT_EDIT_PASSWORD), u"");
    EXPECT_EQ(std::u16string(ui::Engine(s_)->passwordConfirmation), u"");
  }
  // A confirmation one digit short differs; OK with the emptied password says that secure print needs one and keeps
  // the dialog, which takes a password typed again.
  EXPECT_EQ(Open(1019, "type 2245 \"87654321\"\nok\ntype 2527 \"8765432\"\nok\nanswer ok\nok\nanswer ok\n"
                       "type 2245 \"4321\"\nok\ntype 2527 \"4321\"\nok\n"),
            IDOK);
  std::vector<std::u16string> shown = Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(IsMessage(shown[0], 10034));
  EXPECT_TRUE(IsMessage(shown[1], 10012));
  EXPECT_EQ(Text(Setting::pdmJOBPassword), u"4321");
  // No password and no change of it: OK is refused all the same.
  WriteSettingString(s_, FindSettingById(s_, Setting::pdmJOBPassword), u"");
  EXPECT_EQ(Open(1019, "ok\nanswer ok\ncancel\n"), IDCANCEL);
  shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(IsMessage(shown[0], 10012));
  // The other print methods may leave their password empty.
  SetSetting(s_, Setting::pdmPrnMethod, 3);
  EXPECT_EQ(Open(1019, "ok\n"), IDOK);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(JobType, TheSetUpPagesAnswerTheirControls) {
  // A different print area warns and the change goes on; the same one says nothing.
  UiPage* init = Page(1010, {2152}, u"COMBOBOX", WS_POPUP | CBS_DROPDOWNLIST);
  HWND combo = ControlOf(init, 2152)->window;
  for (int i = 0; i < 2; ++i) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"area"));
    SendMessageW(combo, CB_SETITEMDATA, i, i);
  }
  SetSetting(s_, Setting::pdmExtPrintArea, 0);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Send(init, 2152, WM_COMMAND, MAKEWPARAM(2152, CBN_SELCHANGE)), 0);
  std::vector<std::u16string> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(IsMessage(shown[0], 10056));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(Send(init, 2152, WM_COMMAND, MAKEWPARAM(2152, CBN_SELCHANGE)), 0);
  EXPECT_TRUE(Messages().empty());
  // The fit choice is named after the paper family in use.
  UiPage* fit = Page(1010, {2877}, u"BUTTON", WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(Send(fit, 2877, WM_PAINT), 0);
  char16_t text[64] = {}, expected[64] = {};
  GetWindowTextW(ControlOf(fit, 2877)->window, text, 64);
  LoadDisplayString(s_, IsInchPaperFamily(s_) ? 10101 : 10100, expected, 64);
  EXPECT_EQ(std::u16string(text), expected);
  // The paper combos of the preset and basic pages are handled on a selection change only, which tells the sheet
  // that the page changed.
  HWND sheet = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  g_sheetProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetSpy)));
  const struct {
    uint16_t page;
    int combo;
  } combos[] = {{1001, 2007}, {1001, 2017}, {1001, 2023}, {1002, 2053}, {1002, 2070}};
  for (const auto& c : combos) {
    SCOPED_TRACE(c.combo);
    UiPage* paper = Page(c.page, {c.combo}, u"COMBOBOX", WS_POPUP | CBS_DROPDOWNLIST);
    paper->window = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 500, 300, sheet, nullptr, nullptr, nullptr);
    g_changed.clear();
    EXPECT_EQ(Send(paper, c.combo, WM_COMMAND, MAKEWPARAM(c.combo, CBN_SELCHANGE)), 1);
    EXPECT_EQ(g_changed, std::vector<HWND>{paper->window});
    EXPECT_EQ(Send(paper, c.combo, WM_COMMAND, MAKEWPARAM(c.combo, CBN_DROPDOWN)), 0);
    EXPECT_EQ(g_changed.size(), 1u);
    DestroyWindow(paper->window);
    paper->window = nullptr;
  }
  DestroyWindow(sheet);
  // The row's commands.
  SetSetting(s_, Setting::dmCopies, 3);
  EXPECT_EQ(JobTypeModuleUiCommand(s_, 901, nullptr), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmSeparationSheetCycle), 3u);
  EXPECT_EQ(JobTypeModuleUiCommand(s_, 250, nullptr), 1);
  EXPECT_EQ(JobTypeModuleUiCommand(s_, 324, nullptr), 1);
  EXPECT_EQ(JobTypeModuleUiCommand(s_, 112, nullptr), 0);
}

TEST_F(JobType, AuthenticationWithoutAUserNameEmptiesItAndTheUserCodeAsksForConfirmation) {
  UiPage* auth = Page(4022, {3003, 3006});
  SetSetting(s_, Setting::pdmPrnFuncAuthenticationMode, 0);
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmAuthenticationUserName), u"");
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmAuthenticationPassword), u"secret");
  EXPECT_EQ(Ok(auth), 0);
  EXPECT_EQ(Text(Setting::wdmAuthenticationUserName), u"");
  EXPECT_EQ(Text(Setting::wdmAuthenticationPassword), u"");  // authentication off: no texts count
  // With authentication on, the password is confirmed first; a cancelled confirmation empties it.
  SetSetting(s_, Setting::pdmPrnFuncAuthenticationMode, 1);
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmAuthenticationPassword), u"secret");
  EXPECT_EQ(Ok(auth), 1);
  EXPECT_EQ(Text(Setting::wdmAuthenticationPassword), u"");
  // USERCODE_INPUT stays open only when its confirmation answers No.
  UiPage* input = Page(1027, {});
  char error[256] = {};
  ASSERT_TRUE(HlcsSetUserScript("click 7\n", error, sizeof error)) << error;
  EXPECT_EQ(Ok(input), 1);
  HlcsSetUserAgent(nullptr, nullptr);
  EXPECT_EQ(Ok(input), 0);
}

// The staple and punch positions with assignments of their own: a stapled job is sorted, a punched one printed
// one-sided.
constexpr char kAssigningPositionItems[] =
    "*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE: PickOne\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_1L_P: \"TOPLEFT\"\n"
    "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_2L_P: \"LEFT2\"\n"
    "*DefaultKPD_IDC_FINISH_CHOICE_STAPLE_TYPE: IDB_E_STP_1L_P\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE\n"
    "*OpenUI *KPD_IDC_FINISH_CHOICE_PUNCH_TYPE: PickOne\n"
    "*KPD_IDC_FINISH_CHOICE_PUNCH_TYPE IDB_E_PUN_L_P: \"LEFT\"\n"
    "*KPD_IDC_FINISH_CHOICE_PUNCH_TYPE IDB_E_PUN_T_P: \"TOP\"\n"
    "*DefaultKPD_IDC_FINISH_CHOICE_PUNCH_TYPE: IDB_E_PUN_L_P\n"
    "*CloseUI: *KPD_IDC_FINISH_CHOICE_PUNCH_TYPE\n"
    "*Transact 200=SortStapled: { NULL CollateHeldJobs }\n"
    "*Transact 201=SimplexPunched: { NULL TurnDuplexOff }\n";
constexpr char kAssigningPositionRows[] =
    "  KPD_IDC_FINISH_CHOICE_STAPLE_TYPE StapleOff NULL NULL NULL SortStapled NULL NULL\n"
    "  KPD_IDC_FINISH_CHOICE_PUNCH_TYPE PunchOff NULL NULL NULL SimplexPunched NULL NULL\n";

class FinishDefault : public PageTest {
 protected:
  static constexpr int kFinishPage = 1004, kDefaultButton = 2107;
};

// The finishing page's default button, under the administrator's defaults lock, applies again what the staple and
// punch positions in use assign; without the lock, or with the finishing off, it leaves them.
TEST_F(FinishDefault, UnderTheDefaultsLockTheStapleAndPunchAssignmentsApplyAgain) {
  ASSERT_NO_FATAL_FAILURE(UseModel(kAssigningPositionItems, kAssigningPositionRows));
  ASSERT_NO_FATAL_FAILURE(Open(kFinishPage));
  const struct {
    bool locked, staple, punch;
    uint64_t sort, duplex;
  } cases[] = {
      {true, true, true, 1, 0},
      {true, true, false, 1, 1},
      {true, false, true, 0, 0},
      {false, true, true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "locked " << c.locked << ", staple " << c.staple << ", punch " << c.punch);
    SetSetting(s_, Setting::pdmLock000InfoBitDefault, c.locked);
    SetSetting(s_, Setting::pdmFuncSelectStaple, c.staple);
    SetSetting(s_, Setting::pdmFuncSelectPunch, c.punch);
    SetSetting(s_, Setting::pdmFuncSelectSort, 0);
    SetSetting(s_, Setting::pdmFuncSelectDuplex, 1);
    ui::RefreshPage(s_, Page(), 1);
    Pump();
    HLCS_USER_ACTION click{};
    click.kind = HLCS_ACT_CLICK;
    click.control = kDefaultButton;
    char error[256] = {};
    ASSERT_TRUE(HlcsPerformUserAction(sheet_, &click, error, sizeof error)) << error;
    Pump();
    EXPECT_EQ(GetSetting(s_, Setting::pdmFuncSelectSort), c.sort);
    EXPECT_EQ(GetSetting(s_, Setting::pdmFuncSelectDuplex), c.duplex);
  }
}

}  // namespace
}  // namespace hlcs::test
