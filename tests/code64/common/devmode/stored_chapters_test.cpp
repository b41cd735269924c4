// The chapter list end to end on the installed sample printer: stored in the settings INI and loaded by another
// session, carried by a preset file, checked against the model, and its default trays reset.
#include <gtest/gtest.h>

#include <vector>

#include "modules/chapter_module.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/settings_files.h"

namespace hlcs::test {
namespace {

using namespace core;

class StoredChapters : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    MakeDataFolder();
  }
  SettingsSession* OpenFull() { return FullSession(printer_); }
  static std::vector<int> Pages(SettingsSession* s) {
    std::vector<int> out;
    for (int i = 0; ChapterEntry* e = GetChapterEntry(s, i); ++i) out.push_back(e->page);
    return out;
  }
};

TEST_F(StoredChapters, TheListGoesThroughTheSettingsIniAndPresetFiles) {
  SettingsSession* a = OpenFull();
  ASSERT_NE(a, nullptr);
  const char16_t* ini = GetUserIniPath(a);
  IniWriteString(GetPrinterSection(a), u"ChapterMax", u"20", ini);
  IniWriteString(GetPrinterSection(a), u"ChapterTrayMax", u"8", ini);
  LoadChapterLimits(a);
  ASSERT_EQ(GetSetting(a, Setting::wdmChapterMax), 20u);
  SetSetting(a, Setting::wdmChapterKind, 1);
  const int32_t pages[] = {4, 9, 15, 0};
  ASSERT_EQ(ApplyChapterEntries(a, nullptr, pages, 0, nullptr), 0);
  SaveAllSettings(a);  // the work block in field-name form, then the list (event StoredSettingsSaved)
  EXPECT_EQ(IniGetInt(GetPrinterSection(a), u"wdmChapterPage3", 0, ini), 15);  // entry n under n + 1

  // Another session loads the stored list when its chapter state is set up (event StoredSettingsLoaded).
  SettingsSession* b = OpenFull();
  ASSERT_NE(b, nullptr);
  LoadChapterLimits(b);
  EXPECT_EQ(InitModuleStates(b), 1);
  EXPECT_EQ(Pages(b), (std::vector<int>{4, 9, 15}));
  EXPECT_EQ(GetSetting(b, Setting::wdmChapterNum), 3u);

  // A preset file carries the list both ways (event SettingsFileWalk).
  ASSERT_EQ(SaveSettingsFile(b, printer_, u"C:\\_hlcs\\c.rsd", FileFlag::Preset), 1);
  ASSERT_EQ(ClearChapterList(b), 0);
  SetSetting(b, Setting::wdmChapterNum, 3);
  RestoreSettingsFile(b, printer_, u"C:\\_hlcs\\c.rsd", FileFlag::Preset);
  EXPECT_EQ(Pages(b), (std::vector<int>{4, 9, 15}));

  // Option discovery resets the chapter sheets' default trays to the first device tray's value (tray 1).
  for (uint32_t id : {Setting::pdmChapterDefTray1, Setting::pdmChapterDefTray2, Setting::pdmChapterDefTray3}) {
    SetSetting(b, id, 3);
    NotifyModules(b, ModuleEvent::OptionTraysReset, nullptr);
    EXPECT_EQ(GetSetting(b, id), 1u) << id;
  }
}

}  // namespace
}  // namespace hlcs::test
