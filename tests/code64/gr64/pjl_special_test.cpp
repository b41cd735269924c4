// PJL values decided by a setting's special kind, over a model compiled from text: the date line and the time,
// lengths in dots with their shift directions, and texts localised through the escape-122 table.
#include <cstring>

#include "condition_fixture.h"
#include "escape_texts.h"
#include "hlcs/platform_test.h"
#include "pjl.h"
#include "record/access.h"
#include "record/setting_ids.h"

namespace hlcs::test {
namespace {

using namespace gr;
namespace S = core::Setting;

std::string Numeric(const char* key, const char* command, const char* ratio) {
  return std::string("*OpenUI *") + key + ": Numeric\n*NumericValue: 0 \"0 0 -9999 9999 1 1 " + ratio +
         "\"\n*OptionCommand: {\"" + command + "\" \"<0D0A>\"}\n*CloseUI: *" + key + "\n";
}

std::string Model(const std::string& group) {
  return "*FileVersion: 9.00\n" + Numeric("KPD_PrintMethodTime", "@PJL SET TIME = ", "1 1") +
         Numeric("KPD_IDC_MARGIN_EDIT_FACE_MM", "@PJL SET MARGIN = ", "1 1") +
         Numeric("KPD_IDC_MARGIN_EDIT_MARGIN", "@PJL SET SHIFTX = ", "2 1") +
         Numeric("KPD_IDC_MARGIN_EDIT_MARGIN_TB", "@PJL SET SHIFTY = ", "1 0") + "*CommandGroup: JobStart {\n" +
         group + "}\n";
}

// The JobStart text, measured and written; "FAIL" when a pass fails or the two differ.
std::string JobStartText(core::SettingsSession* s) {
  const uint8_t* block = GetCommandGroup(s, kGroupJobStart);
  uint32_t measured = 0;
  if (RunPjlTemplate(s, block, 0, nullptr, &measured) < 0) return "FAIL";
  std::string buf(measured + 4, '\xEE');
  uint32_t written = 0;
  if (RunPjlTemplate(s, block, uint32_t(buf.size()), buf.data(), &written) < 0 || written != measured) return "FAIL";
  return buf.substr(0, written);
}

TEST(PjlSpecialValues, TheDateLineAndTheTimeComeFromTheMachineClock) {
  TempSysRoot root;
  ModelSession m{Model(" Type : GroupType KPD_PrintMethodTime\n")};
  ASSERT_TRUE(m.ok());
  SYSTEMTIME st{2026, 3, 0, 7, 9, 5, 4, 0};
  HlcsSetLocalTime(&st);
  EXPECT_EQ(JobStartText(m.get()), "@PJL SET DATE = \"2026/03/07\" \r\n@PJL SET TIME = \"09:05:04\"\r\n");
  HlcsSetLocalTime(nullptr);
}

TEST(PjlSpecialValues, LengthsGoOutInDotsOfTheDestinationResolution) {
  TempSysRoot root;
  ModelSession m{Model(" Type : GroupType KPD_IDC_MARGIN_EDIT_FACE_MM\n Type : GroupType KPD_IDC_MARGIN_EDIT_MARGIN\n"
                       " Type : GroupType KPD_IDC_MARGIN_EDIT_MARGIN_TB\n")};
  ASSERT_TRUE(m.ok());
  core::SettingsSession* s = m.get();
  core::SetSetting(s, S::pdmDstResolutionW, 600);
  core::SetSetting(s, S::pdmMarginOdd, 100);
  core::SetSetting(s, S::pdmShiftMarginX, 100);
  core::SetSetting(s, S::pdmShiftMarginY, 100);
  // The shift in x has a ratio of 2 to 1; the shift in y a ratio without denominator writes no value.
  struct {
    uint32_t direction;
    const char* x;
  } cases[] = {{1, "100"}, {2, "-100"}, {3, "100"}, {4, "-100"}};
  for (const auto& c : cases) {
    core::SetSetting(s, S::pdmShiftDir, c.direction);
    EXPECT_EQ(JobStartText(s), std::string("@PJL SET MARGIN = 50\r\n@PJL SET SHIFTX = ") + c.x + "\r\n")
        << c.direction;
  }
}

}  // namespace
}  // namespace hlcs::test
