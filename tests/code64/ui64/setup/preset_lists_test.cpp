// The preset services: selecting, a lost preset file, new file names, read-only presets, quality-set names and the
// installer's copies in the data folder.
#include <cstring>
#include <string>

#include "hlcs/user_test.h"
#include "record/access.h"
#include "setup/preset_lists.h"
#include "setup/user_list_ops.h"
#include "setup_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class PresetLists : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ini_ = UserIniWithFolder(s_);
    section_ = GetPrinterSectionOfInfo(s_);
    CreateDirectoryW(u"C:\\dir", nullptr);
    HlcsClearMessageBoxCalls();
  }
  void Put(const std::u16string& ini, const std::u16string& section, const std::u16string& key,
           const char16_t* value) {
    IniWriteString(section.c_str(), key.c_str(), value, ini.c_str());
  }
  std::u16string Get(const std::u16string& key) {
    char16_t text[260] = {};
    IniGetString(section_.c_str(), key.c_str(), u"<none>", text, 260, ini_.c_str());
    return text;
  }
  std::string Field(uint32_t id) {
    const auto* p = reinterpret_cast<const char*>(GetSettingAddress(s_, FindSettingById(s_, id)));
    return p ? std::string(p) : std::string("<none>");
  }
  // A preset saved from the current settings with a horizontal scale, named and entered at index n.
  void MakePreset(int n, const std::u16string& file, uint32_t scale, const char16_t* name) {
    SetSetting(s_, Setting::pdmScaleH, scale);
    const std::u16string key = u"PresetList" + W(std::to_string(n));
    Put(ini_, section_, key, file.c_str());
    Put(ini_, section_, key + u"Name", name);
    ASSERT_EQ(SavePresetFileByIndex(s_, n), 1);
  }
  std::u16string ini_, section_;
};

TEST_F(PresetLists, SelectingLoadsThePresetAndOutOfRangeEmptiesTheTexts) {
  MakePreset(0, u"C:\\_hlcs\\p0.rst", 1, u"Default");
  MakePreset(1, u"C:\\_hlcs\\p1.rst", 7, u"Seven");
  Put(ini_, section_, u"Count", u"2");
  SetSetting(s_, Setting::pdmScaleH, 3);
  SelectPreset(s_, 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmScaleH), 7u);
  EXPECT_EQ(Field(Setting::wdmPresetName), "Seven");
  for (int n : {16, -1}) {
    SelectPreset(s_, n);
    EXPECT_EQ(Field(Setting::wdmPresetName), "");
    EXPECT_EQ(Field(Setting::wdmPresetComment), "");
  }
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
}

TEST_F(PresetLists, ALostPresetFileIsDroppedOnceWithAMessage) {
  MakePreset(0, u"C:\\_hlcs\\p0.rst", 2, u"Default");
  MakePreset(1, u"C:\\_hlcs\\p1.rst", 9, u"Nine");
  Put(ini_, section_, u"Count", u"2");
  ASSERT_TRUE(DeleteFileW(u"C:\\_hlcs\\p1.rst"));
  SelectPreset(s_, 1);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  EXPECT_EQ(Get(u"PresetList1"), u"");
  EXPECT_EQ(GetSetting(s_, Setting::pdmScaleH), 2u);  // the default preset's
  ManagePresetCache(s_, nullptr, kPresetFree);
  SelectPreset(s_, 1);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmScaleH), 2u);
}

TEST_F(PresetLists, NewNamesReadOnlyPresetsAndQualityNames) {
  // user0000.rst is taken once it holds a machine; a missing file is free.
  char16_t name[260];
  ASSERT_EQ(NewUserSettingsFileName(s_, name), 1);
  EXPECT_EQ(std::u16string(name), u"C:\\_hlcs\\user0000.rst");
  Put(name, section_, u"RstMachine", u"5");
  ASSERT_EQ(NewUserSettingsFileName(s_, name), 1);
  EXPECT_EQ(std::u16string(name), u"C:\\_hlcs\\user0001.rst");
  // An rsr entry and an empty one get the new name; a two-character path stays.
  struct Case {
    const char16_t *before, *after;
  } const cases[] = {{u"C:\\_hlcs\\old.rsr", u"C:\\_hlcs\\user0001.rst"}, {u"", u"C:\\_hlcs\\user0001.rst"},
                     {u"xr", u"xr"}, {u"C:\\_hlcs\\keep.rst", u"C:\\_hlcs\\keep.rst"}};
  for (const Case& c : cases) {
    Put(ini_, section_, u"PresetList3", c.before);
    AssignPresetFile(s_, 3);
    EXPECT_EQ(Get(u"PresetList3"), c.after);
  }
  // Read-only presets and indexes outside the list.
  MakePreset(2, u"C:\\_hlcs\\ro.rst", 1, u"Locked");
  EXPECT_EQ(IsPresetWritableByIndex(s_, 2), 1);
  Put(u"C:\\_hlcs\\ro.rst", section_, u"Readonly", u"1");
  EXPECT_EQ(IsPresetWritableByIndex(s_, 2), 0);
  EXPECT_EQ(IsPresetWritableByIndex(s_, -1), 0);
  EXPECT_EQ(IsPresetWritableByIndex(s_, 16), 0);
  // A quality set's name comes from its rsq file.
  Put(ini_, section_, u"QualityList0", u"C:\\_hlcs\\q0.rst");
  Put(u"C:\\_hlcs\\q0.rsq", u"us", u"qualityname", u"Photo");
  ASSERT_EQ(LoadQualitySetName(s_, 0), 1);
  EXPECT_EQ(Field(Setting::wdmUserSetName), "Photo");
}

TEST_F(PresetLists, TheInstallersDataFolderCopyWinsInARefresh) {
  MakePreset(0, u"C:\\_hlcs\\p0.rst", 1, u"Default");
  MakePreset(1, u"C:\\dir\\p1.rst", 4, u"Four");
  Put(ini_, section_, u"Count", u"2");
  Put(u"C:\\dir\\p1.rst", section_, u"Readonly", u"1");
  // The installer's copy keeps the language code's section.
  SetSetting(s_, Setting::pdmScaleH, 6);
  {
    PrinterNameLoan loan(s_, GetLanguageCodeOfSession(s_));
    ASSERT_EQ(SaveSettingsFile(s_, s_->printer, u"C:\\_hlcs\\p1.rsd", FileFlag::Preset), 1);
  }
  EXPECT_EQ(LoadPresetFromDataFolder(s_, 0), 0);  // no copy
  ASSERT_EQ(LoadPresetFromDataFolder(s_, 1), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmScaleH), 6u);
  ManagePresetCache(s_, nullptr, kPresetFree);
  RewritePresets(s_);
  SetSetting(s_, Setting::pdmScaleH, 1);
  SelectPreset(s_, 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmScaleH), 6u);
  EXPECT_EQ(IsPresetWritableByIndex(s_, 1), 0);  // the mark survives the rewrite
}

}  // namespace
}  // namespace hlcs::test
