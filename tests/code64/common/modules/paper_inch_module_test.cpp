// The paper-inch size module: inch custom sizes of the input dialog and the limits of the size controls.
#include <gtest/gtest.h>

#include <string>

#include "condition_fixture.h"
#include "modules/paper_inch_module.h"
#include "record/access.h"
#include "record/symbols.h"
#include "record/variant.h"
#include "rules/model_conditions.h"
#include "rules/node_range.h"
#include "rules/paper_size_limits.h"
#include "session/session_cache.h"
#include "session_fixture.h"

using namespace hlcs::core;

namespace {

class PaperInchModule : public hlcs::test::SysRootTest {
 protected:
  void TearDown() override { PurgeSessionCache(1); }
};

// InchInput - a user paper size edited in inches in the input dialog (or not, when off).
void InchInput(SettingsSession* s, bool on) {
  SetSetting(s, Setting::dmPaperSize, 256);
  SetSetting(s, Setting::pdmDspUnit, on ? 1 : 0);
  SetSetting(s, Setting::wdmInputFreeSizeType, 1);
}

}  // namespace

TEST_F(PaperInchModule, ControlLimitsFollowPageTrayOrientationAndUnit) {
  hlcs::test::RecordSession s;
  struct Case {
    intptr_t page;
    int tray, orient, unit, control;
    int found;
    uint32_t maximum, minimum;
  } cases[] = {
      {1041, 4, 1, 1, 2682, 1, 28344, 6600},  // 23.62 and 5.50 inches
      {1041, 4, 1, 0, 2682, 1, 28346, 6600},  // 600.0 and 139.7 mm
      {1041, 3, 1, 1, 2685, 1, 20400, 6600},  // 17.00 inches
      {1041, 3, 2, 1, 2400, 1, 14028, 6600},  // 11.69 inches
      {1041, 4, 1, 1, 2689, 1, 14412, 4728},  // a width control
      {1041, 5, 1, 1, 2682, 0, 0, 0},         // no row for the tray
      {1041, 4, 1, 1, 2000, 0, 0, 0},         // not a size control
      {1003, 4, 1, 1, 2682, 0, 0, 0},         // not a custom-size page
  };
  for (const Case& c : cases) {
    s->activePage = c.page;
    SetSetting(s.get(), Setting::wdmInputFreeSizeType, 1);
    SetSetting(s.get(), Setting::pdmPaperFreeSizeTray, c.tray);
    SetSetting(s.get(), Setting::pdmPaperFreeSizeOrient, c.orient);
    SetSetting(s.get(), Setting::pdmDspUnit, c.unit);
    ModuleControlRow control{.controlId = uint16_t(c.control)};
    PaperInchControlParameter p{&control, -1, -1, 0};
    EXPECT_EQ(PaperInchModuleEvent(s.get(), 46, &p, nullptr), 1);
    EXPECT_EQ(p.found, c.found) << c.control << " tray " << c.tray;
    if (c.found) {
      EXPECT_EQ(p.value, c.maximum) << c.control << " tray " << c.tray;
      EXPECT_EQ(p.second, c.minimum) << c.control << " tray " << c.tray;
    } else {
      EXPECT_EQ(p.value, -1);  // left as it was
    }
  }
  // The freesize page reads the dialog's own tray and orientation; the input page the print size ones
  // unless the input is the paper size.
  SetSetting(s.get(), Setting::pdmDspUnit, 1);
  SetSetting(s.get(), Setting::wdmFreeSizeTray, 3);
  SetSetting(s.get(), Setting::wdmFreeSizeOrient, 2);
  SetSetting(s.get(), Setting::pdmPrintFreeSizeTray, 4);
  SetSetting(s.get(), Setting::pdmPrintFreeSizeOrient, 1);
  ModuleControlRow length{.controlId = 2392};
  uint32_t maximum = 0, minimum = 0;
  s->activePage = 1017;
  ASSERT_EQ(GetPaperInchLimitsForControl(s.get(), &length, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 14028u);
  s->activePage = 1041;
  SetSetting(s.get(), Setting::wdmInputFreeSizeType, 0);
  ASSERT_EQ(GetPaperInchLimitsForControl(s.get(), &length, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 28344u);
}

TEST_F(PaperInchModule, InputControlsReadAndWriteTheInchSizeOnlyUnderInchInput) {
  hlcs::test::RecordSession s;
  ModuleControlRow edit{.controlId = 2683}, widthSpin{.controlId = 2692}, other{.controlId = 2220};
  InchInput(s.get(), false);
  SetSetting(s.get(), Setting::pdmPaperINCHLength, 850);
  PaperInchControlParameter p{&edit, 1100, 0, 0};
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 39, &p, nullptr), 1);  // answered, so no later module sees it
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmPaperINCHLength), 850u);

  InchInput(s.get(), true);
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 39, &p, nullptr), 1);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmPaperINCHLength), 1100u);
  p.value = 0;
  PaperInchModuleEvent(s.get(), 40, &p, nullptr);
  EXPECT_EQ(p.value, 1100);
  p.value = 13200;  // 11 inches in 1/1200 inch
  PaperInchModuleEvent(s.get(), 41, &p, nullptr);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmPaperINCHLength), 1100u);
  PaperInchControlParameter spin{&widthSpin, 700, 0, 0};
  PaperInchModuleEvent(s.get(), 43, &spin, nullptr);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmPaperINCHWidth), 700u);
  PaperInchControlParameter notInput{&other, 5, 0, 0};
  PaperInchModuleEvent(s.get(), 39, &notInput, nullptr);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmPaperINCHLength), 1100u);
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 39, nullptr, nullptr), 1);
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 48, &p, nullptr), 0);
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 37, &p, nullptr), 0);
}

TEST_F(PaperInchModule, DevmodeSizesConvertBothWays) {
  hlcs::test::RecordSession s;
  InchInput(s.get(), true);
  DEVMODEW dm{};
  dm.dmPaperLength = 2794;
  dm.dmPaperWidth = 2159;
  PaperInchDevmodeParameter p{&dm, 0};
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 44, &p, nullptr), 1);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmPaperINCHLength), 1100u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmPaperINCHWidth), 850u);
  dm.dmPaperLength = dm.dmPaperWidth = 0;
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 45, &p, nullptr), 1);
  EXPECT_EQ(dm.dmPaperLength, 2794);
  EXPECT_EQ(dm.dmPaperWidth, 2159);
  EXPECT_EQ(p.handled, 1);
  // A stored size beyond the DEVMODE field is held at its largest value rather than wrapped.
  SetSetting(s.get(), Setting::pdmPaperINCHLength, 20000);
  PaperInchModuleEvent(s.get(), 45, &p, nullptr);
  EXPECT_EQ(dm.dmPaperLength, 32767);
  // Without inch input nothing moves and nothing is handled.
  InchInput(s.get(), false);
  PaperInchDevmodeParameter q{&dm, 0};
  PaperInchModuleEvent(s.get(), 45, &q, nullptr);
  EXPECT_EQ(q.handled, 0);
  EXPECT_EQ(dm.dmPaperWidth, 2159);
}

TEST_F(PaperInchModule, InchHandlingIsClaimedForTheSizeEdits) {
  hlcs::test::RecordSession s;
  struct Case {
    int control;
    int64_t value;
  } cases[] = {{2220, 1}, {2224, 1}, {2392, 1}, {2398, 1}, {2400, 1}, {2684, 1}, {2691, 1},
               {2221, 0}, {2393, 0}, {2685, 0}, {2000, 0}};
  for (const Case& c : cases) {
    ModuleControlRow control{.controlId = uint16_t(c.control)};
    PaperInchControlParameter p{&control, 0, 0, 0};
    EXPECT_EQ(PaperInchModuleEvent(s.get(), 51, &p, nullptr), 1);
    EXPECT_EQ(p.value, c.value) << c.control;
  }
}

namespace {

// The input dialog's first length and width edits as Numeric items of 1/1200 inch.
constexpr char kInputSizeModel[] =
    "*OpenUI *KPD_IDC_FREE_EDIT_LENGTH1: Numeric\n"
    "*NumericValue: 0 \"1 6600 6600 28346 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_FREE_EDIT_LENGTH1\n"
    "*OpenUI *KPD_IDC_FREE_EDIT_WIDTH1: Numeric\n"
    "*NumericValue: 0 \"1 4724 4724 14412 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_FREE_EDIT_WIDTH1\n";

uint32_t g_hidden = 0;  // the control the sheets hide in the tests
uint32_t HideOne(const SettingsSession*, int, int controlId) { return controlId == static_cast<int>(g_hidden) ? 1 : 0; }

}  // namespace

TEST_F(PaperInchModule, TheClampHoldsTheInchSizeWithinTheInputControlsRanges) {
  hlcs::test::ModelSession m(kInputSizeModel);
  ASSERT_TRUE(m.ok());
  SettingsSession* s = m.get();
  InchInput(s, true);
  s->activePage = 1041;
  SetSetting(s, Setting::pdmPaperFreeSizeTray, 4);  // bypass tray, landscape: 23.62 by 12.01 inches at most
  SetSetting(s, Setting::pdmPaperFreeSizeOrient, 1);
  struct Case {
    uint32_t lengthDots, widthDots, length, width;
  } cases[] = {
      {28346, 14412, 2362, 1201},  // within the items, beyond the tray's whole hundredths: held at the maximum
      {12000, 8400, 1000, 700},    // inside every range
      {30000, 4000, 2500, 334},    // beyond the items' own ranges: left as they are
      {6600, 4724, 550, 394},      // the minimum of both
  };
  for (const auto& c : cases) {
    SetSetting(s, Setting::pdmPaperFreeSizeLength, c.lengthDots);
    SetSetting(s, Setting::pdmPaperFreeSizeWidth, c.widthDots);
    EXPECT_EQ(PaperInchModuleEvent(s, 42, nullptr, nullptr), 1);
    EXPECT_EQ(GetSetting(s, Setting::pdmPaperINCHLength), c.length) << c.lengthDots;
    EXPECT_EQ(GetSetting(s, Setting::pdmPaperINCHWidth), c.width) << c.widthDots;
  }
  // Without inch input nothing changes, and the event still stops the walk.
  InchInput(s, false);
  SetSetting(s, Setting::pdmPaperFreeSizeLength, 12000);
  EXPECT_EQ(PaperInchModuleEvent(s, 42, nullptr, nullptr), 1);
  EXPECT_EQ(GetSetting(s, Setting::pdmPaperINCHLength), 550u);
}

TEST_F(PaperInchModule, TheFirstInputEditTheSheetsShowIsUsed) {
  hlcs::test::RecordSession s;
  const UiPage* page = FindUiPage(s.get(), 1041);
  ASSERT_NE(page, nullptr);
  CoreVariant sheets{};
  sheets.controlState = HideOne;
  SetCoreVariant(&sheets);
  struct Case {
    uint32_t hidden;
    int length;
    int expect;
  } cases[] = {{0, 1, 2682}, {2682, 1, 2683}, {2689, 0, 2690}, {2683, 1, 2682}, {0, 0, 2689}};
  for (const auto& c : cases) {
    g_hidden = c.hidden;
    const UiControl* control = FindPaperInchControl(s.get(), page, c.length);
    ASSERT_NE(control, nullptr) << c.hidden;
    EXPECT_EQ(control->controlId, c.expect) << c.hidden;
  }
  SetCoreVariant(nullptr);
  EXPECT_EQ(FindPaperInchControl(s.get(), FindUiPage(s.get(), 1017), 1), nullptr);  // the page has none
  EXPECT_EQ(FindPaperInchControl(s.get(), nullptr, 1), nullptr);
}

TEST_F(PaperInchModule, ModelOverridesFollowThePlaceOfTheDriverInTheModelList) {
  static const int kTable = 1;
  const ModelOverrideRow rows[] = {{0x4, &kTable}, {0, nullptr}};
  struct Case {
    const char16_t* driver;
    const void* expect;
  } cases[] = {{u"TALVO Corvex A10 HLCS", nullptr},   // place 0 never has one
               {u"TALVO Corvex B10T HLCS", nullptr},  // place 2: bit 1, not in the mask
               {u"TALVO Corvex A11 HLCS", &kTable},   // place 3: bit 2
               {u"Other printer", nullptr}};
  for (const auto& c : cases) {
    PRINTER_INFO_2W info = hlcs::test::PrinterNamed(u"Office");
    info.pDriverName = const_cast<LPWSTR>(c.driver);
    SettingsSession* s = CreateSettingsSession(reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), 0, 4,
                                               kKindConstraint, 0, &info, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(FindModelOverrideRowIn(s, rows), c.expect);
    EXPECT_EQ(FindModelOverrideRow(s), nullptr);  // this build has no overrides
    DestroySettingsSession(s, 5);
  }
}

TEST_F(PaperInchModule, TheControlRangeComesFromTheModuleOrTheItem) {
  hlcs::test::ModelSession m(kInputSizeModel);
  ASSERT_TRUE(m.ok());
  SettingsSession* s = m.get();
  SetSetting(s, Setting::pdmDspUnit, 1);
  SetSetting(s, Setting::wdmInputFreeSizeType, 1);
  SetSetting(s, Setting::pdmPaperFreeSizeTray, 4);
  SetSetting(s, Setting::pdmPaperFreeSizeOrient, 1);
  const UiPage* page = FindUiPage(s, 1041);
  const UiControl* length = FindUiControlById(s, page, 2682);
  ASSERT_NE(length, nullptr);
  ModelItemRef item = FindItemNodeByKeywordW(s, static_cast<uint16_t>(length->key));
  ASSERT_NE(item, nullptr);
  const ModuleControlRow row{2682, 0};
  int32_t minimum = 0, maximum = 0;
  s->activePage = 1041;  // the module's limits for the tray: 23.62 and 5.50 inches
  ASSERT_EQ(GetNodeRangeInUserUnits(s, &row, item, &minimum, &maximum), 1);
  EXPECT_EQ(maximum, 2362);
  EXPECT_EQ(minimum, 550);
  s->activePage = 1003;  // elsewhere the item's own range, moved inward: 28346 is 23.62 inches and a sixth
  ASSERT_EQ(GetNodeRangeInUserUnits(s, &row, item, &minimum, &maximum), 1);
  EXPECT_EQ(maximum, 2362);
  EXPECT_EQ(minimum, 550);
  SetSetting(s, Setting::pdmDspUnit, 0);
  ASSERT_EQ(GetNodeRangeInUserUnits(s, &row, item, &minimum, &maximum), 1);
  EXPECT_EQ(maximum, 5999);  // 599.9 mm
  EXPECT_EQ(minimum, 1397);
  EXPECT_EQ(GetNodeRangeInUserUnits(s, nullptr, nullptr, &minimum, &maximum), 0);
  // Event InchSlotsApply answers for every page and item, the sheets' state flag off.
  const ModulePageRow sheet{.pageId = 1017};
  InchSlotsParameter slots{&sheet, item};
  EXPECT_EQ(PaperInchModuleEvent(s, 47, &slots, nullptr), 1);
}
