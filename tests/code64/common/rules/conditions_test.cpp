// Condition evaluation and rule application: the sample model's rules end to end, and the evaluator's edges.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "condition_fixture.h"
#include "model/model_image.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"
#include "session/process.h"

namespace hlcs::test {
namespace {

using namespace core;

// Compiles two printer models and checks how their conditions, hide and deny rules, alerts and
// actions work on a session's settings. Symbols are first turned into setting ids, codes, keys or
// page ids; a test then writes settings, asks a question or runs a rule, and reads the settings
// back. Rules see the current values, so the order of writes and queries matters. The evaluator's
// stack depth is kept in the session's work block and must be unchanged after an evaluation. An
// unknown page symbol gives 0, which is also the answer of a rule that reaches no page.
uint32_t PageOf(const char* symbol) {
  const UiPage* page = FindUiPageByName(GetSessionTemplate(), symbol);
  return page ? static_cast<uint16_t>(page->pageId) : 0;
}

// A fresh session over the sample model for each test. If the model does not compile, the
// assertion in SetUp keeps the test body from running on it.
class SampleRules : public SysRootTest {
 protected:
  ModelSession m{SampleModelText()};
  const uint32_t paper = SettingOf("KPD_IDC_PRESET_CHOICE_PAPERSIZE");
  const uint32_t staple = SettingOf("KPD_IDC_FINISH_CHOICE_STAPLE");
  const uint32_t stapleType = SettingOf("KPD_IDC_FINISH_CHOICE_STAPLE_TYPE");
  const uint32_t duplex = SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX");
  const uint32_t media = SettingOf("KPD_IDC_PRESET_CHOICE_MEDIATYPE");
  const uint32_t sort = SettingOf("KPD_IDC_FINISH_CHOICE_SORT");
  void SetUp() override { ASSERT_TRUE(m.ok()); }
  void Set(uint32_t id, const char* valueSymbol) { SetSettingCode(m.get(), id, CodeOf(valueSymbol)); }
};

TEST_F(SampleRules, StapleOnA5RaisesItsAlertAndIsTurnedOff) {
  ModelItemRef stapleItem = GetItemNode(m.get(), staple);
  ASSERT_NE(stapleItem, nullptr);
  Set(paper, "IDS_PAPERSIZE_A4");
  SetSettingCode(m.get(), staple, 1);
  EXPECT_EQ(GetTriggeredAlert(m.get(), stapleItem), 0);
  EXPECT_EQ(ApplyItemAssignments(m.get(), stapleItem), 0);
  EXPECT_EQ(GetSettingCode(m.get(), staple), 1u);

  Set(paper, "IDS_PAPERSIZE_A5");
  EXPECT_EQ(GetTriggeredAlert(m.get(), stapleItem), KeyOf("KPD_StaplePunchOffMessage"));
  Set(stapleType, "IDB_E_STP_1R_P");
  const uint64_t oneRight = GetSetting(m.get(), stapleType);
  // The result is 0 here as well as on A4, where nothing was changed, so it does not tell whether
  // an assignment was made; read the setting to find out.
  EXPECT_EQ(ApplyItemAssignments(m.get(), stapleItem), 0);
  EXPECT_EQ(GetSettingCode(m.get(), staple), 0u);
  // The second entry repeats the condition, which no longer holds once staple is off.
  EXPECT_EQ(GetSetting(m.get(), stapleType), oneRight);
  EXPECT_EQ(GetTriggeredAlert(m.get(), stapleItem), 0);
  EXPECT_EQ(m->work->conditionTop, 0);
}

TEST_F(SampleRules, OptionsHiddenAndDeniedByTheirRules) {
  const uint32_t stapleKey = KeyOf("KPD_IDC_FINISH_CHOICE_STAPLE_TYPE");
  const uint32_t mediaKey = KeyOf("KPD_IDC_PRESET_CHOICE_MEDIATYPE");
  const uint32_t twoLeft = CodeOf("IDB_E_STP_2L_P"), film = CodeOf("IDS_MEDIATYPE_TRANSPARENCY");
  const uint32_t plain = CodeOf("IDS_MEDIATYPE_NORMAL");
  Set(paper, "IDS_PAPERSIZE_A5");
  SetSettingCode(m.get(), staple, 0);
  SetSettingCode(m.get(), duplex, 0);
  // The staple-type item is hidden as a whole while stapling is off; its option 2L is denied on A5.
  EXPECT_EQ(IsRuleOptionHidden(m.get(), stapleKey, 0), 1);
  EXPECT_EQ(IsItemOptionHidden(m.get(), GetItemNode(m.get(), stapleType), 0), 1);
  EXPECT_EQ(IsRuleOptionDenied(m.get(), stapleKey, twoLeft), 1);
  EXPECT_EQ(IsRuleOptionDenied(m.get(), stapleKey, CodeOf("IDB_E_STP_1R_P")), 0);
  SetSettingCode(m.get(), staple, 1);
  EXPECT_EQ(IsRuleOptionHidden(m.get(), stapleKey, 0), 0);
  Set(paper, "IDS_PAPERSIZE_A4");
  EXPECT_EQ(IsRuleOptionDenied(m.get(), stapleKey, twoLeft), 0);
  // Film is denied while duplex is on; an unlisted option is neither hidden nor denied, but is unlisted.
  SetSettingCode(m.get(), duplex, 1);
  EXPECT_EQ(IsItemOptionDenied(m.get(), GetItemNode(m.get(), media), film), 1);
  EXPECT_EQ(IsRuleOptionDenied(m.get(), mediaKey, plain), 0);
  EXPECT_EQ(IsRuleOptionHidden(m.get(), mediaKey, plain), 0);
  const uint8_t* mediaRow = FindExclusiveRow(m.get(), mediaKey);
  EXPECT_EQ(IsBlockOptionHiddenOrUnlisted(m.get(), mediaRow, plain), 1);
  // Film is denied at this moment, yet the answer is 0: this query asks about hiding and listing,
  // not denial. A null row lists nothing, so it answers 1 for film too.
  EXPECT_EQ(IsBlockOptionHiddenOrUnlisted(m.get(), mediaRow, film), 0);
  EXPECT_EQ(IsBlockOptionHiddenOrUnlisted(m.get(), nullptr, film), 1);
  SetSettingCode(m.get(), duplex, 0);
  EXPECT_EQ(IsRuleOptionDenied(m.get(), mediaKey, film), 0);
  // Missing rows and items.
  EXPECT_EQ(IsRuleOptionHidden(m.get(), KeyOf("KPD_RADIOLIST_1"), 0), -1);
  // A key without a row gives -1, which a plain truth test would take for yes, while a null item
  // gives 0.
  EXPECT_EQ(IsRuleOptionDenied(m.get(), KeyOf("KPD_RADIOLIST_1"), 0), -1);
  EXPECT_EQ(IsItemOptionHidden(m.get(), nullptr, film), 0);
  EXPECT_EQ(IsItemOptionDenied(m.get(), nullptr, film), 0);
  EXPECT_EQ(GetTriggeredAlert(m.get(), nullptr), 0);
  EXPECT_EQ(ApplyItemAssignments(m.get(), GetItemNode(m.get(), paper)), 0);
}

TEST_F(SampleRules, RulesRunByKeyAndAnswersReachTheirPage) {
  // The held-job rule collates; the conversion rule turns staple off on A5; a key without row runs nothing.
  Set(SettingOf("KPD_IDC_PRESET_CHOICE_PRINTTYPE"), "IDS_PRINTTYPE_STORED");
  SetSettingCode(m.get(), sort, 0);
  EXPECT_EQ(RunModelRule(m.get(), KeyOf("KPD_IDC_PRESET_CHOICE_PRINTTYPE"), 0), 0);
  EXPECT_EQ(GetSettingCode(m.get(), sort), 1u);
  Set(paper, "IDS_PAPERSIZE_A5");
  SetSettingCode(m.get(), staple, 1);
  EXPECT_EQ(RunModelRule(m.get(), KeyOf("KPD_RADIOLIST_1"), 0), 0);
  EXPECT_EQ(GetSettingCode(m.get(), staple), 1u);
  EXPECT_EQ(RunModelRule(m.get(), KeyOf("KPD_ConvertDevmode"), 0), 0);
  EXPECT_EQ(GetSettingCode(m.get(), staple), 0u);
  // The staple alert's Cancel answer goes to the finishing page.
  const uint8_t* row = FindExclusiveRow(m.get(), KeyOf("KPD_IDC_FINISH_CHOICE_STAPLE"));
  ASSERT_NE(row, nullptr);
  // The walk goes through the compiled image by reference: row to alert, alert to its list of
  // answers, first list node to the Cancel action.
  const uint8_t* alert = LoadRef(row + kExclusiveAlerts);
  ASSERT_NE(alert, nullptr);
  const uint8_t* answer = LoadRef(alert + kAlertAnswers);
  ASSERT_EQ(CountListNodes(answer), 2);
  const uint8_t* cancel = LoadRef(answer);
  EXPECT_EQ(ApplyTransactList(m.get(), LoadRef(cancel + kAlertActionTransacts)), PageOf("KPD_IDD_FINISH"));
  // PageOf gives 0 for an unknown symbol, so without this check the comparison above could pass as
  // 0 against 0.
  EXPECT_NE(PageOf("KPD_IDD_FINISH"), 0u);
  // Items by keyword.
  ModelItemRef byKey = FindItemNodeByKeywordW(m.get(), KeyOf("KPD_IDC_PRESET_CHOICE_COLOR"));
  ASSERT_NE(byKey, nullptr);
  EXPECT_EQ(ItemKeyword(byKey), KeyOf("KPD_IDC_PRESET_CHOICE_COLOR"));
  EXPECT_EQ(FindItemNodeByKeyword(m.get(), KeyOf("KPD_ConvertDevmode")), nullptr);
  EXPECT_EQ(GetItemNodeForField(m.get(), -1), nullptr);
  const int paperRow = static_cast<int>(FindSettingById(m.get(), paper) - m->rows);
  EXPECT_EQ(GetItemNodeForField(m.get(), paperRow), GetItemNode(m.get(), paper));
}

// Rules for the evaluator's edges, each read through its row's hide condition.
const char kEdgeModel[] =
    "*FileVersion: 9.00\n"
    "*Judge 1=UserOfThree: KPD_IDC_PRINTTYPE_EDIT_USERID == 3\n"
    "*Judge 2=ManyCopies: KPD_IDC_PRESET_EDIT_COPIES > 1\n"
    "*Judge 3=NoStaple: KPD_IDC_FINISH_CHOICE_STAPLE == 0\n"
    "*Judge 4=SameTwice: KPD_IDC_FINISH_CHOICE_SORT == KPD_IDC_FINISH_CHOICE_SORT\n"
    "*Action 1=SortThenPage: { KPD_IDC_FINISH_CHOICE_SORT 1 KPD_IDD_FINISH 0 KPD_IDC_FINISH_CHOICE_STAPLE 1 }\n"
    "*Action 2=StapleTwice: { KPD_IDC_FINISH_CHOICE_STAPLE 1 KPD_IDC_FINISH_CHOICE_STAPLE 0 }\n"
    "*Action 3=DuplexOn: { KPD_IDC_EDIT_CHOICE_DUPLEX 1 }\n"
    "*Action 4=Command: { KPD_BuiltInFunc 7 KPD_IDC_FINISH_CHOICE_SORT 1 }\n"
    "*Transact 1=PageStops: { NoStaple SortThenPage NULL DuplexOn }\n"
    "*Transact 2=LaterWins: { NULL StapleTwice }\n"
    "*Transact 3=RunCommand: { NULL Command }\n"
    "*Exclusive: {\n"
    "  KPD_IDC_PRINTTYPE_EDIT_USERID UserOfThree NULL NULL NULL NULL NULL NULL\n"
    "  KPD_IDC_PRESET_EDIT_COPIES ManyCopies NULL NULL NULL NULL NULL NULL\n"
    "  KPD_IDC_FINISH_CHOICE_STAPLE NoStaple NULL NULL NULL PageStops NULL NULL\n"
    "  KPD_IDC_FINISH_CHOICE_SORT SameTwice NULL NULL NULL LaterWins NULL NULL\n"
    "  KPD_IDC_EDIT_CHOICE_DUPLEX NULL NULL NULL NULL RunCommand NULL NULL\n"
    "}\n";

// In the edge model the judges stand in the hide column of their rows, so Hidden returns the bare
// result of one condition. The actions under test stand further along in the rows and run through
// RunModelRule.
class EvaluatorEdges : public SysRootTest {
 protected:
  ModelSession m{kEdgeModel};
  void SetUp() override { ASSERT_TRUE(m.ok()); }
  int Hidden(const char* key) { return IsRuleOptionHidden(m.get(), KeyOf(key), 0); }
  // The hide program of a row, writable for the cases that patch a cell.
  uint8_t* Program(const char* key) {
    const uint8_t* row = FindExclusiveRow(m.get(), KeyOf(key));
    // The cast lets a test patch the compiled program in place; later evaluations in that test see
    // the change. A key without a row gives null.
    return row ? const_cast<uint8_t*>(LoadRef(row + kExclusiveHide)) : nullptr;
  }
};

// A text compared with a number counts as its length, so against 3 the text "abc" holds, and "ab",
// "" and "abcd" do not.
TEST_F(EvaluatorEdges, StringsCompareByLengthAndNumbersUnsigned) {
  SettingRow* user = FindSettingById(m.get(), SettingOf("KPD_IDC_PRINTTYPE_EDIT_USERID"));
  ASSERT_NE(user, nullptr);
  struct Case {
    const char16_t* text;
    int hidden;
  } texts[] = {{u"abc", 1}, {u"ab", 0}, {u"", 0}, {u"abcd", 0}};
  for (const auto& c : texts) {
    WriteSettingString(m.get(), user, c.text);
    EXPECT_EQ(Hidden("KPD_IDC_PRINTTYPE_EDIT_USERID"), c.hidden);
  }
  const uint32_t copies = SettingOf("KPD_IDC_PRESET_EDIT_COPIES");
  struct NumberCase {
    uint64_t value;
    int hidden;
  } numbers[] = {{0, 0}, {1, 0}, {2, 1}, {0xffffffffu, 1}};
  // 0xffffffff must count as greater than 1; read as a signed 32-bit number it would be -1 and the
  // condition would fail.
  for (const auto& c : numbers) {
    SetSetting(m.get(), copies, c.value);
    EXPECT_EQ(Hidden("KPD_IDC_PRESET_EDIT_COPIES"), c.hidden) << c.value;
  }
  EXPECT_EQ(Hidden("KPD_IDC_FINISH_CHOICE_SORT"), 1);  // the same operand twice
}

TEST_F(EvaluatorEdges, MissingDescriptorsAndComputedIds) {
  SettingsSession* s = m.get();
  uint8_t* program = Program("KPD_IDC_FINISH_CHOICE_STAPLE");  // 1:staple 2:0 3:== 3:end
  ASSERT_NE(program, nullptr);
  // The patches below overwrite the argument of the first cell, which is a setting id only if that
  // cell is a setting operand.
  ASSERT_EQ(Load16(program + kCellOp), kOpSetting);
  // Values already on the stack stay, whatever the program does.
  ASSERT_TRUE(PushConditionValue(s, 77));
  Store16(program + kCellArg, 9999);  // no descriptor: 0, and the depth is unchanged
  // The program reads staple == 0, so a missing setting taken as the value 0 would give 1. The 0
  // shows that the whole evaluation fails.
  EXPECT_EQ(EvaluateCondition(s, program), 0u);
  // The 77 pushed earlier is the one value left: the evaluator removes its own operands even when
  // it fails.
  EXPECT_EQ(s->work->conditionTop, 1);
  Store16(program + kCellArg, Setting::wdmJudgeHookCore01);  // computed, always 0
  // The stored 5 must be ignored: the computed 0 makes 0 == 0 true, while 5 == 0 would be false.
  SetSetting(s, Setting::wdmJudgeHookCore01, 5);
  EXPECT_EQ(EvaluateCondition(s, program), 1u);
  EXPECT_EQ(s->work->conditionTop, 1);
  EXPECT_EQ(PopConditionValue(s), 77);
  EXPECT_EQ(PopConditionValue(s), 0);  // empty
  EXPECT_EQ(EvaluateCondition(s, nullptr), 0u);
  // 1420 holds only when every one of its five settings agrees.
  struct Field {
    uint32_t id;
    uint64_t on, off;
  } fields[] = {{Setting::pdmFrontFunc, 0x100, 0xff},
                {Setting::pdmAPIUseFlag, 0, 1},
                {Setting::pdmGatherDesk, 2, 1},
                {Setting::pdmPreviewPrint, 1, 0x100},
                {Setting::pdmZEInstalled, 1, 0x100}};
  for (const auto& f : fields) SetSetting(s, f.id, f.on);
  EXPECT_EQ(EvalCoreJudgeHook(s, Setting::wdmJudgeHookCore00), 1);
  EXPECT_EQ(EvalCoreJudgeHook(s, Setting::wdmJudgeHookCore01), 0);
  // One field at a time is switched off and then restored, so each 0 is due to that field alone.
  for (const auto& f : fields) {
    SetSetting(s, f.id, f.off);
    EXPECT_EQ(EvalCoreJudgeHook(s, Setting::wdmJudgeHookCore00), 0) << f.id;
    SetSetting(s, f.id, f.on);
  }
}

TEST_F(EvaluatorEdges, StackBoundsAreKept) {
  SettingsSession* s = m.get();
  // Pushes 0 up to the depth less one, so the top value tells its own position and a lost or
  // overwritten entry shows in the last pop.
  for (int i = 0; i < kConditionStackDepth; ++i) ASSERT_TRUE(PushConditionValue(s, i));
  EXPECT_FALSE(PushConditionValue(s, 1));
  // A full stack leaves no room for an operand: the evaluation gives 0 and the stack stays as it was.
  EXPECT_EQ(EvaluateCondition(s, Program("KPD_IDC_FINISH_CHOICE_SORT")), 0u);
  EXPECT_EQ(s->work->conditionTop, kConditionStackDepth);
  EXPECT_EQ(PopConditionValue(s), kConditionStackDepth - 1);
}

TEST_F(EvaluatorEdges, PagePairsStopTheListAndLaterPairsWin) {
  SettingsSession* s = m.get();
  const uint32_t staple = SettingOf("KPD_IDC_FINISH_CHOICE_STAPLE"), sort = SettingOf("KPD_IDC_FINISH_CHOICE_SORT");
  const uint32_t duplex = SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX");
  SetSettingCode(s, staple, 0);
  SetSettingCode(s, sort, 0);
  SetSettingCode(s, duplex, 0);
  // With staple at 0 the first entry runs: sort becomes 1, then the page pair ends the list and
  // its page id is the result. Neither staple 1 in that entry nor the duplex entry is reached.
  EXPECT_EQ(RunModelRule(s, KeyOf("KPD_IDC_FINISH_CHOICE_STAPLE"), 0), PageOf("KPD_IDD_FINISH"));
  EXPECT_EQ(GetSettingCode(s, sort), 1u);    // before the page pair
  EXPECT_EQ(GetSettingCode(s, staple), 0u);  // after it in the same entry
  EXPECT_EQ(GetSettingCode(s, duplex), 0u);  // a later entry
  // Once the condition fails, the unconditional entry runs.
  SetSettingCode(s, staple, 1);
  // NoStaple now fails, so SortThenPage is skipped and the entry without a condition sets duplex;
  // no page was met, hence 0.
  EXPECT_EQ(RunModelRule(s, KeyOf("KPD_IDC_FINISH_CHOICE_STAPLE"), 0), 0);
  EXPECT_EQ(GetSettingCode(s, duplex), 1u);
  // StapleTwice writes 1 and then 0. Staple was 1 before the run, so the 0 is the second pair's
  // work.
  EXPECT_EQ(RunModelRule(s, KeyOf("KPD_IDC_FINISH_CHOICE_SORT"), 0), 0);
  EXPECT_EQ(GetSettingCode(s, staple), 0u);
}

// The user-interface library runs an assignment to wdmBuiltInFunc as a command; the others write it.
std::vector<uint16_t> g_commands;
void RecordCommand(SettingsSession*, uint16_t code) { g_commands.push_back(code); }

TEST_F(EvaluatorEdges, BuiltInFunctionAssignmentsAreCommandsInTheUserInterface) {
  const uint32_t duplexKey = KeyOf("KPD_IDC_EDIT_CHOICE_DUPLEX"), sort = SettingOf("KPD_IDC_FINISH_CHOICE_SORT");
  SettingsSession* s = m.get();
  EXPECT_EQ(RunModelRule(s, duplexKey, 0), 0);
  EXPECT_EQ(GetSetting(s, Setting::wdmBuiltInFunc), 7u);
  // Attaching a core variant changes the state of the process, so it is done in a child. The
  // checks run inside the lambda, since the recorded commands stay in the child, and the outcome
  // comes back as 0 or 1.
  EXPECT_EQ(RunInChild([&] {
              static CoreVariant variant{};
              variant.runControlCommand = RecordCommand;
              CoreProcessAttach(nullptr, &variant);
              // Clears the 7 of the first run; otherwise a stale value would look like a write.
              SetSetting(s, Setting::wdmBuiltInFunc, 0);
              SetSettingCode(s, sort, 0);
              RunModelRule(s, duplexKey, 0);
              // The command must arrive once, the setting must stay 0, and the sort pair after the
              // command in the same action must still be applied.
              bool ok = g_commands == std::vector<uint16_t>{7} && GetSetting(s, Setting::wdmBuiltInFunc) == 0 &&
                        GetSettingCode(s, sort) == 1;
              return ok ? 0 : 1;
            }),
            0);
}

}  // namespace
}  // namespace hlcs::test
