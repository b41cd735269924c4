// The paper-inch size module: inch custom sizes of the input dialog and the limits of the size controls.
#include <gtest/gtest.h>

#include "modules/paper_inch_module.h"
#include "record/access.h"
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
  SetSetting(s, 8, 256);
  SetSetting(s, 171, on ? 1 : 0);
  SetSetting(s, 1019, 1);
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
    SetSetting(s.get(), 1019, 1);
    SetSetting(s.get(), 342, c.tray);
    SetSetting(s.get(), 343, c.orient);
    SetSetting(s.get(), 171, c.unit);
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
  SetSetting(s.get(), 171, 1);
  SetSetting(s.get(), 918, 3);
  SetSetting(s.get(), 919, 2);
  SetSetting(s.get(), 346, 4);
  SetSetting(s.get(), 347, 1);
  ModuleControlRow length{.controlId = 2392};
  uint32_t maximum = 0, minimum = 0;
  s->activePage = 1017;
  ASSERT_EQ(GetPaperInchLimitsForControl(s.get(), &length, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 14028u);
  s->activePage = 1041;
  SetSetting(s.get(), 1019, 0);
  ASSERT_EQ(GetPaperInchLimitsForControl(s.get(), &length, &maximum, &minimum), 1);
  EXPECT_EQ(maximum, 28344u);
}

TEST_F(PaperInchModule, InputControlsReadAndWriteTheInchSizeOnlyUnderInchInput) {
  hlcs::test::RecordSession s;
  ModuleControlRow edit{.controlId = 2683}, widthSpin{.controlId = 2692}, other{.controlId = 2220};
  InchInput(s.get(), false);
  SetSetting(s.get(), 594, 850);
  PaperInchControlParameter p{&edit, 1100, 0, 0};
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 39, &p, nullptr), 1);  // answered, so no later module sees it
  EXPECT_EQ(GetSetting(s.get(), 594), 850u);

  InchInput(s.get(), true);
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 39, &p, nullptr), 1);
  EXPECT_EQ(GetSetting(s.get(), 594), 1100u);
  p.value = 0;
  PaperInchModuleEvent(s.get(), 40, &p, nullptr);
  EXPECT_EQ(p.value, 1100);
  p.value = 13200;  // 11 inches in 1/1200 inch
  PaperInchModuleEvent(s.get(), 41, &p, nullptr);
  EXPECT_EQ(GetSetting(s.get(), 594), 1100u);
  PaperInchControlParameter spin{&widthSpin, 700, 0, 0};
  PaperInchModuleEvent(s.get(), 43, &spin, nullptr);
  EXPECT_EQ(GetSetting(s.get(), 595), 700u);
  PaperInchControlParameter notInput{&other, 5, 0, 0};
  PaperInchModuleEvent(s.get(), 39, &notInput, nullptr);
  EXPECT_EQ(GetSetting(s.get(), 594), 1100u);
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
  EXPECT_EQ(GetSetting(s.get(), 594), 1100u);
  EXPECT_EQ(GetSetting(s.get(), 595), 850u);
  dm.dmPaperLength = dm.dmPaperWidth = 0;
  EXPECT_EQ(PaperInchModuleEvent(s.get(), 45, &p, nullptr), 1);
  EXPECT_EQ(dm.dmPaperLength, 2794);
  EXPECT_EQ(dm.dmPaperWidth, 2159);
  EXPECT_EQ(p.handled, 1);
  // A stored size beyond the DEVMODE field is held at its largest value rather than wrapped.
  SetSetting(s.get(), 594, 20000);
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
