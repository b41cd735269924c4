// The chapter page list: its parser on good and bad lists, the add and delete commands with their messages, the
// chapter limit of the model, and the feature's events (delete button, Cancel, settings history).
#include "engine/chapters.h"

#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "engine/sub_dialog.h"
#include "hlcs/user_test.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// Only the first count slots are copied, so whatever lies past the count never enters a
// comparison, and a list with count 0 equals {}.
std::vector<int32_t> Values(const ChapterPageList& list) { return {list.values, list.values + list.count}; }
std::vector<std::u16string> Texts(const ChapterPageList& list) {
  std::vector<std::u16string> out;
  for (int i = 0; i < list.count; ++i) out.emplace_back(list.texts[i]);
  return out;
}
// Joins n copies of the element with commas and puts the copy's number, from 1, in place of each
// '#': Repeat(u"#-#", 3) gives "1-1,2-2,3-3".
std::u16string Repeat(const std::u16string& element, int n) {
  std::u16string out;
  for (int i = 1; i <= n; ++i) {
    std::u16string e = element;
    // The search starts over after each replacement; it ends because the digits put in hold no
    // '#'.
    for (size_t at; (at = e.find(u'#')) != std::u16string::npos;) {
      const std::string d = std::to_string(i);
      e.replace(at, 1, std::u16string(d.begin(), d.end()));
    }
    out += (i > 1 ? u"," : u"") + e;
  }
  return out;
}

TEST(ChapterPageListParser, GoodAndBadListsByKind) {
  struct Case {
    std::u16string text;
    int kind;
    uint32_t max;
    int message;
    std::vector<int32_t> values;
  } cases[] = {
      {u"3-1,5", 0, 30, 0, {1, 2, 3, 5}},
      {u"2,1-3", 0, 30, 0, {1, 2, 3}},  // a page the range holds is not added twice
      {u"1,2,", 0, 30, 0, {1, 2}},      // a trailing comma is allowed
      {u"7,3-4,", 0, 30, 0, {3, 4, 7}},
      {u"30000", 0, 30, 0, {30000}},
      {u"", 0, 30, 0, {}},
      {u"5-", 0, 30, kMsgChapterFormat, {}},
      {u"-5", 0, 30, kMsgChapterFormat, {}},
      {u"1--3", 0, 30, kMsgChapterFormat, {}},
      {u"1-2-3", 0, 30, kMsgChapterFormat, {}},
      {u"1-,3", 0, 30, kMsgChapterFormat, {}},
      {u"1,-5", 0, 30, kMsgChapterFormat, {}},
      {u",1-3", 0, 30, kMsgChapterFormat, {}},
      {u",1", 0, 30, kMsgChapterFormat, {}},
      {u"1,,2", 0, 30, kMsgChapterFormat, {}},
      {u"1,,3-5", 0, 30, kMsgChapterFormat, {}},
      {u",", 0, 30, kMsgChapterFormat, {}},
      {u"0", 0, 30, kMsgChapterFormat, {}},
      {u"30001", 0, 30, kMsgChapterFormat, {}},
      {u"0-3", 0, 30, kMsgChapterFormat, {}},
      {u"2-30001", 0, 30, kMsgChapterFormat, {}},
      {u"99999999999999999999", 0, 30, kMsgChapterFormat, {}},
      {u"1-3", 0, 3, 0, {1, 2, 3}},
      {u"1-4", 0, 3, kMsgChapterTooMany, {}},
      {u"2-4,7,4-2", 3, 30, 0, {2, 2, 7}},  // kind 3 keeps every range
      {u"1-2,3-4,5-6", 3, 2, kMsgChapterTooMany, {}},
      {u"1-30000", 0, 600, kMsgChapterTooMany, {}},  // a model's limit past the buffers counts as 511
  };
  // One list serves all cases and is not cleared between them, so a refused text must itself empty
  // it: "1-4" with a limit of 3 comes right after "1-3" has left three pages there, and still has
  // to show none.
  ChapterPageList list{};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseChapterPageList(c.text.c_str(), c.kind, c.max, &list), c.message) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(Values(list), c.values) << std::string(c.text.begin(), c.text.end());
  }
  // With kind 3 each range is one entry with its text. The text is written low page first, so
  // "4-2" becomes "2-4", and a range of one page, "3-3", shrinks to "3". The order follows the
  // first pages 2, 3, 7.
  ASSERT_EQ(ParseChapterPageList(u"7,4-2,3-3", 3, 30, &list), 0);
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"2-4", u"3", u"7"}));
}

TEST(ChapterPageListParser, OnlyDigitsCommasAndHyphensPass) {
  EXPECT_EQ(CheckChapterPageChars(u"1,2-30,"), 1);
  EXPECT_EQ(CheckChapterPageChars(u""), 1);
  // The Arabic-Indic digit U+0661 is refused too: only the ASCII digits count as digits here.
  for (const char16_t* bad : {u"1 2", u"1;2", u"a", u"1\u0661", u"+3"}) EXPECT_EQ(CheckChapterPageChars(bad), 0);
}

TEST(ChapterPageListParser, LongListsStayWithinTheBuffers) {
  ChapterPageList list{};
  // 511 ranges fill a limit of 511; the 512th is refused, whatever the model's limit says.
  EXPECT_EQ(ParseChapterPageList(Repeat(u"#", 511).c_str(), 0, 511, &list), 0);
  EXPECT_EQ(list.count, 511);
  EXPECT_EQ(ParseChapterPageList(Repeat(u"#-#", 511).c_str(), 3, 511, &list), 0);
  EXPECT_EQ(list.count, 511);
  // The caller's limit of 4096 does not help: the 512th range is over the cap of 511, and the
  // refusal leaves the list empty instead of keeping the ranges that fit.
  EXPECT_EQ(ParseChapterPageList(Repeat(u"#-#", 512).c_str(), 3, 4096, &list), kMsgChapterTooMany);
  EXPECT_EQ(list.count, 0);
  // Single pages stop with one slot left for the terminating zero.
  EXPECT_EQ(ParseChapterPageList(Repeat(u"#", 600).c_str(), 0, 4096, &list), 0);
  // The result is 0 here, so a caller cannot tell from it that the pages at the end were left out.
  EXPECT_EQ(list.count, kChapterValueSlots - 1);
  EXPECT_EQ(list.values[kChapterValueSlots - 1], 0);
  // The sort moves the range texts with their values.
  EXPECT_EQ(ParseChapterPageList(u"9-10,5,1-2", 3, 30, &list), 0);
  // For a range the value is its first page, and that is the sort key: 9, 5, 1 become 1, 5, 9.
  EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 5, 9}));
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"1-2", u"5", u"9-10"}));
}

// The CHAPTER page of the session with its page-list edit and list.
class Chapters : public ModelSessionTest {
 protected:
  // No real dialog is opened. A hidden STATIC window stands for it and must exist before Attach
  // makes its children. The limit of 30 and kind 0 are what the page numbers in the tests are
  // worked out from.
  void SetUp() override {
    ModelSessionTest::SetUp();
    HlcsClearMessageBoxCalls();
    BindPageTables(s_, nullptr);
    page_ = PageAt(s_, 1044);
    ASSERT_NE(page_, nullptr);
    dialog_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    page_->window = dialog_;
    edit_ = Attach(2776, u"EDIT");
    list_ = Attach(2800, u"LISTBOX");
    SetSetting(s_, Setting::wdmChapterMax, 30);
    SetSetting(s_, Setting::wdmChapterTrayMax, 3);
    SetSetting(s_, Setting::wdmChapterKind, 0);
  }
  // The records drop their window handles before the windows are destroyed and before the base
  // class ends the session. Going through all the page's controls also covers those a test
  // attached itself, such as the tray combo box.
  void TearDown() override {
    for (int i = 0; i < page_->controlCount; ++i) page_->controls[i].window = nullptr;
    page_->window = nullptr;
    DestroyWindow(dialog_);
    HlcsClearMessageBoxCalls();
    ModelSessionTest::TearDown();
  }
  // Gives the page's control a real child window. For a child window the menu argument is its
  // control id, which lets it be found by id in dialog_. The result is null if the page has no
  // such control, so a test should check the handle before relying on it.
  HWND Attach(int id, const char16_t* kind) {
    UiControl* c = ControlOf(page_, id);
    if (!c) return nullptr;
    c->window = CreateWindowExW(0, kind, u"", WS_CHILD, 0, 0, 200, 100, dialog_, reinterpret_cast<HMENU>(id),
                                nullptr, nullptr);
    return c->window;
  }
  // Does what typing a list and pressing the add button does: command 300 reads the edit's text.
  // The kind stays set after the call.
  int Add(const char16_t* text, int kind = 0) {
    SetSetting(s_, Setting::wdmChapterKind, static_cast<uint32_t>(kind));
    SetWindowTextW(edit_, text);
    return ChapterModuleUiCommand(s_, 300, nullptr);
  }
  std::vector<int> Pages() {
    std::vector<int> out;
    for (int i = 0; ChapterEntry* e = GetChapterEntry(s_, i); ++i) out.push_back(e->page);
    return out;
  }
  std::u16string String(uint16_t id) {
    char16_t text[512] = {};
    LoadDisplayString(s_, id, text, 512);
    return text;
  }
  // The text of the last message box, or "" without one.
  std::u16string LastBox() {
    // The calls are numbered from 0, so the last is n - 1; n is unsigned, and without the test for
    // 0 it would wrap to a huge index.
    const UINT n = HlcsGetMessageBoxCallCount();
    HLCS_MESSAGEBOX_CALL box{};
    if (n == 0 || !HlcsGetMessageBoxCall(n - 1, &box)) return u"";
    return reinterpret_cast<const char16_t*>(box.text);
  }
  UiPage* page_ = nullptr;
  // edit_ and list_ are children of dialog_ and are destroyed with it.
  HWND dialog_ = nullptr, edit_ = nullptr, list_ = nullptr;
};

TEST_F(Chapters, TypedPagesAreAddedOrRefusedWithTheirMessage) {
  ASSERT_NE(edit_, nullptr);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(Add(u"3-1,5"), 1);
  EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(GetChapterCount(s_), 4);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
  struct Case {
    const char16_t* text;
    uint16_t message;
  } refused[] = {{u"1,,2", 10073}, {u"5-", 10073}, {u"30001", 10073}, {u"1 2", 12049}, {u"x", 12049},
                 {u"6-40", 10065}};
  // Malformed lists give 10073, characters that do not belong in a list 12049, and too many pages
  // 10065: "6-40" names 35 pages where 30 are allowed. In each case the list stays whole, with no
  // part of the refused text added, and the focus goes to the edit for a correction.
  for (const Case& c : refused) {
    HlcsClearMessageBoxCalls();
    Add(c.text);
    EXPECT_EQ(LastBox(), String(c.message)) << c.message;
    EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(GetFocus(), edit_);
  }
  // An empty list adds nothing and says nothing.
  HlcsClearMessageBoxCalls();
  Add(u"");
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
  EXPECT_EQ(GetChapterCount(s_), 4);
}

TEST_F(Chapters, TheMergesRefusalsShowWhyAndKeepTheList) {
  // With kind 3 the range is a single entry: its page is 1 and its text "1-4". Page 2 lies inside
  // that range and is refused below, while the kind 0 pages 10 to 519, outside it, are accepted
  // beside it.
  EXPECT_EQ(Add(u"1-4", 3), 1);
  EXPECT_EQ(Pages(), (std::vector<int>{1}));
  ASSERT_NE(GetChapterEntry(s_, 0), nullptr);
  EXPECT_EQ(std::u16string(GetChapterEntry(s_, 0)->range), u"1-4");
  Add(u"2", 0);
  EXPECT_EQ(LastBox(), String(12045));
  EXPECT_EQ(Pages(), (std::vector<int>{1}));
  // A model limit of 512 or more: the list keeps to 511 entries and refuses the rest.
  SetSetting(s_, Setting::wdmChapterMax, 4000);
  EXPECT_EQ(ChapterLimit(s_), kChapterListMax);
  HlcsClearMessageBoxCalls();
  Add(u"10-519");
  EXPECT_EQ(LastBox(), u"");
  // The capped limit has also been written back to the setting, which no longer holds 4000.
  EXPECT_EQ(GetSetting(s_, Setting::wdmChapterMax), kChapterListMax);
  // 10 to 519 are 510 pages; with the range entry they fill the list to exactly 511, so the next
  // add has no room.
  EXPECT_EQ(GetChapterCount(s_), 1 + 510);
  Add(u"600,601");
  EXPECT_EQ(LastBox(), String(10065));
  EXPECT_EQ(GetChapterCount(s_), 1 + 510);
}

TEST_F(Chapters, DeletingAsksAndCancelOnThePageRestoresTheCount) {
  Add(u"1-3");
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
  // The row's index picks the entry, not its text, which is the same in both rows: row 1 is the
  // second entry, page 2.
  SendMessageW(list_, LB_SETCURSEL, 1, 0);
  // The answer has to be queued before the command, because the box opens and is answered inside
  // it.
  HlcsQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(ChapterModuleUiCommand(s_, 301, nullptr), 1);
  EXPECT_EQ(LastBox(), String(10064));
  EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3}));
  HlcsQueueMessageBoxAnswer(IDOK);
  ChapterModuleUiCommand(s_, 301, nullptr);
  EXPECT_EQ(Pages(), (std::vector<int>{1, 3}));
  // Cancel on the page puts back the count before the delete; OK rebuilds the trays.
  struct {
    // The event takes its parameter as an untyped pointer, so the order and types of these members
    // must match what the handler reads.
    UiPage* page;
    UiControl* control;
    uint64_t id;
  } ending{page_, nullptr, IDCANCEL};
  EXPECT_EQ(ChapterModuleUiEvent(s_, ModuleEvent::ModalPageEnding, &ending, nullptr), 0);
  // The count goes from 2 back to 3; which pages the entries hold is not checked here.
  EXPECT_EQ(GetChapterCount(s_), 3);
  HlcsQueueMessageBoxAnswer(IDOK);
  // Command 302 empties the whole list whatever row is selected, after a question of its own.
  ChapterModuleUiCommand(s_, 302, nullptr);
  EXPECT_EQ(LastBox(), String(12001));
  EXPECT_EQ(GetChapterCount(s_), 0);
}

TEST_F(Chapters, TheDeleteButtonNeedsASelectedEntry) {
  UiControl button{};
  button.controlId = 2802;
  ControlRefreshParameter p{&button, page_, 0};
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ABCDEFG"));
  SendMessageW(list_, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(ChapterModuleUiEvent(s_, ModuleEvent::ControlRefresh, &p, nullptr), 1);
  EXPECT_EQ(p.result, 1);  // the selected row is empty
  Add(u"4");
  // Both are cleared by hand, so the zeros below show that the handler does not disable a button
  // whose row has an entry.
  button.state = 0;
  p.result = 0;
  ChapterModuleUiEvent(s_, ModuleEvent::ControlRefresh, &p, nullptr);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(button.state & kStateDisabledMask, 0);
  // The list holds one entry, page 4 in row 0, so row 1 has nothing to delete.
  SendMessageW(list_, LB_SETCURSEL, 1, 0);
  ChapterModuleUiEvent(s_, ModuleEvent::ControlRefresh, &p, nullptr);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(button.state & kStateDisabledMask, kStateDisabled);
  UiControl other{};
  other.controlId = 2803;
  ControlRefreshParameter q{&other, page_, 0};
  EXPECT_EQ(ChapterModuleUiEvent(s_, ModuleEvent::ControlRefresh, &q, nullptr), 0);
}

TEST_F(Chapters, TheChapterTrayComboMarksTheDevicesDefaultAndSeparationTrays) {
  HWND combo = Attach(2771, u"COMBOBOX");
  UiControl* c = ControlOf(page_, 2771);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->setting && c->optionNode) << "the sample binds the chapter tray to its model item";
  const auto item = [&](int i) {
    char16_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return std::u16string(text);
  };
  ChapterPageProc(s_, page_, c, WM_INITDIALOG, 0, 0, nullptr);
  ASSERT_GE(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  // These texts, read before any tray is marked, are the base for the comparisons below.
  const std::u16string plain0 = item(0), plain1 = item(1), plain2 = item(2);
  // The device's first default tray (bit 4 of pdmBidiFunc), and a tray fit for the second separation.
  const uint32_t tray = MapCodeToValue(s_, c->setting, static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, 1, 0)));
  SetSetting(s_, Setting::pdmBidiFunc, 4);
  SetSetting(s_, Setting::pdmChapterDefTray1, tray);
  // The bit number is reduced modulo 32 to fit one 32-bit mask: bit 35 would be set as bit 3.
  const int bit = MapChapterTrayBit(static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, 2, 0)));
  SetSetting(s_, Setting::pdmTrayChapterSep2, 1u << (bit % 32));
  // The marks are made while the combo box is filled, so each change of the settings needs another
  // WM_INITDIALOG to show.
  ChapterPageProc(s_, page_, c, WM_INITDIALOG, 0, 0, nullptr);
  EXPECT_EQ(item(0), plain0);
  EXPECT_EQ(item(1), plain1 + u"   " + String(912));
  EXPECT_EQ(item(2), plain2 + u"   " + String(913));
  // Without a chapter tray limit the default tray is not marked.
  SetSetting(s_, Setting::wdmChapterTrayMax, 0);
  ChapterPageProc(s_, page_, c, WM_INITDIALOG, 0, 0, nullptr);
  // Equality with the plain text also shows that the refill replaced the marked row.
  EXPECT_EQ(item(1), plain1);
}

TEST_F(Chapters, TheSettingsHistoryCarriesTheList) {
  // A non-null start value makes it visible that SetUp writes the slot; the address is not valid
  // and must not be read.
  ChapterEntry* saved = reinterpret_cast<ChapterEntry*>(0x1);
  ChapterModuleUiEvent(s_, ModuleEvent::SetUp, nullptr, &saved);
  EXPECT_EQ(saved, nullptr);
  Add(u"2,4");
  ChapterModuleUiEvent(s_, ModuleEvent::HistoryPushed, nullptr, &saved);
  ASSERT_NE(saved, nullptr);
  Add(u"6");
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4, 6}));
  // The snapshot was taken before page 6 was added, so it holds 2 and 4. The count is a setting of
  // its own, and the test puts it back to 2 by hand.
  ChapterModuleUiEvent(s_, ModuleEvent::HistoryRestored, nullptr, &saved);
  SetSetting(s_, Setting::wdmChapterNum, 2);
  EXPECT_EQ(Pages(), (std::vector<int>{2, 4}));
  ChapterModuleUiEvent(s_, ModuleEvent::Release, nullptr, &saved);
  EXPECT_EQ(saved, nullptr);
}

// The cover and chapter dialogs run from their templates by a scripted user, each pictured.
class ChapterDialogs : public ModelSessionTest {
 protected:
  // The script must be set before the dialog opens, since the call returns only when the dialog
  // has ended. Errors while it ran are collected afterwards, and the user is removed so that no
  // later dialog meets it. EXPECT is used because a fatal assertion cannot stand in a function
  // that returns a value.
  int Open(uint16_t pageId, const std::string& script) {
    char error[256] = {};
    EXPECT_TRUE(HlcsSetUserScript(script.c_str(), error, sizeof error)) << error;
    const int result = OpenSubDialog(s_, 4, pageId, nullptr);
    if (HlcsGetUserAgentError(error, sizeof error) > 0) ADD_FAILURE() << error;
    HlcsSetUserAgent(nullptr, nullptr);
    return result;
  }
  void ExpectPicture(const std::string& png) {
    const std::string bytes = ReadHostFile(png);
    // This check is fatal because substr below would throw on an empty file.
    ASSERT_GT(bytes.size(), 1000u) << png;
    // The letters start at offset 1: a PNG signature begins with the byte 0x89.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
};

TEST_F(ChapterDialogs, TheCoverAndChapterDialogsOpenFromTheirTemplates) {
  for (uint16_t pageId : {1030, 1031, 1043, 4014, 1044}) {
    // Each page gets a file name of its own, so a picture left by one dialog cannot pass for the
    // next one's.
    const std::string png = root_.Host("cover" + std::to_string(pageId) + ".png");
    Open(pageId, "png \"" + png + "\"\ncancel\n");
    ExpectPicture(png);
  }
}

}  // namespace
}  // namespace hlcs::test
