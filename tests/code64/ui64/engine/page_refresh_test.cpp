// The refresh of the preset page under its model's rules: a denied item or option greys its control, and the
// controls a tab control lists under a tab that is not selected are hidden; a spin is greyed with the box it steps;
// on the text-stamp dialog the page picture follows the stamp's settings; controls nothing binds are shown
// unavailable.
#include "engine/page_refresh.h"

#include <initializer_list>
#include <vector>

#include "engine/control_dispatch.h"
#include "engine/scroll_kinds.h"
#include "page_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

class PresetPageRefresh : public PresetRulesTest {
 protected:
  // Greyed: the control is disabled and so is its window.
  void ExpectGreyed(int id, bool greyed) {
    EXPECT_EQ(Disabled(id), greyed) << id;
    EXPECT_EQ(IsWindowEnabled(Window(id)) == 0, greyed) << id;
  }
  void ExpectShown(std::initializer_list<int> ids, bool shown) {
    for (int id : ids) {
      EXPECT_EQ(Hidden(id), !shown) << id;
      EXPECT_EQ(IsWindowVisible(Window(id)) != 0, shown) << id;
    }
  }
};

TEST_F(PresetPageRefresh, ADeniedItemOrOptionGreysItsControl) {
  // The print size is denied as a whole on A5; of the orientation list only the landscape button is.
  struct Case {
    const char16_t* paper;
    bool denied;
  };
  for (const Case& c : {Case{u"A4", false}, Case{u"A5", true}, Case{u"A4", false}}) {
    SCOPED_TRACE(U8(c.paper));
    ASSERT_NO_FATAL_FAILURE(Choose(kPaperChoice, c.paper));
    ExpectGreyed(kPrintSizeChoice, c.denied);
    ExpectGreyed(kLandscape, c.denied);
    ExpectGreyed(kPortrait, false);
  }
}

TEST_F(PresetPageRefresh, ControlsListedOnlyUnderATabNotSelectedAreHidden) {
  // A tab control on the page (the copies' group box row made one): the first tab lists the copies, the second the
  // colour, both the source tray, which its item hides on A5. The labels have no item of their own.
  constexpr int kTabs = 9104, kCopiesLabel = 2028, kColourLabel = 2012, kColourChoice = 2013;
  static constexpr uint16_t kFirst[] = {kCopiesLabel, kCopiesEdit, kTrayChoice};
  static constexpr uint16_t kSecond[] = {kColourLabel, kColourChoice, kTrayChoice};
  static constexpr TabRow kRows[] = {{13192, 3, kFirst}, {13193, 3, kSecond}};
  static constexpr TabListAttribute kTabList{kAttrTabList, 2, kRows};
  HWND tabs = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 20, page_,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kTabs)), nullptr, nullptr);
  ASSERT_NE(tabs, nullptr);
  core::UiControl* row = Control(2558);
  ASSERT_NE(row, nullptr);
  *row = core::UiControl{};
  row->controlId = kTabs;
  row->kind = ControlKind::TabControl;
  row->attribute = &kTabList;
  row->window = tabs;
  InitBoundControl(s_, Page(), row);
  // A tab chosen as the tab control reports it to the page; the page is refreshed as after it is shown.
  auto select = [&](int tab) {
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    NMHDR change{tabs, kTabs, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(page_, WM_NOTIFY, kTabs, reinterpret_cast<LPARAM>(&change));
    RefreshPage(s_, Page(), 1);
  };

  RefreshPage(s_, Page(), 1);
  ExpectShown({kCopiesLabel, kCopiesEdit, kTrayChoice}, true);
  ExpectShown({kColourLabel, kColourChoice}, false);
  select(1);
  ExpectShown({kColourLabel, kColourChoice, kTrayChoice}, true);
  ExpectShown({kCopiesLabel, kCopiesEdit}, false);
  // Under the selected tab a control its item hides stays hidden.
  ASSERT_NO_FATAL_FAILURE(Choose(kPaperChoice, u"A5"));
  ExpectShown({kTrayChoice}, false);
  select(0);
  ExpectShown({kCopiesLabel, kCopiesEdit}, true);
  ExpectShown({kColourLabel, kColourChoice, kTrayChoice}, false);
}

// A spin is greyed with the scale box it steps, whose item the sample model denies while the basic page does not
// zoom: the spin has no item of its own.
TEST_F(PageTest, ASpinIsGreyedWithTheBoxItSteps) {
  constexpr int kBasicPage = 1002, kScaleCheck = 2069, kScaleType = 2070, kScaleEdit = 2049, kScaleSpin = 2050;
  ASSERT_NO_FATAL_FAILURE(Open(kBasicPage));
  auto expectGreyed = [&](const char* when, bool greyed) {
    SCOPED_TRACE(when);
    for (int id : {kScaleEdit, kScaleSpin}) {
      EXPECT_EQ(Disabled(id), greyed) << id;
      EXPECT_EQ(IsWindowEnabled(Window(id)) == 0, greyed) << id;
    }
  };
  expectGreyed("scale off", true);
  HLCS_USER_ACTION check{};
  check.kind = HLCS_ACT_CHECK;
  check.control = kScaleCheck;
  check.number = 1;
  char error[256] = {};
  ASSERT_TRUE(HlcsPerformUserAction(sheet_, &check, error, sizeof error)) << error;
  Pump();
  ASSERT_NO_FATAL_FAILURE(Choose(kScaleType, u"By percentage"));
  expectGreyed("zoom", false);
  ASSERT_NO_FATAL_FAILURE(Choose(kScaleType, u"Fit to the paper"));
  expectGreyed("fit to paper", true);
}

using StampPreviewRefresh = TextStampDialogTest;

TEST_F(StampPreviewRefresh, ThePagePictureFollowsAStampSettingWhileTheWatermarkIsOn) {
  // The density slider scrolled one page: the preview shows the new density at once, as a full refresh shows it.
  SIZE size{};
  const std::vector<DWORD> before = Pixels(Window(kPagePicture), &size);
  const uint32_t density = core::GetSettingCode(s_, core::Setting::wdmWmDensity);
  HLCS_USER_ACTION scroll{};
  scroll.kind = HLCS_ACT_SCROLL;
  scroll.control = kDensitySlider;
  scroll.number = SB_PAGERIGHT;
  scroll.count = 1;
  char error[256] = {};
  ASSERT_TRUE(HlcsPerformUserAction(page_, &scroll, error, sizeof error)) << error;
  Pump();
  ASSERT_NE(core::GetSettingCode(s_, core::Setting::wdmWmDensity), density);
  const std::vector<DWORD> after = Pixels(Window(kPagePicture), &size);
  EXPECT_NE(after, before);
  RefreshPage(s_, Page(), 1);
  EXPECT_EQ(Pixels(Window(kPagePicture), &size), after);
}

// A check box, owner-drawn list or edit that neither a setting nor the model binds and that no feature serves is
// drawn unavailable; one its key binds, one the model gives an item (which opens a dialog), one a feature fills and
// a control of another kind take input as before.
class UnboundControls : public PageTest {
 protected:
  void Close() {
    Page()->window = nullptr;
    DestroyWindow(sheet_);
    sheet_ = page_ = nullptr;
  }
};

TEST_F(UnboundControls, AreShownUnavailableWhereNothingBindsThem) {
  struct Case {
    int page, control;
    bool unavailable;
  } const cases[] = {
      {4024, 3031, true},   // the density dialog's text density: no setting, no item
      {4024, 3029, true},   // and its kind list
      {4024, 3032, false},  // its slider is of no such kind
      {4019, 2985, false},  // the advanced dialog's switches: bound by their keys
      {4019, 3023, false},
      {4019, 3210, false},
      {1021, 2638, true},   // the user quality sheet's photo correction: no setting, no item
      {1021, 2283, false},  // its colour-program box: the model's item opens the colour-matching dialog
      {1009, 2383, false},  // the TrueType page's chosen face: the font feature fills it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.control);
    ASSERT_NO_FATAL_FAILURE(Open(c.page));
    ASSERT_NE(Window(c.control), nullptr);
    EXPECT_EQ(Disabled(c.control), c.unavailable);
    EXPECT_EQ(IsWindowEnabled(Window(c.control)) == 0, c.unavailable);
    Close();
  }
}

}  // namespace
}  // namespace hlcs::test
