// Tests of the finishing-position conditions over a record session's settings.
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

#include "session_fixture.h"
#include "condition_fixture.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/finishing_rules.h"
#include "rules/model_conditions.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

// Fixture holding one record session whose settings persist through a test: each Set changes only
// the ids it names, so later steps build on everything set before them. Check the accumulated
// state before inserting or reordering a step.
class FinishingRulesTest : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    ASSERT_TRUE(s_.get() && s_->record && s_->modelInfo);
    // Slot 36 carries the machine id that the rules compare, and tests overwrite it to switch
    // models. The class-paper tests change the pdmMachineID setting instead and leave this slot at
    // 138.
    s_->modelInfo->slot[36] = 138;
  }
  // Values are stored in list order, so an id named twice ends with its last value. Each int is
  // sign-extended to 64 bits before the unsigned cast, so -1 would be stored as all ones.
  void Set(std::initializer_list<std::pair<uint32_t, int>> values) {
    for (auto [id, v] : values) SetSetting(s_.get(), id, static_cast<uint64_t>(static_cast<int64_t>(v)));
  }
  int Eval(uint16_t id) { return EvalFinishingCondition(s_.get(), id); }
  RecordSession s_;
};

TEST_F(FinishingRulesTest, IdsWithoutRuleAnswerZero) {
  // Everything that could make a condition true is set.
  Set({{Setting::pdmOutputOptionTypeFin2000, 1}, {Setting::pdmOutputOption2TypeFinMF, 1},
       {Setting::pdmOutputOptionTypeFin1000, 1}, {Setting::pdmOutPaperSize, 9}, {Setting::dmDefaultSource, 1},
       {Setting::pdmTray1Paper, 9}, {Setting::pdmFuncSelectStaple, 1}, {Setting::pdmStapleType, 33},
       {Setting::dmOrientation, 1}});
  // Control: the same settings make a real condition true, so the zeros below come from ids
  // without a rule and not from an empty session.
  ASSERT_EQ(Eval(723), 1);
  // 722 and 915 lie just outside the condition range 723 to 914, 0xFFFF is the largest id the
  // parameter can carry, and the others are gaps inside the range.
  for (uint16_t id : {722, 730, 738, 743, 754, 766, 782, 793, 802, 810, 818, 831, 834, 847, 914, 915, 0xFFFF})
    EXPECT_EQ(Eval(id), 0) << id;
}

TEST_F(FinishingRulesTest, StatementExtendsF23OnlyWithFin2000Group) {
  // Paper 6 is Statement. Fin3000 alone brings in the F23 group, whose extended list (last
  // argument 1) takes paper 11 but not yet paper 6.
  Set({{Setting::pdmOutputOptionTypeFin3000, 1}, {Setting::pdmOutPaperSize, 6}});
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 6, 1), 0);
  EXPECT_EQ(Eval(728), 0);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 11, 1), 1);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 11, 0), 0);
  // Fin3000 stays on, so the added Fin2000 flag is the only change that can turn the answers for
  // paper 6.
  Set({{Setting::pdmOutputOptionTypeFin2000, 1}});
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 6, 1), 1);
  EXPECT_EQ(Eval(728), 1);
  EXPECT_EQ(Eval(725), 0);  // staple size list has no extension
}

TEST_F(FinishingRulesTest, ListsByGroupAndMachine) {
  Set({{Setting::pdmOutputOption2TypeFin1Dom, 1}});
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kFin1Dom, 11, 1), 0);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kFin1Dom, 6, 1), 1);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kType14, 93, 0), 1);
  // Only the machine changes here, so the list for paper 93 must depend on it as well as on the
  // finisher group.
  s_->modelInfo->slot[36] = 146;
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kType14, 93, 0), 0);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kType15, 517, 0), 0);
  // The low 16 bits of a paper code count, signed.
  EXPECT_EQ(IsPortraitOnlyPaper(s_.get(), 0x10000 + 512), 1);
  // A group of -1 has no list and must answer 0, even for A4.
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), -1, 9, 0), 0);
}

TEST_F(FinishingRulesTest, A5OnMachine138DeniesPortAndLandSetButNotPunchSize) {
  Set({{Setting::pdmOutputOption2TypeFin50, 1}, {Setting::pdmOutputOption2TypeFIN2NA, 1},
       {Setting::pdmOutputOption2TypeFin100, 1}, {Setting::pdmOutputOption2TypeFinMF, 1},
       {Setting::pdmOutPaperSize, 11}, {Setting::dmDefaultSource, 1}, {Setting::pdmTray1Paper, 11},
       {Setting::pdmTrayOrient0, 0}});
  // Each id list in this test has one condition per finisher group installed above. The tray does
  // hold A5 portrait, so these zeros come from the machine and not from the tray.
  for (uint16_t id : {759, 795, 803, 811}) EXPECT_EQ(Eval(id), 0) << id;
  for (uint16_t id : {764, 800, 808, 816}) EXPECT_EQ(Eval(id), 1) << id;
  s_->modelInfo->slot[36] = 140;
  for (uint16_t id : {759, 795, 803, 811}) EXPECT_EQ(Eval(id), 1) << id;
  for (uint16_t id : {760, 796, 804, 812}) EXPECT_EQ(Eval(id), 0) << id;  // tray holds it portrait
  Set({{Setting::pdmTrayOrient0, 1}});
  for (uint16_t id : {760, 796, 804, 812}) EXPECT_EQ(Eval(id), 1) << id;
  // The tray still holds A5 landscape, which machine 140 accepted a line earlier; going back to
  // 138 denies the landscape-set conditions too.
  s_->modelInfo->slot[36] = 138;
  for (uint16_t id : {760, 796, 804, 812}) EXPECT_EQ(Eval(id), 0) << id;
}

TEST_F(FinishingRulesTest, LandscapeSheetByLayout) {
  // Orientation 2 is landscape. N-up 1 turns a portrait page's sheet to landscape, and N-up 18
  // turns a landscape one to portrait. Duplex 17 gives portrait for a landscape page, yet with
  // N-up 1 also on, a portrait page still expects landscape.
  struct Case {
    int orientation, nupOn, nup, duplexOn, duplex, landscape;
  } cases[] = {
      {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 1},   {1, 1, 1, 0, 0, 1},  {2, 1, 18, 0, 0, 0},
      {2, 0, 0, 1, 17, 0}, {1, 0, 0, 1, 16, 0}, {1, 1, 1, 1, 17, 1}, {1, 1, 33, 0, 0, 0},
      {1, 0, 1, 0, 17, 0},  // layouts count only while their function is on
  };
  for (const Case& c : cases) {
    // All five settings are rewritten for each case, so no layout carries over from the row
    // before.
    Set({{Setting::dmOrientation, c.orientation}, {Setting::pdmFuncSelectNup, c.nupOn}, {Setting::pdmNUPType, c.nup},
         {Setting::pdmFuncSelectDuplex, c.duplexOn}, {Setting::pdmDuplexType, c.duplex}});
    EXPECT_EQ(IsLandscapeSheet(s_.get()), c.landscape) << c.orientation << " " << c.nup << " " << c.duplex;
    EXPECT_EQ(Eval(819), c.landscape);
  }
}

TEST_F(FinishingRulesTest, FeedDirectionOfFinMF) {
  Set({{Setting::pdmOutputOption2TypeFinMF, 1}, {Setting::pdmOutPaperSize, 9}, {Setting::dmOrientation, 1},
       {Setting::pdmFuncSelectPunch, 1}, {Setting::pdmPunchType, 4}, {Setting::pdmFuncSelectStaple, 0}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 3);
  // Punching is still on with code 4, yet turning stapling on moves the position from 3 to 1: a
  // punch code that names no edge leaves the decision to the staple.
  Set({{Setting::pdmFuncSelectStaple, 1}, {Setting::pdmStapleType, 68}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  EXPECT_EQ(Eval(827), 1);
  EXPECT_EQ(Eval(828), 0);
  Set({{Setting::pdmPunchType, 17}, {Setting::dmOrientation, 2}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 2);
  Set({{Setting::pdmPunchType, 51}, {Setting::pdmOutputOption2TypeFIN1NoPunch, 1}, {Setting::pdmStapleType, 66},
       {Setting::pdmOutPaperSize, 70}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
}

TEST_F(FinishingRulesTest, FeedDirectionOfFin1000AndNone) {
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
  // Type 49 is not one that Fin1000 staples. The 0 shows that its failure is final and is not
  // passed on to FinMF, which is also installed.
  Set({{Setting::pdmOutputOptionTypeFin1000, 1}, {Setting::pdmOutputOption2TypeFinMF, 1}, {Setting::pdmOutPaperSize, 9},
       {Setting::dmOrientation, 1}, {Setting::pdmFuncSelectStaple, 1}, {Setting::pdmStapleType, 49}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);  // Fin1000 decides before FinMF
  Set({{Setting::pdmStapleType, 34}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 2);
  Set({{Setting::pdmFuncSelectStaple, 0}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 3);
  Set({{Setting::pdmOutPaperSize, 11}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
  // Type 33 is one Fin1000 can staple, so the 0 is due to paper 11, just as it was with stapling
  // off.
  Set({{Setting::pdmFuncSelectStaple, 1}, {Setting::pdmStapleType, 33}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
}

TEST_F(FinishingRulesTest, FeedDirectionOfFin2PunchUnit) {
  // FIN2 decides before Fin50; its own no-punch flag turns the punch step off.
  Set({{Setting::pdmOutputOption2TypeFIN2NA, 1}, {Setting::pdmOutPaperSize, 9}, {Setting::dmOrientation, 1},
       {Setting::pdmFuncSelectPunch, 1}, {Setting::pdmPunchType, 33}, {Setting::pdmFuncSelectStaple, 1},
       {Setting::pdmStapleType, 34}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  // The second pdmPunchType entry wins, so the code is 33 again. With the no-punch flag set, the
  // position moves from the punch's 1 to the 2 given by staple type 34.
  Set({{Setting::pdmPunchType, 49}, {Setting::pdmPunchType, 33}, {Setting::pdmOutputOption2TypeFIN3NoPunch, 1},
       {Setting::pdmOutputOption2TypeFIN2NoPunch, 1}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 2);
}

TEST_F(FinishingRulesTest, AutomaticSelectionSkipsLockedTrays) {
  // Source 7 is automatic selection. Tray 1 is the only tray given A4, and it is locked.
  Set({{Setting::pdmOutPaperSize, 9}, {Setting::dmDefaultSource, 7}, {Setting::pdmTray1Paper, 9},
       {Setting::pdmTrayLock0, 1}});
  EXPECT_EQ(Eval(820), 0);
  EXPECT_EQ(Eval(821), 1);  // an explicitly selected tray ignores its lock
  Set({{Setting::pdmTray2Paper, 9}, {Setting::pdmTrayOrient1, 1}});
  EXPECT_EQ(Eval(820), 1);
  // Bit 0 stands for a tray holding the paper portrait and bit 1 for landscape. Locked tray 1 is
  // left out, so landscape tray 2 alone gives 2; unlocking tray 1 below adds 1 and gives 3.
  EXPECT_EQ(GetTrayOrientMask(s_.get(), 9), 2);
  Set({{Setting::pdmTrayLock0, 0}});
  EXPECT_EQ(GetTrayOrientMask(s_.get(), 9), 3);
}

TEST_F(FinishingRulesTest, TrayCodesOutsideTheTrayTests) {
  // Tray code 286 reads the tray 30 settings through GetTrayPaper, while the TrayHoldsPaper tests
  // do not know it and answer 0.
  Set({{Setting::pdmTray30PaperExt1, 9}, {Setting::pdmTrayOrient29, 1}, {Setting::pdmTray29PaperMulti, 9}});
  EXPECT_EQ(TrayHoldsPaper(s_.get(), 286, 9), 0);
  EXPECT_EQ(TrayHoldsPaperOriented(s_.get(), 286, 9, 1), 0);
  uint16_t paper = 0xFFFF;
  int32_t orient = -1;
  GetTrayPaper(s_.get(), 286, &paper, &orient);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(orient, 1);
  paper = 0xFFFF, orient = -1;
  // For these codes GetTrayPaper leaves both outputs untouched, so a caller must initialise them
  // first.
  for (int tray : {7, 4, 5, 0}) {
    GetTrayPaper(s_.get(), tray, &paper, &orient);
    EXPECT_EQ(paper, 0xFFFF) << tray;
    EXPECT_EQ(orient, -1) << tray;
  }
  EXPECT_EQ(TrayHoldsPaper(s_.get(), 4, 9), 0);  // no bypass installed
  // The bypass, code 4, already has A4 set; it counts only once its option is installed.
  Set({{Setting::pdmSourceOptionTypeMulti, 1}});
  EXPECT_EQ(TrayHoldsPaper(s_.get(), 4, 9), 1);
}

TEST_F(FinishingRulesTest, SamePaperAsCoverTray) {
  // Cover tray code 3 means tray 2. Condition 836 needs the same paper and the same orientation in
  // both trays, as the next step shows by turning tray 2 alone.
  Set({{Setting::dmDefaultSource, 1}, {Setting::pdmTray1Paper, 9}, {Setting::pdmTray2Paper, 9},
       {Setting::pdmCoverInputTray, 3}});
  EXPECT_EQ(Eval(836), 1);
  Set({{Setting::pdmTrayOrient1, 1}});
  EXPECT_EQ(Eval(836), 0);
  Set({{Setting::pdmCoverInputTray, 7}});
  EXPECT_EQ(Eval(836), 0);
  // Tray 2 is unlocked and holds A4, but still landscape from the step above, so it cannot match
  // the portrait cover tray 1.
  Set({{Setting::pdmCoverInputTray, 1}, {Setting::dmDefaultSource, 7}, {Setting::pdmTrayLock0, 1}});
  EXPECT_EQ(Eval(836), 0);  // automatic selection has no unlocked tray with it
}

TEST_F(FinishingRulesTest, PaperClassOnlyOnClassModels) {
  Set({{Setting::pdmOutPaperSize, 8}, {Setting::dmDefaultSource, 1}, {Setting::pdmTray1Paper, 8},
       {Setting::dmOrientation, 2}});
  for (uint16_t id : {842, 843, 844, 845, 846}) EXPECT_EQ(Eval(id), 0) << id;
  // This setting alone switches the class conditions on; slot 36 stays at 138.
  Set({{Setting::pdmMachineID, 144}});
  EXPECT_EQ(Eval(842), 1);
  EXPECT_EQ(Eval(845), 1);  // landscape sheet, a class tray holds A3 portrait
  EXPECT_EQ(Eval(846), 0);
  EXPECT_EQ(GetPaperClass(s_.get(), 390), 3);
  EXPECT_EQ(GetPaperClass(s_.get(), 70), 3);
  EXPECT_EQ(GetPaperClass(s_.get(), 600), 0);
  Set({{Setting::dmDefaultSource, 4}});
  EXPECT_EQ(Eval(845), 0);  // the bypass is in use
}

// The class trays count only while no feature feeds from the bypass: its own tray set to the bypass while the
// feature is on. The chapters use the bypass through the tray being edited or one of the first seven chapter trays.
TEST_F(FinishingRulesTest, AFeatureOnTheBypassTurnsTheClassTraysOff) {
  struct Case {
    uint32_t tray, function;
    int classFeed;  // 845 with the tray on the bypass and the function on
  } cases[] = {
      {Setting::pdmCoverInputTray, Setting::pdmFuncSelectCover, 0},
      {Setting::pdmMPInputTray, Setting::pdmFuncSelectMark, 0},
      {Setting::pdmBackCoverInputTray, Setting::pdmFuncSelectBack, 0},
      {Setting::pdmReverseCoverInputTray, Setting::pdmFuncSelectReverseCover, 0},
      {Setting::wdmChapterTray, Setting::pdmFuncSelectChapter, 0},
      {Setting::wdmChapterUseTray1, Setting::pdmFuncSelectChapter, 0},
      {Setting::wdmChapterUseTray7, Setting::pdmFuncSelectChapter, 0},
      {Setting::wdmChapterUseTray8, Setting::pdmFuncSelectChapter, 1},
  };
  Set({{Setting::pdmMachineID, 144}, {Setting::pdmOutPaperSize, 8}, {Setting::dmDefaultSource, 1},
       {Setting::pdmTray1Paper, 8}, {Setting::dmOrientation, 2}});
  // Baseline with no feature on the bypass, so a 0 in the loop can only come from the row's tray
  // and function.
  ASSERT_EQ(Eval(845), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tray);
    Set({{c.tray, 4}});
    EXPECT_EQ(Eval(845), 1);  // the function is off
    Set({{c.function, 1}});
    EXPECT_EQ(Eval(845), c.classFeed);
    // Both are cleared so that the next row tests its own tray alone, which matters for the
    // chapter rows sharing one function.
    Set({{c.tray, 0}, {c.function, 0}});
  }
}

// Automatic selection stands for itself on the automatic-tray models, for 145 and 148 only with driver type 1;
// elsewhere it reads as tray 1. Tray 2 holds the cover's A4, tray 1 another paper.
TEST_F(FinishingRulesTest, AutomaticSelectionOnlyOnAutomaticTrayModels) {
  // Machines 145 and 148 appear with and without driver type 1; 147 with type 1 shows that the
  // driver type alone is not enough.
  struct Case {
    int machine, driverType, automatic;
  } cases[] = {{138, 0, 1}, {158, 0, 1}, {145, 1, 1}, {145, 0, 0}, {148, 1, 1}, {148, 2, 0}, {147, 1, 0}, {131, 0, 0}};
  Set({{Setting::dmDefaultSource, 7}, {Setting::pdmTray1Paper, 8}, {Setting::pdmTray2Paper, 9},
       {Setting::pdmCoverInputTray, 3}});
  for (const Case& c : cases) {
    s_->modelInfo->slot[36] = static_cast<uintptr_t>(c.machine);
    s_->modelInfo->slot[37] = static_cast<uintptr_t>(c.driverType);
    EXPECT_EQ(IsAutoTrayModel(s_.get()), c.automatic) << c.machine << "/" << c.driverType;
    // Automatic selection finds the cover's A4 in tray 2 and answers 1. Read as tray 1 it meets
    // paper 8 instead and answers 0.
    EXPECT_EQ(Eval(836), c.automatic) << c.machine << "/" << c.driverType;
  }
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

// The evaluator asks the finishing rules for an operand naming a computed id.
TEST_F(SysRootTest, RuleOperandReadsComputedLandscapeSheet) {
  // The staple item is hidden while LandSheet holds. Its operand is never stored by the test,
  // which writes only dmOrientation, so the value has to be computed from the layout.
  ModelSession m(
      "*FileVersion: 9.00\n"
      "*Judge 1=LandSheet: KPD_PrintPaperOrient == 1\n"
      "*Exclusive: {\n"
      "  KPD_IDC_FINISH_CHOICE_STAPLE LandSheet NULL NULL NULL NULL NULL NULL\n"
      "}\n");
  ASSERT_TRUE(m.ok());
  const uint32_t staple = KeyOf("KPD_IDC_FINISH_CHOICE_STAPLE");
  core::SetSetting(m.get(), Setting::dmOrientation, 1);
  EXPECT_EQ(core::IsRuleOptionHidden(m.get(), staple, 0), 0);
  // Orientation 2 makes the computed operand 1, the condition becomes true and the item is hidden.
  core::SetSetting(m.get(), Setting::dmOrientation, 2);
  EXPECT_EQ(core::IsRuleOptionHidden(m.get(), staple, 0), 1);
}

}  // namespace
}  // namespace hlcs::test
