// The user-code memory in the merge with the user-code switch on: a connection whose server gives the user code
// keeps the code it has, any other printer takes its remembered code.
#include <string>
#include <vector>

#include "devmode/record_merge.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "setup_fixture.h"
#include "storage/ini.h"
#include "storage/paths.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

class UserCodeMemoryMerge : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    CreateDirectoryW(u"C:\\_hlcs", nullptr);  // the data folder
    ASSERT_TRUE(AddServerQueue(u"\\\\SRV", u"Queue")) << GetLastError();
    char16_t unc[] = u"\\\\SRV\\Queue";
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(unc, &connection_, &use));
  }
  void TearDown() override {
    for (SettingsSession* s : sessions_) DestroySettingsSession(s, 5);
    if (connection_) ClosePrinter(connection_);
    SetupTest::TearDown();
  }
  // CodeAfterMerge - the printer's user code after a merge of its own DEVMODE, the memory holding "4711" for it.
  std::u16string CodeAfterMerge(HANDLE printer, uint64_t serverCode) {
    SettingsSession* s = CreateSettingsSession(printer, printer, 0, 0, kKindUserInterface, 0, nullptr, nullptr);
    EXPECT_NE(s, nullptr);
    if (!s) return u"<no session>";
    sessions_.push_back(s);
    char16_t ini[kPathChars] = {};
    EXPECT_TRUE(DataFolderFile(s, ini, kPathChars, u"TV00C170.ini"));
    IniWriteString(GetPrinterName(s), u"UserCode", u"1", ini);
    IniWriteString(GetPrinterName(s), u"UserCodeString", u"4711", ini);
    WriteSettingString(s, FindSettingById(s, Setting::pdmLogCode), u"mine");
    SetSetting(s, Setting::pdmServerLogCode, serverCode);
    const std::vector<uint8_t> dm(s->record->bytes, s->record->bytes + kDevmodeSize);
    EXPECT_EQ(MergeSettings(s, dm.data(), kDevmodeSize, kMergeDevmode), 1);
    char16_t code[16] = {};
    ReadSettingString(s, FindSettingById(s, Setting::pdmLogCode), code);
    return code;
  }
  HANDLE connection_ = nullptr;
  std::vector<SettingsSession*> sessions_;
};

TEST_F(UserCodeMemoryMerge, AServerGivenCodeIsNotReplacedByTheMemory) {
  EXPECT_EQ(CodeAfterMerge(printer_, 1), u"4711");
  EXPECT_EQ(CodeAfterMerge(connection_, 0), u"4711");
  EXPECT_EQ(CodeAfterMerge(connection_, 1), u"mine");
}

}  // namespace
}  // namespace hlcs::test
