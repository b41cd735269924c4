// The bound controls' window procedure: on the basic page's printer preview, clicks on its tray and output regions
// choose the tray and the output and hovering shows the hand and the region's name; on the preset page, a held
// stepping button repeats, a click on the orientation picture steps its radio list, hovering it shows the hand over
// its option pictures only, its paint leaves out windows over it, and Up and Down step the copies within their
// range; an arrow of the stamp dialog's slider at its end takes no press; button captions wrap at words.
#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "page_fixture.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/user_units.h"
#include "modules/paper_inch_module.h"
#include "engine/page_dialog.h"
#include "engine/page_hooks.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "engine/scroll_kinds.h"
#include "record/access.h"
#include "record/features.h"
#include "record/value_codes.h"
#include "rules/resource_library.h"
#include "session_state.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

constexpr int kBasicPage = 1002, kPreview = 2067, kTrayChoice = 2007, kOutputChoice = 2066;
constexpr uint32_t kTray1 = 2, kTray2 = 3, kManualFeed = 4, kOutsideBin = 268;  // value codes

class PreviewRegions : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    BindPageTables(s_, nullptr);
    SetSetting(s_, Setting::pdmOutputOptionTypeOutside, 1);  // the outside bin fitted: its output region counts
    SetSetting(s_, Setting::pdm1StepOptionNum, 3);           // three trays: the drawer regions
  }
  void TearDown() override {
    if (page_) PageAt(s_, kBasicPage)->window = nullptr;
    if (sheet_) DestroyWindow(sheet_);
    ModelSessionTest::TearDown();
  }
  void Open() {
    SetCurrentPage(s_, kBasicPage);
    sheet_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
    page_ = CreateDialogParamW(LoadResourceDll(s_), MAKEINTRESOURCEW(kBasicPage), sheet_, PageDlgProc,
                               reinterpret_cast<LPARAM>(s_));
    ASSERT_NE(page_, nullptr);
    NMHDR active{sheet_, 0, static_cast<UINT>(PSN_SETACTIVE)};
    SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));  // the lists filled as the sheet shows it
    preview_ = GetDlgItem(page_, kPreview);
    ASSERT_NE(preview_, nullptr);
  }
  // A left click at a point of the preview's client area.
  void Click(int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    SendMessageW(preview_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(preview_, WM_LBUTTONUP, 0, at);
  }
  // The pointer resting at a point of the preview: the hit test's answer.
  LRESULT Hover(int x, int y) {
    POINT screen{x, y};
    ClientToScreen(preview_, &screen);
    SetCursorPos(screen.x, screen.y);
    return SendMessageW(preview_, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  }
  uint32_t Code(uint32_t id) { return GetSettingCode(s_, id); }
  uint32_t OutputCode() { return ReadSettingCode(s_, ControlOf(PageAt(s_, kBasicPage), kOutputChoice)->setting); }
  HWND sheet_ = nullptr, page_ = nullptr, preview_ = nullptr;
};

TEST_F(PreviewRegions, AClickChoosesTheTrayAndTheOutputOfItsRegion) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const uint32_t tray = Code(Setting::dmDefaultSource), output = OutputCode();
  ASSERT_NE(tray, kManualFeed);
  ASSERT_NE(output, kOutsideBin);
  // Outside every region nothing changes; a region's right edge is outside it.
  Click(5, 105);
  Click(161, 60);
  EXPECT_EQ(Code(Setting::dmDefaultSource), tray);
  EXPECT_EQ(OutputCode(), output);
  // The manual feed's region (its left edge in it), then the outside bin's.
  Click(142, 60);
  EXPECT_EQ(Code(Setting::dmDefaultSource), kManualFeed);
  Click(70, 55);
  EXPECT_EQ(OutputCode(), kOutsideBin);
  EXPECT_EQ(Code(Setting::dmDefaultSource), kManualFeed);
  // A drawer region of the three-tray machine.
  Click(100, 88);
  EXPECT_EQ(Code(Setting::dmDefaultSource), kTray2);
}

TEST_F(PreviewRegions, ALockedTrayIsTheOnlyOneAClickChooses) {
  ASSERT_TRUE(IsFeatureAvailable(s_, FunctionGroup::AdminLock, 0));
  SetSetting(s_, Setting::pdmLock000InfoBitTray, 1);
  SetSettingCode(s_, Setting::dmDefaultSource, kTray2);
  SetSetting(s_, Setting::wdmLock001Info, GetSetting(s_, Setting::dmDefaultSource));
  SetSettingCode(s_, Setting::dmDefaultSource, kTray1);
  ASSERT_NO_FATAL_FAILURE(Open());
  Click(142, 60);  // the manual feed
  EXPECT_EQ(Code(Setting::dmDefaultSource), kTray1);
  Click(100, 88);  // the locked tray
  EXPECT_EQ(Code(Setting::dmDefaultSource), kTray2);
}

TEST_F(PreviewRegions, HoveringARegionShowsTheHandAndNamesTheRegion) {
  ASSERT_NO_FATAL_FAILURE(Open());
  PageEngineState* engine = Engine(s_);
  ASSERT_NE(engine->handCursor, nullptr);
  UiControl* preview = ControlOf(PageAt(s_, kBasicPage), kPreview);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_EQ(Hover(70, 55), HTCLIENT);
  EXPECT_EQ(GetCursor(), engine->handCursor);
  EXPECT_EQ(preview->tooltipId, kOutsideBin);
  EXPECT_EQ(Hover(150, 60), HTCLIENT);
  EXPECT_EQ(preview->tooltipId, kManualFeed);
  EXPECT_EQ(engine->tooltipControlId, kPreview);
  // Off the regions the cursor is given back and the preview names nothing.
  EXPECT_EQ(Hover(5, 105), HTCLIENT);
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(preview->tooltipId, 0);
  // A disabled tray list leaves its regions out.
  EnableWindow(GetDlgItem(page_, kTrayChoice), FALSE);
  ControlOf(PageAt(s_, kBasicPage), kTrayChoice)->state =
      (ControlOf(PageAt(s_, kBasicPage), kTrayChoice)->state & ~kStateDisabledMask) | kStateDisabled;
  Hover(150, 60);
  EXPECT_EQ(preview->tooltipId, 0);
}

// A stepping button held down: one step at once, none for three ticks of its 100 ms timer, then one a tick while the
// pointer stays on the button (held by the mouse) or wherever it is (held by the space bar), until it is released.
class HeldButton : public PageTest {
 protected:
  static constexpr int kButton = 3016;  // a push button without a hook of its own (its item is taken away)
  static constexpr LPARAM kKeyRepeat = LPARAM(1) << 30;  // a key's own repeat: it was down already
  // One turn of the user while the button is held: a message for the button (0 none: a release or a key's repeat),
  // the machine clock moving on (0 or a tick), and the pointer resting over a control.
  struct Turn {
    int over;
    DWORD ms;
    UINT post = 0;
  };
  void SetUp() override {
    PageTest::SetUp();
    core::UiControl* button = ControlOf(PageAt(s_, kPresetPage), kButton);
    ASSERT_NE(button, nullptr);
    button->attribute = &kSteps;  // the copies one up a step
    ASSERT_NO_FATAL_FAILURE(Open(kPresetPage));
    button->optionNode = nullptr;  // a press steps the copies and opens nothing
    HlcsSetTickCount(clock_ = 100000);
  }
  void TearDown() override {
    HlcsSetUserAgent(nullptr, nullptr);
    HlcsReleaseTickCount();
    PageTest::TearDown();
  }
  // Press - the button pressed by the mouse (the pointer on it) or by the space bar, from a copies value.
  void Press(bool byKey, uint32_t copies) {
    core::WriteSettingCode(s_, Control(kCopiesEdit)->setting, copies);
    HWND button = Window(kButton);
    if (byKey) {
      SendMessageW(button, WM_KEYDOWN, VK_SPACE, 0);
      return;
    }
    RECT r;
    GetWindowRect(button, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  }
  // Run - the repeat runs through the user's turns until it ends; the copies seen before each turn taken and at
  // the end.
  std::vector<uint32_t> Run(std::vector<Turn> turns) {
    turns_ = std::move(turns);
    seen_.clear();
    next_ = 0;
    overrun_ = false;
    HlcsSetUserAgent(&HeldButton::Agent, this);
    Pump();
    HlcsSetUserAgent(nullptr, nullptr);
    EXPECT_FALSE(overrun_) << "the repeat went on past the user's last turn";
    seen_.push_back(Code(Control(kCopiesEdit)));
    return seen_;
  }
  // The user's turns. The clock moves on before the pointer does, so that the repeat loop takes the move and then
  // the timer's tick itself. Past the last turn the repeat is stopped, so that a loop left running cannot hang.
  static BOOL CALLBACK Agent(void* context, HWND, HLCS_USER_ACTION* next) {
    auto* self = static_cast<HeldButton*>(context);
    HWND button = self->Window(kButton);
    *next = HLCS_USER_ACTION{};
    next->kind = HLCS_ACT_HOVER;
    next->control = kButton;
    if (self->next_ >= self->turns_.size()) {
      self->overrun_ = true;
      PostMessageW(button, kMsgAutoRepeat, 0, 0);
      return TRUE;
    }
    const Turn& turn = self->turns_[self->next_++];
    self->seen_.push_back(self->Code(self->Control(kCopiesEdit)));
    HlcsSetTickCount(self->clock_ += turn.ms);
    if (turn.post == WM_KEYUP || turn.post == WM_KEYDOWN)
      PostMessageW(button, turn.post, VK_SPACE, turn.post == WM_KEYDOWN ? kKeyRepeat : 0);
    else if (turn.post)
      PostMessageW(button, turn.post, 0, MAKELPARAM(5, 5));
    next->control = turn.over;
    return TRUE;
  }
  static constexpr StepListRow kStepRows[] = {{2029, 1}};
  static constexpr StepListAttribute kSteps{kAttrStepList, 1, kStepRows};
  std::vector<Turn> turns_;
  std::vector<uint32_t> seen_;
  size_t next_ = 0;
  bool overrun_ = false;
  DWORD clock_ = 0;
};

TEST_F(HeldButton, TheMouseRepeatsEveryTickAfterThreeWhileThePointerStaysOnTheButton) {
  const int on = kButton, off = kCopiesEdit;
  Press(false, 5);
  EXPECT_EQ(Run({{on, 100}, {on, 100}, {on, 100}, {on, 100}, {on, 100},  // ticks 1-5
                 {off, 100}, {off, 100},                                // moved off: paused
                 {on, 100},                                             // back on
                 {on, 0, WM_LBUTTONUP}}),
            (std::vector<uint32_t>{6, 6, 6, 6, 7, 8, 8, 8, 9, 9}));
  EXPECT_EQ(next_, turns_.size());
}

TEST_F(HeldButton, TheSpaceBarRepeatsWhereverThePointerIsAndStopsAtTheRangesEnd) {
  const int on = kButton, off = kCopiesEdit;
  Press(true, 996);
  EXPECT_EQ(Run({{on, 100}, {on, 100}, {off, 100}, {off, 100}, {off, 100}, {off, 100}, {on, 0, WM_KEYUP}}),
            (std::vector<uint32_t>{997, 997, 997, 997, 998, 999, 999, 999}));
}

TEST_F(HeldButton, TheHeldKeysOwnRepeatEndsTheRepeatAndTheNextOneStartsItAgain) {
  const int on = kButton;
  Press(true, 10);
  EXPECT_EQ(Run({{on, 100}, {on, 0, WM_KEYDOWN}}), (std::vector<uint32_t>{11, 11, 11}));
  EXPECT_EQ(next_, turns_.size());
  SendMessageW(Window(kButton), WM_KEYDOWN, VK_SPACE, kKeyRepeat);
  EXPECT_EQ(Run({{on, 100}, {on, 100}, {on, 100}, {on, 100}, {on, 0, WM_KEYUP}}),
            (std::vector<uint32_t>{12, 12, 12, 12, 13, 13}));
}

// The orientation picture of the preset page steps its radio list: to the next shown and enabled button, wrapping,
// and to none but the current one when the other is denied.
class OrientationPicture : public PresetRulesTest {
 protected:
  uint32_t ClickPicture() {
    HWND picture = Window(kOrientationPicture);
    RECT r;
    GetClientRect(picture, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    SendMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(picture, WM_LBUTTONUP, 0, at);
    Pump();
    return Code(Control(kPortrait));
  }
};

TEST_F(OrientationPicture, AClickStepsToTheNextEnabledButton) {
  ASSERT_EQ(Code(Control(kPortrait)), uint32_t(kPortrait));
  EXPECT_EQ(ClickPicture(), uint32_t(kLandscape));
  EXPECT_TRUE(IsDlgButtonChecked(page_, kLandscape));
  EXPECT_EQ(ClickPicture(), uint32_t(kPortrait));  // past the last button: the first
  // On A5 the landscape button is denied: the portrait one is the only one a click reaches.
  ASSERT_NO_FATAL_FAILURE(Choose(kPaperChoice, u"A5"));
  ASSERT_TRUE(Disabled(kLandscape));
  EXPECT_EQ(ClickPicture(), uint32_t(kPortrait));
  EXPECT_EQ(ClickPicture(), uint32_t(kPortrait));
  EXPECT_TRUE(IsDlgButtonChecked(page_, kPortrait));
}

// The preset page's orientation picture showing two pictures of the picture table, a portrait page (its hit
// rectangle 50 x 69 from the picture's corner) and a landscape one (68 x 50), the landscape one denied on A5; the
// picture is made large enough for both and lies where no other window does.
constexpr char kOrientationPictures[] =
    "*OpenUI *KPD_IDC_PRESET_BMP_ORIENTATION: PickOne\n"
    "*KPD_IDC_PRESET_BMP_ORIENTATION IDB_I_1_M_P: \"\"\n"
    "*KPD_IDC_PRESET_BMP_ORIENTATION IDB_I_1_M_L: \"\"\n"
    "*DefaultKPD_IDC_PRESET_BMP_ORIENTATION: IDB_I_1_M_P\n"
    "*CloseUI: *KPD_IDC_PRESET_BMP_ORIENTATION\n"
    "*Item 43=OrientationPictureRules: {\n"
    "  IDB_I_1_M_L NULL PaperA5 NULL\n"
    "}\n";
constexpr char kOrientationPictureRow[] =
    "  KPD_IDC_PRESET_BMP_ORIENTATION NULL NULL OrientationPictureRules NULL NULL NULL NULL\n";

class OptionPictures : public PageTest {
 protected:
  static constexpr int kSide = 80;
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseModel(kOrientationPictures, kOrientationPictureRow));
    ASSERT_NO_FATAL_FAILURE(Open(kPresetPage));
    ASSERT_NE(Control(kOrientationPicture)->optionNode, nullptr);
    picture_ = Window(kOrientationPicture);
    RECT page{};
    GetClientRect(page_, &page);
    MoveWindow(picture_, page.right - kSide - 4, page.bottom - kSide - 4, kSide, kSide, TRUE);
    Pump();
  }
  // Whether the hand shows with the pointer resting at a point of the picture.
  bool Hand(int x, int y) {
    POINT screen{x, y};
    ClientToScreen(picture_, &screen);
    POINT inPage = screen;
    ScreenToClient(page_, &inPage);
    EXPECT_EQ(ChildWindowFromPointEx(page_, inPage, CWP_SKIPINVISIBLE), picture_) << "another window at the point";
    SetCursorPos(screen.x, screen.y);
    SendMessageW(picture_, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    return GetCursor() == Engine(s_)->handCursor;
  }
  // A window of one colour above the picture in z-order, at a rectangle of the picture's.
  HWND Cover(RECT r) {
    RECT at = r;
    MapWindowPoints(picture_, page_, reinterpret_cast<POINT*>(&at), 2);
    HWND cover = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, at.left, at.top,
                                 at.right - at.left, at.bottom - at.top, page_, nullptr, nullptr, nullptr);
    EXPECT_NE(cover, nullptr);
    SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    return cover;
  }
  // The picture painted again (as a refresh asks for it, without erasing); how many of its pixels in a rectangle
  // are of the covers' colour.
  int CoverColouredAfterPaint(RECT r) {
    InvalidateRect(picture_, nullptr, FALSE);
    SIZE size{};
    const std::vector<DWORD> pixels = Pixels(picture_, &size);
    EXPECT_EQ(size.cx, kSide);
    const DWORD cover = Rgb(GetSysColor(COLOR_3DDKSHADOW));
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += pixels[y * size.cx + x] == cover;
    return n;
  }
  HWND picture_ = nullptr;
};

TEST_F(OptionPictures, TheHandShowsOverThePicturesOfTheOptionsOfferedOnly) {
  struct Case {
    const char16_t* paper;
    int x, y;
    bool hand;
  } const cases[] = {
      {u"A4", 10, 10, true},   // on both pictures
      {u"A4", 60, 30, true},   // on the landscape one only
      {u"A4", 30, 60, true},   // on the portrait one only
      {u"A4", 50, 55, false},  // on the portrait one's right edge (outside it), below the landscape one
      {u"A4", 70, 70, false},  // beyond both
      {u"A5", 60, 30, false},  // the landscape option denied: its picture takes no click
      {u"A5", 30, 60, true},
  };
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << U8(c.paper) << " " << c.x << "," << c.y);
    ASSERT_NO_FATAL_FAILURE(Choose(kPaperChoice, c.paper));
    SetCursor(arrow);
    EXPECT_EQ(Hand(c.x, c.y), c.hand);
    if (!c.hand) { EXPECT_EQ(GetCursor(), arrow); }
  }
}

// A single-choice picture with a related control shows one picture, its first option's: the portrait page alone
// (50 x 69), not the landscape page (68 x 50) composed over it.
TEST_F(OptionPictures, ASingleChoicePictureShowsOnlyItsFirstOption) {
  InvalidateRect(picture_, nullptr, FALSE);
  SIZE size{};
  const std::vector<DWORD> pixels = Pixels(picture_, &size);
  ASSERT_EQ(size.cx, kSide);
  const DWORD face = Rgb(GetSysColor(COLOR_BTNFACE));
  RECT drawn{kSide, kSide, 0, 0};
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      if (pixels[y * size.cx + x] == face) continue;
      drawn = RECT{std::min<LONG>(drawn.left, x), std::min<LONG>(drawn.top, y), std::max<LONG>(drawn.right, x + 1),
                   std::max<LONG>(drawn.bottom, y + 1)};
    }
  EXPECT_EQ(drawn.right - drawn.left, 50);
  EXPECT_EQ(drawn.bottom - drawn.top, 69);
}

TEST_F(OptionPictures, ItsPaintLeavesOutWindowsLyingOverPartOfIt) {
  // A window over the picture's top-left quarter keeps its pixels when the picture paints; one over all of the
  // picture (as a frame around it lies) is painted over, and so is the place of a hidden one.
  const RECT quarter{0, 0, kSide / 2, kSide / 2}, whole{0, 0, kSide, kSide};
  HWND part = Cover(quarter);
  EXPECT_EQ(CoverColouredAfterPaint(quarter), kSide * kSide / 4);
  DestroyWindow(part);
  HWND all = Cover(RECT{-2, -2, kSide + 2, kSide + 2});
  EXPECT_LT(CoverColouredAfterPaint(whole), kSide * kSide / 2);
  DestroyWindow(all);
  // A hidden window over the quarter draws nothing there, so the picture paints its place: what was left there
  // (the covers' colour in the picture's own pixels) is painted over.
  HWND hidden = Cover(quarter);
  ShowWindow(hidden, SW_HIDE);
  Pump();
  HDC dc = GetDC(picture_);
  FillRect(dc, &quarter, GetSysColorBrush(COLOR_3DDKSHADOW));
  ReleaseDC(picture_, dc);
  EXPECT_EQ(CoverColouredAfterPaint(quarter), 0);
  DestroyWindow(hidden);
}

// The density slider of the text-stamp dialog at either end of its range: a press or a double-click on the arrow
// that would move it past its end does nothing (the scroll bar does not track it, so the dialog hears no scroll),
// and on the other arrow it moves the slider.
class SliderArrows : public TextStampDialogTest {
 protected:
  void SetUp() override {
    TextStampDialogTest::SetUp();
    heard_ = 0;
    dialogProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(page_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SliderArrows::Listen)));
  }
  void TearDown() override {
    if (page_ && dialogProc_) SetWindowLongPtrW(page_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogProc_));
    TextStampDialogTest::TearDown();
  }
  static LRESULT CALLBACK Listen(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_HSCROLL) ++heard_;
    return CallWindowProcW(dialogProc_, window, message, w, l);
  }
  static inline WNDPROC dialogProc_ = nullptr;
  static inline int heard_ = 0;
};

TEST_F(SliderArrows, AnArrowAtItsEndTakesNoPressNorDoubleClick) {
  core::UiControl* slider = Control(kDensitySlider);
  HWND bar = Window(kDensitySlider);
  ASSERT_NE(slider->setting, nullptr);
  INT low = 0, high = 0;
  SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  ASSERT_GT(high, low + 1);
  const bool inverted = IsScrollInverted(s_, slider);
  RECT r{};
  GetClientRect(bar, &r);
  const int arrow = GetScrollArrowWidth();
  const LPARAM left = MAKELPARAM(arrow / 2, r.bottom / 2), right = MAKELPARAM(r.right - arrow / 2, r.bottom / 2);
  struct Case {
    UINT message;
    bool atLeftEnd;  // the slider's position at the left end of its range, else at the right end
    bool leftArrow;
    bool moves;
  } const cases[] = {{WM_LBUTTONDOWN, true, true, false},    {WM_LBUTTONDBLCLK, true, true, false},
                     {WM_LBUTTONDBLCLK, true, false, true},  {WM_LBUTTONDBLCLK, false, false, false},
                     {WM_LBUTTONDOWN, false, false, false},  {WM_LBUTTONDOWN, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.message == WM_LBUTTONDOWN ? "press" : "double-click")
                                    << (c.atLeftEnd ? " at the left end" : " at the right end")
                                    << (c.leftArrow ? " on the left arrow" : " on the right arrow"));
    const int position = c.atLeftEnd ? low : high;
    core::WriteSettingCode(s_, slider->setting, static_cast<uint32_t>(inverted ? high - position + low : position));
    RefreshPage(s_, Page(), 1);
    Pump();
    const uint32_t value = Code(slider);
    heard_ = 0;
    PostMessageW(bar, WM_LBUTTONUP, 0, c.leftArrow ? left : right);  // the release, which a tracking press waits for
    SendMessageW(bar, c.message, MK_LBUTTON, c.leftArrow ? left : right);
    Pump();
    EXPECT_EQ(heard_ > 0, c.moves);
    EXPECT_EQ(Code(slider) != value, c.moves);
  }
}

// A push button's caption wider than the button is broken at its words onto more lines; one that fits stays on one.
class ButtonCaptions : public PageTest {
 protected:
  static constexpr int kChapterPage = 1044, kDeleteAll = 2803;  // captioned "Delete All" by the caption table
  // The rows of the button, drawn at the width, that hold its caption's text.
  std::vector<int> TextRows(int width, int height) {
    HWND button = Window(kDeleteAll);
    SetWindowPos(button, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(button, nullptr, TRUE);
    SIZE size{};
    const std::vector<DWORD> pixels = Pixels(button, &size);
    const DWORD text = Rgb(GetSysColor(COLOR_BTNTEXT)), grey = Rgb(GetSysColor(COLOR_GRAYTEXT));
    std::vector<int> rows;
    for (int y = 3; y < size.cy - 3; ++y)
      for (int x = 3; x < size.cx - 3; ++x)
        if (pixels[y * size.cx + x] == text || pixels[y * size.cx + x] == grey) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
  // The width of a text in the button's font.
  int TextWidth(const char16_t* text) {
    HWND button = Window(kDeleteAll);
    HDC dc = GetDC(button);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SIZE size{};
    const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text), length, &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    lineHeight_ = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    return size.cx;
  }
  int lineHeight_ = 0;
};

TEST_F(ButtonCaptions, ACaptionWiderThanItsButtonBreaksAtItsWords) {
  ASSERT_NO_FATAL_FAILURE(Open(kChapterPage));
  ASSERT_NE(Window(kDeleteAll), nullptr);
  const int word = TextWidth(u"Delete"), whole = TextWidth(u"Delete All");
  ASSERT_GT(whole, word + 12);
  const int height = 4 * lineHeight_;
  // Wide enough for the caption: one line of text.
  std::vector<int> rows = TextRows(whole + 16, height);
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.back() - rows.front(), lineHeight_);
  // Wide enough for its longer word only: two lines, one above the other.
  rows = TextRows(word + 12, height);
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.back() - rows.front(), lineHeight_);
  EXPECT_LE(rows.back() - rows.front(), 2 * lineHeight_);
}

// Up and Down on the copies: one step within the item's range, written at once with the feature modules told;
// at an end of the range, or on a unit edit without arrow stepping, the key changes nothing and tells no one.
class UnitEditArrows : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The first module row's events, seen before it answers them.
    core::RuleModule& row = s_->work->ruleModules->rows[0];
    first_ = row.event;
    row.event = [](core::SettingsSession* s, int event, void* parameter, void* data) {
      if (event == core::ModuleEvent::InchSpinFromDots)
        told_.push_back(static_cast<core::PaperInchControlParameter*>(parameter)->value);
      return first_ ? first_(s, event, parameter, data) : 0;
    };
    told_.clear();
  }
  static inline int (*first_)(core::SettingsSession*, int, void*, void*) = nullptr;
  static inline std::vector<int64_t> told_;
};

TEST_F(UnitEditArrows, StepWithinTheRangeAndNotPastIt) {
  ASSERT_NO_FATAL_FAILURE(Open(kPresetPage));
  core::UiControl* copies = Control(kCopiesEdit);
  struct Case {
    uint32_t start;
    WPARAM key;
    bool noArrowStep;
    uint32_t after;
  };
  for (const Case& c : {Case{5, VK_UP, false, 6}, Case{5, VK_DOWN, false, 4}, Case{998, VK_UP, false, 999},
                        Case{999, VK_UP, false, 999}, Case{1, VK_DOWN, false, 1}, Case{2, VK_DOWN, false, 1},
                        Case{5, VK_UP, true, 5}}) {
    SCOPED_TRACE(testing::Message() << c.start << (c.key == VK_UP ? " up" : " down") << (c.noArrowStep ? " off" : ""));
    copies->flags = c.noArrowStep ? copies->flags | kControlNoArrowStep : copies->flags & ~kControlNoArrowStep;
    core::WriteSettingCode(s_, copies->setting, c.start);
    told_.clear();
    SendMessageW(copies->window, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Code(copies), c.after);
    EXPECT_EQ(told_, c.after == c.start ? std::vector<int64_t>{} : std::vector<int64_t>{c.after});
  }
}

TEST_F(UnitEditArrows, ALengthStepsByOneDisplayUnitWithinItsPaperLimits) {
  // The user paper size's length box, shown in the display unit: its step is one display unit in 1/1200 inch, its
  // limits those of the paper-size group; a step past a limit stops at the limit.
  constexpr int kSizeInputPage = 1041, kLength = 2682;
  ASSERT_NO_FATAL_FAILURE(Open(kSizeInputPage));
  // The print size's input, from tray 3 placed across: limits narrower than the item's range.
  core::SetSetting(s_, core::Setting::wdmInputFreeSizeType, 0);
  core::SetSetting(s_, core::Setting::pdmPrintFreeSizeTray, 3);
  core::SetSetting(s_, core::Setting::pdmPrintFreeSizeOrient, 2);
  core::UiControl* length = Control(kLength);
  ASSERT_TRUE(length->flags & kControlUserUnits);
  uint32_t maximum = 0, minimum = 0;
  ASSERT_TRUE(core::GetPaperInchLimitsForControl(s_, length, &maximum, &minimum));
  int32_t itemMinimum = 0, itemMaximum = 0;
  ASSERT_TRUE(ItemRange(length->optionNode, &itemMinimum, &itemMaximum));
  ASSERT_LT(maximum, uint32_t(itemMaximum));
  const uint32_t step = core::SetSettingFromUserUnits(s_, core::kNoSetting, 1);
  ASSERT_GT(step, 1u);
  ASSERT_LT(minimum + 2 * step, maximum);
  struct Case {
    uint32_t start;
    WPARAM key;
    uint32_t after;
  };
  for (const Case& c : {Case{minimum + step, VK_UP, minimum + 2 * step}, Case{maximum - 1, VK_UP, maximum},
                        Case{maximum, VK_UP, maximum}, Case{minimum + 1, VK_DOWN, minimum},
                        Case{minimum, VK_DOWN, minimum}}) {
    SCOPED_TRACE(testing::Message() << c.start << (c.key == VK_UP ? " up" : " down"));
    core::WriteSettingCode(s_, length->setting, c.start);
    told_.clear();
    SendMessageW(length->window, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(Code(length), c.after);
    EXPECT_EQ(told_, c.after == c.start ? std::vector<int64_t>{} : std::vector<int64_t>{c.after});
  }
}

}  // namespace
}  // namespace hlcs::test
