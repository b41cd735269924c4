// Staple- and punch-type support conditions: tables of cases per finisher group.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>

#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/finishing_rules.h"
#include "session_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

constexpr int kA4 = 9, kStatement = 6, kB5 = 13;

class FinisherSupport : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    ASSERT_TRUE(s_.get() && s_->record && s_->modelInfo);
    Machine(138);
  }
  void Machine(int id) { s_->modelInfo->slot[36] = id; }
  void Set(std::initializer_list<std::pair<uint32_t, int>> values) {
    for (auto [id, v] : values) SetSetting(s_.get(), id, static_cast<uint64_t>(static_cast<int64_t>(v)));
  }
  // Paper - tray 1 selected, holding the output paper set portrait (0) or landscape (1); the sheet lies
  // landscape when sheetLandscape.
  void Paper(int paper, int trayOrient, bool sheetLandscape) {
    Set({{Setting::dmDefaultSource, 1}, {Setting::pdmTray1Paper, paper}, {Setting::pdmTrayOrient0, trayOrient},
         {Setting::pdmOutPaperSize, paper}, {Setting::dmOrientation, sheetLandscape ? 2 : 1}});
  }
  int Eval(uint16_t id) { return EvalFinishingCondition(s_.get(), id); }
  RecordSession s_;
};

// The answer classes of the staple table: '0' never, 'S' same, 'C' cross, 'A' any side, 'P' portrait-set,
// 'a' and 'b' the two portrait-set rules (A4 passes both).
int Expected(char answer, bool port, bool sheetLandscape) {
  switch (answer) {
    case 'S': return port != sheetLandscape;
    case 'C': return port == sheetLandscape;
    case 'A': return 1;
    case 'P': case 'a': return port;
    default: return 0;
  }
}

TEST_F(FinisherSupport, StapleTypesByGroup) {
  const int types[] = {33, 34, 49, 50, 65, 66, 67, 68, 1, 2, 17, 18, 99};
  struct Group {
    uint16_t id;
    uint32_t flag;
    const char* answers;  // by the types above
  } groups[] = {
      {727, Setting::pdmOutputOptionTypeFin2000, "SCAASCC0CCSS0"},
      {763, Setting::pdmOutputOption2TypeFin50, "SCAASCC000000"},
      {758, Setting::pdmOutputOptionTypeFin1000, "SC00000000000"},
      {742, Setting::pdmOutputOptionType14, "00SC000000000"},
      {774, Setting::pdmOutputOptionType15, "00AASCC000000"},
      {779, Setting::pdmOutputOption2TypeFin1Dom, "SCAASCCP00000"},
      {807, Setting::pdmOutputOption2TypeFinMF, "SCAASCCa00000"},
      {799, Setting::pdmOutputOption2TypeFin100, "SCAASCC000000"},  // rule b needs FinBF
      {815, Setting::pdmOutputOption2TypeFIN2NA, "SCAASCC000000"},
  };
  for (const Group& g : groups) {
    Set({{g.flag, 1}});
    for (int port = 0; port < 2; ++port)
      for (int landscape = 0; landscape < 2; ++landscape) {
        Paper(kA4, port ? 0 : 1, landscape);
        for (size_t i = 0; i < std::size(types); ++i) {
          Set({{Setting::pdmStapleType, types[i]}});
          EXPECT_EQ(Eval(g.id), Expected(g.answers[i], port, landscape))
              << g.id << " type " << types[i] << " port " << port << " landscape " << landscape;
        }
      }
    // The tray does not hold the paper: nothing is supported.
    Set({{Setting::pdmTray1Paper, kStatement}, {Setting::pdmStapleType, 49}});
    EXPECT_EQ(Eval(g.id), 0) << g.id;
    Set({{g.flag, 0}});
    Paper(kA4, 0, false);
    EXPECT_EQ(Eval(g.id), 0) << g.id << " not installed";
  }
}

TEST_F(FinisherSupport, StapleGroupExceptions) {
  // Fin1Dom with B5 set portrait only, portrait sheet: nothing that rests on portrait.
  Set({{Setting::pdmOutputOption2TypeFin1Dom, 1}});
  Paper(kB5, 0, false);
  for (int type : {33, 49, 68}) {
    Set({{Setting::pdmStapleType, type}});
    EXPECT_EQ(Eval(779), 0) << type;
  }
  Set({{Setting::pdmOutputOption2TypeFin1Dom, 0}});
  // Rule b: Fin100 staples a booklet only with FinBF; FinMF's rule a needs no FinBF.
  Paper(kA4, 0, false);
  Set({{Setting::pdmStapleType, 68}, {Setting::pdmOutputOption2TypeFin100, 1}, {Setting::pdmOutputOption2TypeFinMF, 1}});
  EXPECT_EQ(Eval(799), 0);
  EXPECT_EQ(Eval(807), 1);
  Set({{Setting::pdmOutputOptionTypeFinBF, 1}});
  EXPECT_EQ(Eval(799), 1);
  Paper(kA4, 1, false);  // landscape-set only
  EXPECT_EQ(Eval(799), 0);
  EXPECT_EQ(Eval(807), 0);
}

TEST_F(FinisherSupport, FinBFStaplesFromItsTrayConditions) {
  Paper(kA4, 0, false);
  for (int type : {33, 34, 65, 66, 67, 68, 49}) {
    Set({{Setting::pdmStapleType, type}});
    EXPECT_EQ(Eval(792), 0) << "not installed " << type;
  }
  Set({{Setting::pdmOutputOptionTypeFinBF, 1}, {Setting::pdmStapleType, 49}});
  EXPECT_EQ(Eval(792), 0);
}

TEST_F(FinisherSupport, PunchCodesTheUnitOffers) {
  struct Case {
    uint32_t flag;
    uint16_t id;
    int machine, code, expect;
  } cases[] = {
      // F23 with only the NE unit: kind 3 alone.
      {Setting::pdmOutputOptionTypeFin2000NE, 726, 138, 1, 0},
      {Setting::pdmOutputOptionTypeFin2000NE, 726, 138, 49, 1},
      {Setting::pdmOutputOptionTypeFin2000NA, 726, 138, 17, 1},
      {Setting::pdmOutputOptionTypeFin2000NA, 726, 138, 33, 0},
      {Setting::pdmOutputOptionTypeFin2000EU, 726, 138, 33, 1},
      // FIN2 with its no-punch flag offers 33 to 35 and not 1 to 3.
      {Setting::pdmOutputOption2TypeFIN2NoPunch, 814, 138, 1, 0},
      {Setting::pdmOutputOption2TypeFIN2NoPunch, 814, 138, 33, 1},
      {Setting::pdmOutputOption2TypeFIN2EU, 814, 138, 17, 1},
      {Setting::pdmOutputOption2TypeFIN2EU, 814, 138, 1, 0},
      // Fin100 offers kind 1 as well on machine 144.
      {Setting::pdmOutputOption2TypeFin100, 798, 138, 17, 0},
      {Setting::pdmOutputOption2TypeFin100, 798, 144, 17, 1},
      {Setting::pdmOutputOption2TypeFin100, 798, 138, 1, 1},
      {Setting::pdmOutputOption2TypeFin2Dom, 778, 138, 33, 1},
      {Setting::pdmOutputOption2TypeFin2Dom, 778, 138, 1, 0},
      {Setting::pdmOutputOption2TypeFinMF, 806, 138, 1, 1},
      {Setting::pdmOutputOption2TypeFinMF, 806, 138, 4, 0},  // outside every edge
      {Setting::pdmOutputOption2TypeFIN1NE, 806, 138, 49, 1},
      {Setting::pdmOutputOption2TypeFin50, 762, 138, 1, 1},
      {Setting::pdmOutputOption2TypeFin50, 762, 138, 65, 0},  // outside every kind
  };
  for (const Case& c : cases) {
    Machine(c.machine);
    // A4 set landscape: a top-edge code wants a landscape sheet, a side-edge code a portrait one.
    Paper(kA4, 1, (c.code & 0xf) == 1);
    Set({{c.flag, 1}, {Setting::pdmPunchType, c.code}});
    EXPECT_EQ(Eval(c.id), c.expect) << c.id << " code " << c.code << " machine " << c.machine;
    Set({{c.flag, 0}});
  }
}

TEST_F(FinisherSupport, PunchForms) {
  // The common form of Fin50 by code, tray setting and sheet.
  Set({{Setting::pdmOutputOption2TypeFIN2EU, 1}});
  const bool limit = IsPaperOutsideLimitList(s_.get(), kFin50, kA4) != 0;
  struct Case {
    int code, trayOrient;
    bool landscape;
    int expect;
  } forms[] = {
      {1, 0, false, 1},  {1, 0, true, 0},  {1, 1, true, 1},  {2, 0, true, 1},  {3, 1, false, 1}, {2, 0, false, 0},
      {33, 1, true, 1},  {33, 1, false, 0}, {33, 0, false, limit}, {34, 1, false, 1}, {35, 0, true, limit},
  };
  for (const Case& c : forms) {
    Paper(kA4, c.trayOrient, c.landscape);
    Set({{Setting::pdmPunchType, c.code}});
    EXPECT_EQ(Eval(762), c.expect) << c.code << " " << c.trayOrient << " " << c.landscape;
  }
  Set({{Setting::pdmOutputOption2TypeFIN2NoPunch, 1}, {Setting::pdmPunchType, 1}});
  Paper(kA4, 0, false);
  EXPECT_EQ(Eval(762), 0);  // Fin50's no-punch flag
  Set({{Setting::pdmOutputOption2TypeFIN2NoPunch, 0}, {Setting::pdmOutputOption2TypeFIN2EU, 0}});

  // FinMF, machine 144, NA unit, Statement held landscape only, landscape sheet, code 17: no; machine 138: yes.
  Set({{Setting::pdmOutputOption2TypeFIN1NA, 1}, {Setting::pdmPunchType, 17}});
  Paper(kStatement, 1, true);
  Machine(144);
  EXPECT_EQ(Eval(806), 0);
  Machine(138);
  EXPECT_EQ(Eval(806), 1);
  Set({{Setting::pdmOutputOption2TypeFIN1NA, 0}});

  // Fin1Dom with the NA2 unit: landscape-set A4 answers, landscape-set B4 does not; 17 needs A4 or Letter.
  Set({{Setting::pdmOutputOption2TypeFIN4NA2, 1}, {Setting::pdmPunchType, 1}});
  Paper(kA4, 1, true);
  EXPECT_EQ(Eval(778), 1);
  Paper(12, 1, true);
  EXPECT_EQ(Eval(778), 0);
  Paper(12, 0, false);
  EXPECT_EQ(Eval(778), 0);  // portrait-set B4 under NA2
  Set({{Setting::pdmPunchType, 17}});
  Paper(kA4, 1, true);
  EXPECT_EQ(Eval(778), 1);
  Set({{Setting::pdmOutputOption2TypeFIN4NA2, 0}, {Setting::pdmOutputOption2TypeFIN4NoPunch, 1}});
  EXPECT_EQ(Eval(778), 0);  // Fin1Dom's no-punch flag
}

TEST_F(FinisherSupport, EveryConditionIdAnswersThroughTheDispatcher) {
  // Nothing installed, nothing held: every condition of the range answers 0 or 1 and none fails.
  for (uint16_t id = 723; id <= 914; ++id) {
    const int answer = Eval(id);
    EXPECT_TRUE(answer == 0 || answer == 1) << id;
  }
}

}  // namespace
}  // namespace hlcs::test
