// The user code as the delivered library builds it: the server's code from printer data, and the provider and
// memory steps that the user-code switch keeps off.
#include <string>

#include "record/access.h"
#include "setup/user_code.h"
#include "setup_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class UserCode : public SetupTest {
 protected:
  std::u16string Code() {
    char16_t buffer[64] = {};
    ReadSettingString(s_, FindSettingById(s_, Setting::pdmLogCode), buffer);
    return buffer;
  }
  void SetByte(const char16_t* name, uint8_t value) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY, &value, 1), 0u);
  }
};

TEST_F(UserCode, AServerWithoutACodeGivesAnEmptyOne) {
  WriteSettingString(s_, FindSettingById(s_, Setting::pdmLogCode), u"old");
  SetByte(u"ServerUse", 1);
  EXPECT_EQ(ReadServerUserCode(s_), 1);
  EXPECT_EQ(Code(), u"");
  EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 0u);
}

TEST_F(UserCode, TheSwitchedOffStepsDoNothing) {
  SetSetting(s_, Setting::pdmUserCodeGet, 1);
  EXPECT_EQ(SetUserCodeProviderFlags(s_), 0);
  EXPECT_EQ(SaveProviderUserCodeAtClose(s_), 0);
  EXPECT_EQ(SyncUserCodeIniIfEnabled(s_), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmUserCodeGet), 1u);
  DWORD type = 0;
  std::string bytes;
  EXPECT_FALSE(Value(u"DllUserCodeUse", type, bytes));
}

}  // namespace
}  // namespace hlcs::test
