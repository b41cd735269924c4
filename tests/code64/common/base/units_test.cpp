// Unit conversions between user units, 1/1200 inch and device dots.
#include <gtest/gtest.h>

#include "base/units.h"

using namespace hlcs::core;

TEST(Units, ConversionsRoundExactly) {
  struct Case {
    int unit;
    uint32_t value, expect;
    bool toDots;
  } cases[] = {
      {1, 2100, 9920, true}, {1, 9920, 2100, false}, {2, 850, 10200, true}, {2, 10200, 850, false},
      {1, 1, 4, true},       {3, 100, 0, true},      {3, 100, 0, false},
      // The largest dot counts convert without running through every 32-bit value.
      {1, 0xffffffff, 909101411, false}, {2, 0xffffffff, 357913942, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.toDots ? ConvertUserToDots(c.unit, c.value, 1200) : ConvertDotsToUser(c.unit, c.value, 1200), c.expect)
        << c.unit << " " << c.value;
  EXPECT_EQ(MulDivChecked(4000, 100, 0), -1);
  EXPECT_EQ(MulDivChecked(2000, 100, 4000), 50);
}
