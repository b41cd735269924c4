// Headless message boxes: scripted answers, style default buttons and the record of calls.
#include <string>

#include "hlcs/user_test.h"
#include "sysroot_fixture.h"

namespace {

// Each test calls the MessageBox functions with no user present and checks the button id that
// comes back. An answer is taken from the queue first, oldest first, then from the set default,
// then from the default button the style names. Queue, default and call record outlive a single
// test, so the fixture clears them on both sides; a leftover answer or record would shift the
// results and indexes of the next test.
class MessageBoxes : public hlcs::test::SysRootTest {
 protected:
  void SetUp() override { HlcsClearMessageBoxCalls(); }
  void TearDown() override { HlcsClearMessageBoxCalls(); }
};

TEST_F(MessageBoxes, StyleDefaultButtonAnswersWhenNothingIsScripted) {
  struct Case {
    UINT style;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONEXCLAMATION, IDOK},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // past the last button: the first
      {MB_OK | MB_DEFBUTTON4, IDOK},
  };
  // With no queue and no default, the style alone decides: MB_YESNOCANCEL | MB_DEFBUTTON3 gives
  // the third button, IDCANCEL.
  for (const auto& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.style), c.answer) << std::hex << c.style;
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), static_cast<UINT>(std::size(cases)));
}

TEST_F(MessageBoxes, QueuedAnswersThenDefaultThenStyle) {
  HlcsQueueMessageBoxAnswer(IDCANCEL);
  HlcsQueueMessageBoxAnswer(IDNO);
  HlcsSetMessageBoxDefault(IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"b", u"c", MB_YESNO), IDNO);
  // The two calls above emptied the queue. The default is not used up by answering, so the next
  // call gets it too.
  EXPECT_EQ(MessageBoxW(nullptr, u"c", u"c", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"d", u"c", MB_RETRYCANCEL), IDRETRY);
  // Zero removes the default. The next IDRETRY is also that style's first button, so only the
  // IDCANCEL after it proves the removal.
  HlcsSetMessageBoxDefault(0);
  EXPECT_EQ(MessageBoxW(nullptr, u"e", u"c", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"f", u"c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);

  // Clearing forgets the record, the queue and the default.
  HlcsQueueMessageBoxAnswer(IDNO);
  HlcsSetMessageBoxDefault(IDNO);
  HlcsClearMessageBoxCalls();
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
  // IDNO was both queued and the default, so IDYES shows that neither survived.
  EXPECT_EQ(MessageBoxW(nullptr, u"g", u"c", MB_YESNO), IDYES);
}

TEST_F(MessageBoxes, CallsAreRecordedInOrder) {
  HWND owner = GetActiveWindow();
  EXPECT_EQ(owner, nullptr);
  HWND desktop = GetDesktopWindow();
  EXPECT_NE(desktop, nullptr);
  EXPECT_EQ(desktop, GetDesktopWindow());

  HlcsQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxW(owner, u"Preset could not be loaded", u"P1", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
  // The single queued answer is spent, and an icon flag alone leaves the button set at MB_OK.
  EXPECT_EQ(MessageBoxExW(desktop, nullptr, nullptr, MB_ICONINFORMATION, 0x0411), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Caf\xe9", "Printer", MB_OK), IDOK);  // machine code page 1252

  ASSERT_EQ(HlcsGetMessageBoxCallCount(), 3u);
  HLCS_MESSAGEBOX_CALL call;
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &call));
  EXPECT_EQ(call.owner, nullptr);
  EXPECT_EQ(std::u16string(call.caption), u"P1");
  EXPECT_EQ(std::u16string(call.text), u"Preset could not be loaded");
  EXPECT_EQ(call.style, UINT(MB_OKCANCEL | MB_ICONWARNING));
  EXPECT_EQ(call.answer, IDCANCEL);
  ASSERT_TRUE(HlcsGetMessageBoxCall(1, &call));
  EXPECT_EQ(call.owner, desktop);
  EXPECT_EQ(std::u16string(call.caption), u"Error");  // the caption Windows shows for NULL
  EXPECT_EQ(std::u16string(call.text), u"");
  EXPECT_EQ(call.languageId, 0x0411);
  ASSERT_TRUE(HlcsGetMessageBoxCall(2, &call));
  EXPECT_EQ(std::u16string(call.text), u"Caf\u00e9");
  EXPECT_EQ(std::u16string(call.caption), u"Printer");
  // Indexes start at 0, so 3 is one past the last of three records.
  EXPECT_FALSE(HlcsGetMessageBoxCall(3, &call));
  EXPECT_FALSE(HlcsGetMessageBoxCall(0, nullptr));
}

TEST_F(MessageBoxes, UnknownButtonSetFailsUnrecordedAndKeepsTheScript) {
  HlcsQueueMessageBoxAnswer(IDNO);
  SetLastError(0);
  // Button sets end at MB_CANCELTRYCONTINUE, which is 6; the failure returns 0, which is no
  // button's id.
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 7), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_MSGBOX_STYLE);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
  // The style alone would give IDYES, so IDNO proves the failed call took nothing from the queue.
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNO), IDNO);
}

}  // namespace
