// Entry-point helpers: the language of a user locale, which only the Chinese rows of the language table match.
#include <gtest/gtest.h>

#include "hlcs/platform_test.h"
#include "setup/entry_helpers.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

constexpr uint16_t kNone = 0xFFFF, kSimplifiedChinese = 16, kTraditionalChinese = 17;

TEST(LocaleLanguage, OnlyARowWithTheLocalesSubLanguageMatches) {
  struct Case {
    LCID lcid;
    uint16_t index;
  } const cases[] = {
      {0x0804, kSimplifiedChinese},   // sub-language 2
      {0x0404, kTraditionalChinese},  // sub-language 1
      {0x0C04, kNone},                // a Chinese sub-language no row carries
      {0x0409, kNone},                // English rows carry no sub-language
      {0x0411, kNone},
      {0x0004, kSimplifiedChinese},   // no sub-language: the first row of the primary language
  };
  for (const Case& c : cases) EXPECT_EQ(ui::LanguageIndexOfLcid(c.lcid), c.index) << std::hex << c.lcid;
}

class UserLocaleLanguage : public SysRootTest {};

TEST_F(UserLocaleLanguage, IsTakenFromTheUsersLocale) {
  ASSERT_TRUE(HlcsSetMachineValue("lcid", "0x0404"));
  EXPECT_EQ(ui::GetUserLanguageIndex(), kTraditionalChinese);
  ASSERT_TRUE(HlcsSetMachineValue("lcid", "0x0409"));
  EXPECT_EQ(ui::GetUserLanguageIndex(), kNone);
}

}  // namespace
}  // namespace hlcs::test
