// Property sheets and the common property-sheet host: pages made when shown, notifications and answers, the reasons of sheet functions.
#include <algorithm>
#include <map>

#include "hlcs/module_test.h"
#include "user_fixture.h"

namespace hlcs::test {
namespace {

// What each page saw, as "page:event" lines.
std::vector<std::string> g_events;
// Maps a page number to the answer PageProc gives that page's next PSN_APPLY. A non-zero answer is
// erased once given, so a refusal holds for one press of OK. A page with no entry answers 0, which
// accepts.
std::map<int, LRESULT> g_applyAnswer;  // page number -> PSN_APPLY answer

// The page's number lives in DWLP_USER, which WM_INITDIALOG fills; a message that arrives earlier
// reads 0 there. Numbers start at 1, since Page stores i + 1.
INT_PTR CALLBACK PageProc(HWND page, UINT m, WPARAM w, LPARAM l) {
  int n = int(GetWindowLongPtrW(page, DWLP_USER));
  switch (m) {
    case WM_INITDIALOG: {
      // For a sheet page, the lParam of WM_INITDIALOG points to its PROPSHEETPAGEW, whose own
      // lParam carries the number.
      auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(l);
      n = int(psp->lParam);
      SetWindowLongPtrW(page, DWLP_USER, n);
      g_events.push_back(std::to_string(n) + ":init");
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<PSHNOTIFY*>(l);
      const char* name = nm->hdr.code == PSN_SETACTIVE ? "setactive" : nm->hdr.code == PSN_KILLACTIVE ? "killactive"
                         : nm->hdr.code == PSN_APPLY   ? "apply"     : nm->hdr.code == PSN_RESET      ? "reset"
                         : nm->hdr.code == PSN_QUERYCANCEL ? "querycancel" : "other";
      g_events.push_back(std::to_string(n) + ":" + name);
      // The count test comes first because operator[] would insert an entry for a page that has
      // none.
      LRESULT answer = nm->hdr.code == PSN_APPLY && g_applyAnswer.count(n) ? g_applyAnswer[n] : 0;
      if (nm->hdr.code == PSN_APPLY && answer) g_applyAnswer.erase(n);  // refuses once
      // A dialog procedure's return value says only that the message was handled, so the answer
      // itself travels in DWLP_MSGRESULT. Zero lets the page lose activation, apply or be
      // cancelled.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(w) == 100 && HIWORD(w) == BN_CLICKED) {
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        g_events.push_back(std::to_string(n) + ":changed");
      }
      // Posted rather than sent, so this click's handler returns before the sheet acts on the OK.
      if (LOWORD(w) == 101) PostMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Holds three page templates for each test. Page is public because the free function ChildSheet
// reaches it through g_self.
class SheetTest : public UserTest {
 public:
  // The index i runs from 0 to 2 and the reported number is one higher, so events of Page(0) start
  // with "1:". The result points into store_, so the fixture must outlive any sheet built from it.
  PROPSHEETPAGEW Page(int i) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    // Makes pResource a pointer to a template in memory instead of a resource name.
    p.dwFlags = PSP_DLGINDIRECT;
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(store_[i].data());
    p.pfnDlgProc = PageProc;
    p.lParam = i + 1;
    return p;
  }

 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_events.clear();
    g_applyAnswer.clear();
    for (int i = 0; i < 3; ++i) {
      // The title's digit is the page number: i = 2 gives "Page 3", the title a script can select
      // by.
      TemplateBuilder t(WS_CHILD | WS_CAPTION, 150, 100, u"Page " + std::u16string(1, char16_t(u'1' + i)));
      // PageProc tests for these two ids: 100 reports a change and 101 presses OK.
      t.Control(kButton, 100, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 5, 60, 10, u"change").Control(kButton, 101, BS_PUSHBUTTON, 5, 20, 60, 12, u"ok");
      templates_[i] = t.Bytes();
      // Dialog templates must be DWORD-aligned, hence the uint32_t storage. The division rounds
      // down and the added element covers the rest: 10 bytes take 3 elements, or 12 bytes.
      store_[i].assign(templates_[i].size() / 4 + 1, 0);
      std::memcpy(store_[i].data(), templates_[i].data(), templates_[i].size());
    }
  }
  // Runs a modal sheet of all three pages and returns its result, 1 after OK and 0 after Cancel. A
  // null script leaves the current agent as it is, so steps left from an earlier Script call go
  // on. The start index counts from 0.
  INT_PTR Show(const char* script, UINT start = 0) {
    if (script) Script(script);
    PROPSHEETPAGEW pages[3] = {Page(0), Page(1), Page(2)};
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    // PSH_PROPSHEETPAGE says that ppsp holds page structures, not page handles.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    h.pszCaption = u"Office";
    h.nPages = 3;
    h.nStartPage = start;
    h.ppsp = pages;
    return PropertySheetW(&h);
  }
  std::vector<uint8_t> templates_[3];
  std::vector<uint32_t> store_[3];
};

TEST_F(SheetTest, PagesAreMadeWhenFirstShownAndOkAppliesEveryMadePage) {
  EXPECT_EQ(Show("page \"Page 3\"\nok\n"), 1);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  // Page 2 is never shown, so it leaves no event. On OK the current page loses activation first,
  // then the made pages apply in page order.
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:init", "1:setactive", "1:killactive", "3:init", "3:setactive",
                                                "3:killactive", "1:apply", "3:apply"}));
}

TEST_F(SheetTest, ApplyAnswersKeepTheSheetOpen) {
  // The first OK meets this refusal and the sheet stays open; the entry is then gone, so the
  // second OK closes it. Hence two apply events and a result of 1.
  g_applyAnswer[1] = PSNRET_INVALID_NOCHANGEPAGE;
  EXPECT_EQ(Show("ok\nok\n"), 1);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "1:apply"), 2);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
}

TEST_F(SheetTest, CancelAsksThePageThenResetsEveryMadePage) {
  // The number after # counts from 0, so "page #1" shows the page that reports as 2.
  EXPECT_EQ(Show("page #1\ncancel\n", 0), 0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"1:init", "1:setactive", "1:killactive", "2:init", "2:setactive",
                                                "2:querycancel", "1:reset", "2:reset"}));
  // Without an agent the sheet ends as Cancel too.
  g_events.clear();
  HlcsSetUserAgent(nullptr, nullptr);
  // Starting at index 2 makes just the third page, so its reset is the last event.
  EXPECT_EQ(Show(nullptr, 2), 0);
  EXPECT_EQ(g_events.back(), "3:reset");
}

// A property sheet's loop is told apart from the other modal windows', and the steps of a script that the windows
// closed before are named by the line of the first of them.
TEST_F(SheetTest, TheSheetsLoopIsMarkedAndTheStepsItClosedBeforeAreNamed) {
  // Empties the record so that index 0 below is the message box and index 1 the sheet.
  HlcsClearModalWindows();
  Script("answer ok\nok\n# the sheet is gone by now\nclick 100\npage #2\n");
  EXPECT_EQ(MessageBoxW(nullptr, u"Ready.", u"Office", MB_OK), IDOK);
  EXPECT_EQ(Show(nullptr), 1);
  EXPECT_EQ(HlcsGetUserScriptLineLeft(), 4);
  ASSERT_EQ(HlcsGetModalWindowCount(), 2u);
  HLCS_MODAL_WINDOW box{}, sheet{};
  ASSERT_TRUE(HlcsGetModalWindow(0, &box));
  ASSERT_TRUE(HlcsGetModalWindow(1, &sheet));
  EXPECT_FALSE(box.propertySheet);
  EXPECT_TRUE(sheet.propertySheet);
  EXPECT_EQ(Show("ok\n"), 1);
  EXPECT_EQ(HlcsGetUserScriptLineLeft(), 0);  // every step taken
}

TEST_F(SheetTest, PressButtonAndChangedComeFromThePage) {
  // The script has no "ok" step: the sheet ends through the message that button 101 posts.
  EXPECT_EQ(Show("click 100\nclick 101\n"), 1);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "1:changed"), g_events.end());
  EXPECT_EQ(g_events.back(), "1:apply");  // the posted PSM_PRESSBUTTON pressed OK
}

TEST_F(SheetTest, TheSheetAnswersItsMessages) {
  PROPSHEETPAGEW pages[2] = {Page(0), Page(1)};
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  // With PSH_MODELESS the call returns the sheet's handle at once, so the test can send it
  // messages and must destroy it itself. PSH_NOAPPLYNOW is left out because the Apply button is
  // examined below.
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_HASHELP | PSH_PROPTITLE;
  h.pszCaption = u"Office";
  h.nPages = 2;
  h.ppsp = pages;
  auto sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
  ASSERT_TRUE(IsWindow(sheet));
  EXPECT_EQ(Text(sheet), u"Office Properties");
  HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_EQ(GetParent(current), sheet);
  EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0), 0);  // not made yet
  HWND apply = GetDlgItem(sheet, IDC_PSAPPLYNOW);
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(IsWindowEnabled(apply));
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(current), 0);
  EXPECT_TRUE(IsWindowEnabled(apply));
  SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(current), 0);
  EXPECT_FALSE(IsWindowEnabled(apply));
  EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
  HWND second = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  EXPECT_NE(second, current);
  EXPECT_FALSE(IsWindowVisible(current));
  EXPECT_TRUE(IsWindowVisible(second));
  EXPECT_EQ(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(second), 0), 1);
  EXPECT_NE(GetDlgItem(sheet, IDHELP), nullptr);
  // There is no result while the sheet is still open.
  EXPECT_EQ(SendMessageW(sheet, PSM_GETRESULT, 0, 0), -1);
  DestroyWindow(sheet);
}

TEST_F(SheetTest, APageThatCannotBeMadeFailsCleanly) {
  TemplateBuilder bad(WS_CHILD, 100, 50, u"Broken");
  // No such window class is registered, so creating a dialog from this template fails.
  bad.Control(u"NoSuchControlClass", 5, 0, 0, 0, 10, 10);
  std::vector<uint8_t> b = bad.Bytes();
  std::vector<uint32_t> store(b.size() / 4 + 1);
  std::memcpy(store.data(), b.data(), b.size());
  PROPSHEETPAGEW pages[2] = {Page(0), Page(1)};
  // Swaps the template alone; the lParam stays 1, so a first event of "2:init" shows that this
  // page was passed over.
  pages[0].pResource = reinterpret_cast<LPCDLGTEMPLATEW>(store.data());
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.nPages = 2;
  h.ppsp = pages;
  Script("page #0\nok\n");
  EXPECT_EQ(PropertySheetW(&h), 1);  // the start page was skipped for the one that works
  EXPECT_EQ(g_events.front(), "2:init");
  pages[1].pResource = reinterpret_cast<LPCDLGTEMPLATEW>(store.data());
  EXPECT_EQ(PropertySheetW(&h), -1);  // no page can be made
}

// The host: a tree of sheet functions.
std::vector<std::string> g_reasons;
// Must be set before the host runs, because ChildSheet dereferences it during INIT.
SheetTest* g_self;

LONG CALLBACK ChildSheet(PPROPSHEETUI_INFO info, LPARAM lParam) {
  // Indexed by the reason's value, so the order must match the PROPSHEETUI_REASON constants: INIT
  // is 0, DESTROY 2 and BEFORE_INIT 5.
  static const char* names[] = {"init", "header", "destroy", "setresult", "icon", "beforeinit"};
  g_reasons.push_back(std::string("child:") + names[info->Reason]);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      // lParamInit is the 1 that RootSheet passes when it adds this function, so the page is
      // Page(1) and reports as 2.
      PROPSHEETPAGEW p = g_self->Page(int(info->lParamInit));
      HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(h), 0) ? 1 : -1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = ULONG_PTR(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      // Setting a result here makes the host call SET_RESULT on the child and then on the root
      // before the root's own DESTROY.
      if (lParam) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 7);  // from inside DESTROY
      return 1;
    default:
      return 1;
  }
}

LONG CALLBACK RootSheet(PPROPSHEETUI_INFO info, LPARAM lParam) {
  static const char* names[] = {"init", "header", "destroy", "setresult", "icon", "beforeinit"};
  g_reasons.push_back(std::string("root:") + names[info->Reason]);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(ChildSheet), 1) ? 1 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* hdr = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      hdr->pTitle = const_cast<LPWSTR>(u"Office");
      hdr->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      // Adding 100 shows that the result passed through the root: the child's 7 arrives as 107.
      info->Result = ULONG_PTR(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result) + 100;
      return 1;
    default:
      return 1;
  }
}

TEST_F(SheetTest, TheHostCallsSheetFunctionsByReasonAndPassesResultsUp) {
  g_self = this;
  g_reasons.clear();
  Script("ok\n");
  DWORD result = 0;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, RootSheet, 0, &result), CPSUI_OK);
  // The header is asked for after the child's INIT, when the whole tree has been built.
  EXPECT_EQ(g_reasons, (std::vector<std::string>{"root:beforeinit", "root:init", "child:init", "root:header", "child:destroy",
                                                 "child:setresult", "root:setresult", "root:destroy"}));
  EXPECT_EQ(result, 107u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"2:init", "2:setactive", "2:killactive", "2:apply"}));
}

TEST_F(SheetTest, TheHostIsALibraryTheMachineMayLack) {
  HMODULE host = LoadLibraryA("compstui.dll");
  ASSERT_NE(host, nullptr);
  EXPECT_NE(GetProcAddress(host, "CommonPropertySheetUIW"), nullptr);
  FreeLibrary(host);
  ASSERT_TRUE(HlcsSetSystemModuleAbsent("compstui.dll", TRUE));
  EXPECT_EQ(LoadLibraryA("compstui.dll"), nullptr);
  HlcsSetSystemModuleAbsent("compstui.dll", FALSE);
  // An INIT that fails shows nothing and still destroys.
  g_reasons.clear();
  // A non-zero start shows that the host itself writes the 0.
  DWORD result = 5;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, [](PPROPSHEETUI_INFO info, LPARAM) -> LONG {
              g_reasons.push_back(std::to_string(info->Reason));
              return info->Reason == PROPSHEETUI_REASON_INIT ? -1 : 1;
            }, 0, &result),
            CPSUI_CANCEL);
  // BEFORE_INIT, INIT and DESTROY: the header, reason 1, is never asked for.
  EXPECT_EQ(g_reasons, (std::vector<std::string>{"5", "0", "2"}));
  EXPECT_EQ(result, 0u);
}

}  // namespace
}  // namespace hlcs::test
