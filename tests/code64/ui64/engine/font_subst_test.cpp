// Font substitution: the TrueType list's lines, assigning device fonts into the substitution table, the device list
// following the TrueType choice, the default button and tables damaged in the printer data.
#include "engine/font_subst.h"

#include <string>

#include "../setup/setup_fixture.h"
#include "devmode/font_lists.h"
#include "engine/page_tables.h"
#include "engine/sub_dialog.h"
#include "hlcs/user_test.h"
#include "record/access.h"
#include "record/record.h"
#include "rules/resource_library.h"
#include "setup/user_list_ops.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// Counts the PSM_CHANGED messages that reach the sheet. It is a global because a window procedure
// is a plain function with no fixture to refer to, so SetUp has to reset it for each test.
int g_changed = 0;
WNDPROC g_sheetProc = nullptr;
// Stands in for the sheet's own window procedure: it counts, then passes each message on, so the
// sheet still behaves like an ordinary window.
LRESULT CALLBACK SheetSpy(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == PSM_CHANGED) ++g_changed;
  return CallWindowProcW(g_sheetProc, w, message, wp, lp);
}

// Builds a list line with the production formatter, so tests can compare a list entry with the
// line expected for a face and device pair.
std::u16string Line(const std::u16string& face, const std::u16string& device) {
  char16_t line[kSubstLineChars] = {};
  FormatFontSubstLine(face.c_str(), device.c_str(), line);
  return line;
}

// A line is the face in columns 0 to 30, " > " in columns 31 to 33 and the device name from column
// 34. "Arial" has 5 characters and gets 26 blanks; a 40-character name is cut to 31 on either
// side. The page tests below split lines at 31 and 34, so they depend on this layout.
TEST(FontSubstLine, TheFaceIsPaddedToItsColumnsAndTheNamesAreCutToWhatATableEntryHolds) {
  struct Case {
    std::u16string face, device, expected;
  } cases[] = {
      {u"Arial", u"Sans12", u"Arial" + std::u16string(26, u' ') + u" > Sans12"},
      {std::u16string(31, u'f'), u"Mono10", std::u16string(31, u'f') + u" > Mono10"},  // no blanks
      {std::u16string(40, u'g'), std::u16string(40, u'd'),
       std::u16string(31, u'g') + u" > " + std::u16string(31, u'd')},
      {u"", u"", std::u16string(31, u' ') + u" > "},
  };
  for (const Case& c : cases) {
    const std::u16string line = Line(c.face, c.device);
    EXPECT_EQ(line, c.expected);
    // Holds for the cut and the empty face too, so the separator's column does not depend on the
    // names.
    EXPECT_EQ(line.substr(31, 3), u" > ");
  }
}

// The TTF page with its two lists, the face box and the default button, inside a sheet that counts PSM_CHANGED.
class FontSubst : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    ASSERT_TRUE(LoadFontLists(s_, printer_));
    sheet_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    // SetWindowLongPtrW returns the procedure it replaces, which SheetSpy needs for forwarding.
    g_sheetProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetSpy)));
    g_changed = 0;
    page_.window = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 500, 300, sheet_, nullptr, nullptr, nullptr);
    // The rows follow the order of the index constants: 0 is the TrueType list, 1 the device list,
    // 3 the default button. Row 2, the face box, has no constant because it is read by its id. An
    // owner-drawn list box keeps its strings only with LBS_HASSTRINGS; without it LB_GETTEXT could
    // not return the lines.
    const struct {
      int id;
      const char16_t* cls;
      DWORD style;
    } rows[kControls] = {{2385, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY},
                         {2384, u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY},
                         {2383, u"EDIT", 0},
                         {2386, u"BUTTON", 0}};
    for (int i = 0; i < kControls; ++i) {
      controls_[i].controlId = static_cast<uint16_t>(rows[i].id);
      // For a child window the menu argument is the control id, which GetDlgItemTextW later uses
      // to find the face box.
      controls_[i].window =
          CreateWindowExW(0, rows[i].cls, u"", WS_CHILD | WS_VISIBLE | rows[i].style, 0, i * 60, 400, 50, page_.window,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(rows[i].id)), nullptr, nullptr);
    }
    page_.pageId = 1009;
    page_.controls = controls_;
    page_.controlCount = kControls;
  }
  void TearDown() override {
    // Destroying the sheet also destroys the page and the controls, which are its descendants.
    DestroyWindow(sheet_);
    ModelSessionTest::TearDown();
  }
  // Calls the page procedure directly, naming the control by its index. No message loop or dialog
  // manager takes part.
  int Send(int index, UINT message, WPARAM w = 0, LPARAM l = 0) {
    return FontSubstPageProc(s_, &page_, &controls_[index], message, w, l, nullptr);
  }
  void Init() {
    Send(kTrueType, WM_INITDIALOG);
    Send(kDevices, WM_INITDIALOG);
  }
  std::u16string Text(int index, int item) {
    char16_t text[256] = {};
    SendMessageW(controls_[index].window, LB_GETTEXT, item, reinterpret_cast<LPARAM>(text));
    return text;
  }
  int Count(int index) { return static_cast<int>(SendMessageW(controls_[index].window, LB_GETCOUNT, 0, 0)); }
  // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE that a user's click would cause
  // is sent by hand.
  void Pick(int index, int item) {
    SendMessageW(controls_[index].window, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
    Send(index, WM_COMMAND, MAKEWPARAM(controls_[index].controlId, LBN_SELCHANGE));
  }
  int TableCount() { return static_cast<int>(GetSetting(s_, Setting::pdmFontTableNum)); }
  std::u16string Face() {
    char16_t text[64] = {};
    GetDlgItemTextW(page_.window, 2383, reinterpret_cast<LPWSTR>(text), 64);
    return text;
  }
  static constexpr int kControls = 4, kTrueType = 0, kDevices = 1, kDefault = 3;
  HWND sheet_ = nullptr;
  UiControl controls_[kControls]{};
  UiPage page_{};
};

TEST_F(FontSubst, TheListsShowTheMachinesFamiliesAndTheModelsDeviceFonts) {
  const int devices = GetFontSubstCount(s_);
  // The tests pick device font 1 as a real substitution, distinct from font 0, so the model must
  // have at least two.
  ASSERT_GT(devices, 1);
  Init();
  EXPECT_EQ(Count(kDevices), devices);
  EXPECT_EQ(Text(kDevices, 0), GetFontSubstName(s_, 0));
  ASSERT_EQ(Count(kTrueType), 6);  // the machine's TrueType families
  for (int i = 0; i < 6; ++i) {
    const std::u16string line = Text(kTrueType, i);
    ASSERT_GE(line.size(), 34u);
    std::u16string face = line.substr(0, 31);
    // Strips the padding, since lookups need the bare face name.
    face.erase(face.find_last_not_of(u' ') + 1);
    EXPECT_EQ(line.substr(34), FindFontSubst(s_, face.c_str())) << i;
  }
  EXPECT_EQ(SendMessageW(controls_[kTrueType].window, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(controls_[kDevices].window, LB_GETCURSEL, 0, 0), LB_ERR);
  std::u16string first = Text(kTrueType, 0).substr(0, 31);
  first.erase(first.find_last_not_of(u' ') + 1);
  EXPECT_EQ(Face(), first);
}

TEST_F(FontSubst, ADeviceFontPickedForASelectedLineIsStoredAndDeviceFontZeroIsNot) {
  Init();
  const int before = TableCount();
  // No TrueType line selected: nothing changes.
  SendMessageW(controls_[kTrueType].window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Pick(kDevices, 1);
  EXPECT_EQ(g_changed, 0);
  EXPECT_EQ(TableCount(), before);

  // Line 2 takes device font 1: the line, the table and the sheet's changed state follow.
  SendMessageW(controls_[kTrueType].window, LB_SETCURSEL, 2, 0);
  std::u16string face = Text(kTrueType, 2).substr(0, 31);
  face.erase(face.find_last_not_of(u' ') + 1);
  const std::u16string device = Text(kDevices, 1);
  Pick(kDevices, 1);
  EXPECT_EQ(Text(kTrueType, 2), Line(face, device));
  EXPECT_EQ(Count(kTrueType), 6);
  // The changed line keeps its place, its selection and the list's length.
  EXPECT_EQ(SendMessageW(controls_[kTrueType].window, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(FindFontSubst(s_, face.c_str()), device);
  EXPECT_EQ(g_changed, 1);
  // Counts the lines whose device differs from font 0. Font 0 means no substitution and is not
  // stored, so this must equal the number of pairs in the table.
  int assigned = 0;
  for (int i = 0; i < 6; ++i) assigned += Text(kTrueType, i).substr(34) != GetFontSubstName(s_, 0);
  EXPECT_EQ(TableCount(), assigned);

  // Back to device font 0: the face leaves the table.
  Pick(kDevices, 0);
  // Choosing font 0 removes the pair instead of storing one, and the lookup then falls back to
  // font 0's name.
  EXPECT_EQ(TableCount(), assigned - 1);
  EXPECT_EQ(FindFontSubst(s_, face.c_str()), GetFontSubstName(s_, 0));
}

TEST_F(FontSubst, TheDeviceListFollowsTheTrueTypeChoiceAndScrollsWhenItCannotBeUsed) {
  Init();
  SendMessageW(controls_[kTrueType].window, LB_SETCURSEL, 3, 0);
  Pick(kDevices, 2);
  const std::u16string device = Text(kDevices, 2);
  // Clears the device selection, so that finding 2 selected afterwards can only be the work of the
  // TrueType choice.
  SendMessageW(controls_[kDevices].window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Pick(kTrueType, 3);
  EXPECT_EQ(SendMessageW(controls_[kDevices].window, LB_GETCURSEL, 0, 0), 2);
  std::u16string face = Text(kTrueType, 3).substr(0, 31);
  face.erase(face.find_last_not_of(u' ') + 1);
  EXPECT_EQ(Face(), face);
  // While the list is enabled the entry is selected without scrolling.
  EXPECT_EQ(SendMessageW(controls_[kDevices].window, LB_GETTOPINDEX, 0, 0), 0);
  // Disabled (opened by an application, or USER_TTF): still selected, and scrolled to.
  controls_[kDevices].state = kStateDisabled;
  Pick(kTrueType, 0);
  Pick(kTrueType, 3);
  EXPECT_EQ(SendMessageW(controls_[kDevices].window, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(controls_[kDevices].window, LB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(device, Text(kDevices, 2));
}

TEST_F(FontSubst, TheDefaultButtonPutsThePrintersTableBack) {
  // The printer's default table: one pair.
  FontSubstitutionRecord pair{};
  // Copies the 12 characters of the name; the zeroed record supplies the terminator.
  std::char_traits<char16_t>::copy(pair.from, u"DejaVu Serif", 12);
  std::char_traits<char16_t>::copy(pair.to, GetFontSubstName(s_, 1),
                                   std::char_traits<char16_t>::length(GetFontSubstName(s_, 1)));
  // Written in the default form, which is what the button restores; the session's own table is a
  // separate one.
  ASSERT_TRUE(WriteFontSubstitutionTables(printer_, &pair, 1, kFontsDefaultForm));
  Init();
  SendMessageW(controls_[kTrueType].window, LB_SETCURSEL, 0, 0);
  Pick(kDevices, 2);
  SendMessageW(controls_[kTrueType].window, LB_SETCURSEL, 1, 0);
  Pick(kDevices, 2);
  // With two or more pairs in force, a count of 1 after the click shows that the table was
  // replaced, not added to.
  ASSERT_GE(TableCount(), 2);
  // The picks above have raised the count already.
  g_changed = 0;
  EXPECT_EQ(Send(kDefault, WM_COMMAND, MAKEWPARAM(2386, BN_CLICKED)), 1);
  EXPECT_EQ(g_changed, 1);
  EXPECT_EQ(TableCount(), 1);
  EXPECT_EQ(FindFontSubst(s_, u"DejaVu Serif"), std::u16string(GetFontSubstName(s_, 1)));
  ASSERT_EQ(Count(kTrueType), 6);  // rebuilt from the table now in force
  for (int i = 0; i < 6; ++i) {
    const std::u16string line = Text(kTrueType, i);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    const bool serif = line.rfind(u"DejaVu Serif ", 0) == 0;
    EXPECT_EQ(line.substr(34), serif ? GetFontSubstName(s_, 1) : GetFontSubstName(s_, 0)) << i;
  }
}

TEST_F(FontSubst, ADamagedOrMissingTableInThePrinterDataLeavesNoSubstitution) {
  // The count and the pairs are separate values in the printer data, so one can exist without the
  // other.
  const uint16_t announced = 4;  // four pairs announced, none stored
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DefFontTableNum"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<uint16_t*>(&announced)), 2),
            DWORD(ERROR_SUCCESS));
  Init();
  // The click still counts as handled; the table simply ends up empty.
  EXPECT_EQ(Send(kDefault, WM_COMMAND, MAKEWPARAM(2386, BN_CLICKED)), 1);
  EXPECT_EQ(TableCount(), 0);
  for (int i = 0; i < Count(kTrueType); ++i) EXPECT_EQ(Text(kTrueType, i).substr(34), GetFontSubstName(s_, 0));
  // Lines too short to have a device part, and a list that cannot be read, store nothing.
  SendMessageW(controls_[kTrueType].window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Short"));
  // "Short" ends before column 34, so it is skipped while the save succeeds. A null list gives 0
  // instead.
  EXPECT_EQ(SaveFontSubstList(s_, controls_[kTrueType].window), 1);
  EXPECT_EQ(TableCount(), 0);
  EXPECT_EQ(SaveFontSubstList(s_, nullptr), 0);
}

TEST_F(FontSubst, OnlyItsPagesAndControlsAreHandled) {
  page_.pageId = 1003;
  EXPECT_EQ(Send(kTrueType, WM_INITDIALOG), 0);
  page_.pageId = 4004;
  // Page 4004 is served by the same procedure as 1009, while 1003 above is refused.
  EXPECT_EQ(Send(kTrueType, WM_INITDIALOG), 1);
  // The id in the command is the device list's, but the control passed is the TrueType list, so it
  // is ignored.
  EXPECT_EQ(Send(kTrueType, WM_COMMAND, MAKEWPARAM(2384, LBN_SELCHANGE)), 0);  // another control's command
  EXPECT_EQ(FontSubstPageProc(s_, &page_, nullptr, WM_COMMAND, 2386, 0, nullptr), 0);
  // Drawing an entry of either list.
  HDC dc = GetDC(controls_[kTrueType].window);
  for (int index : {kTrueType, kDevices}) {
    DRAWITEMSTRUCT di{};
    di.CtlID = controls_[index].controlId;
    di.itemID = 0;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ODS_SELECTED | ODS_FOCUS;
    di.hwndItem = controls_[index].window;
    di.hDC = dc;
    di.rcItem = RECT{0, 0, 400, 16};
    EXPECT_EQ(Send(index, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di)), 1);
  }
  ReleaseDC(controls_[kTrueType].window, dc);
}

// USER_TTF as the sheet opens it, with a scripted user choosing a TrueType line: the dialog's picture.
TEST_F(FontSubst, TheUserTtfDialogOpensFromItsTemplateAndIsPictured) {
  // The dialog's template comes from the resource library, which has to be loaded before the
  // dialog opens.
  ASSERT_NE(LoadResourceDll(s_), nullptr);
  const std::string png = root_.Host("user-ttf.png");
  char error[256] = {};
  // The script plays the user: it selects a line, saves the picture and closes with OK, so the
  // modal call below can return.
  ASSERT_TRUE(HlcsSetUserScript(("select 2385 #1\npng \"" + png + "\"\nok\n").c_str(), error, sizeof error)) << error;
  OpenSubDialog(s_, 4, 4004, nullptr);
  EXPECT_EQ(HlcsGetUserAgentError(error, sizeof error), 0) << error;
  // Removes the scripted user, so that it does not answer dialogs of later tests.
  HlcsSetUserAgent(nullptr, nullptr);
  const std::string bytes = ReadHostFile(png);
  ASSERT_GT(bytes.size(), 200u);
  // A PNG file starts with one non-text byte followed by these three letters.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace hlcs::test
