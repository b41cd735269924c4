// The bound controls' window procedure on the basic page's printer preview: clicks on its tray and output regions
// choose the tray and the output, hovering shows the hand and the region's name.
#include <string>

#include "../setup/setup_fixture.h"
#include "sample_model_fixtures.h"
#include "engine/page_dialog.h"
#include "engine/page_tables.h"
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

// The basic page's tray and output lists, which the sample model leaves out.
constexpr char kPreviewChoices[] =
    "*OpenUI *KPD_IDC_PRESET_CHOICE_SOURCETRAY2: PickOne\n"
    "*KPD_IDC_PRESET_CHOICE_SOURCETRAY2 IDS_SOURCE_TRAY1: \"\"\n"
    "*KPD_IDC_PRESET_CHOICE_SOURCETRAY2 IDS_SOURCE_TRAY2: \"\"\n"
    "*KPD_IDC_PRESET_CHOICE_SOURCETRAY2 IDS_SOURCE_MANUAL: \"\"\n"
    "*DefaultKPD_IDC_PRESET_CHOICE_SOURCETRAY2: IDS_SOURCE_TRAY1\n"
    "*CloseUI: *KPD_IDC_PRESET_CHOICE_SOURCETRAY2\n"
    "*OpenUI *KPD_IDC_BASIC_CHOICE_OUTPUT: PickOne\n"
    "*KPD_IDC_BASIC_CHOICE_OUTPUT IDS_OUTPUT_DEFAULT: \"\"\n"
    "*KPD_IDC_BASIC_CHOICE_OUTPUT IDS_OUTPUT_OUTSIDEBIN: \"\"\n"
    "*DefaultKPD_IDC_BASIC_CHOICE_OUTPUT: IDS_OUTPUT_DEFAULT\n"
    "*CloseUI: *KPD_IDC_BASIC_CHOICE_OUTPUT\n";

class PreviewRegions : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    // A printer whose model has the lists, in place of the sample printer.
    const std::string model = SampleModelWith(kPreviewChoices);
    ASSERT_FALSE(model.empty());
    WriteHostFile(root_.Host("previewed.dat"), model);
    ASSERT_TRUE(InstallPrinter("Previewed", root_.Host("previewed.dat").c_str(), nullptr, ModuleDir().c_str()));
    DestroySettingsSession(s_, 5);
    ClosePrinter(printer_);
    std::u16string name = u"Previewed";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
    s_ = CreateSettingsSession(printer_, printer_, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
    ASSERT_NE(s_, nullptr);
    SetSetting(s_, Setting::pdmLanguageID, kUs);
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

}  // namespace
}  // namespace hlcs::test
