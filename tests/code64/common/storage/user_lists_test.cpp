// The stored-quality and stamp entry points the DEVMODE merge uses.
#include <gtest/gtest.h>
#include <string>

#include "base/wide_text.h"
#include "library_variants.h"
#include "modules/rule_module_table.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "record/access.h"
#include "session/session_cache.h"
#include "session_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

using namespace core;

class UserLists : public SysRootTest {
 protected:
  void SetUp() override { CreateDirectoryW(u"C:\\_hlcs", nullptr); }  // the settings INI's folder
  void TearDown() override { PurgeSessionCache(1); }
  static std::u16string Key(SettingsSession* s, const char16_t* section, const char16_t* key) {
    char16_t text[300] = {};
    IniGetString(section, key, u"<none>", text, 300, GetUserIniPath(s));
    return text;
  }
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
  ReadSettingString(s.get(), FindSettingById(s.get(), Setting::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"Photo");

  LoadUserQualityByIndex(s.get(), 3);
  ReadSettingString(s.get(), FindSettingById(s.get(), Setting::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"A quality name longer than its s");  // cut to the setting's 32 characters

  LoadUserQualityByIndex(s.get(), 4);  // no such list: the name is emptied
  ReadSettingString(s.get(), FindSettingById(s.get(), Setting::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"");
}

TEST_F(UserLists, StampsAreSectionsOfTheSettingsIniUnderTheLanguage) {
  RecordSession s;
  const std::u16string printer = GetPrinterSectionOfInfo(s.get());
  const std::u16string language = GetStampSection(s.get());
  SetStampCount(s.get(), 2);
  SetSetting(s.get(), Setting::pdmWmKind, 2);
  SetSetting(s.get(), Setting::wdmWmLinePitch, 7);
  SaveStamp(s.get(), 5);
  EXPECT_EQ(GetStampCount(s.get()), 6);
  const std::u16string section = u"Stamp5" + language;
  EXPECT_EQ(Key(s.get(), section.c_str(), u"RstVersion"), u"322");
  EXPECT_EQ(Key(s.get(), section.c_str(), u"RstMachine"), u"<none>");
  EXPECT_EQ(Key(s.get(), section.c_str(), u"pdmWmKind"), u"2");
  EXPECT_EQ(Key(s.get(), section.c_str(), u"wdmWmLinePitch"), u"7");  // the watermark lines join the group
  SaveStamp(s.get(), kScratchStamp);
  EXPECT_EQ(GetStampCount(s.get()), 6);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmWmID), 256u);
  SetSetting(s.get(), Setting::pdmWmKind, 0);
  SelectStamp(s.get(), 5);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmWmKind), 2u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmWmID), 5u);
  // A section without a version is taken as it is.
  IniWriteString(section.c_str(), u"RstVersion", nullptr, GetUserIniPath(s.get()));
  SetSetting(s.get(), Setting::pdmWmKind, 0);
  SelectStamp(s.get(), 5);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmWmKind), 2u);
  EXPECT_EQ(std::u16string(GetPrinterSectionOfInfo(s.get())), printer);  // only lent to the stamp
  // In the user-interface library the watermark lines stay out of the stamp group.
  LibraryScope ui(Library::UserInterface);
  RecordSession other;
  SaveStamp(other.get(), 6);
  const std::u16string sixth = u"Stamp6" + language;
  EXPECT_EQ(Key(other.get(), sixth.c_str(), u"pdmWmKind"), u"0");
  EXPECT_EQ(Key(other.get(), sixth.c_str(), u"wdmWmLinePitch"), u"<none>");
}

TEST_F(UserLists, ListsOfAPrinterNameWithBracketsUseCommas) {
  RecordSession s;
  CopyTextBounded(s->work->printerName, 261, u"Desk [2]");
  SaveStamp(s.get(), 0);
  IniWriteString(u"Desk ,2,", u"QualityCount", u"3", GetUserIniPath(s.get()));
  EXPECT_EQ(GetUserQualityCount(s.get()), 3);
  EXPECT_EQ(std::u16string(GetPrinterName(s.get())), u"Desk [2]");
}

TEST_F(UserLists, APresetLoadsItsGroupChecksTheWatermarkAndIsCached) {
  RecordSession s;
  const char16_t* ini = GetUserIniPath(s.get());
  const char16_t* section = GetPrinterSectionOfInfo(s.get());
  // Preset 0's file: the preset group, a watermark naming stamp 4.
  SetSetting(s.get(), Setting::pdmHFFuncSelectDate, 1);
  SetSetting(s.get(), Setting::pdmFuncSelectWaterMark, 1);
  SetSetting(s.get(), Setting::pdmWmID, 4);
  ASSERT_EQ(SaveSettingsFile(s.get(), s->printer, u"C:\\_hlcs\\p0.rsd", FileFlag::Preset), 1);
  IniWriteString(section, u"PresetList0", u"C:\\_hlcs\\p0.rsd", ini);
  SetStampCount(s.get(), 4);
  SetSetting(s.get(), Setting::pdmHFFuncSelectDate, 0);
  // A key without a file falls back to preset 0; stamp 4 is not below the count of 4: the watermark goes off.
  LoadPresetByIndex(s.get(), 3);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmHFFuncSelectDate), 1u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmFuncSelectWaterMark), 0u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmWmID), 0u);
  // The cache gives each bit of a shared word back on its own.
  SetSetting(s.get(), Setting::pdmHFFuncSelectDate, 0);
  SetSetting(s.get(), Setting::pdmHFFuncSelectPage, 1);
  SetSetting(s.get(), Setting::pdmHFFuncSelect4, 1);  // not a member of the preset group
  EXPECT_EQ(ManagePresetCache(s.get(), u"PresetList3", kPresetRestore), 1);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmHFFuncSelectDate), 1u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmHFFuncSelectPage), 0u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmHFFuncSelect4), 1u);
  EXPECT_EQ(ManagePresetCache(s.get(), u"PresetList2", kPresetRestore), 0);
  EXPECT_EQ(ManagePresetCache(s.get(), u"presetlist3", kPresetRestore), 0);  // keys match exactly
  ManagePresetCache(s.get(), nullptr, kPresetFree);
  EXPECT_EQ(ManagePresetCache(s.get(), u"PresetList3", kPresetRestore), 0);
}

TEST_F(UserLists, QualitySetsRoundTripThroughTheirFiles) {
  RecordSession s;
  const char16_t* ini = GetUserIniPath(s.get());
  const char16_t* section = GetPrinterSectionOfInfo(s.get());
  IniWriteString(section, u"QualityList1", u"C:\\_hlcs\\q1.rsq", ini);
  IniWriteString(section, u"QualityList1Name", u"Fine", ini);
  SetSetting(s.get(), Setting::pdmAdjustObject, 3);  // a setting of the quality group
  ASSERT_EQ(SaveUserQualityByIndex(s.get(), 1), 1);
  SetSetting(s.get(), Setting::pdmAdjustObject, 0);
  EXPECT_EQ(LoadUserQualityByIndex(s.get(), 1), 1);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmAdjustObject), 3u);
  char16_t name[64] = {};
  ReadSettingString(s.get(), FindSettingById(s.get(), Setting::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"Fine");
  // The rsq file of the list's entry: its language section, without a header.
  WriteHostFile(root_.Host("c/_hlcs/q1.rsq"), "[" + U8(GetStampSection(s.get())) + "]\r\npdmAdjustObject=5\r\n");
  EXPECT_EQ(LoadUserQualityFileByIndex(s.get(), 1), 0);  // its other keys are missing
  EXPECT_EQ(GetLoadResult(s.get()), 0u);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmAdjustObject), 5u);
}

// The watermark row's command 327 and the close of a nested quality sheet keep what the user set up.
TEST_F(UserLists, TheStampCommandAndAClosedQualitySheetStoreTheirSettings) {
  RecordSession s;
  const std::u16string stamp = u"Stamp1" + std::u16string(GetStampSection(s.get()));
  SetStampCount(s.get(), 2);
  SetSetting(s.get(), Setting::pdmWmKind, 3);
  SetSetting(s.get(), Setting::pdmWmID, 1);
  EXPECT_EQ(WatermarkModuleCommand(s.get(), ModuleCommand::StampWriteFile, nullptr), 1);
  EXPECT_EQ(Key(s.get(), stamp.c_str(), u"pdmWmKind"), u"<none>");  // the watermark is off
  SetSetting(s.get(), Setting::pdmFuncSelectWaterMark, 1);
  WatermarkModuleCommand(s.get(), ModuleCommand::StampWriteFile, nullptr);
  EXPECT_EQ(Key(s.get(), stamp.c_str(), u"pdmWmKind"), u"3");
  SetSetting(s.get(), Setting::pdmWmID, 2);  // not below the count: nothing is stored
  WatermarkModuleCommand(s.get(), ModuleCommand::StampWriteFile, nullptr);
  EXPECT_EQ(Key(s.get(), (u"Stamp2" + std::u16string(GetStampSection(s.get()))).c_str(), u"pdmWmKind"), u"<none>");

  // A nested sheet closed while user quality macro 1 is chosen saves the quality group into its file.
  IniWriteString(GetPrinterSectionOfInfo(s.get()), u"QualityList1", u"C:\\_hlcs\\q1.rsq", GetUserIniPath(s.get()));
  SetSetting(s.get(), Setting::pdmUseUserMacro, 1);
  SetSettingCode(s.get(), Setting::pdmUserPrintMacro, 136);
  SetSetting(s.get(), Setting::pdmAdjustObject, 3);
  const ModulePageRow page{.pageId = 1, .flags = 0x20};
  RestoreColorMatchingAfterMacro(s.get(), &page);
  SetSetting(s.get(), Setting::pdmAdjustObject, 0);
  EXPECT_EQ(LoadUserQualityByIndex(s.get(), 1), 1);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmAdjustObject), 3u);
}

}  // namespace
}  // namespace hlcs::test
