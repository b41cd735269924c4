// The administrator-lock module: resetting locked settings and carrying the locks into preset and quality files.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "hlcs/platform_test.h"
#include "modules/admin_lock_module.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/module_list.h"
#include "record/setting_ids.h"
#include "record/value_tables.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "win/profile.h"

using namespace hlcs::core;

namespace {

class AdminLockModule : public hlcs::test::InstalledPrinterRecordTest {
 protected:
  void SetUp() override {
    InstalledPrinterRecordTest::SetUp();
    if (HasFatalFailure()) return;
    section_ = GetPrinterSectionOfInfo(s());
    printer_section_ = GetPrinterName(s());
  }

  // AddFiles - lists n files of a list ("Count"/"PresetList" or "QualityCount"/"QualityList").
  std::vector<std::u16string> AddFiles(const char16_t* countKey, const char16_t* listKey, int n) {
    std::vector<std::u16string> files;
    for (int i = 0; i < n; ++i) {
      files.push_back(folder_ + u"\\" + listKey + static_cast<char16_t>(u'0' + i) + u".ini");
      std::u16string key = std::u16string(listKey) + static_cast<char16_t>(u'0' + i);
      IniWriteString(section_.c_str(), key.c_str(), files.back().c_str(), ini_.c_str());
    }
    std::u16string count(1, static_cast<char16_t>(u'0' + n));
    IniWriteString(section_.c_str(), countKey, count.c_str(), ini_.c_str());
    return files;
  }
  void Put(const std::u16string& file, const char16_t* key, const char16_t* value) {
    IniWriteString(printer_section_.c_str(), key, value, file.c_str());
  }
  // Get - the entry's text, or "-" when absent.
  std::u16string Get(const std::u16string& file, const char16_t* key) {
    char16_t text[261] = {};
    IniGetString(printer_section_.c_str(), key, u"-", text, 260, file.c_str());
    return text;
  }

  std::u16string section_, printer_section_;
};

// SetDefaultCopy - writes a value into the session's administrator default copy.
void SetDefaultCopy(SettingsSession* s, uint32_t id, uint64_t value) {
  SettingsRecord* current = s->record;
  s->record = s->work->defaults;
  SetSetting(s, id, value);
  s->record = current;
}

}  // namespace

TEST_F(AdminLockModule, TrayLockSavesTheUserValueOnceAndLiftingItRestoresIt) {
  auto files = AddFiles(u"Count", u"PresetList", 2);
  Put(files[0], u"dmDefaultSource", u"2");
  Put(files[1], u"dmDefaultSource", u"7");  // already the locked value: only the saved copy is added
  SetSetting(s(), Setting::pdmLock000InfoBitTray, 1);
  SetSetting(s(), Setting::dmDefaultSource, 7);
  EXPECT_EQ(AdminLockModuleEvent(s(), 59, nullptr, nullptr), 1);
  EXPECT_EQ(Get(files[0], u"dmDefaultSource"), u"7");
  EXPECT_EQ(Get(files[0], u"dmDefaultSourceLock"), u"2");
  EXPECT_EQ(Get(files[1], u"dmDefaultSourceLock"), u"7");
  SetSetting(s(), Setting::dmDefaultSource, 4);  // a second event keeps the first saved value
  AdminLockModuleEvent(s(), 59, nullptr, nullptr);
  EXPECT_EQ(Get(files[0], u"dmDefaultSource"), u"4");
  EXPECT_EQ(Get(files[0], u"dmDefaultSourceLock"), u"2");

  // Lifting the lock gives every file its user's value back, also when the current setting equals it.
  SetSetting(s(), Setting::pdmLock000InfoBitTray, 0);
  SetSetting(s(), Setting::dmDefaultSource, 2);
  Put(files[1], u"dmDefaultSourceLock", u"3");
  AdminLockModuleEvent(s(), 59, nullptr, nullptr);
  EXPECT_EQ(Get(files[0], u"dmDefaultSource"), u"2");
  EXPECT_EQ(Get(files[0], u"dmDefaultSourceLock"), u"-");
  EXPECT_EQ(Get(files[1], u"dmDefaultSource"), u"3");
  EXPECT_EQ(Get(files[1], u"dmDefaultSourceLock"), u"-");
  // A saved value the file already holds only loses its saved copy.
  Put(files[1], u"dmDefaultSourceLock", u"3");
  AdminLockModuleEvent(s(), 59, nullptr, nullptr);
  EXPECT_EQ(Get(files[1], u"dmDefaultSource"), u"3");
  EXPECT_EQ(Get(files[1], u"dmDefaultSourceLock"), u"-");
}

TEST_F(AdminLockModule, LocksNeverCreateEntriesAndMissingFilesArePassedOver) {
  auto files = AddFiles(u"Count", u"PresetList", 2);
  DeleteFileW(files[1].c_str());  // listed but never written
  Put(files[0], u"dmDefaultSource", u"2");
  SetSetting(s(), Setting::pdmLock000InfoBitMedia, 1);  // media lock, no media entry in the file
  SetSetting(s(), Setting::pdmMediaType, 9);
  SetSetting(s(), Setting::pdmLock001InfoBitColor, 1);  // colour lock with the saved copy alone: passed over
  Put(files[0], u"dmColorLock", u"1");
  SetSetting(s(), Setting::dmColor, 2);
  AdminLockModuleEvent(s(), 59, nullptr, nullptr);
  EXPECT_EQ(Get(files[0], u"pdmMediaType"), u"-");
  EXPECT_EQ(Get(files[0], u"pdmMediaTypeLock"), u"-");
  EXPECT_EQ(Get(files[0], u"dmColor"), u"-");
  EXPECT_EQ(Get(files[0], u"dmDefaultSource"), u"2");  // tray lock clear, no saved copy: untouched
  EXPECT_EQ(GetFileAttributesW(files[1].c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(AdminLockModule, OverlongListEntriesAndSectionlessFilesWriteNothing) {
  auto files = AddFiles(u"Count", u"PresetList", 2);
  // Entry 0 names a path of 300 characters: it is cut to 260 and names no file there is.
  const std::u16string overlong = folder_ + u"\\" + std::u16string(300 - folder_.size() - 1, u'p');
  IniWriteString(section_.c_str(), u"PresetList0", overlong.c_str(), ini_.c_str());
  // File 1 exists without the printer's section.
  IniWriteString(u"Other", u"dmDefaultSource", u"2", files[1].c_str());
  SetSetting(s(), Setting::pdmLock000InfoBitTray, 1);
  SetSetting(s(), Setting::dmDefaultSource, 7);
  EXPECT_EQ(AdminLockModuleEvent(s(), 59, nullptr, nullptr), 1);
  EXPECT_EQ(Get(files[1], u"dmDefaultSource"), u"-");
  EXPECT_EQ(Get(files[1], u"dmDefaultSourceLock"), u"-");
  char16_t other[16] = {};
  IniGetString(u"Other", u"dmDefaultSource", u"-", other, 16, files[1].c_str());
  EXPECT_EQ(std::u16string(other), u"2");
  EXPECT_EQ(GetFileAttributesW(overlong.substr(0, 259).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(AdminLockModule, ResolutionLockCarriesTheDpiEntriesAlong) {
  auto files = AddFiles(u"QualityCount", u"QualityList", 1);
  Put(files[0], u"pdmDstResolutionBoth", u"3");
  Put(files[0], u"pdmDstResolutionW", u"600");
  SetSetting(s(), Setting::pdmLock000InfoBitResolution, 1);
  SetSetting(s(), Setting::pdmDstResolutionBoth, 4);  // 1200 dpi
  EXPECT_EQ(WriteResolutionLockToQualities(s()), 1);
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionBoth"), u"4");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionBothLock"), u"3");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionW"), u"1200");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionWLock"), u"600");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionH"), u"-");

  // With the saved copy already there, both dpi entries follow the code, present or not.
  SetSetting(s(), Setting::pdmDstResolutionBoth, 5);
  EXPECT_EQ(WriteResolutionLockToQualities(s()), 1);
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionW"), u"2400");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionH"), u"2400");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionBothLock"), u"3");

  // Lifted while the current code is the user's own: the code and the dpi entries still return.
  SetSetting(s(), Setting::pdmLock000InfoBitResolution, 0);
  SetSetting(s(), Setting::pdmDstResolutionBoth, 3);
  EXPECT_EQ(AdminLockModuleEvent(s(), 60, nullptr, nullptr), 1);
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionBoth"), u"3");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionW"), u"600");
  for (const char16_t* key : {u"pdmDstResolutionBothLock", u"pdmDstResolutionWLock", u"pdmDstResolutionHLock"})
    EXPECT_EQ(Get(files[0], key), u"-") << std::string(key, key + 24);
}

TEST_F(AdminLockModule, QualityFileWithoutResolutionCodeEndsTheCodePassAndRunsTheDpiPasses) {
  auto files = AddFiles(u"QualityCount", u"QualityList", 3);
  Put(files[0], u"pdmDstResolutionBoth", u"3");
  Put(files[0], u"pdmDstResolutionW", u"600");
  Put(files[1], u"pdmDstResolutionW", u"300");
  Put(files[1], u"pdmDstResolutionH", u"300");
  Put(files[2], u"pdmDstResolutionBoth", u"1");  // after the file that ended the pass
  SetSetting(s(), Setting::pdmLock000InfoBitResolution, 1);
  SetSetting(s(), Setting::pdmDstResolutionBoth, 4);
  SetSetting(s(), Setting::pdmDstResolutionW, 1200);
  SetSetting(s(), Setting::pdmDstResolutionH, 1200);
  EXPECT_EQ(WriteResolutionLockToQualities(s()), 0);
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionBoth"), u"4");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionWLock"), u"600");
  EXPECT_EQ(Get(files[0], u"pdmDstResolutionW"), u"1200");
  EXPECT_EQ(Get(files[1], u"pdmDstResolutionW"), u"1200");
  EXPECT_EQ(Get(files[1], u"pdmDstResolutionWLock"), u"300");
  EXPECT_EQ(Get(files[1], u"pdmDstResolutionHLock"), u"300");
  EXPECT_EQ(Get(files[2], u"pdmDstResolutionBoth"), u"1");
  EXPECT_EQ(Get(files[2], u"pdmDstResolutionBothLock"), u"-");
  EXPECT_EQ(AdminLockModuleEvent(s(), 60, nullptr, nullptr), 1);  // the event answers 1 all the same
}

TEST_F(AdminLockModule, AfterChangeCommandsResetToTheDefaultCopyOnlyUnderTheDefaultLock) {
  uint32_t setting = 0;
  for (const CommandSettingPair* p = GetCommandSettingPairs(); p->command; ++p)
    if (p->command == 10001) {
      setting = p->settingId;
      break;
    }
  ASSERT_NE(setting, 0u);
  SetDefaultCopy(s(), setting, 1);
  SetSetting(s(), setting, 0);
  EXPECT_EQ(AdminLockModuleCommand(s(), 10001, nullptr), 0);
  EXPECT_EQ(GetSetting(s(), setting), 0u);

  SetSetting(s(), Setting::pdmLock000InfoBitDefault, 1);
  SendModuleCommand(s(), 10001);  // through the module table
  EXPECT_EQ(GetSetting(s(), setting), 1u);
  SetSetting(s(), setting, 0);
  EXPECT_EQ(AdminLockModuleCommand(s(), 10001, nullptr), 1);
  EXPECT_EQ(GetSetting(s(), setting), 1u);
  // Commands outside the after-change range, or without a pair, are not answered.
  for (uint16_t command : {9999, 11977, 65535}) EXPECT_EQ(AdminLockModuleCommand(s(), command, nullptr), 0);
  EXPECT_EQ(ResetSettingToDefaultCopy(s(), 9999), 0);
  EXPECT_EQ(AdminLockModuleCommand(s(), 312, nullptr), 1);
  EXPECT_EQ(AdminLockModuleCommand(nullptr, 312, nullptr), 1);
  EXPECT_EQ(AdminLockModuleEvent(s(), 61, nullptr, nullptr), 0);
}

TEST_F(AdminLockModule, APassWithoutItsBuffersWritesNothing) {
  auto files = AddFiles(u"Count", u"PresetList", 1);
  Put(files[0], u"dmDefaultSource", u"2");
  SetSetting(s(), Setting::pdmLock000InfoBitTray, 1);
  SetSetting(s(), Setting::dmDefaultSource, 7);
  GetPrinterName(s());     // the printer name is cached before the heap refuses
  HlcsFailAllocations(2, 1);  // the third of the pass's buffers is refused
  EXPECT_EQ(WriteLockEntriesToPresets(s()), 1);
  EXPECT_EQ(HlcsRefusedAllocations(), 1u);
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(Get(files[0], u"dmDefaultSource"), u"2");
  EXPECT_EQ(Get(files[0], u"dmDefaultSourceLock"), u"-");
}
