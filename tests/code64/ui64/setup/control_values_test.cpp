// The display text of a setting by its model key: lengths in the display unit with the language's decimal mark,
// list values through the value-string table, and the text for a value without a string.
#include <string>

#include "record/access.h"
#include "record/value_codes.h"
#include "setup/control_values.h"
#include "setup_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

using ControlValues = ModelSessionTest;

TEST_F(ControlValues, SettingTextsByUnitLanguageAndValueString) {
  constexpr uint64_t kMillimetres = 0, kInches = 1, kGerman = 4;
  constexpr int kShiftMargin = 535, kPaper = 448, kTrueType = 975, kBalance = 666;
  struct Case {
    const char* what;
    int key;
    uint32_t setting, code;
    uint64_t unit, language;
    std::u16string text;
  } const cases[] = {
      {"a length of two inches in millimetres", kShiftMargin, Setting::pdmShiftMarginX, 2400, kMillimetres, kUs,
       u"50.8"},
      {"with a comma decimal", kShiftMargin, Setting::pdmShiftMarginX, 2400, kMillimetres, kGerman, u"50,8"},
      {"in inches", kShiftMargin, Setting::pdmShiftMarginX, 2400, kInches, kUs, u"2.00"},
      // The table's string, not the string of the code itself ("Print TrueType as bitmaps", "Fast").
      {"a value string", kTrueType, Setting::pdmTTFont, 2285, kMillimetres, kUs, u"As bitmaps"},
      {"another value string", kBalance, Setting::pdmBalanceMacro, 2132, kMillimetres, kUs, u"Speed"},
      {"a code without a row is its own string", kPaper, Setting::dmPaperSize, 41, kMillimetres, kUs, u"A4"},
      {"a code without a string", kPaper, Setting::dmPaperSize, 2300, kMillimetres, kUs, u"2300 is not string-ID"},
  };
  for (const Case& c : cases) {
    SetSetting(s_, Setting::pdmDspUnit, c.unit);
    SetSetting(s_, Setting::pdmLanguageID, c.language);
    WriteSettingCode(s_, FindSettingById(s_, c.setting), c.code);
    char16_t text[1025] = {};
    ui::FormatSettingValue(s_, c.key, text, 1025);
    EXPECT_EQ(std::u16string(text), c.text) << c.what;
  }
}

}  // namespace
}  // namespace hlcs::test
