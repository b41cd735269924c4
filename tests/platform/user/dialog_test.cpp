// Dialogs: creation from templates, the dialog procedure's answers, modal loops, dialog units, the dialog manager's keys and helpers.
#include <algorithm>

#include "user_fixture.h"

namespace hlcs::test {
namespace {

std::vector<Logged> g_dlg;
INT_PTR g_answerNotify = 0;

INT_PTR CALLBACK RecordingDlgProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  g_dlg.push_back({dlg, m, w, l});
  switch (m) {
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 21;
      return TRUE;
    case WM_NOTIFY:
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, g_answerNotify);
      return TRUE;
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_INFOBK));
    case WM_COMMAND:
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) EndDialog(dlg, LOWORD(w) == IDOK ? 42 : 43);
      return TRUE;
    default:
      return FALSE;
  }
}

size_t FirstIndex(UINT msg) {
  for (size_t i = 0; i < g_dlg.size(); ++i)
    if (g_dlg[i].msg == msg) return i;
  return SIZE_MAX;
}

class DialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_dlg.clear();
    g_answerNotify = 0;
  }
  static TemplateBuilder Standard() {
    TemplateBuilder t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 200, 100, u"Test dialog");
    t.Control(kListBox, 101, LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_TABSTOP, 10, 10, 80, 50)
        .Control(kEdit, 102, WS_TABSTOP | WS_BORDER, 100, 10, 60, 12, u"text")
        .Control(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 70, 40, 14, u"OK")
        .Control(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 150, 70, 40, 14, u"Cancel");
    return t;
  }
};

TEST_F(DialogTest, MeasureItemComesBeforeInitDialogAndTheControlsFollowTheTemplate) {
  TemplateBuilder t = Standard();
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, RecordingDlgProc, 77);
  ASSERT_NE(dlg, nullptr);
  EXPECT_LT(FirstIndex(WM_SETFONT), FirstIndex(WM_MEASUREITEM));
  EXPECT_LT(FirstIndex(WM_MEASUREITEM), FirstIndex(WM_INITDIALOG));
  const Logged& init = g_dlg[FirstIndex(WM_INITDIALOG)];
  EXPECT_EQ(init.lParam, 77);
  EXPECT_EQ(reinterpret_cast<HWND>(init.wParam), GetDlgItem(dlg, 101));  // the first tab stop
  EXPECT_EQ(SendDlgItemMessageW(dlg, 101, LB_GETITEMHEIGHT, 0, 0), 21);
  // Template order is z-order. The template's font is a real font of 8 points at 96 dpi, and the
  // dialog units come from it as Windows measures them: the letters' average width, the line height.
  EXPECT_EQ(GetWindow(dlg, GW_CHILD), GetDlgItem(dlg, 101));
  auto font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
  HDC m = CreateCompatibleDC(nullptr);
  SelectObject(m, font);
  SIZE letters;
  GetTextExtentPoint32W(m, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  TEXTMETRICW tm;
  GetTextMetricsW(m, &tm);
  DeleteDC(m);
  const int ux = (letters.cx / 26 + 1) / 2, uy = tm.tmHeight;
  EXPECT_GE(ux, 5);
  EXPECT_GE(uy, 12);
  RECT r;
  GetWindowRect(GetDlgItem(dlg, 102), &r);
  POINT origin{0, 0};
  ClientToScreen(dlg, &origin);
  EXPECT_EQ(r.left - origin.x, MulDiv(100, ux, 4));
  EXPECT_EQ(r.right - r.left, MulDiv(60, ux, 4));
  EXPECT_EQ(r.bottom - r.top, MulDiv(12, uy, 8));
  RECT dlu{0, 0, 4, 8};
  MapDialogRect(dlg, &dlu);
  EXPECT_EQ(dlu.right, ux);
  EXPECT_EQ(dlu.bottom, uy);
  EXPECT_EQ(Text(GetDlgItem(dlg, 102)), u"text");
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  DestroyWindow(dlg);
}

TEST_F(DialogTest, DialogProcedureAnswersFollowTheDocumentedRules) {
  TemplateBuilder t = Standard();
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, RecordingDlgProc, 0);
  NMHDR nm{dlg, 0, 0};
  g_answerNotify = PSNRET_INVALID_NOCHANGEPAGE;
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)), PSNRET_INVALID_NOCHANGEPAGE);  // DWLP_MSGRESULT
  // A brush answer is the return value itself; unhandled colour messages get the default brush.
  EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORLISTBOX, 0, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK)));
  EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE)));
  // A dialog without a dialog procedure works on the defaults.
  HWND plain = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(SetDlgItemTextW(plain, 102, u"wait"));
  WCHAR buf[16];
  EXPECT_EQ(GetDlgItemTextW(plain, 102, buf, 16), 4u);
  DestroyWindow(plain);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, AModalDialogWithoutAgentEndsAsCancel) {
  TemplateBuilder t = Standard();
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, RecordingDlgProc, 0), 43);
  // The Cancel reached the procedure as the Escape key sends it.
  auto cmd = std::find_if(g_dlg.begin(), g_dlg.end(), [](const Logged& e) { return e.msg == WM_COMMAND && LOWORD(e.wParam) == IDCANCEL; });
  ASSERT_NE(cmd, g_dlg.end());
  EXPECT_EQ(HIWORD(cmd->wParam), BN_CLICKED);
  EXPECT_EQ(reinterpret_cast<HWND>(cmd->lParam) != nullptr, true);
  // A dialog that ignores Cancel is ended by force.
  TemplateBuilder stubborn(WS_POPUP, 50, 50);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, stubborn.Get(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return TRUE; }, 0),
            IDCANCEL);
}

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndPostedWorkRuns) {
  HWND owner = CreateWindowExW(0, u"#32770", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  static HWND s_owner;
  static bool s_disabledInside;
  s_owner = owner;
  s_disabledInside = false;
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 100, 50);
  t.Control(kButton, IDOK, BS_PUSHBUTTON, 10, 10, 40, 14, u"OK");
  INT_PTR r = DialogBoxIndirectParamW(nullptr, t.Get(), owner, [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) PostMessageW(d, WM_APP, 0, 0);
    if (m == WM_APP) {
      s_disabledInside = !IsWindowEnabled(s_owner);
      EndDialog(d, 5);
    }
    return FALSE;
  }, 0);
  EXPECT_EQ(r, 5);
  EXPECT_TRUE(s_disabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogTest, BadTemplatesFailCleanly) {
  TemplateBuilder unknown(WS_POPUP, 100, 50);
  unknown.Control(u"NoSuchControlClass", 10, 0, 0, 0, 10, 10).Control(kButton, 11, 0, 0, 20, 10, 10);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, unknown.Get(), nullptr, RecordingDlgProc, 0), -1);
  EXPECT_EQ(FirstIndex(WM_INITDIALOG), SIZE_MAX);
  // DS_NOFAILCREATE keeps the dialog without the control.
  TemplateBuilder tolerant(WS_POPUP | DS_NOFAILCREATE, 100, 50);
  tolerant.Control(u"NoSuchControlClass", 10, 0, 0, 0, 10, 10).Control(kButton, 11, 0, 0, 20, 10, 10);
  HWND dlg = CreateDialogIndirectParamW(nullptr, tolerant.Get(), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(GetDlgItem(dlg, 10), nullptr);
  EXPECT_NE(GetDlgItem(dlg, 11), nullptr);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, TheDialogManagerMovesFocusAndPressesButtons) {
  static int s_pressed;
  s_pressed = 0;
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 200, 100);
  t.Control(kEdit, 10, WS_TABSTOP | WS_BORDER, 5, 5, 50, 12, u"abc")
      .Control(kButton, 20, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 20, 50, 10, u"one")
      .Control(kButton, 21, BS_AUTORADIOBUTTON, 5, 32, 50, 10, u"two")
      .Control(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 60, 40, 14, u"OK");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, [](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) s_pressed = LOWORD(w);
    return FALSE;
  }, 0);
  ASSERT_NE(dlg, nullptr);
  auto key = [&](UINT vk) {
    MSG m{GetFocus(), WM_KEYDOWN, vk, 1, 0, {}, 0};
    IsDialogMessageW(dlg, &m);
  };
  SetFocus(GetDlgItem(dlg, 10));
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 20));
  key(VK_DOWN);  // within the group: the radio button is checked as it gets the focus
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 21));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 21), UINT(BST_CHECKED));
  EXPECT_EQ(s_pressed, 21);
  SetFocus(GetDlgItem(dlg, 10));
  key(VK_RETURN);
  EXPECT_EQ(s_pressed, IDOK);
  key(VK_ESCAPE);
  EXPECT_EQ(s_pressed, IDCANCEL);
  // Dlg helpers.
  EXPECT_TRUE(SetDlgItemInt(dlg, 10, UINT(-12), TRUE));
  BOOL ok = FALSE;
  EXPECT_EQ(int(GetDlgItemInt(dlg, 10, &ok, TRUE)), -12);
  EXPECT_TRUE(ok);
  SetDlgItemTextW(dlg, 10, u"12x");
  EXPECT_EQ(GetDlgItemInt(dlg, 10, &ok, FALSE), 0u);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(CheckRadioButton(dlg, 20, 21, 20));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 20), UINT(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 21), UINT(BST_UNCHECKED));
  EXPECT_EQ(GetDlgItem(dlg, 4711), nullptr);
  DestroyWindow(dlg);
}

// The dialog manager selects the whole text of an edit it gives the focus: as the dialog opens (its procedure
// answering TRUE), again once the work the dialog posted while opening is done (which may fill the edit in), and by
// Tab; what the user types then replaces the text. An edit the procedure focuses itself, answering FALSE, keeps its
// caret.
TEST_F(DialogTest, AnEditTheDialogManagerFocusesHasItsTextSelected) {
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 200, 100, u"Save");
  t.Control(kEdit, 10, WS_TABSTOP | WS_BORDER, 5, 5, 80, 12, u"Copy of Draft")
      .Control(kEdit, 11, WS_TABSTOP | WS_BORDER, 5, 20, 80, 12, u"note")
      .Control(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 60, 40, 14, u"OK");
  enum Opening { kDefaultFocus, kFilledAfterOpening, kFocusedByProcedure };
  static Opening s_opening;
  static std::u16string s_name, s_comment;
  const auto proc = [](HWND dlg, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    switch (m) {
      case WM_INITDIALOG:
        if (s_opening == kFilledAfterOpening) PostMessageW(dlg, WM_APP, 0, 0);
        if (s_opening != kFocusedByProcedure) return TRUE;
        SetFocus(GetDlgItem(dlg, 10));
        return FALSE;
      case WM_APP:
        SetDlgItemTextW(dlg, 10, u"Copy of Draft");
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(w) != IDOK) return FALSE;
        s_name = Text(GetDlgItem(dlg, 10));
        s_comment = Text(GetDlgItem(dlg, 11));
        EndDialog(dlg, IDOK);
        return TRUE;
      default:
        return FALSE;
    }
  };
  const struct {
    Opening opening;
    const char* script;
    std::u16string name, comment;
  } cases[] = {
      {kDefaultFocus, "type 10 \"Mine\"\nkey 10 TAB\ntype 11 \"new\"\nok\n", u"Mine", u"new"},
      {kFilledAfterOpening, "type 10 \"Mine\"\nok\n", u"Mine", u"note"},
      {kFocusedByProcedure, "type 10 \"Mine\"\nok\n", u"MineCopy of Draft", u"note"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    s_opening = c.opening;
    s_name.clear();
    Script(c.script);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, proc, 0), IDOK);
    EXPECT_TRUE(AgentError().empty()) << AgentError();
    EXPECT_EQ(s_name, c.name);
    EXPECT_EQ(s_comment, c.comment);
  }
}

}  // namespace
}  // namespace hlcs::test
