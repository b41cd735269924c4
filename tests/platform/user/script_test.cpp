// The scripted user: script syntax, message boxes answered by a script, and modal loops that run posted work.
#include "user_fixture.h"

namespace hlcs::test {
namespace {

class ScriptTest : public UserTest {};

TEST_F(ScriptTest, BadLinesAreRefusedWithTheirLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"click 10\nfrobnicate 3\n", "line 2: unknown action \"frobnicate\""},
      {"click\n", "line 1: the action needs a control (an id or a \"text\")"},
      {"type 5 \"open\n", "line 1: a text without its closing quote"},
      {"check 5 maybe\n", "line 1: check takes on or off"},
      {"scroll 5 sideways\n", "line 1: unknown scroll step \"sideways\""},
      {"scroll 5 thumb\n", "line 1: scroll thumb needs a position"},
      {"wait soon\n", "line 1: expected milliseconds, not \"soon\""},
      {"# comment\n\nanswer\n", "line 3: answer needs a button"},
      {"click 4 sideways\n", "line 1: unknown click modifier \"sideways\""},
      {"ok now\n", "line 1: too many words for ok"},
      // A wait beyond a minute of the machine clock, and numbers beyond an int, are refused, never wrapped.
      {"click 1\nwait 99999999999\n", "line 2: wait of 99999999999 ms is longer than a minute (60000 ms)"},
      {"wait 60001\n", "line 1: wait of 60001 ms is longer than a minute (60000 ms)"},
      {"wait 99999999999999999999999\n",
       "line 1: wait of 99999999999999999999999 ms is longer than a minute (60000 ms)"},
      {"click 4294967297\n", "line 1: a control id out of range: 4294967297"},
      {"select 2007 #-4294967295\n", "line 1: an index out of range: -4294967295"},
  };
  for (const Case& c : cases) {
    char error[256];
    EXPECT_FALSE(HlcsSetUserScript(c.script, error, sizeof error)) << c.script;
    EXPECT_STREQ(error, c.error) << c.script;
  }
  char error[256];
  EXPECT_TRUE(HlcsSetUserScript("# nothing but comments\n\n", error, sizeof error));
  EXPECT_TRUE(HlcsSetUserScript("click \"OK\" right double ctrl shift\nselect 2007 #3\nkey 2049 shift+TAB\n"
                                "scroll 2050 pagedown 4\npage \"Basic\"\nanswer yes\nanswer 6\nwait 100\nwait 60000\npng \"a b.png\"\n",
                                error, sizeof error))
      << error;
}

TEST_F(ScriptTest, MessageBoxesAreAnsweredByTheScriptAndRunPostedWork) {
  static int s_posted, s_ticks;
  s_posted = s_ticks = 0;
  HlcsSetTickCount(100);
  HWND owner = CreateWindowExW(0, u"#32770", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
  SetWindowLongPtrW(owner, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(+[](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_APP) ++s_posted;
    if (m == WM_TIMER) ++s_ticks;
    return FALSE;
  }));
  PostMessageW(owner, WM_APP, 0, 0);
  SetTimer(owner, 3, 50, nullptr);
  Script("wait 120\nanswer no\n");
  EXPECT_EQ(MessageBoxW(owner, u"Keep duplex?", u"Office", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(s_posted, 1);
  EXPECT_EQ(s_ticks, 2);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // A queued answer comes before the agent; an answer the box lacks fails the agent's step.
  HlcsQueueMessageBoxAnswer(IDCANCEL);
  Script("answer no\n");
  EXPECT_EQ(MessageBoxW(owner, u"a", u"b", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(owner, u"a", u"b", MB_OKCANCEL), IDOK);  // the step failed: the default button
  EXPECT_EQ(AgentError(), "line 1: the message box has no button 7");
  HLCS_MESSAGEBOX_CALL call;
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &call));
  EXPECT_EQ(call.owner, owner);
  EXPECT_EQ(std::u16string(call.text), u"Keep duplex?");
  EXPECT_EQ(call.answer, IDNO);
}

TEST_F(ScriptTest, ThePngActionWritesThePictureAndIsRecorded) {
  HWND w = CreateWindowExW(0, u"#32770", u"x", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  std::string file = root_.Host("sheet.png");
  UINT before = HlcsGetPngRequestCount();
  HLCS_USER_ACTION png{};
  png.kind = HLCS_ACT_PNG;
  png.control = -1;
  std::u16string wide = W(file);
  png.text = wide.c_str();
  char error[64];
  ASSERT_TRUE(HlcsPerformUserAction(w, &png, error, sizeof error)) << error;
  ASSERT_EQ(HlcsGetPngRequestCount(), before + 1);
  char recorded[512];
  HWND which = nullptr;
  ASSERT_TRUE(HlcsGetPngRequest(before, recorded, sizeof recorded, &which));
  EXPECT_EQ(std::string(recorded), file);
  EXPECT_EQ(which, w);
  EXPECT_EQ(ReadHostFile(file).compare(0, 4, "\x89PNG"), 0);
  // A picture that cannot be written fails and is not recorded.
  const std::u16string nowhere = W(root_.Host("no/such/folder/sheet.png"));
  png.text = nowhere.c_str();
  EXPECT_FALSE(HlcsPerformUserAction(w, &png, error, sizeof error));
  EXPECT_EQ(HlcsGetPngRequestCount(), before + 1);
  png.text = wide.c_str();
  // Another top-level window of the thread by its title.
  HWND other = CreateWindowExW(0, u"#32770", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
  png.controlText = u"Other";
  ASSERT_TRUE(HlcsPerformUserAction(w, &png, error, sizeof error)) << error;
  ASSERT_TRUE(HlcsGetPngRequest(before + 1, recorded, sizeof recorded, &which));
  EXPECT_EQ(which, other);
  // The script form names a target after the file.
  char why[128];
  EXPECT_TRUE(HlcsSetUserScript("png \"a.png\" 12\npng \"b.png\" \"Title\"\n", why, sizeof why)) << why;
  EXPECT_FALSE(HlcsSetUserScript("png \"a.png\" 12 13\n", why, sizeof why));
}

// A step that puts input into a control, aimed at a label, goes to the control after the label; a label without a
// usable control after it fails the step, naming what it labels.
TEST_F(ScriptTest, AnInputStepAimedAtALabelGoesToTheControlItLabels) {
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 200, 100, u"Labels");
  t.Control(kStatic, 10, SS_LEFT, 5, 5, 40, 8, u"Name:")
      .Control(kEdit, 11, WS_TABSTOP | WS_BORDER, 50, 5, 60, 12)
      .Control(kStatic, 12, SS_LEFT, 5, 25, 40, 8, u"Off:")
      .Control(kEdit, 13, WS_TABSTOP | WS_BORDER | WS_DISABLED, 50, 25, 60, 12)
      .Control(kStatic, 14, SS_LEFT, 5, 45, 40, 8, u"Alone:")
      .Control(kStatic, 15, SS_LEFT, 50, 45, 40, 8, u"text")
      .Control(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 80, 50, 14, u"OK");
  const struct {
    const char* script;
    const char* error;
    const char16_t* typed;  // the text of the first edit as the dialog ends
  } cases[] = {
      {"type \"Name:\" \"abc\"\nok\n", "", u"abc"},
      {"type 12 \"abc\"\nok\n", "line 1: control 12 labels control 13, which is disabled", u""},
      {"check \"Alone:\" on\nok\n", "line 1: \"Alone:\" is a label with no control after it", u""},
  };
  static std::u16string s_typed;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Script(c.script);
    s_typed.clear();
    DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m != WM_COMMAND || (LOWORD(w) != IDOK && LOWORD(w) != IDCANCEL)) return m == WM_INITDIALOG;
      WCHAR text[32] = {};
      GetDlgItemTextW(d, 11, text, 32);
      s_typed = text;
      EndDialog(d, LOWORD(w));
      return TRUE;
    }, 0);
    EXPECT_EQ(AgentError(), c.error);
    EXPECT_EQ(s_typed, c.typed);
  }
}

// Typing aimed at a control that takes no typed text (a radio button, a check box, a group box, a push button) fails
// the step with one line naming the control; the control is left as it was.
TEST_F(ScriptTest, TypingIntoAControlThatTakesNoTextIsRefused) {
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 200, 100, u"Choices");
  t.Control(kButton, 20, BS_GROUPBOX, 5, 5, 120, 60, u"Colour")
      .Control(kButton, 21, BS_AUTORADIOBUTTON | WS_TABSTOP, 10, 15, 60, 10, u"Red")
      .Control(kButton, 22, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 30, 60, 10, u"Bold")
      .Control(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 80, 50, 14, u"OK");
  const struct {
    const char* script;
    const char* error;
  } cases[] = {
      {"type 21 \"x\"\nok\n", "line 1: control 21 is a radio button: it takes no typed text"},
      {"type \"Colour\" \"x\"\nok\n", "line 1: \"Colour\" is a group box: it takes no typed text"},
      {"type 22 \" \"\nok\n", "line 1: control 22 is a check box: it takes no typed text"},
      {"type 1 \"x\"\nok\n", "line 1: control 1 is a button: it takes no typed text"},
  };
  static bool s_checked;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Script(c.script);
    s_checked = true;
    DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
      if (m != WM_COMMAND || (LOWORD(w) != IDOK && LOWORD(w) != IDCANCEL)) return m == WM_INITDIALOG;
      s_checked = IsDlgButtonChecked(d, 21) || IsDlgButtonChecked(d, 22);
      EndDialog(d, LOWORD(w));
      return TRUE;
    }, 0);
    EXPECT_EQ(AgentError(), c.error);
    EXPECT_FALSE(s_checked);
  }
}

// Every modal loop notes its window with the caption it opened with, in opening order (a box opened from inside
// a dialog comes after it), until the list is cleared.
TEST_F(ScriptTest, ModalWindowsAreListedInTheOrderTheyOpened) {
  HlcsClearModalWindows();
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 100, 50, u"Options");
  t.Control(kButton, IDOK, BS_PUSHBUTTON, 10, 10, 40, 14, u"OK");
  Script("ok\nanswer ok\n");
  INT_PTR r = DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) SetWindowTextW(d, u"Office options");  // the caption as the loop begins
    if (m == WM_COMMAND && LOWORD(w) == IDOK) EndDialog(d, MessageBoxW(d, u"Kept.", u"Office", MB_OK));
    return FALSE;
  }, 0);
  EXPECT_EQ(r, IDOK);
  MessageBoxW(nullptr, u"Done.", u"Last", MB_OK);  // no agent step left: answered by its default button
  const std::u16string expected[] = {u"Office options", u"Office", u"Last"};
  ASSERT_EQ(HlcsGetModalWindowCount(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    HLCS_MODAL_WINDOW w{};
    ASSERT_TRUE(HlcsGetModalWindow(i, &w));
    EXPECT_EQ(std::u16string(w.caption), expected[i]) << i;
    EXPECT_FALSE(IsWindow(w.window)) << i;  // each is gone once its loop ended
  }
  HLCS_MODAL_WINDOW past{};
  EXPECT_FALSE(HlcsGetModalWindow(3, &past));
  EXPECT_FALSE(HlcsGetModalWindow(0, nullptr));
  HlcsClearModalWindows();
  EXPECT_EQ(HlcsGetModalWindowCount(), 0u);
}

}  // namespace
}  // namespace hlcs::test
