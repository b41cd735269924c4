// Tests of the rule compiler: Judge programs, references, entry bodies and the Exclusive rows.
#include <gtest/gtest.h>
#include <string>

#include "model/model_rules.h"
#include "model_test_support.h"

namespace hlcs::test {
namespace {

using namespace core;

// Program - the cells of a Judge as "op:arg" words.
std::string Program(const JudgeBlock& j) {
  // Each cell is followed by a blank, the last one too, so expected strings must end in a blank.
  std::string s;
  for (const auto& c : j.program) s += std::to_string(c.op) + ":" + std::to_string(c.arg) + " ";
  return s;
}

// Cells are in postfix order: 1 loads a setting, 2 a constant, 3 applies an operator, and 3:10
// closes the program. Without parentheses && has no lower rank than ==: "a == 1 && c == 2" emits
// 3:3 before the constant 2, so it means ((a == 1) && c) == 2. Parentheses around each comparison
// change that, but then the whole expression needs a pair too.
TEST(RuleCompiler, OperatorsApplyLeftToRightAndParenthesesGroup) {
  // A is orientation (setting 7), B is colour (setting 15).
  struct Case {
    const char* expr;
    const char* cells;  // "" when the Judge is refused
  } cases[] = {
      {"KPD_RADIOLIST_1 == IDS_COLOR", "1:7 2:38 3:1 3:10 "},
      {"KPD_RADIOLIST_1 == 1 && KPD_IDC_PRESET_CHOICE_COLOR == 2", "1:7 2:1 3:1 1:15 3:3 2:2 3:1 3:10 "},
      {"((KPD_RADIOLIST_1 == 1) && (KPD_IDC_PRESET_CHOICE_COLOR == 2))", "1:7 2:1 3:1 1:15 2:2 3:1 3:3 3:10 "},
      {"(KPD_RADIOLIST_1 == 1) && KPD_IDC_PRESET_CHOICE_COLOR", "1:7 2:1 3:1 1:15 3:3 3:10 "},
      {"(KPD_RADIOLIST_1 == 1) && (KPD_IDC_PRESET_CHOICE_COLOR == 2)", ""},  // last operator never emitted
      {"{KPD_RADIOLIST_1}", ""},
      {"! KPD_RADIOLIST_1", ""},
      {"KPD_RADIOLIST_1 == Later", ""},
      {"KPD_RADIOLIST_1 == 1)", ""},
  };
  for (const auto& c : cases) {
    auto ctx = Parse(std::string("*Judge 3: ") + c.expr + "\n");
    ASSERT_TRUE(ctx);
    if (!*c.cells) {
      // A refused Judge leaves no entry, while the context itself stays valid.
      EXPECT_TRUE(ctx->judges.empty()) << c.expr;
      continue;
    }
    ASSERT_EQ(ctx->judges.size(), 1u) << c.expr;
    EXPECT_EQ(Program(ctx->judges[0]), c.cells) << c.expr;
  }
}

// Judges 1, 2 and 5 remain. Number 0 is refused, Judge 4 uses a name that is defined only after
// it, and the body of Judge 6 is not an expression.
TEST(RuleCompiler, NamedJudgesAreCopiedInAndNamesStayAfterARefusal) {
  auto ctx = Parse(
      "*Judge 0=Zero: KPD_RADIOLIST_1 == 1\n"
      "*Judge 1=IsColor: KPD_IDC_PRESET_CHOICE_COLOR == IDS_COLOR\n"
      "*Judge 2=Uses: IsColor && KPD_RADIOLIST_1\n"
      "*Judge 4=Forward: Later == 1\n"
      "*Judge 5=Later: KPD_RADIOLIST_1 == 1\n"
      "*Judge 6=Bad: {x}\n");
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->judges.size(), 3u);
  // The cells of IsColor are copied in without their closing 3:10; the new program gets one of its
  // own at its end.
  EXPECT_EQ(Program(ctx->judges[1]), "1:15 2:38 3:1 1:7 3:3 3:10 ");
  EXPECT_EQ(ctx->judges[2].number, 5);
  EXPECT_EQ(LookupRuleSymbol(*ctx, "Bad", 0), 6);  // registered before its body was refused
  EXPECT_EQ(LookupRuleSymbol(*ctx, "Zero", 0), 0);
}

// There are two result forms: a defined name gives the bare number, while a typed word such as
// Action7 gives the kind bits with the number.
TEST(RuleCompiler, ReferencesByNumberNameAndKind) {
  auto ctx = Parse("*Transact 5=ItemCheck: { NULL Action9 }\n*Action 2=Named: { KPD_RADIOLIST_1 1 }\n");
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ParseRuleRef("ItemCheck"), kRefItem);  // a name that starts like a kind is a typed reference
  // Transact 5 is registered as ItemCheck, yet the word is taken for an Item reference, so this
  // name cannot reach it.
  EXPECT_EQ(ResolveRuleRef(*ctx, "ItemCheck", kRefTransact), 0u);
  EXPECT_EQ(ResolveRuleRef(*ctx, "Named", kRefAction), 2u);
  // No Action 7 is defined here: a typed reference is not checked against the rules that exist.
  // Only a wrong kind, as in the next line, gives 0.
  EXPECT_EQ(ResolveRuleRef(*ctx, "Action7", kRefAction), kRefAction | 7);
  EXPECT_EQ(ResolveRuleRef(*ctx, "Judge7", kRefAction), 0u);
  EXPECT_EQ(ResolveRuleRef(*ctx, "Unknown", kRefAction), 0u);
  EXPECT_EQ(ResolveRuleRef(*ctx, "AlertAction3", kRefAlertAction), kRefAlertAction | 3);
  ASSERT_EQ(ctx->transacts.size(), 1u);
  EXPECT_EQ(ctx->transacts[0].entries[0].actions, kRefAction | 9);
}

// The words of a body are read by position, and an unknown word still fills its place, so the
// columns after it do not shift. The Default and Judge lines stand before the rules that use them.
TEST(RuleCompiler, EntryBodies) {
  auto ctx = Parse(
      "*OpenUI *KPD_IDC_PRESET_CHOICE_COLOR: PickOne\n"
      "*KPD_IDC_PRESET_CHOICE_COLOR IDS_COLOR: \"C\"\n"
      "*KPD_IDC_PRESET_CHOICE_COLOR IDS_MONO: \"M\"\n"
      "*DefaultKPD_IDC_PRESET_CHOICE_COLOR: IDS_MONO\n"
      "*CloseUI\n"
      "*Judge 1=Mono: KPD_IDC_PRESET_CHOICE_COLOR == IDS_MONO\n"
      "*Item 1: { IDS_MONO Mono NULL Judge1 IDS_NOPE NULL Mono }\n"
      "*Action 1: { KPD_IDC_PRESET_CHOICE_COLOR Default KPD_IDD_FINISH 0 KPD_NOPE 12 KPD_RADIOLIST_1 IDS_COLOR }\n"
      "*Alert 1: { Mono KPD_StaplePunchOffMessage MB_ICONWHATEVER MB_YESNO AlertDialog AlertAction1 }\n"
      "*AlertAction 1: { IDCANCELBUTTON Transact1 KPD_IDD_FINISH KPD_IDC_FINISH_CHOICE_STAPLE }\n"
      "*Action 0: { KPD_RADIOLIST_1 1 }\n");
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->itemRules.size(), 1u);
  const auto& items = ctx->itemRules[0].entries;
  // Seven words make two entries. The columns are value, hide, deny and lockMark, so the second
  // entry starts at IDS_NOPE and lacks its last column.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].value, 39);
  // Hide and lockMark mean the same Judge: written as "Mono" it is stored as 1, written as
  // "Judge1" it carries the kind bits.
  EXPECT_EQ(items[0].hide, 1u);
  EXPECT_EQ(items[0].lockMark, kRefJudge | 1);
  EXPECT_EQ(items[1].value, 0);
  EXPECT_EQ(items[1].deny, 1u);

  ASSERT_EQ(ctx->actions.size(), 1u);  // number 0 is refused
  const auto& pairs = ctx->actions[0].entries;
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0].target, 15);
  EXPECT_EQ(pairs[0].value, 39);  // "Default": the model default as read so far
  EXPECT_EQ(pairs[1].target, 1004);
  // Kind 1 marks a target that is a page (KPD_IDD_FINISH, 1004) rather than a setting.
  EXPECT_EQ(pairs[1].targetKind, 1);
  // The unknown key KPD_NOPE gives target 0, but the pair is kept with its value, so the pairs
  // after it stay aligned.
  EXPECT_EQ(pairs[2].target, 0);
  EXPECT_EQ(pairs[2].value, 12);
  EXPECT_EQ(pairs[3].value, 38);

  const AlertEntry& alert = ctx->alerts.at(0).entries.at(0);
  EXPECT_EQ(alert.messageId, 346);
  // An unknown icon word gives 0xffff instead of dropping the alert.
  EXPECT_EQ(alert.icon, 0xffff);
  EXPECT_EQ(alert.buttons, 4);
  EXPECT_EQ(alert.mode, 3);
  EXPECT_EQ(alert.alertAction, kRefAlertAction | 1);
  const AlertActionEntry& answer = ctx->alertActions.at(0).entries.at(0);
  EXPECT_EQ(answer.answerKey, 2);
  EXPECT_EQ(answer.pageId, 1004);
  EXPECT_NE(answer.controlId, 0);
}

TEST(RuleCompiler, ExclusiveRowsOfTheFirstStatementOnly) {
  auto ctx = Parse(
      "*Exclusive: { KPD_RADIOLIST_1 NULL NULL NULL NULL NULL NULL NULL KPD_NOPE Judge2 Judge3 }\n"
      "*Exclusive: { KPD_IDC_PRESET_CHOICE_COLOR NULL NULL NULL NULL NULL NULL NULL }\n");
  ASSERT_TRUE(ctx);
  // A row has eight columns, so the eleven words make one full row and one of three. Columns that
  // are not written stay 0.
  ASSERT_EQ(ctx->exclusiveRows.size(), 2u);
  EXPECT_EQ(ctx->exclusiveRows[0].itemKey, 454);
  EXPECT_EQ(ctx->exclusiveRows[1].itemKey, 0);  // an unknown key belongs to no item
  EXPECT_EQ(ctx->exclusiveRows[1].hide, kRefJudge | 2);
  EXPECT_EQ(ctx->exclusiveRows[1].deny, kRefJudge | 3);
  EXPECT_EQ(ctx->exclusiveRows[1].item, 0u);
  EXPECT_EQ(ctx->stats.droppedExclusiveRows, 1u);  // passed over, and reported
}

// Each Judge names the one before it twice, so its program doubles at every step: 3 cells, then 7,
// then 15. Without a limit forty short lines would ask for about 2^41 cells.
TEST(RuleCompiler, JudgesCopiedIntoEachOtherStayBounded) {
  std::string text = "*Judge 1=J1: KPD_RADIOLIST_1 == 1\n";
  for (int i = 2; i <= 40; ++i)
    text += "*Judge " + std::to_string(i) + "=J" + std::to_string(i) + ": J" + std::to_string(i - 1) + " && J" +
            std::to_string(i - 1) + "\n";
  auto ctx = Parse(text);
  ASSERT_TRUE(ctx);
  // Judge 13 holds 16383 cells and is the last one kept; Judge 14 would need 32767.
  EXPECT_EQ(ctx->judges.size(), 13u);  // Judge n holds 2^(n+1) - 1 cells: from Judge 14 on, refused
}

// A name of 300 letters and 5000 nested parentheses must end in a refusal, not in an overrun
// buffer or an exhausted stack.
TEST(RuleCompiler, LongTokensAndDeepNestingAreBounded) {
  std::string longName(300, 'A');
  std::string deep = std::string(5000, '(') + "KPD_RADIOLIST_1" + std::string(5000, ')');
  auto ctx = Parse("*Judge 1: " + longName + " == 1\n*Judge 2: " + deep + "\n*Item 3: { " +
                   longName + " " + longName + " }\n");
  ASSERT_TRUE(ctx);
  EXPECT_TRUE(ctx->judges.empty());
  ASSERT_EQ(ctx->itemRules.size(), 1u);
  // Unlike the Judges, the Item rule is kept: its two overlong words fill the first two columns of
  // a single entry.
  EXPECT_EQ(ctx->itemRules[0].entries.size(), 1u);
}

}  // namespace
}  // namespace hlcs::test
