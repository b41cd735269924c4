// The static rule-module table: which row answers which event and command, and the small modules' effects.
#include <gtest/gtest.h>

#include "library_variants.h"
#include "modules/rule_module_table.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/module_list.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session_fixture.h"
#include "storage/setting_fields.h"

using namespace hlcs::core;
using hlcs::test::FormOf;
using hlcs::test::Library;

namespace {

class RuleModuleTable : public hlcs::test::SysRootTest {
 protected:
  // Empties the session cache after each test, so that settings changed in one test do not carry
  // over to the next.
  void TearDown() override { PurgeSessionCache(1); }
};

}  // namespace

TEST_F(RuleModuleTable, AnswerWordEventsReachTheSeparationSheetRow) {
  hlcs::test::RecordSession s;
  // The word passed in differs from the answer expected here and in the next two calls, so a row
  // that leaves the word alone cannot pass for one that answers.
  EXPECT_EQ(SendModuleEvent(s.get(), 30, 1), 0);  // hidden resolutions are not listed
  EXPECT_EQ(SendModuleEvent(s.get(), 21, 0), 1);  // tray details wanted
  EXPECT_EQ(SendModuleEvent(s.get(), 54, 0), 1);
  EXPECT_EQ(SendModuleEvent(s.get(), 22, 5), 5);  // no row answers: the word is left
  EXPECT_EQ(SendModuleEvent(s.get(), 9999, 5), 5);  // unknown event: nothing answers
  // The handler adds bit 1 and keeps what is there: 0x10 becomes 0x12.
  uint32_t flags = 0x10;
  NotifyModules(s.get(), 67, &flags);
  EXPECT_EQ(flags, 0x12u);
}

TEST_F(RuleModuleTable, DeviceFontChoiceIsDisabledForApplicationsAndTheUserTrueTypePage) {
  hlcs::test::RecordSession s;
  // In the second case 0x3d has 11 in bits 2-3; clearing bit 3 leaves 0x35. The result is 1 only
  // where the control was disabled, while the answer is 1 for control 2384 even if nothing
  // changed, so the two must be checked apart.
  struct Case { int callSrc; int32_t page; int32_t control; uint32_t state; int answer; uint32_t expectState; int32_t result; } cases[] = {
      {1, 1009, 2384, 0x31, 1, 0x31, 0},  // opened from the printer folder: stays enabled, still answered
      {1, 4004, 2384, 0x3d, 1, 0x35, 1},  // the user TrueType page: bits 2-3 become 01, others kept
      {0, 1009, 2384, 0x00, 1, 0x04, 1},  // opened by an application
      {0, 4004, 2385, 0x00, 0, 0x00, 0},  // any other control: not answered
  };
  for (const auto& c : cases) {
    SetPdmCallSrc(s.get(), static_cast<uint8_t>(c.callSrc));
    ModuleControlRow control{.controlId = uint16_t(c.control), .state = uint16_t(c.state)};
    ModulePageRow page{.pageId = uint16_t(c.page)};
    ControlRefreshParameter p{&control, &page, 0};
    EXPECT_EQ(ControlModuleEvent(s.get(), 3, &p, nullptr), c.answer) << c.page;
    EXPECT_EQ(control.state, c.expectState) << c.page;
    EXPECT_EQ(p.result, c.result) << c.page;
    // This runs on the state the direct call has already changed. Because the handler sets the two
    // bits to a fixed value instead of toggling them, a second pass has to give the same state.
    NotifyModules(s.get(), 3, &p);  // the walk reaches row 6 the same way
    EXPECT_EQ(control.state, c.expectState) << c.page;
  }
  // Another event or a null parameter is left unanswered, so a walk would go on to the later rows.
  EXPECT_EQ(ControlModuleEvent(s.get(), 4, nullptr, nullptr), 0);
  EXPECT_EQ(ControlModuleEvent(s.get(), 3, nullptr, nullptr), 0);
}

TEST_F(RuleModuleTable, CommandsReachTheirRows) {
  hlcs::test::RecordSession s;
  SetSetting(s.get(), Setting::pdmSeparationSheetCycle, 7);
  SetSetting(s.get(), Setting::dmCopies, 3);
  // The command brings the cycle down to the copy count: 7 with 3 copies becomes 3.
  SendModuleCommand(s.get(), 901);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmSeparationSheetCycle), 3u);
  // The count is stored as an unsigned word, so -2 is held as 65534. The handler has to read it as
  // signed, or it would take it for a large positive count.
  for (int16_t copies : {0, -2}) {  // no positive copy count: the cycle is kept
    SetSetting(s.get(), Setting::dmCopies, static_cast<uint16_t>(copies));
    SendModuleCommand(s.get(), 901);
    EXPECT_EQ(GetSetting(s.get(), Setting::pdmSeparationSheetCycle), 3u) << copies;
  }
  // The watermark command is taken whether or not the watermark is on.
  SetSetting(s.get(), Setting::pdmFuncSelectWaterMark, 0);
  // The handlers are called directly because SendModuleCommand answers the number of modules and
  // would not show which row took the command.
  EXPECT_EQ(WatermarkModuleCommand(s.get(), 327, nullptr), 1);
  EXPECT_EQ(WatermarkModuleCommand(s.get(), 328, nullptr), 0);
  EXPECT_EQ(SeparationSheetModuleCommand(s.get(), 327, nullptr), 0);
}

TEST_F(RuleModuleTable, SeparationSheetPseudoSetting) {
  hlcs::test::RecordSession s;
  // The pseudo-setting is 1 while the copies are strictly below the cycle, so 5 against 5 gives 0.
  // The last case needs a signed comparison: -1 is stored as 65535, which read as unsigned would
  // not be below 0.
  struct Case { int16_t copies, cycle; int expect; } cases[] = {{2, 5, 1}, {5, 5, 0}, {6, 5, 0}, {-1, 0, 1}};
  for (const auto& c : cases) {
    SetSetting(s.get(), Setting::dmCopies, static_cast<uint16_t>(c.copies));
    SetSetting(s.get(), Setting::pdmSeparationSheetCycle, static_cast<uint16_t>(c.cycle));
    EXPECT_EQ(ModuleJudgeHook(s.get(), Setting::wdmJudgeHookUcf90), c.expect) << c.copies << " " << c.cycle;
    // These two ids give 0 whatever the copies and the cycle are.
    EXPECT_EQ(ModuleJudgeHook(s.get(), Setting::wdmJudgeHookUcf91), 0);
    EXPECT_EQ(ModuleJudgeHook(s.get(), Setting::wdmJudgeHookUcf00), 0);
  }
  // Without a session there is nothing to compute from, and the answer is 0 as for a false
  // condition.
  EXPECT_EQ(ModuleJudgeHook(nullptr, Setting::wdmJudgeHookUcf90), 0);
}

TEST_F(RuleModuleTable, EditPageHidesTheControlsOfSwitchedGroups) {
  hlcs::test::RecordSession s;
  SetSetting(s.get(), Setting::pdmFunc2SelectUICtrlCopyGuard, 1);
  SetSetting(s.get(), Setting::pdmFunc2SelectUICtrlWaterMark, 0);
  ModulePageRow edit{.pageId = 1003}, other{.pageId = 1004};
  // Hiding turns the low two bits from 10 into 01 and keeps bits 2-3, so 0x0e becomes 0x0d. It
  // takes the edit page, a control of a group and that group's switch: 2088 keeps its state here,
  // 1234 belongs to no switched group, and 2929 on page 1004 is left alone.
  struct Case { const ModulePageRow* page; int32_t control; uint32_t expect; } cases[] = {
      {&edit, 2929, 0x0d}, {&edit, 2974, 0x0d}, {&edit, 2088, 0x0e}, {&edit, 1234, 0x0e}, {&other, 2929, 0x0e}};
  for (const auto& c : cases) {
    ModuleControlRow control{.controlId = uint16_t(c.control), .state = uint16_t(0x0e)};
    PageControlParameter p{c.page, &control};
    NotifyModules(s.get(), 66, &p);
    EXPECT_EQ(control.state, c.expect) << c.control;
  }
  // A missing control is tolerated and the event still counts as answered.
  PageControlParameter none{&edit, nullptr};
  EXPECT_EQ(SeparationSheetModuleEvent(s.get(), 66, &none, nullptr), 1);
}

TEST_F(RuleModuleTable, LockInfoCopiesTheLockedValues) {
  hlcs::test::RecordSession s;
  SetSetting(s.get(), Setting::dmDefaultSource, 261);
  SetSetting(s.get(), Setting::dmColor, 2);
  // 77 is a marker: if the copy wrote to this setting as well, the value would be lost.
  SetSetting(s.get(), Setting::wdmLock004Info, 77);
  CopyLockInfo(s.get());
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmLock001Info), 261u);
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmLock008Info), 2u);
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmLock004Info), 77u);  // the fourth and fifth are not touched
}

// Items count from 1 and fill each byte from its highest bit: item n is bit 7 - (n - 1) % 8 of
// byte (n - 1) / 8. Item 68 gives byte 8, bit 4, so that byte is 0xEF; items 58 and 59 are bits 6
// and 5 of byte 7, which leaves 0x9F.
TEST(RuleModuleHelpers, ItemBitmapsAndFixedAnswers) {
  const uint8_t* caps = BuildApiCapabilityBitmaps(0);
  EXPECT_EQ(caps[0], 0xFF);
  EXPECT_EQ(caps[7], 0x9F);   // items 58 and 59 missing
  EXPECT_EQ(caps[8], 0xEF);   // item 68 missing
  EXPECT_EQ(caps[15], 0xFE);  // item 128 is not an item
  EXPECT_EQ(caps[32], 0xFF);
  EXPECT_EQ(caps[34] & 0x80, 0);  // item 273
  EXPECT_EQ(caps[35], 0xC0);      // items 281 and 282 end the list
  const uint8_t* status = BuildApiCapabilityBitmaps(1);
  // The two kinds have separate storage, so asking for the second does not replace the first.
  EXPECT_NE(status, caps);
  EXPECT_EQ(status[4], 0xF7);   // item 37 missing
  EXPECT_EQ(status[5], 0xEF);   // item 44 missing
  EXPECT_EQ(status[9], 0xFE);   // items 73 to 79
  EXPECT_EQ(status[32], 0xFD);  // item 263 missing
  EXPECT_EQ(status[33], 0xF8);  // up to item 269
  EXPECT_EQ(IsFeatureAvailable(nullptr, 5, 0), 1);
  EXPECT_EQ(IsFeatureAvailable(nullptr, 6, 0), 0);
  EXPECT_EQ(IsFeatureAvailable(nullptr, -1, 0), 0);
  EXPECT_EQ(IsTextKeptWhenEmpty(Setting::pdmCopyProtectChar), 1);
  EXPECT_EQ(IsTextKeptWhenEmpty(Setting::wdmAuthenticationUserName), 1);
  EXPECT_EQ(IsTextKeptWhenEmpty(Setting::pdmCopyProtectPosi), 0);
}

namespace {
class GraphicsRuleModules : public hlcs::test::SysRootTest {
 protected:
  // Held as a member so that the address given to CoreProcessAttach stays valid until TearDown
  // detaches.
  const CoreVariant variant_ = FormOf(Library::Graphics);
  void SetUp() override { CoreProcessAttach(nullptr, &variant_); }
  void TearDown() override {
    // The order matters: sessions created under this variant are dropped while the process state
    // is still attached.
    PurgeSessionCache(1);
    CoreProcessDetach();
  }
};
}  // namespace

TEST_F(GraphicsRuleModules, TheGraphicsLibraryLeavesDeviceQuestionsUnanswered) {
  hlcs::test::RecordSession s;
  // The word stays 0 here, while the same event answers 1 in the RuleModuleTable tests, which
  // attach no graphics variant.
  EXPECT_EQ(SendModuleEvent(s.get(), 21, 0), 0);
  // The 7 is a marker that has to survive, since an unanswered event must not write a result.
  DeviceRecordParameter p{nullptr, 7};
  EXPECT_EQ(SeparationSheetModuleEvent(s.get(), 17, &p, nullptr), 0);
  EXPECT_EQ(p.result, 7);
  EXPECT_EQ(SendModuleEvent(s.get(), 30, 1), 0);  // the others are answered as everywhere
}
