// Reading numbers typed into the number boxes, the boxes that show a secret as '*', and the blanks of a text box
// when it loses the focus.
#include "engine/edit_kinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace hlcs::ui {
namespace {

TEST(ParseDecimal, ReadsDecimalsByTheDivisorAndTheLanguagesSeparator) {
  struct Case {
    const char16_t* text;
    int32_t divisor;
    char16_t separator;
    int32_t expect;
  } cases[] = {
      {u"12,5", 100, u',', 1250},
      {u"12,5", 100, u'.', 1200},  // the other language's separator ends the number
      {u"-3", 10, u'.', -30},
      {u"1.239", 100, u'.', 123},  // decimals past the divisor's are dropped
      {u"-0.5", 10, u'.', -5},
      {u"7", 100, u'.', 700},
      {u"7", 0, u'.', 7},
      {u"7", 1, u'.', 7},
      {u"", 10, u'.', 0},
      {u"mm", 10, u'.', 0},
      {u"210.0 mm", 10, u'.', 2100},
      {u"x-4y", 0, u'.', -4},
      {u"2147483647", 0, u'.', 2147483647},
      {u"-2147483647", 0, u'.', -2147483647},
      // Past the 32-bit range: 0, never a wrapped number.
      {u"2147483648", 0, u'.', 0},
      {u"4294967297", 0, u'.', 0},
      {u"21474837", 100, u'.', 0},
      {u"99999999999999999999999999999", 10, u'.', 0},
      {u"18446744073709551617", 0, u'.', 0},  // wraps a 64-bit count to 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDecimalWith(c.text, c.divisor, c.separator), c.expect)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " / " << c.divisor;
  EXPECT_EQ(ParseDecimalWith(nullptr, 10, u'.'), 0);
  EXPECT_EQ(ParseDecimal(u"1.5", 10, nullptr), 15);
}

}  // namespace
}  // namespace hlcs::ui

#include "../ui_printer_fixture.h"

namespace hlcs::test {
namespace {

class EditKinds : public UiPrinterTest {
 protected:
  LONG Prompt(const char* script, std::vector<uint8_t>& out) {
    char error[256];
    EXPECT_TRUE(HlcsSetUserScript(script, error, sizeof error)) << error;
    out.assign(kUiFullSize, 0);
    const LONG answer = DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(out), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
    if (answer != IDOK && HlcsGetUserAgentError(error, sizeof error) > 0) ADD_FAILURE() << error;
    return answer;
  }
};

TEST_F(EditKinds, TheCopiesBoxStoresWhatIsTypedAndTakesNoLettersOrOverlongNumbers) {
  std::vector<uint8_t> out;
  ASSERT_EQ(Prompt("page #1\nkey 2059 END\nkey 2059 BACK\ntype 2059 \"7\"\nok\n", out), IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 7);
  // Letters are not taken; the box holds no more characters than the range record allows.
  ASSERT_EQ(Prompt("page #1\nkey 2059 END\nkey 2059 BACK\ntype 2059 \"1x2\"\nok\n", out), IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 12);
  ASSERT_EQ(Prompt("page #1\nkey 2059 END\nkey 2059 BACK\ntype 2059 \"99999999999999\"\nok\n", out), IDOK);
  EXPECT_GT(Dm(out)->dmCopies, 0);
  EXPECT_LT(Dm(out)->dmCopies, 10000);
}

}  // namespace
}  // namespace hlcs::test

#include "file_dialog_fixture.h"
#include "page_fixture.h"

namespace hlcs::test {
namespace {

// A user who looks at the first modal window and cancels it.
struct Looker {
  std::function<void(HWND)> look;
  bool looked = false;
  static BOOL CALLBACK Act(void* context, HWND modal, HLCS_USER_ACTION* action) {
    auto* self = static_cast<Looker*>(context);
    if (self->looked) return FALSE;
    self->looked = true;
    self->look(modal);
    *action = HLCS_USER_ACTION{};
    action->kind = HLCS_ACT_CANCEL;
    return TRUE;
  }
};

class SecretBoxes : public FileDialogTest {};

// Every box a password, a key or their confirmation is typed in shows '*', whether the sample binds it to a setting
// or not; the boxes of names beside them show what is typed.
TEST_F(SecretBoxes, EveryBoxThatTakesASecretShowsStars) {
  const struct {
    uint16_t page;
    std::vector<int> masked, plain;
  } dialogs[] = {
      {1019, {2245, 2533, 3060, 3108}, {2241, 2423, 2532}},
      {4005, {2527}, {}},
      {4019, {2988}, {}},
      {4020, {2996}, {}},
      {4021, {2999}, {}},
      {4022, {3006}, {3003}},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.page);
    std::vector<std::pair<int, LRESULT>> shown;
    Looker user{[&](HWND modal) {
      for (const std::vector<int>* ids : {&d.masked, &d.plain})
        for (int id : *ids) shown.emplace_back(id, SendDlgItemMessageW(modal, id, EM_GETPASSWORDCHAR, 0, 0));
    }};
    HlcsSetUserAgent(Looker::Act, &user);
    EXPECT_EQ(ui::OpenSubDialog(s_, 4, d.page, nullptr), IDCANCEL);
    HlcsSetUserAgent(nullptr, nullptr);
    ASSERT_EQ(shown.size(), d.masked.size() + d.plain.size());
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i].second, i < d.masked.size() ? u'*' : 0) << shown[i].first;
  }
}

// Text boxes of the text-stamp, print-type and user-code pages, typed and pasted into as the user does.
class TextBoxes : public PageTest {
 protected:
  // Act - the user's action on a box: typing, a paste (with the clipboard's text first) or a key.
  void Act(DWORD kind, int box, const char16_t* text) {
    HLCS_USER_ACTION action{};
    action.kind = kind;
    action.control = box;
    action.text = reinterpret_cast<LPCWSTR>(text);
    char error[256] = {};
    ASSERT_TRUE(HlcsPerformUserAction(page_, &action, error, sizeof error)) << error;
    Pump();
  }
  void Type(int box, const char16_t* text) { Act(HLCS_ACT_TYPE, box, text); }
  void Leave(int next) {
    SetFocus(Window(next));
    Pump();
  }
  std::u16string Stored(uint32_t id) {
    char16_t text[300] = {};
    core::ReadSettingString(s_, core::FindSettingById(s_, id), text);
    return text;
  }
  std::u16string Shown(int box) {
    char16_t text[300] = {};
    GetWindowTextW(Window(box), reinterpret_cast<LPWSTR>(text), 300);
    return text;
  }
};

// Stored as typed, the text loses its blanks when the user leaves the box.
TEST_F(TextBoxes, BlanksAroundATextGoWhenTheBoxLosesTheFocus) {
  constexpr int kTextStampPage = 1022, kNameBox = 2310, kTextBox = 2312;
  ASSERT_NO_FATAL_FAILURE(Open(kTextStampPage));
  ASSERT_NO_FATAL_FAILURE(Type(kNameBox, u"  My stamp  "));
  EXPECT_EQ(Stored(core::Setting::wdmWmCharName), u"  My stamp  ");
  Leave(kTextBox);
  EXPECT_EQ(Stored(core::Setting::wdmWmCharName), u"My stamp");
  EXPECT_EQ(Shown(kNameBox), u"My stamp");
}

// The print type's document name is one of the boxes that keep their blanks.
TEST_F(TextBoxes, ABoxThatKeepsBlanksStoresTheTextAsTyped) {
  constexpr int kPrintTypePage = 1019, kDocumentBox = 2532, kOwnerBox = 2423;
  ASSERT_NO_FATAL_FAILURE(Open(kPrintTypePage));
  ASSERT_NO_FATAL_FAILURE(Type(kDocumentBox, u"  Report  "));
  Leave(kOwnerBox);
  EXPECT_EQ(Stored(core::Setting::pdmDocumentName), u"  Report  ");
  EXPECT_EQ(Shown(kDocumentBox), u"  Report  ");
}

// The user-code box is bound to a Numeric string item: letters typed into it are refused, and so is a paste that holds
// anything but digits, by Ctrl+V or Shift+Insert; digits typed or pasted go in.
TEST_F(TextBoxes, ANumericBoxTakesDigitsOnlyTypedOrPasted) {
  constexpr int kUserCodePage = 1008, kUseUserCode = 2368, kUserCodeBox = 2370;
  ASSERT_NO_FATAL_FAILURE(Open(kUserCodePage));
  ASSERT_NO_FATAL_FAILURE(Act(HLCS_ACT_CLICK, kUseUserCode, nullptr));  // the box is offered with a user code used
  ASSERT_NO_FATAL_FAILURE(Type(kUserCodeBox, u"12ab34"));
  EXPECT_EQ(Shown(kUserCodeBox), u"1234");
  ASSERT_NO_FATAL_FAILURE(Act(HLCS_ACT_PASTE, kUserCodeBox, u"5x"));
  ASSERT_NO_FATAL_FAILURE(Act(HLCS_ACT_KEY, kUserCodeBox, u"shift+INSERT"));
  EXPECT_EQ(Shown(kUserCodeBox), u"1234");
  ASSERT_NO_FATAL_FAILURE(Act(HLCS_ACT_PASTE, kUserCodeBox, u"56"));
  ASSERT_NO_FATAL_FAILURE(Act(HLCS_ACT_KEY, kUserCodeBox, u"shift+INSERT"));
  EXPECT_EQ(Shown(kUserCodeBox), u"12345656");
  EXPECT_EQ(Stored(core::Setting::pdmUserCode), u"12345656");
}

}  // namespace
}  // namespace hlcs::test
