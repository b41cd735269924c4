// The application interface's list operations on colour profiles and chapters, the preset list's reset and the
// chapter sheets' default trays from the device tray table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/chapter_api.h"
#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/settings_file_filters.h"
#include "session/session_cache.h"
#include "session_fixture.h"
#include "storage/device_maps.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/language.h"
#include "storage/paths.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

using namespace core;

// Drives the chapter interface the way an application does, with an operation number and a block
// of slots, and then checks the session's chapter table and the ini entries. The fixture prepares
// a session with room for ten chapters, and its Run and Add helpers fill the slots and hand back
// the answers. An operation answers on two levels: its return value tells whether it acted, while
// its result is written into the caller's block. The last test needs no session, since it checks
// only the tray tables and the lookup in a code map.
std::string W8(const char16_t* text) { return std::string(text, text + std::char_traits<char16_t>::length(text)); }

class ChapterApi : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_hlcs", nullptr));
    SetSetting(s(), Setting::wdmChapterMax, 10);
    SetSetting(s(), Setting::wdmChapterTrayMax, 8);
  }
  void TearDown() override { PurgeSessionCache(1); }
  SettingsSession* s() { return session_.get(); }
  std::vector<int> Pages() {
    // The walk ends at the first null entry and does not consult wdmChapterNum.
    std::vector<int> out;
    for (int i = 0; ChapterEntry* e = GetChapterEntry(s(), i); ++i) out.push_back(e->page);
    return out;
  }
  int Run(int op, std::vector<int32_t>& slots) {
    // Brings the vector to the full slot count, with zeros after the values given, so the
    // operation has a whole block to write to. The results land in the caller's vector.
    slots.resize(kChapterApiSlots);
    return ChapterApiOperation(s(), op, slots.data());
  }
  // Adds a page or a range through the operation, with the kind given; the add's own result.
  int Add(int kind, int32_t first, int32_t last = 0) {
    // The kind travels through a setting, not through a slot, so it has to be set before the
    // operation runs.
    SetSetting(s(), Setting::wdmChapterKind, static_cast<uint32_t>(kind));
    std::vector<int32_t> slots = {first, 0, last};
    EXPECT_EQ(Run(core::ChapterApi::Add, slots), 1);
    // Slot 3 holds the outcome of the add, 0 for added and 1 for refused, whereas Run's own 1 only
    // says that the operation acted.
    return slots[3];
  }

  RecordSession session_;
};

TEST_F(ChapterApi, AddDeleteClearAndCompareChapters) {
  ASSERT_EQ(Add(1, 3), 0);
  ASSERT_EQ(Add(1, 9), 0);
  ASSERT_EQ(Add(3, 4, 7), 0);
  // The range was added last but stands second, because the chapters are kept in page order.
  EXPECT_EQ(Pages(), (std::vector<int>{3, 4, 9}));
  EXPECT_EQ(std::u16string(GetChapterEntry(s(), 1)->range), u"4-7");
  EXPECT_EQ(Add(3, 5, 6), 1);  // meets the range 4-7
  ASSERT_EQ(Add(3, 12), 0);
  // Index 3 also shows that the refused range 5-6 left no entry behind: the pages are 3, 4, 9 and
  // 12.
  EXPECT_EQ(std::u16string(GetChapterEntry(s(), 3)->range), u"12");  // one page: its own number

  // Delete changes the table in place, so the old state has to be copied first. Eleven entries are
  // the ten of wdmChapterMax and one more.
  std::vector<ChapterEntry> before(GetChapterEntry(s(), 0), GetChapterEntry(s(), 0) + 11);
  // The index counts from 0, so 1 removes page 4 and the later chapters move up.
  std::vector<int32_t> slots = {1};
  ASSERT_EQ(Run(core::ChapterApi::Delete, slots), 1);
  EXPECT_EQ(slots[1], 0);
  EXPECT_EQ(Pages(), (std::vector<int>{3, 9, 12}));
  // The result starts as 7, a value the comparison does not give here, so both the 1 for different
  // and the 0 for equal must have been written by it.
  CompareBlock compare{before.data(), GetChapterEntry(s(), 0), 7};
  ASSERT_EQ(ChapterApiOperation(s(), core::ChapterApi::Compare, &compare), 1);
  EXPECT_EQ(compare.result, 1u);
  compare.first = compare.second;
  ASSERT_EQ(ChapterApiOperation(s(), core::ChapterApi::Compare, &compare), 1);
  EXPECT_EQ(compare.result, 0u);
  slots = {};
  ASSERT_EQ(Run(core::ChapterApi::Clear, slots), 1);
  EXPECT_EQ(GetSetting(s(), Setting::wdmChapterNum), 0u);
  for (int op : {-1, 7}) EXPECT_EQ(Run(op, slots), 0) << op;
}

TEST_F(ChapterApi, ReadsAChapterFromTheSettingsIni) {
  const char16_t* ini = GetUserIniPath(s());
  const char16_t* section = GetPrinterSection(s());
  // The last member is the end page expected in slot 5. Kind 3 takes it from the range text:
  // "10-12" gives 12 and "15" gives 15, while "abc" and the open "4-" give 0. Kind 1 ignores the
  // range and gives its own page, 10.
  struct Case {
    const char16_t* kind;
    const char16_t* range;
    int32_t last;
  } cases[] = {{u"3", u"10-12", 12}, {u"3", u"15", 15}, {u"3", u"abc", 0}, {u"3", u"4-", 0}, {u"1", u"10-12", 10}};
  for (const auto& c : cases) {
    IniWriteString(section, u"wdmChapterPage2", u"10", ini);
    IniWriteString(section, u"wdmChapterKind2", c.kind, ini);
    IniWriteString(section, u"wdmChapterTray2", u"3", ini);
    IniWriteString(section, u"wdmChapterPrint2", u"2", ini);
    IniWriteString(section, u"wdmChapterPageRange2", c.range, ini);
    // The slot index counts from 0 but the ini keys from 1, so index 1 reads the keys ending in 2.
    std::vector<int32_t> slots = {1};
    ASSERT_EQ(Run(core::ChapterApi::Read, slots), 1);
    // The slots come back as index, page, kind, tray, print and end page. Subtracting u'0' turns
    // the kind's digit into its number.
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 10, c.kind[0] - u'0', 3, 2, c.last})) << W8(c.range);
  }
}

TEST_F(ChapterApi, ProfileCountAndNames) {
  const char16_t* ini = GetUserIniPath(s());
  const std::u16string language = GetLanguageCode(s());
  IniWriteString(language.c_str(), u"CmmCount", u"2", ini);
  IniWriteString((u"ColorMatching1" + language).c_str(), u"pdmColorMatchingMode", u"Vivid", ini);
  std::vector<int32_t> slots;
  ASSERT_EQ(Run(core::ChapterApi::ProfileCount, slots), 1);
  EXPECT_EQ(slots[0], 2);
  // The preset text shows whether the buffer was written at all.
  char16_t name[260] = u"unchanged";
  ProfileNameBlock block{1, name};
  const int acted = ChapterApiOperation(s(), core::ChapterApi::ProfileName, &block);
  // The name comes through the setting of the name control's key, where the model has one.
  if (acted)
    EXPECT_EQ(std::u16string(name), u"Vivid");
  else
    EXPECT_EQ(std::u16string(name), u"unchanged");
  EXPECT_EQ(Pages(), (std::vector<int>{}));
}

TEST_F(ChapterApi, TheChapterPageIsNeededToAdd) {
  // Without the chapter dialog in the session's pages the add does nothing and answers 0. The session reads the
  // template's page table: a copy without the dialog stands in for it.
  constexpr uint16_t kChapterPage = 1044;
  std::vector<core::UiPage> pages(s()->pages, s()->pages + kPageCount);
  // Clearing the id hides the chapter dialog from a search by id while the table keeps its length.
  for (core::UiPage& page : pages)
    if (page.pageId == kChapterPage) page.pageId = 0;
  core::UiPage* template_ = s()->pages;
  s()->pages = pages.data();
  std::vector<int32_t> slots = {3};
  EXPECT_EQ(Run(core::ChapterApi::Add, slots), 0);
  EXPECT_EQ(Pages(), (std::vector<int>{}));
  // The session must get its own table back before the local vector is destroyed, or it would keep
  // a pointer to freed memory.
  s()->pages = template_;
}

TEST_F(ChapterApi, ThePresetListIsEmptiedWithItsKeysLeft) {
  const char16_t* ini = GetUserIniPath(s());
  ASSERT_EQ(AppendIniListEntry(s(), u"C:\\a.rsd", u"A", u"first"), 1);
  // The second append answers 1 just like the first, so the answer means success and is no
  // position or count.
  ASSERT_EQ(AppendIniListEntry(s(), u"C:\\b.rsd", u"B", u""), 1);
  EXPECT_EQ(IniGetInt(GetPrinterSectionOfInfo(s()), u"Count", -1, ini), 2);
  ResetIniListCount(s());
  // The fallback of -1 tells a missing key from a stored 0: the reset writes 0 and keeps the key.
  EXPECT_EQ(IniGetInt(GetPrinterSectionOfInfo(s()), u"Count", -1, ini), 0);
  char16_t text[64] = {};
  IniGetString(GetPrinterSectionOfInfo(s()), u"PresetList1", u"", text, 64, ini);
  EXPECT_EQ(std::u16string(text), u"C:\\b.rsd");
}

TEST_F(ChapterApi, DefaultTraysResetToTheFirstDeviceTray) {
  // 256 differs from the expected 1, so the check below cannot pass unless the event really
  // changes the settings.
  for (uint32_t id : {Setting::pdmChapterDefTray1, Setting::pdmChapterDefTray2, Setting::pdmChapterDefTray3})
    SetSetting(s(), id, 256);
  NotifyModules(s(), ModuleEvent::OptionTraysReset, nullptr);
  for (uint32_t id : {Setting::pdmChapterDefTray1, Setting::pdmChapterDefTray2, Setting::pdmChapterDefTray3})
    EXPECT_EQ(GetSetting(s(), id), 1u) << id;
}

TEST(DeviceTrayMaps, TraysMapToTheirSettingsAndValues) {
  // Several trays may share one setting: 7 and 11 both give 10136 and the value 11. The unknown
  // trays 0 and 55 give 0 for both.
  struct Case {
    uint32_t tray, installed, value;
  } cases[] = {{3, 10111, 1}, {12, 10112, 5}, {4, 10112, 3}, {7, 10136, 11}, {11, 10136, 11},
               {1, 10138, 4}, {101, 10140, 286}, {70, 10124, 298}, {0, 0, 0}, {55, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(MapTrayInstalledId(c.tray), c.installed) << c.tray;
    EXPECT_EQ(MapDeviceTrayId(c.tray), c.value) << c.tray;
    // The other ids lie at fixed distances from the installed id: tray 3 has 10111, so 10143,
    // 10175, 10207 and 10239 follow. Unknown trays are left out, as adding 32 to their 0 would
    // expect a meaningless id.
    if (c.installed) {
      EXPECT_EQ(MapTrayOrientId(c.tray), c.installed + 32) << c.tray;
      EXPECT_EQ(MapTrayPaperId(c.tray), c.installed + 64) << c.tray;
      EXPECT_EQ(MapTrayMediaId(c.tray), c.installed + 96) << c.tray;
      EXPECT_EQ(MapTrayLockId(c.tray), c.installed + 128) << c.tray;
    }
  }
  // The lookup searches the second number of a pair and returns the first. The pair of zeros ends
  // the map, so the 2 behind it is not found.
  const CodeMapPair map[] = {{5, 1}, {6, 1}, {0, 0}, {7, 2}};
  EXPECT_EQ(LookupCodeMap(1, map), 5u);  // the first pair wins
  EXPECT_EQ(LookupCodeMap(2, map), 0u);  // nothing after the end
  EXPECT_EQ(LookupCodeMap(1, nullptr), 0u);
}

}  // namespace
}  // namespace hlcs::test
