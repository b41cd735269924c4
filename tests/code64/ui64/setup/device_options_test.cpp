// The device-option code table: the first installed option and the column each selector asks.
#include "record/access.h"
#include "setup/device_options.h"
#include "setup_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

// Checks the lookup of installed options in a session and the test of a code against a selector.
// The search returns a row of the shared table, and its end row, with settingId -1, stands for no
// match, so callers get a row even for a null session.
class DeviceOptions : public SetupTest {};

TEST_F(DeviceOptions, FirstInstalledOptionAndTheColumns) {
  const DeviceOptionCode* none = FindFirstInstalledOption(s_);
  EXPECT_EQ(none->settingId, -1);  // nothing installed: the end row
  EXPECT_EQ(none - GetDeviceOptionCodeTable(), 35);
  core::SetSetting(s_, core::Setting::pdmOutputOption2TypeFIN2EU, 1);
  // With two options installed, the row that comes first in the table wins.
  core::SetSetting(s_, core::Setting::pdmOutputOption2TypeFIN4EU, 1);
  const DeviceOptionCode* first = FindFirstInstalledOption(s_);
  EXPECT_EQ(first->settingId, int32_t{core::Setting::pdmOutputOption2TypeFIN2EU});
  EXPECT_EQ(first->codeA, 42);
  EXPECT_EQ(FindFirstInstalledOption(nullptr)->settingId, -1);
  struct Case {
    int32_t code;
    char16_t selector;
    int expect;
  } cases[] = {{5, u' ', 1}, {5, u'A', 0}, {6, u'A', 1}, {6, u' ', 0}, {36, u' ', 1}, {44, u'x', 1}, {45, u'x', 0}, {46, u' ', 0},
               {-1, u' ', 0}, {-1, u'A', 1}};
  // Code 5 is accepted for a space but not for 'A', and 6 the other way round.
  for (const auto& c : cases) EXPECT_EQ(IsDeviceOptionCode(c.code, c.selector), c.expect) << c.code;
}

}  // namespace
}  // namespace hlcs::test
