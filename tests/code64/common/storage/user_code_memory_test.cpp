// User-code memory: the printer's remembered user code, seeded from the most recent one, and the switch that keeps
// the other libraries from the file.
#include <gtest/gtest.h>

#include <string>

#include "printer_fixture.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/user_code_memory.h"

namespace hlcs::test {
namespace {

using namespace core;

class UserCodeMemory : public StorageSessionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StorageSessionTest::SetUp());
    DataFolderFile(s_, ini_, kPathChars, u"TV00C170.ini");
  }
  std::string Code(uint32_t id) { return reinterpret_cast<const char*>(GetSetting(s_, id)); }
  std::u16string Key(const char16_t* section, const char16_t* key) {
    char16_t value[300] = {};
    IniGetString(section, key, u"<none>", value, 300, ini_);
    return value;
  }
  char16_t ini_[kPathChars] = {};
};

TEST_F(UserCodeMemory, AMissingFileIsCreatedEmpty) {
  ASSERT_EQ(LoadUserCodeMemory(s_), 1);
  EXPECT_TRUE(FileExists(ini_));
  EXPECT_EQ(Key(GetPrinterName(s_), u"UserCode"), u"0");
  EXPECT_EQ(Key(u"TALVO UserCode", u"MRUUserCode"), u"");
  EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 0u);
  EXPECT_EQ(Code(Setting::pdmLogCode), "");
}

TEST_F(UserCodeMemory, APrinterWithoutItsOwnCodeTakesTheMostRecentUnused) {
  IniWriteString(u"TALVO UserCode", u"MRUUserCode", u"4711", ini_);
  SetSetting(s_, Setting::pdmLogCodeUse, 1);
  ASSERT_EQ(LoadUserCodeMemory(s_), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 0u);
  EXPECT_EQ(Code(Setting::pdmLogCode), "4711");
  EXPECT_EQ(Key(GetPrinterName(s_), u"UserCode"), u"0");
  EXPECT_EQ(Key(GetPrinterName(s_), u"UserCodeString"), u"4711");
}

TEST_F(UserCodeMemory, ThePrintersOwnCodeIsUsedAndCutAtEightBytes) {
  IniWriteString(GetPrinterName(s_), u"UserCode", u"1", ini_);
  IniWriteString(GetPrinterName(s_), u"UserCodeString", u"1234567890", ini_);
  IniWriteString(GetPrinterName(s_), u"UserCodeFIX", u"1", ini_);
  ASSERT_EQ(LoadUserCodeMemory(s_), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 1u);
  EXPECT_EQ(Code(Setting::pdmLogCode), "12345678");
  EXPECT_EQ(Code(Setting::pdmDllLogCode), "12345678");
  EXPECT_EQ(GetPdmUserCodeFIX(s_), 1);
}

TEST_F(UserCodeMemory, TheSwitchKeepsTheMergeFromTheFile) {
  EXPECT_EQ(LoadUserCodeMemoryIfEnabled(s_), 1);
  EXPECT_FALSE(FileExists(ini_));
}

}  // namespace
}  // namespace hlcs::test
