// Tests of the finishing-position conditions over a record session's settings.
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

#include "session_fixture.h"
#include "condition_fixture.h"
#include "record/access.h"
#include "rules/finishing_rules.h"
#include "rules/model_conditions.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

constexpr uint32_t kOrientation = 7, kOutPaper = 46, kSource = 13, kRecordMachine = 35;
constexpr uint32_t kFuncNup = 56, kNupType = 92, kFuncDuplex = 58, kDuplexType = 94;
constexpr uint32_t kFuncPunch = 62, kPunchType = 120, kFuncStaple = 63, kStapleType = 121;
constexpr uint32_t kCoverTray = 125;
constexpr uint32_t kTray1Paper = 10175, kTray2Paper = 10176, kTray30Paper = 10204;
constexpr uint32_t kTray1Orient = 10143, kTray2Orient = 10144, kTray1Lock = 10239;
constexpr uint32_t kFin2000 = 10058, kFin3000 = 10050, kFin1000 = 10049, kFinMF = 10082;
constexpr uint32_t kFin50 = 10083, kFin2NA = 10090, kFin100 = 10084;

class FinishingRulesTest : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    ASSERT_TRUE(s_.get() && s_->record && s_->modelInfo);
    s_->modelInfo->slot[36] = 138;
  }
  void Set(std::initializer_list<std::pair<uint32_t, int>> values) {
    for (auto [id, v] : values) SetSetting(s_.get(), id, static_cast<uint64_t>(static_cast<int64_t>(v)));
  }
  int Eval(uint16_t id) { return EvalFinishingCondition(s_.get(), id); }
  RecordSession s_;
};

TEST_F(FinishingRulesTest, IdsWithoutRuleAnswerZero) {
  // Everything that could make a condition true is set.
  Set({{kFin2000, 1}, {kFinMF, 1}, {kFin1000, 1}, {kOutPaper, 9}, {kSource, 1}, {kTray1Paper, 9},
       {kFuncStaple, 1}, {kStapleType, 33}, {kOrientation, 1}});
  ASSERT_EQ(Eval(723), 1);
  for (uint16_t id : {722, 730, 738, 743, 754, 766, 782, 793, 802, 810, 818, 831, 834, 847, 914, 915, 0xFFFF})
    EXPECT_EQ(Eval(id), 0) << id;
}

TEST_F(FinishingRulesTest, StatementExtendsF23OnlyWithFin2000Group) {
  Set({{kFin3000, 1}, {kOutPaper, 6}});
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 6, 1), 0);
  EXPECT_EQ(Eval(728), 0);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 11, 1), 1);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 11, 0), 0);
  Set({{kFin2000, 1}});
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kF23, 6, 1), 1);
  EXPECT_EQ(Eval(728), 1);
  EXPECT_EQ(Eval(725), 0);  // staple size list has no extension
}

TEST_F(FinishingRulesTest, ListsByGroupAndMachine) {
  Set({{10102, 1}});
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kFin1Dom, 11, 1), 0);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kFin1Dom, 6, 1), 1);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kType14, 93, 0), 1);
  s_->modelInfo->slot[36] = 146;
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kType14, 93, 0), 0);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), kType15, 517, 0), 0);
  // The low 16 bits of a paper code count, signed.
  EXPECT_EQ(IsPortraitOnlyPaper(s_.get(), 0x10000 + 512), 1);
  EXPECT_EQ(IsPaperInFinisherList(s_.get(), -1, 9, 0), 0);
}

TEST_F(FinishingRulesTest, A5OnMachine138DeniesPortAndLandSetButNotPunchSize) {
  Set({{kFin50, 1}, {kFin2NA, 1}, {kFin100, 1}, {kFinMF, 1}, {kOutPaper, 11}, {kSource, 1},
       {kTray1Paper, 11}, {kTray1Orient, 0}});
  for (uint16_t id : {759, 795, 803, 811}) EXPECT_EQ(Eval(id), 0) << id;
  for (uint16_t id : {764, 800, 808, 816}) EXPECT_EQ(Eval(id), 1) << id;
  s_->modelInfo->slot[36] = 140;
  for (uint16_t id : {759, 795, 803, 811}) EXPECT_EQ(Eval(id), 1) << id;
  for (uint16_t id : {760, 796, 804, 812}) EXPECT_EQ(Eval(id), 0) << id;  // tray holds it portrait
  Set({{kTray1Orient, 1}});
  for (uint16_t id : {760, 796, 804, 812}) EXPECT_EQ(Eval(id), 1) << id;
  s_->modelInfo->slot[36] = 138;
  for (uint16_t id : {760, 796, 804, 812}) EXPECT_EQ(Eval(id), 0) << id;
}

TEST_F(FinishingRulesTest, LandscapeSheetByLayout) {
  struct Case {
    int orientation, nupOn, nup, duplexOn, duplex, landscape;
  } cases[] = {
      {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 1},   {1, 1, 1, 0, 0, 1},  {2, 1, 18, 0, 0, 0},
      {2, 0, 0, 1, 17, 0}, {1, 0, 0, 1, 16, 0}, {1, 1, 1, 1, 17, 1}, {1, 1, 33, 0, 0, 0},
      {1, 0, 1, 0, 17, 0},  // layouts count only while their function is on
  };
  for (const Case& c : cases) {
    Set({{kOrientation, c.orientation}, {kFuncNup, c.nupOn}, {kNupType, c.nup}, {kFuncDuplex, c.duplexOn},
         {kDuplexType, c.duplex}});
    EXPECT_EQ(IsLandscapeSheet(s_.get()), c.landscape) << c.orientation << " " << c.nup << " " << c.duplex;
    EXPECT_EQ(Eval(819), c.landscape);
  }
}

TEST_F(FinishingRulesTest, FeedDirectionOfFinMF) {
  Set({{kFinMF, 1}, {kOutPaper, 9}, {kOrientation, 1}, {kFuncPunch, 1}, {kPunchType, 4}, {kFuncStaple, 0}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 3);
  Set({{kFuncStaple, 1}, {kStapleType, 68}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  EXPECT_EQ(Eval(827), 1);
  EXPECT_EQ(Eval(828), 0);
  Set({{kPunchType, 17}});  // top edge: portrait, flipped on a landscape sheet
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  Set({{kOrientation, 2}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 2);
  Set({{kPunchType, 51}});  // left edge: the other way
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  Set({{10089, 1}, {kStapleType, 66}});  // no punch unit: staples decide
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  Set({{kOutPaper, 70}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
}

TEST_F(FinishingRulesTest, FeedDirectionOfFin1000AndNone) {
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
  Set({{kFin1000, 1}, {kFinMF, 1}, {kOutPaper, 9}, {kOrientation, 1}, {kFuncStaple, 1}, {kStapleType, 49}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);  // Fin1000 decides before FinMF
  Set({{kStapleType, 34}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 2);
  Set({{kFuncStaple, 0}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 3);
  Set({{kOutPaper, 11}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
  Set({{kFuncStaple, 1}, {kStapleType, 33}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 0);
}

TEST_F(FinishingRulesTest, FeedDirectionOfFin2PunchUnit) {
  // FIN2 decides before Fin50; its own no-punch flag turns the punch step off.
  Set({{kFin2NA, 1}, {kOutPaper, 9}, {kOrientation, 1}, {kFuncPunch, 1}, {kPunchType, 33}, {kFuncStaple, 1},
       {kStapleType, 34}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  Set({{kPunchType, 49}});  // kind 3 is unknown to FIN2: staples decide
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 2);
  Set({{kPunchType, 33}, {10097, 1}});  // another group's flag changes nothing
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 1);
  Set({{10093, 1}});
  EXPECT_EQ(ResolveFinishingPosition(s_.get()), 2);
}

TEST_F(FinishingRulesTest, AutomaticSelectionSkipsLockedTrays) {
  Set({{kOutPaper, 9}, {kSource, 7}, {kTray1Paper, 9}, {kTray1Lock, 1}});
  EXPECT_EQ(Eval(820), 0);
  EXPECT_EQ(Eval(821), 1);  // an explicitly selected tray ignores its lock
  Set({{kTray2Paper, 9}, {kTray2Orient, 1}});
  EXPECT_EQ(Eval(820), 1);
  EXPECT_EQ(GetTrayOrientMask(s_.get(), 9), 2);
  Set({{kTray1Lock, 0}});
  EXPECT_EQ(GetTrayOrientMask(s_.get(), 9), 3);
}

TEST_F(FinishingRulesTest, TrayCodesOutsideTheTrayTests) {
  Set({{kTray30Paper, 9}, {10172, 1}, {10203, 9}});
  EXPECT_EQ(TrayHoldsPaper(s_.get(), 286, 9), 0);
  EXPECT_EQ(TrayHoldsPaperOriented(s_.get(), 286, 9, 1), 0);
  uint16_t paper = 0xFFFF;
  int32_t orient = -1;
  GetTrayPaper(s_.get(), 286, &paper, &orient);
  EXPECT_EQ(paper, 9);
  EXPECT_EQ(orient, 1);
  paper = 0xFFFF, orient = -1;
  for (int tray : {7, 4, 5, 0}) {
    GetTrayPaper(s_.get(), tray, &paper, &orient);
    EXPECT_EQ(paper, 0xFFFF) << tray;
    EXPECT_EQ(orient, -1) << tray;
  }
  EXPECT_EQ(TrayHoldsPaper(s_.get(), 4, 9), 0);  // no bypass installed
  Set({{10022, 1}});
  EXPECT_EQ(TrayHoldsPaper(s_.get(), 4, 9), 1);
}

TEST_F(FinishingRulesTest, SamePaperAsCoverTray) {
  Set({{kSource, 1}, {kTray1Paper, 9}, {kTray2Paper, 9}, {kCoverTray, 3}});
  EXPECT_EQ(Eval(836), 1);
  Set({{kTray2Orient, 1}});
  EXPECT_EQ(Eval(836), 0);
  Set({{kCoverTray, 7}});
  EXPECT_EQ(Eval(836), 0);
  Set({{kCoverTray, 1}, {kSource, 7}, {kTray1Lock, 1}});
  EXPECT_EQ(Eval(836), 0);  // automatic selection has no unlocked tray with it
}

TEST_F(FinishingRulesTest, PaperClassOnlyOnClassModels) {
  Set({{kOutPaper, 8}, {kSource, 1}, {kTray1Paper, 8}, {kOrientation, 2}});
  for (uint16_t id : {842, 843, 844, 845, 846}) EXPECT_EQ(Eval(id), 0) << id;
  Set({{kRecordMachine, 144}});
  EXPECT_EQ(Eval(842), 1);
  EXPECT_EQ(Eval(845), 1);  // landscape sheet, a class tray holds A3 portrait
  EXPECT_EQ(Eval(846), 0);
  EXPECT_EQ(GetPaperClass(s_.get(), 390), 3);
  EXPECT_EQ(GetPaperClass(s_.get(), 70), 3);
  EXPECT_EQ(GetPaperClass(s_.get(), 600), 0);
  Set({{kSource, 4}});
  EXPECT_EQ(Eval(845), 0);  // the bypass is in use
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

// The evaluator asks the finishing rules for an operand naming a computed id.
TEST_F(SysRootTest, RuleOperandReadsComputedLandscapeSheet) {
  ModelSession m(
      "*FileVersion: 9.00\n"
      "*Judge 1=LandSheet: KPD_PrintPaperOrient == 1\n"
      "*Exclusive: {\n"
      "  KPD_IDC_FINISH_CHOICE_STAPLE LandSheet NULL NULL NULL NULL NULL NULL\n"
      "}\n");
  ASSERT_TRUE(m.ok());
  const uint32_t staple = KeyOf("KPD_IDC_FINISH_CHOICE_STAPLE");
  core::SetSetting(m.get(), 7, 1);
  EXPECT_EQ(core::IsRuleOptionHidden(m.get(), staple, 0), 0);
  core::SetSetting(m.get(), 7, 2);
  EXPECT_EQ(core::IsRuleOptionHidden(m.get(), staple, 0), 1);
}

}  // namespace
}  // namespace hlcs::test
