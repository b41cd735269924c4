// The stored-quality and stamp entry points the DEVMODE merge uses.
#include <gtest/gtest.h>
#include <string>

#include "record/access.h"
#include "session/session_cache.h"
#include "session_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/user_lists.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

using namespace core;

class UserLists : public SysRootTest {
 protected:
  void TearDown() override { PurgeSessionCache(1); }
};

TEST_F(UserLists, StoredQualityTakesItsListName) {
  RecordSession s;
  const char16_t* ini = GetUserIniPath(s.get());
  ASSERT_NE(ini, nullptr);
  CreateDirectoryW(u"C:\\_hlcs", nullptr);
  const char16_t* section = GetPrinterSectionOfInfo(s.get());
  IniWriteString(section, u"QualityList2", u"C:\\_hlcs\\missing.rsd", ini);
  IniWriteString(section, u"QualityList2Name", u"Photo", ini);
  IniWriteString(section, u"QualityList3Name", u"A quality name longer than its setting holds", ini);

  EXPECT_EQ(LoadUserQualityByIndex(s.get(), 2), 0);  // the file cannot be read
  EXPECT_EQ(GetLoadResult(s.get()), 2u);
  char16_t name[64] = {};
  ReadSettingString(s.get(), FindSettingById(s.get(), 927), name);
  EXPECT_EQ(std::u16string(name), u"Photo");

  LoadUserQualityByIndex(s.get(), 3);
  ReadSettingString(s.get(), FindSettingById(s.get(), 927), name);
  EXPECT_EQ(std::u16string(name), u"A quality name longer than its s");  // cut to the setting's 32 characters

  LoadUserQualityByIndex(s.get(), 4);  // no such list: the name is emptied
  ReadSettingString(s.get(), FindSettingById(s.get(), 927), name);
  EXPECT_EQ(std::u16string(name), u"");
}

TEST_F(UserLists, SelectedStampBecomesTheWatermark) {
  RecordSession s;
  SelectStamp(s.get(), 3);
  EXPECT_EQ(GetSetting(s.get(), 118), 3u);
}

}  // namespace
}  // namespace hlcs::test
