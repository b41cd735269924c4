// Conditions on the rule modules' pseudo-settings are answered by the modules.
#include <gtest/gtest.h>

#include "condition_fixture.h"
#include "model/model_image.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"

namespace hlcs::test {
namespace {

using namespace core;

// The judge compiles to a short operand program that the row's first cell refers to. The test
// needs it only as a frame: the comparison with 0 stays and the setting on its left is swapped for
// a pseudo-setting.
const char kHookModel[] =
    "*FileVersion: 9.00\n"
    "*Judge 1=NoStaple: KPD_IDC_FINISH_CHOICE_STAPLE == 0\n"
    "*Exclusive: {\n"
    "  KPD_IDC_FINISH_CHOICE_STAPLE NoStaple NULL NULL NULL NULL NULL NULL\n"
    "}\n";

class ModuleHookCondition : public SysRootTest {};

TEST_F(ModuleHookCondition, SeparationSheetPseudoSettingIsComputed) {
  ModelSession m{kHookModel};
  ASSERT_TRUE(m.ok());
  const uint8_t* row = FindExclusiveRow(m.get(), KeyOf("KPD_IDC_FINISH_CHOICE_STAPLE"));
  ASSERT_NE(row, nullptr);
  auto* program = const_cast<uint8_t*>(LoadRef(row + kExclusiveHide));  // 1:operand 2:0 3:== 3:end
  // Stops the test before the write below: the argument can be replaced by a setting id only if
  // the first cell really is a setting operand.
  ASSERT_EQ(Load16(program + kCellOp), kOpSetting);
  Store16(program + kCellArg, Setting::wdmJudgeHookUcf90);  // "copies below the separation-sheet cycle == 0"
  // With 2 copies and a cycle of 5 the hook answers 1, and 1 == 0 is false, so 0 is expected. With
  // 5 and 5 the count is no longer below the cycle, the hook answers 0 and the condition holds.
  struct Case { uint16_t copies, cycle; uint32_t expect; } cases[] = {{2, 5, 0}, {5, 5, 1}};
  for (const auto& c : cases) {
    SetSetting(m.get(), Setting::dmCopies, c.copies);
    SetSetting(m.get(), Setting::pdmSeparationSheetCycle, c.cycle);
    SetSetting(m.get(), Setting::wdmJudgeHookUcf90, c.expect);  // a stored value that would give the opposite answer
    EXPECT_EQ(EvaluateCondition(m.get(), program), c.expect) << c.copies;
  }
}

TEST_F(ModuleHookCondition, RowDefaultsComeFromTheModelAsStoredValues) {
  ModelSession m{
      "*FileVersion: 9.00\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
      "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
      "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A3: \"A3\"\n"
      "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A3\n"
      "*CloseUI: *KPD_IDC_PRESET_CHOICE_PAPERSIZE\n"
      "*OpenUI *KPD_IDC_PRESET_EDIT_COPIES: Numeric\n"
      "*NumericValue: 0 \"1 7 1 999 1 1 1 1\"\n"
      "*CloseUI: *KPD_IDC_PRESET_EDIT_COPIES\n"};
  ASSERT_TRUE(m.ok());
  const SettingRow* paper = FindSettingById(m.get(), Setting::dmPaperSize);
  // The value starts at 0, which is neither of the expected defaults, so a walk in which no module
  // fills it in fails the checks.
  RowDefaultParameter p{nullptr, paper, 0};
  NotifyModules(m.get(), 32, &p);
  EXPECT_EQ(p.value, MapCodeToValue(m.get(), paper, CodeOf("IDS_PAPERSIZE_A3")));
  EXPECT_EQ(p.value, 8u);  // A3's stored paper value, not its model code
  // A numeric item has no choice codes to map, so the 7 of its NumericValue line comes back as it
  // stands.
  RowDefaultParameter copies{nullptr, FindSettingById(m.get(), SettingOf("KPD_IDC_PRESET_EDIT_COPIES")), 0};
  NotifyModules(m.get(), 32, &copies);
  EXPECT_EQ(copies.value, 7u);
}

}  // namespace
}  // namespace hlcs::test
