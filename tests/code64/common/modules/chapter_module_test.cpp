// The chapter module: merging, range and tray rules, delete and clear, the INI form and the module handlers.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "condition_fixture.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/module_list.h"
#include "rules/model_refresh.h"
#include "session/session_cache.h"
#include "session_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"

using namespace hlcs::core;

namespace {

// Each test builds its own RecordSession and passes it to these static helpers, so that one test
// can run several sessions in turn. New entries take kind, tray and print from the three settings
// that Edit writes, and their pages and ranges from Add.
class ChapterModule : public hlcs::test::SysRootTest {
 protected:
  void TearDown() override { PurgeSessionCache(1); }

  // Prepare - a session whose list holds up to max entries, with the given kind, tray and print for new entries.
  static void Prepare(SettingsSession* s, int max, int kind, int tray = 0, int print = 0) {
    SetSetting(s, Setting::wdmChapterMax, static_cast<uint32_t>(max));
    // Eight is more trays than a test here uses, so the tray limit stays out of the way unless a
    // test sets a smaller one afterwards.
    SetSetting(s, Setting::wdmChapterTrayMax, 8);
    Edit(s, kind, tray, print);
  }
  // Changes just the choices that the next Add will use. Entries already in the list keep the
  // kind, tray and print they were merged with.
  static void Edit(SettingsSession* s, int kind, int tray, int print) {
    SetSetting(s, Setting::wdmChapterKind, static_cast<uint32_t>(kind));
    SetSetting(s, Setting::wdmChapterTray, static_cast<uint32_t>(tray));
    SetSetting(s, Setting::wdmChapterPrint, static_cast<uint32_t>(print));
  }
  // Walks the list until GetChapterEntry answers null, which it does at the entry count. A
  // comparison with the result therefore checks the number of entries as well as their pages and
  // order.
  static std::vector<int> Pages(SettingsSession* s) {
    std::vector<int> out;
    for (int i = 0; ChapterEntry* e = GetChapterEntry(s, i); ++i) out.push_back(e->page);
    return out;
  }
  // Returns the answer of ApplyChapterEntries: 0 when the pages were merged, 1 when they were
  // refused. The vectors are taken by value because the page list gets a closing 0 here; no page
  // count is passed with it.
  static int Add(SettingsSession* s, std::vector<int32_t> pages, std::vector<std::u16string> ranges = {}) {
    pages.push_back(0);
    // One zero-filled row per page, including the closing one, so a page without a range gets an
    // empty text. A range of up to 15 characters keeps a terminating zero in its row.
    std::vector<std::array<char16_t, 16>> texts(pages.size());
    for (size_t i = 0; i < ranges.size(); ++i)
      for (size_t c = 0; c < ranges[i].size() && c < 16; ++c) texts[i][c] = ranges[i][c];
    // The rows are std::array objects but the call wants plain rows of 16 characters; the cast
    // works because the elements of a std::array lie in one block.
    return ApplyChapterEntries(s, nullptr, pages.data(), 0,
                               reinterpret_cast<const char16_t(*)[16]>(texts.data()));
  }
};

}  // namespace

TEST_F(ChapterModule, MergeInsertsInOrderAndReplacesTheSamePage) {
  hlcs::test::RecordSession s;
  Prepare(s.get(), 10, 1);
  EXPECT_EQ(GetChapterEntry(s.get(), 0), nullptr);  // nothing in use yet
  ASSERT_EQ(Add(s.get(), {3, 8}), 0);
  // Page 5 is added in a second call, so it has to be sorted in between 3 and 8 rather than
  // appended.
  ASSERT_EQ(Add(s.get(), {5}), 0);
  EXPECT_EQ(Pages(s.get()), (std::vector<int>{3, 5, 8}));
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmChapterNum), 3u);
  Edit(s.get(), 2, 0, 0);
  // Adding page 5 again with kind 2 overwrites the entry at index 1: the count stays 3 and the
  // entry of page 3 keeps kind 1.
  ASSERT_EQ(Add(s.get(), {5}), 0);
  EXPECT_EQ(Pages(s.get()), (std::vector<int>{3, 5, 8}));
  EXPECT_EQ(GetChapterEntry(s.get(), 1)->kind, 2);
  EXPECT_EQ(GetChapterEntry(s.get(), 0)->kind, 1);
  EXPECT_EQ(GetChapterEntry(s.get(), -1), nullptr);
  EXPECT_EQ(GetChapterEntry(s.get(), 3), nullptr);
}

TEST_F(ChapterModule, FullListRefusesMoreAndStaysUnchanged) {
  hlcs::test::RecordSession s;
  Prepare(s.get(), 2, 1);
  ASSERT_EQ(Add(s.get(), {3, 8}), 0);
  // Both slots are taken and page 5 matches neither entry, so it would need a third slot and is
  // refused.
  EXPECT_EQ(Add(s.get(), {5}), 1);
  EXPECT_EQ(Pages(s.get()), (std::vector<int>{3, 8}));
  // Pages an entry cannot hold are refused, not cut.
  SetSetting(s.get(), Setting::wdmChapterMax, 10);
  // The capacity is 10 at this point and two slots are used, so the answer 1 must come from the
  // page value and not from a full list.
  for (int32_t page : {-4, 40000}) EXPECT_EQ(Add(s.get(), {page}), 1) << page;
  EXPECT_EQ(Pages(s.get()), (std::vector<int>{3, 8}));
  SetSetting(s.get(), Setting::wdmChapterMax, 2);
  // A larger capacity set later grows the list instead of writing past it.
  SetSetting(s.get(), Setting::wdmChapterMax, 4);
  // Two entries plus two new ones fill the capacity of 4 exactly, which also tests the last slot.
  ASSERT_EQ(Add(s.get(), {5, 9}), 0);
  EXPECT_EQ(Pages(s.get()), (std::vector<int>{3, 5, 8, 9}));
}

TEST_F(ChapterModule, PageRangesMustNotOverlapAndSpareTheFrontCover) {
  // Each case adds one range to a list that holds 5-9. For example 4-6 shares pages 5 and 6 with
  // it and is refused, while 10-12 starts right behind page 9 and is accepted. The last three
  // cases stay clear of 5-9, so that the cover settings alone decide.
  struct Case { int32_t page; const char16_t* range; int cover; int coverType; int result; } cases[] = {
      {4, u"4-6", 0, 0, 1},    // reaches into 5-9
      {1, u"1-20", 0, 0, 1},   // surrounds 5-9
      {6, u"6", 0, 0, 1},      // a single page inside
      {10, u"10-12", 0, 0, 0},
      {1, u"1-3", 1, 2, 1},    // the front cover holds page 1
      {1, u"1-3", 1, 1, 0},    // cover type 1 leaves page 1 free
      {1, u"1-3", 0, 2, 0},
  };
  for (const auto& c : cases) {
    // A new session for each case keeps an accepted range from colliding with the ranges of later
    // cases.
    hlcs::test::RecordSession s;
    Prepare(s.get(), 10, 3);
    ASSERT_EQ(Add(s.get(), {5}, {u"5-9"}), 0);
    // Copies eleven entries, the capacity of 10 and the one behind it, so that the comparison
    // below also notices a write into an unused slot or just past the last one. This relies on the
    // entries lying in one block.
    std::vector<ChapterEntry> before(GetChapterEntry(s.get(), 0), GetChapterEntry(s.get(), 0) + 11);
    // The cover is set after 5-9 has been added, so it bears on the second Add alone.
    SetSetting(s.get(), Setting::pdmFuncSelectCover, static_cast<uint32_t>(c.cover));
    SetSetting(s.get(), Setting::pdmCoverType, static_cast<uint32_t>(c.coverType));
    EXPECT_EQ(Add(s.get(), {c.page}, {c.range}), c.result) << c.page;
    if (c.result == 1) {
      // A refused merge must leave every byte as it was. Comparing the pages alone would miss an
      // entry that was shifted or half written.
      EXPECT_EQ(std::memcmp(before.data(), GetChapterEntry(s.get(), 0), sizeof(ChapterEntry) * 11), 0);
      EXPECT_EQ(GetSetting(s.get(), Setting::wdmChapterNum), 1u);
    } else {
      EXPECT_EQ(GetSetting(s.get(), Setting::wdmChapterNum), 2u);
    }
  }
}

TEST_F(ChapterModule, RangeTextIsKeptAndRoundTripsThroughAFile) {
  hlcs::test::RecordSession s;
  Prepare(s.get(), 5, 3, 4, 1);
  ASSERT_EQ(Add(s.get(), {2, 10}, {u"2-4", u"10-15"}), 0);
  EXPECT_EQ(std::u16string(GetChapterEntry(s.get(), 1)->range), u"10-15");
  std::vector<ChapterEntry> before(GetChapterEntry(s.get(), 0), GetChapterEntry(s.get(), 0) + 2);
  // Event 24 takes flags in the first word and the address of the file path in the second. Flag 2
  // stores the list and flag 1, used below, loads it.
  uint64_t store[2] = {2, reinterpret_cast<uintptr_t>(u"C:\\chapters.ini")};
  EXPECT_EQ(ChapterModuleEvent(s.get(), 24, store, nullptr), 0);
  ClearChapterList(s.get());
  // Clearing keeps the former count, 2, in chapterPrevCount and sets wdmChapterNum to 0.
  EXPECT_EQ(s->work->chapterPrevCount, 2u);
  // With a count of 0 GetChapterEntry would answer null for both entries, so the count is put back
  // by hand before the load.
  SetSetting(s.get(), Setting::wdmChapterNum, 2);
  uint64_t load[2] = {1, store[1]};
  EXPECT_EQ(ChapterModuleEvent(s.get(), 24, load, nullptr), 0);
  ASSERT_NE(GetChapterEntry(s.get(), 1), nullptr);
  // The byte comparison covers the whole range array, so the load must also leave the characters
  // behind the end of each text as they were before the store.
  EXPECT_EQ(std::memcmp(before.data(), GetChapterEntry(s.get(), 0), sizeof(ChapterEntry) * 2), 0);
  EXPECT_EQ(ChapterListsDiffer(s.get(), before.data(), GetChapterEntry(s.get(), 0)), 0);
  // The changed field belongs to the second entry, so a comparison that stopped after the first
  // would wrongly answer 0. A missing list counts as different too.
  before[1].print = 2;
  EXPECT_EQ(ChapterListsDiffer(s.get(), before.data(), GetChapterEntry(s.get(), 0)), 1);
  EXPECT_EQ(ChapterListsDiffer(s.get(), nullptr, GetChapterEntry(s.get(), 0)), 1);
}

TEST_F(ChapterModule, TrayBitsAndTrayLimits) {
  // The remainder by 32 looks at the position inside a 32-bit word, whichever word the mapped bit
  // falls in.
  EXPECT_EQ(MapChapterTrayBit(13551) % 32, 30);
  EXPECT_EQ(MapChapterTrayBit(13552) % 32, 11);
  EXPECT_EQ(MapChapterTrayBit(7), 25);
  // An unknown code gets bit 0, the same bit as a known tray has, so the answer 0 alone does not
  // tell the two apart.
  EXPECT_EQ(MapChapterTrayBit(12345), 0);
  // A tray value's bit is that of its model code in wdmChapterTray's list: values 1, 3 and 2 stand for the codes
  // 2, 3 and 5 (bits 0, 1 and 2), value 11 for code 7 (bit 25), value 286 for code 823 (bit 29).
  constexpr int t2 = 1, t3 = 3, t5 = 2;
  struct BitCase { int tray, bit; } bits[] = {{t2, 0}, {t3, 1}, {t5, 2}, {11, 25}, {286, 29}, {12345, 0}};
  hlcs::test::RecordSession probe;
  for (const auto& c : bits) EXPECT_EQ(GetChapterTrayBit(probe.get(), c.tray), c.bit) << c.tray;
  // The limit counts different trays, not entries. With a limit of 2, the third tray of the first
  // case is one too many, while the repeated t3 of the second case adds nothing and the count
  // stays 2. A limit of 0 refuses even the first tray.
  struct Case { int trayMax; std::vector<int> trays; int result; uint32_t trayNum; } cases[] = {
      {2, {t2, t3, t5}, 1, 0},
      {2, {t2, t3, t3}, 0, 2},
      {3, {t2, t3, t5}, 0, 3},
      {0, {t2}, 1, 0},
  };
  for (const auto& c : cases) {
    hlcs::test::RecordSession s;
    Prepare(s.get(), 10, 0);
    SetSetting(s.get(), Setting::wdmChapterTrayMax, static_cast<uint32_t>(c.trayMax));
    int result = 0;
    // Stops at the first refusal, so result holds the answer of the last Add that was made.
    for (size_t i = 0; i < c.trays.size() && result == 0; ++i) {
      Edit(s.get(), 0, c.trays[i], 0);
      // The pages are 10, 20 and 30, so no entry replaces another and the trays alone decide the
      // answer.
      result = Add(s.get(), {static_cast<int32_t>(10 * (i + 1))});
    }
    EXPECT_EQ(result, c.result) << c.trayMax;
    if (c.result == 0) {
      EXPECT_EQ(GetSetting(s.get(), Setting::wdmChapterTrayNum), c.trayNum);
      // The trays in use are listed in the order in which they were first added, as tray values
      // and not as bits or model codes.
      EXPECT_EQ(static_cast<int>(GetSetting(s.get(), Setting::wdmChapterUseTray1)), t2);
      EXPECT_EQ(static_cast<int>(GetSetting(s.get(), Setting::wdmChapterUseTray2)), t3);
    }
  }
}

// The chapter trays and prints of a model whose third tray takes no chapter sheets (they move to the second) and
// whose chapters on the second tray are printed on.
const char kChapterRulesModel[] =
    "*FileVersion: 9.00\n"
    "*OpenUI *KPD_IDC_CHAPTER_CHOICE_TRAY: PickOne\n"
    "*KPD_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
    "*KPD_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY2: \"TRAY2\"\n"
    "*KPD_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY3: \"TRAY3\"\n"
    "*DefaultKPD_IDC_CHAPTER_CHOICE_TRAY: IDS_SOURCE_TRAY1\n"
    "*CloseUI: *KPD_IDC_CHAPTER_CHOICE_TRAY\n"
    "*OpenUI *KPD_IDC_CHAPTER_CHOICE_PRINT: PickOne\n"
    "*KPD_IDC_CHAPTER_CHOICE_PRINT IDS_CHAPTER_PRINT_OFF: \"OFF\"\n"
    "*KPD_IDC_CHAPTER_CHOICE_PRINT IDS_CHAPTER_PRINT_ON: \"ON\"\n"
    "*KPD_IDC_CHAPTER_CHOICE_PRINT IDS_CHAPTER_PRINT_DUPLEX: \"DUPLEX\"\n"
    "*DefaultKPD_IDC_CHAPTER_CHOICE_PRINT: IDS_CHAPTER_PRINT_OFF\n"
    "*CloseUI: *KPD_IDC_CHAPTER_CHOICE_PRINT\n"
    "*Judge 1=OnTray3: KPD_IDC_CHAPTER_CHOICE_TRAY == IDS_SOURCE_TRAY3\n"
    "*Judge 2=OnTray2: KPD_IDC_CHAPTER_CHOICE_TRAY == IDS_SOURCE_TRAY2\n"
    "*Action 1=ToTray2: { KPD_IDC_CHAPTER_CHOICE_TRAY IDS_SOURCE_TRAY2 }\n"
    "*Action 2=PrintOn: { KPD_IDC_CHAPTER_CHOICE_PRINT IDS_CHAPTER_PRINT_ON }\n"
    "*Transact 1=TrayRule: { OnTray3 ToTray2 }\n"
    "*Transact 2=PrintRule: { OnTray2 PrintOn }\n"
    "*Exclusive: {\n"
    "  KPD_IDC_CHAPTER_CHOICE_TRAY NULL NULL NULL NULL TrayRule NULL NULL\n"
    "  KPD_IDC_CHAPTER_CHOICE_PRINT NULL NULL NULL NULL PrintRule NULL NULL\n"
    "}\n";

// A refresh passes every entry through the model's rules, tray first, and replaces a moved tray among the chapter
// trays; the choices being edited come back as they were.
TEST_F(ChapterModule, ARefreshRunsTheModelsRulesOnEveryEntryAndKeepsTheEditedChoices) {
  hlcs::test::ModelSession m(kChapterRulesModel);
  ASSERT_TRUE(m.ok());
  SettingsSession* s = m.get();
  constexpr int kTray1 = 1, kTray2 = 3, kTray3 = 2;  // the values of the trays' model codes 2, 3 and 5
  // Page 4 starts on the third tray with print 0, the case both rules act on. Page 9 is added
  // below on the first tray with print 2, which neither rule matches.
  Prepare(s, 10, 0, kTray3, 0);
  ASSERT_EQ(Add(s, {4}), 0);
  Edit(s, 0, kTray1, 2);
  ASSERT_EQ(Add(s, {9}), 0);
  // Checks the starting point: the third tray takes the first place because page 4 was added
  // first.
  ASSERT_EQ(GetSetting(s, Setting::wdmChapterUseTray1), static_cast<uint64_t>(kTray3));
  ASSERT_EQ(GetSetting(s, Setting::wdmChapterUseTray2), static_cast<uint64_t>(kTray1));
  // The choices are left on the third tray on purpose. TrayRule would move that value too if it
  // were applied to the choices, and they would also show an entry's values left behind by the
  // refresh.
  Edit(s, 1, kTray3, 0);  // the entry being edited, which no rule may touch
  NotifySettingsRefreshed(s);
  ASSERT_EQ(Pages(s), (std::vector<int>{4, 9}));
  // TrayRule moves the entry from the third to the second tray. Only then does PrintRule match and
  // turn print 0 into 1, so the next check fails if the rules run in the other order.
  EXPECT_EQ(GetChapterEntry(s, 0)->tray, kTray2);
  EXPECT_EQ(GetChapterEntry(s, 0)->print, 1);  // printed on, as chapters on the second tray are
  EXPECT_EQ(GetChapterEntry(s, 0)->kind, 0);
  EXPECT_EQ(GetChapterEntry(s, 1)->tray, kTray1);
  EXPECT_EQ(GetChapterEntry(s, 1)->print, 2);
  // The moved tray takes over the place of the old one, value 2 becoming 3, and the first tray
  // stays in the second place.
  EXPECT_EQ(GetSetting(s, Setting::wdmChapterUseTray1), static_cast<uint64_t>(kTray2));
  EXPECT_EQ(GetSetting(s, Setting::wdmChapterUseTray2), static_cast<uint64_t>(kTray1));
  EXPECT_EQ(GetSetting(s, Setting::wdmChapterKind), 1u);
  EXPECT_EQ(GetSetting(s, Setting::wdmChapterTray), static_cast<uint64_t>(kTray3));
  EXPECT_EQ(GetSetting(s, Setting::wdmChapterPrint), 0u);
}

TEST_F(ChapterModule, DuplexOnTheTrayOfAnOnEntryFails) {
  hlcs::test::RecordSession s;
  Prepare(s.get(), 10, 3, 4, 1);
  ASSERT_EQ(Add(s.get(), {2}, {u"2-3"}), 0);
  Edit(s.get(), 3, 4, 2);
  // The ranges 2-3 and 8-9 do not overlap, so the refusal comes from print 2 meeting print 1 on
  // tray 4. The same entry is accepted on tray 5.
  EXPECT_EQ(Add(s.get(), {8}, {u"8-9"}), 1);
  Edit(s.get(), 3, 5, 2);
  EXPECT_EQ(Add(s.get(), {8}, {u"8-9"}), 0);
}

TEST_F(ChapterModule, DeleteAndClear) {
  hlcs::test::RecordSession s;
  Prepare(s.get(), 4, 1);
  ASSERT_EQ(Add(s.get(), {3, 5, 8}), 0);
  // The selection is an index that starts at 0, so 1 removes page 5.
  s->work->chapterSelection = 1;
  ASSERT_EQ(DeleteSelectedChapter(s.get()), 0);
  EXPECT_EQ(Pages(s.get()), (std::vector<int>{3, 8}));
  // chapterPrevCount holds the count from before the removal, 3, not the new count of 2.
  EXPECT_EQ(s->work->chapterPrevCount, 3u);
  s->work->chapterSelection = 7;  // out of range: nothing is removed
  ASSERT_EQ(DeleteSelectedChapter(s.get()), 0);
  EXPECT_EQ(Pages(s.get()), (std::vector<int>{3, 8}));
  EXPECT_EQ(ClearChapterList(s.get()), 0);
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmChapterNum), 0u);
  EXPECT_EQ(s->work->chapterPrevCount, 2u);
  SetSetting(s.get(), Setting::wdmChapterNum, 2);
  // Raising the count again makes the first slot readable. Its page 0 shows that clearing wiped
  // the entries and did not merely reset the count.
  EXPECT_EQ(GetChapterEntry(s.get(), 0)->page, 0);
}

TEST_F(ChapterModule, MediaTypeCommandsCopyToTheOtherFour) {
  hlcs::test::RecordSession s;
  // The order matters: command 303 + i copies from the setting at index i, so 306 copies from
  // pdmChapterMediaType.
  const uint32_t ids[] = {Setting::pdmCoverMediaType, Setting::pdmBackCoverMediaType, Setting::pdmMPInputMediaType,
                          Setting::pdmChapterMediaType, Setting::pdmReverseCoverMediaType};
  for (uint16_t command = 303; command <= 307; ++command) {
    // All five go back to 1 first. Otherwise the 5s of the previous command would let a command
    // that copies nothing pass.
    for (uint32_t id : ids) SetSetting(s.get(), id, 1);
    const uint32_t source = ids[command - 303];
    SetSetting(s.get(), source, 5);
    EXPECT_EQ(ChapterModuleCommand(s.get(), command, nullptr), 1);
    for (uint32_t id : ids) EXPECT_EQ(GetSetting(s.get(), id), 5u) << command << " " << id;
  }
  for (uint16_t command : {300, 301, 302, 308}) EXPECT_EQ(ChapterModuleCommand(s.get(), command, nullptr), 0);
  SetSetting(s.get(), Setting::pdmChapterMediaType, 9);
  SendModuleCommand(s.get(), 306);  // reached through the module walk
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmCoverMediaType), 9u);
}

TEST_F(ChapterModule, EventAnswers) {
  hlcs::test::RecordSession s;
  // Events 4 and 5 pass only the chapter fields.
  for (int event : {4, 5}) {
    for (uint32_t id : {Setting::wdmChapterTrayMax, Setting::wdmChapterNum, Setting::wdmChapterUseTray8,
                        Setting::wdmCtrlWorkPrompt}) {
      SettingRow* row = FindSettingById(s.get(), id);
      if (!row) continue;
      // The third word receives the event's result. It starts at 0, so a 1 found there was written
      // by the handler.
      uint64_t p[3] = {2, reinterpret_cast<uintptr_t>(row), 0};
      // Ids from 996 to 1009 are the chapter fields. For other ids the handler returns 1 and also
      // puts 1 in the third word.
      const int skipped = (id < 996 || id > 1009) ? 1 : 0;
      EXPECT_EQ(ChapterModuleEvent(s.get(), event, p, nullptr), skipped) << id;
      EXPECT_EQ(p[2], static_cast<uint64_t>(skipped)) << id;
    }
  }
  // Event 8 tells whether the flags allow a kind: 0x40 goes with kinds 0 and 2, 0x20 with kind 1
  // and 0x80 with kind 3. Kind 4 gets 0 even with all three flags set.
  struct FlagCase { uint32_t flags; int kind; uint64_t bit; } flagCases[] = {
      {0x40, 0, 1}, {0x10, 0, 0}, {0x20, 1, 1}, {0x20, 2, 0}, {0x40, 2, 1}, {0x80, 3, 1}, {0xe0, 4, 0}};
  for (const auto& c : flagCases) {
    // The third word starts at 7, which is no valid answer, so the handler has to write the 0 as
    // well as the 1.
    uint64_t p[3] = {c.flags, static_cast<uint64_t>(c.kind), 7};
    EXPECT_EQ(ChapterModuleEvent(s.get(), 8, p, nullptr), 1);
    EXPECT_EQ(p[2], c.bit) << c.flags << " " << c.kind;
  }
  uint8_t mask = 1;
  uint64_t p9[3] = {0x40 | 0x80, 6, reinterpret_cast<uintptr_t>(&mask)};
  EXPECT_EQ(ChapterModuleEvent(s.get(), 9, p9, nullptr), 1);
  // The mask had bit value 1 and the event adds 8, giving 9; what was already set must survive.
  EXPECT_EQ(mask, 9);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmChapterDefTray2), 6u);
  uint64_t p6[2] = {0, 0};
  EXPECT_EQ(ChapterModuleEvent(s.get(), 6, p6, nullptr), 0);
  EXPECT_EQ(ChapterModuleEvent(s.get(), 99, nullptr, nullptr), 0);
  // Event 12 initialises once per session; the second time answers 1.
  s->work->chapterInitialised = 0;
  // The flag was just reset, so this call does the initialising whatever the session did before.
  // Its own answer is not checked.
  InitModuleStates(s.get());
  EXPECT_EQ(InitModuleStates(s.get()), 1);
}

TEST_F(ChapterModule, FileTransferDirectionFollowsTheFlags) {
  hlcs::test::RecordSession s;
  Prepare(s.get(), 4, 1);
  ASSERT_EQ(Add(s.get(), {4}), 0);
  const char16_t* file = u"C:\\transfer.ini";
  uint64_t store[2] = {2, reinterpret_cast<uintptr_t>(file)};
  ChapterModuleEvent(s.get(), 24, store, nullptr);
  // The answer for flags 0x5 depends on the group bits of the count setting's descriptor, so the
  // expectation is read from there instead of being fixed.
  const bool preset = (FindSettingById(s.get(), Setting::wdmChapterNum)->desc->group & 0x0c) != 0;
  struct Case { uint32_t flags; bool loads; } cases[] = {{1, true}, {0x9, true}, {0x5, preset}, {0x10, false}};
  for (const auto& c : cases) {
    ClearChapterList(s.get());
    // Clearing zeroed the entry, and a count of 1 makes it readable again, so page 4 can only come
    // from the file.
    SetSetting(s.get(), Setting::wdmChapterNum, 1);
    uint64_t p[2] = {c.flags, reinterpret_cast<uintptr_t>(file)};
    ChapterModuleEvent(s.get(), 24, p, nullptr);
    // With flag 8 set, page 0 is expected although the case is marked as loading.
    EXPECT_EQ(GetChapterEntry(s.get(), 0)->page, c.loads && !(c.flags & 8) ? 4 : 0) << c.flags;
  }
}

TEST_F(ChapterModule, ListsReadFromIniFilesAreBounded) {
  hlcs::test::RecordSession s;
  const char16_t* ini = GetUserIniPath(s.get());
  ASSERT_NE(ini, nullptr);
  const char16_t* section = GetPrinterSection(s.get());
  CreateDirectoryW(u"C:\\_hlcs", nullptr);  // the settings INI's folder
  IniWriteString(section, u"ChapterMax", u"5000", ini);
  IniWriteString(section, u"ChapterTrayMax", u"2", ini);
  IniWriteString(section, u"wdmChapterPage1", u"7", ini);
  // The keys of the file count from 1 while the list counts from 0, so this text belongs to entry
  // 0. It has 23 characters, more than the 16-character array holds with its terminator.
  IniWriteString(section, u"wdmChapterPageRange1", u"7-123456789012345678901", ini);
  LoadChapterLimits(s.get());
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmChapterTrayMax), 2u);
  // The count is as oversized as the capacity in the file, so neither of them may carry the list
  // past kChapterCapacityLimit.
  SetSetting(s.get(), Setting::wdmChapterNum, 5000);
  LoadChapterList(s.get(), nullptr, 0);
  ASSERT_NE(GetChapterEntry(s.get(), 0), nullptr);
  EXPECT_EQ(GetChapterEntry(s.get(), 0)->page, 7);
  EXPECT_EQ(std::u16string(GetChapterEntry(s.get(), 0)->range).size(), 15u);  // cut to the entry's room
  // The last index inside the limit must still give an entry, which shows that the list is cut to
  // the limit and not dropped.
  EXPECT_NE(GetChapterEntry(s.get(), kChapterCapacityLimit - 1), nullptr);
  EXPECT_EQ(GetChapterEntry(s.get(), kChapterCapacityLimit), nullptr);  // beyond what the module keeps
}
