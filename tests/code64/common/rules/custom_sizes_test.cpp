// Custom paper sizes: codes and indexes, the size table and its sync, entries, unit conversions, sort option.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"

#include "condition_fixture.h"
#include "ini_read_count.h"
#include "library_variants.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/custom_sizes.h"
#include "rules/option_lists.h"
#include "rules/predicates.h"
#include "rules/public_acceptance.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace core;

// UseLibrary loads the resource library by full path from this directory, so the path must match
// the place where InstallPrinter puts the files, closing separator included.
constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
// SyncCustomSizes leaves this bit in the session's change flags. The sync test reads it as the
// sign that the session has had its one sync.
constexpr uint32_t kSyncedBit = 0x4000000;

// Slot n's settings: width, length, tray, orientation.
uint32_t SlotId(int n, int field) { return 1118 + 4 * static_cast<uint32_t>(n) + static_cast<uint32_t>(field); }

// The buffer starts zeroed, so a read that writes nothing still gives an empty string and not
// stack contents.
std::u16string Text(SettingsSession* s, uint32_t id) {
  char16_t buffer[260] = {};
  ReadSettingString(s, FindSettingById(s, id), buffer);
  return buffer;
}

// For names stored as UTF-16 in a char field. It copies a fixed 64 bytes, so the field must be at
// least that long, and a terminator must lie within the 32 units or the length scan runs past the
// array. The memcpy avoids reading char storage through a char16_t pointer.
std::u16string WideName(const char* listName) {
  char16_t wide[32];
  std::memcpy(wide, listName, sizeof wide);
  return std::u16string(wide, std::char_traits<char16_t>::length(wide));
}

// Each test gets its own record session, held by rs; s is only a borrowed pointer to it. TearDown
// purges the cache while rs is still alive, because fixture members are destroyed after it.
class CustomSizes : public SysRootTest {
 protected:
  RecordSession rs;
  SettingsSession* s = rs.get();

  // A fatal failure here keeps the test body from running, which is what lets Entry index the
  // table without a null check.
  void SetUp() override { ASSERT_NE(GetCustomSizeTable(s), nullptr); }
  void TearDown() override { PurgeSessionCache(1); }

  // Puts the English resource library of the installed sample printer into the session's slot.
  void UseLibrary() {
    ASSERT_TRUE(InstallPrinter("Office HLCS 1", (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                                   ModuleDir().c_str()));
    s->resource[0] = LoadLibraryW((std::u16string(kDriverDir) + u"HLCSRSus.DLL").c_str());
    ASSERT_NE(s->resource[0], nullptr);
  }
  // There is no bounds check. Indexes 0 to 9 are the slots, while 10 and 11 are the two further
  // entries that have no slot settings.
  CustomSizeEntry& Entry(int n) { return GetCustomSizeTable(s)[n]; }
};

TEST(CustomSizeCodes, IndexTableLookups) {
  RecordSession s;
  EXPECT_EQ(GetCustomSizeSlotCount(s.get()), 10);
  EXPECT_EQ(GetCustomSizeIndexCount(s.get()), 12);
  // The slots' codes run without a gap from 384 to 393, and both lookups must agree on each of
  // them.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(CustomSizeCodeOfIndex(s.get(), i, 12), 384u + i);
    EXPECT_EQ(CustomSizeIndexOfCode(s.get(), 384u + i), i);
  }
  // An unknown code such as 9 or 394 gives index 0, the same answer as slot 0's own code 384. The
  // index alone therefore can't tell a caller that the code was a custom one.
  struct Code { uint32_t code; int index; } codes[] = {{393, 9}, {256, 10}, {448, 11}, {9, 0}, {0, 0}, {394, 0}};
  for (const auto& c : codes) EXPECT_EQ(CustomSizeIndexOfCode(s.get(), c.code), c.index) << c.code;
  // The count limits the lookup as well as the table does: index 10 is code 256 with a count of
  // 12, but 0 with a count of 10. Code 0 stands for no size.
  struct Index { int index, count; uint32_t code; } indexes[] = {
      {10, 12, 256}, {11, 12, 448}, {10, 10, 0}, {11, 10, 0}, {12, 12, 0}, {-1, 12, 0}, {3, 2, 0}};
  for (const auto& c : indexes)
    EXPECT_EQ(CustomSizeCodeOfIndex(s.get(), c.index, c.count), c.code) << c.index << "/" << c.count;
  struct Test { uint32_t code; int expect; } tests[] = {
      {383, 0}, {384, 1}, {393, 1}, {394, 0}, {256, 0}, {448, 0}, {0x10000 + 384, 1}};  // a 16-bit comparison
  for (const auto& c : tests) EXPECT_EQ(IsCustomSizeCode(c.code), c.expect) << c.code;
}

TEST(CustomSizeCodes, ASlotsCodeIsTheCodeOfOneOfTheSlotIndexes) {
  RecordSession s;
  const int count = GetCustomSizeSlotCount(s.get());
  // The range goes past 16 bits on purpose. Code 65920 has 384 in its low 16 bits, yet no index
  // yields it, so IsModelCustomSizeCode must reject it although IsCustomSizeCode accepts it.
  for (uint32_t code = 0; code <= 0x20000; ++code) {
    int byIndex = 0;
    // Code 0 is kept out because the index lookup returns 0 for "none", which would otherwise
    // count as a match.
    for (int i = 0; code && i < count; ++i)
      if (CustomSizeCodeOfIndex(s.get(), i, count) == code) byIndex = 1;
    ASSERT_EQ(IsModelCustomSizeCode(s.get(), code), byIndex) << code;
  }
}

// One hundredth of an inch is 2.54 tenths of a millimetre. The way back drops the fraction: 850 /
// 2.54 is 334.6 and gives 334.
TEST(CustomSizeUnits, ConversionsNeverLoseAHundredthOfAnInch) {
  struct Case { uint32_t in, toMm, toInch; } cases[] = {
      {850, 2159, 334}, {2159, 5484, 850}, {1, 3, 0}, {3, 8, 1}, {2970, 7544, 1169}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(HundredthsInchToTenthMm(c.in), c.toMm) << c.in;
    EXPECT_EQ(TenthMmToHundredthsInch(c.in), c.toInch) << c.in;
  }
  // The round trip holds only if the first conversion rounds up. For 2 the product is 5.08:
  // rounded to 5 it would come back as 1 (5 / 2.54 = 1.97), while 6 comes back as 2.
  for (uint32_t x = 0; x < 50000; ++x) ASSERT_EQ(TenthMmToHundredthsInch(HundredthsInchToTenthMm(x)), x);
  // Inputs beyond any paper give the largest answer rather than a wrapped one.
  EXPECT_EQ(HundredthsInchToTenthMm(0xffffffffu), 0xffffffffu);
  // 2000000000 * 2.54 is 5080000000, more than 32 bits hold, so the result stops at the largest
  // value.
  EXPECT_EQ(HundredthsInchToTenthMm(2000000000u), 0xffffffffu);
  EXPECT_EQ(TenthMmToHundredthsInch(0xffffffffu), 1690932005u);
}

TEST_F(CustomSizes, SyncRunsOncePerSessionAndPutsTheRecordBack) {
  WriteSettingString(s, FindSettingById(s, Setting::wdmFreeSizeName), u"Mine");
  SetSetting(s, Setting::wdmFreeSizeWidth, 1234);
  // The slot setting and the table entry get different stale values, 777 and 555. Both must end as
  // 0, which shows that the sync replaces each of them and doesn't copy one into the other.
  SetSetting(s, SlotId(4, 0), 777);
  Entry(4).width = 555;
  SyncCustomSizes(s);
  // The edit fields are as before; every slot takes its stored size, and none is stored yet.
  EXPECT_EQ(Text(s, Setting::wdmFreeSizeName), u"Mine");
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 1234u);
  EXPECT_EQ(Entry(4).width, 0);
  EXPECT_EQ(GetSetting(s, SlotId(4, 0)), 0u);
  EXPECT_NE(GetChangeFlags(s) & kSyncedBit, 0u);

  // A second sync in the same session does nothing.
  Entry(4).width = 555;
  // Stale values are planted again. This time they must survive, since the synced bit makes the
  // second call leave both the table and the slots alone.
  SetSetting(s, SlotId(4, 0), 888);
  SyncCustomSizes(s);
  EXPECT_EQ(Entry(4).width, 555);
  EXPECT_EQ(GetSetting(s, SlotId(4, 0)), 888u);
}

TEST_F(CustomSizes, TheSyncReadsTheSettingsIniOnceAndEachSizeFromItsOwnSection) {
  CreateDirectoryW(u"C:\\_hlcs", nullptr);
  struct Stored { int n; const char* name; uint32_t width, length, tray, orientation; } stored[] = {
      {1, "Banner", 5000, 12000, 3, 2}, {7, "Card", 900, 1400, 1, 1}, {9, "Roll", 2100, 99000, 2, 2}};
  for (const Stored& c : stored) {
    // Widening char by char is enough because the sample names are plain ASCII.
    const std::u16string name(c.name, c.name + std::strlen(c.name));
    WriteSettingString(s, FindSettingById(s, Setting::wdmFreeSizeName), name.c_str());
    SetSetting(s, Setting::wdmFreeSizeWidth, c.width);
    SetSetting(s, Setting::wdmFreeSizeLength, c.length);
    SetSetting(s, Setting::wdmFreeSizeTray, c.tray);
    SetSetting(s, Setting::wdmFreeSizeOrient, c.orientation);
    SaveCustomSize(s, c.n);
  }
  // Saving also writes the slot settings, so the widths are overwritten with 100 to 109. What the
  // checks find afterwards must have come from the sync.
  for (int n = 0; n < 10; ++n) SetSetting(s, SlotId(n, 0), 100 + n);
  const std::u16string ini = GetUserIniPath(s);
  {
    // The block limits this counter to the sync. One read has to serve all ten slots, not one read
    // per slot or per key.
    IniReadCount count(ini.c_str());
    SyncCustomSizes(s);
    EXPECT_EQ(count.reads(), 1);
  }
  for (const Stored& c : stored) {
    EXPECT_STREQ(Entry(c.n).userName, c.name) << c.n;
    EXPECT_EQ(Entry(c.n).width, static_cast<int32_t>(c.width)) << c.n;
    EXPECT_EQ(Entry(c.n).length, static_cast<int32_t>(c.length)) << c.n;
    EXPECT_EQ(Entry(c.n).tray, static_cast<int16_t>(c.tray)) << c.n;
    EXPECT_EQ(Entry(c.n).orientation, static_cast<int16_t>(c.orientation)) << c.n;
    EXPECT_EQ(GetSetting(s, SlotId(c.n, 1)), c.length) << c.n;
  }
  // A size without a section is empty, whatever the slot held.
  for (int n : {0, 2, 8}) {
    EXPECT_STREQ(Entry(n).userName, "") << n;
    EXPECT_EQ(Entry(n).width, 0) << n;
    EXPECT_EQ(GetSetting(s, SlotId(n, 0)), 0u) << n;
  }

  // A size stored after the sync is read from the file as it now stands.
  char16_t section[64];
  FormatFreeSizeKey(section, 7, s);
  // This writes to the file directly and leaves the edit fields and slot 7 at their old values, so
  // 1234 can reach them only through a fresh read.
  IniWriteString(section, u"wdmFreeSizeWidth", u"1234", ini.c_str());
  // Counting starts after the write, so that only the load's own read is counted.
  IniReadCount count(ini.c_str());
  LoadCustomSize(s, 7);
  EXPECT_EQ(count.reads(), 1);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 1234u);
  EXPECT_EQ(GetSetting(s, SlotId(7, 0)), 1234u);
}

// The same size is followed all the way: entry 3 to the edit fields, entry 3 to its slot settings,
// then the edit fields to entry 7. The values all differ, so a swapped field would show.
TEST_F(CustomSizes, EntriesAndEditFieldsCarryTheSameSize) {
  CustomSizeEntry& e = Entry(3);
  std::strcpy(e.userName, "Banner");
  e.width = 5000;
  e.length = 20000;
  e.tray = 4;
  e.orientation = 2;
  CustomSizeToSettings(s, 3);
  EXPECT_EQ(Text(s, Setting::wdmFreeSizeName), u"Banner");
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 5000u);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeLength), 20000u);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeTray), 4u);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeOrient), 2u);

  ApplyCustomSizeEntry(s, 3);
  const uint64_t slot3[4] = {5000, 20000, 4, 2};
  for (int field = 0; field < 4; ++field) EXPECT_EQ(GetSetting(s, SlotId(3, field)), slot3[field]) << field;

  // Back into another entry; without a resource library the display names are empty.
  SettingsToCustomSize(s, 7);
  EXPECT_STREQ(Entry(7).userName, "Banner");
  EXPECT_EQ(Entry(7).width, 5000);
  EXPECT_EQ(Entry(7).orientation, 2);
  EXPECT_STREQ(Entry(7).listName, "");

  // Indexes outside the table, and entries without a slot, change nothing.
  for (int n : {-1, 12}) {
    SettingsToCustomSize(s, n);
    CustomSizeToSettings(s, n);
    ApplyCustomSizeEntry(s, n);
  }
  // Entry 10 is filled with nonzero values first, so that applying it has something to write if it
  // wrongly took a slot.
  Entry(10) = Entry(3);
  ApplyCustomSizeEntry(s, 10);
  // Counts the nonzero settings among the 40 of all slots. Slot 3's four values are all nonzero,
  // so any total above 4 means that another slot was written.
  int written = 0;
  for (int n = 0; n < 10; ++n)
    for (int field = 0; field < 4; ++field) written += GetSetting(s, SlotId(n, field)) != 0;
  EXPECT_EQ(written, 4);  // slot 3's only
}

TEST_F(CustomSizes, EntryNamesAreTheDisplayNameOrInGraphicsTheUsersName) {
  UseLibrary();
  WriteSettingString(s, FindSettingById(s, Setting::wdmFreeSizeName), u"Poster");
  // Sizes are in 1/1200 inch: 9921 / 1200 * 25.4 is 209.99, shown as 210.0.
  SetSetting(s, Setting::wdmFreeSizeWidth, 9921);    // 210 mm
  SetSetting(s, Setting::wdmFreeSizeLength, 14031);  // 297 mm
  SettingsToCustomSize(s, 1);
  EXPECT_STREQ(Entry(1).userName, "Poster");
  EXPECT_STREQ(Entry(1).listName, "Poster(210.0 x 297.0mm)");
  EXPECT_STREQ(Entry(1).secondName, Entry(1).listName);

  CoreVariant graphics = FormOf(Library::Graphics);
  // The graphics variant is attached around this single call and detached before the checks. The
  // local variant outlives the attachment, and entry 2 then takes the user's name without
  // dimensions.
  CoreProcessAttach(nullptr, &graphics);
  SettingsToCustomSize(s, 2);
  CoreProcessDetach();
  EXPECT_STREQ(Entry(2).listName, "Poster");
  EXPECT_STREQ(Entry(2).secondName, "Poster");
}

TEST_F(CustomSizes, UserSizesAreCopiedIntoTheirEntries) {
  UseLibrary();
  // Each array holds width, length, tray and orientation, the order of the ids 340 to 343 for
  // paper and 344 to 347 for print.
  const uint32_t paper[4] = {9921, 14031, 2, 1}, print[4] = {5000, 6000, 3, 2};
  for (int i = 0; i < 4; ++i) {
    SetSetting(s, 340 + i, paper[i]);
    SetSetting(s, 344 + i, print[i]);
  }
  CopyFreeSizeToSlot(s, 256, 10);
  CopyFreeSizeToSlot(s, 448, 11);
  EXPECT_EQ(Entry(10).width, 9921);
  EXPECT_EQ(Entry(10).length, 14031);
  EXPECT_EQ(Entry(10).tray, 2);
  EXPECT_EQ(Entry(11).length, 6000);
  EXPECT_EQ(Entry(11).orientation, 2);
  // The names are UTF-16 within 31 characters and a terminator.
  EXPECT_EQ(WideName(Entry(10).listName), u"Custom paper size (210.0 x 297.");
  EXPECT_EQ(WideName(Entry(11).listName).substr(0, 18), u"Custom print size ");

  CustomSizeEntry before = Entry(0);
  CopyFreeSizeToSlot(s, 384, 0);  // any other code: nothing
  EXPECT_EQ(std::memcmp(&before, &Entry(0), sizeof before), 0);
  // Nothing is compared here; the call only has to return without touching memory past entry 11.
  CopyFreeSizeToSlot(s, 256, 12);  // outside the table
}

TEST_F(CustomSizes, SizesAreKeptInTheirSectionsUnderThePrintersLanguage) {
  CreateDirectoryW(u"C:\\_hlcs", nullptr);
  // Kept as a copy, since a pointer to the session's name would show any change made during the
  // save and the later comparison would prove nothing.
  const std::u16string printer = GetPrinterName(s);
  WriteSettingString(s, FindSettingById(s, Setting::wdmFreeSizeName), u"Banner");
  SetSetting(s, Setting::wdmFreeSizeWidth, 5000);
  SetSetting(s, Setting::wdmFreeSizeLength, 12000);
  SetSetting(s, Setting::wdmFreeSizeTray, 3);
  SetSetting(s, Setting::wdmFreeSizeOrient, 2);
  SaveCustomSize(s, 3);
  char16_t section[64];
  FormatFreeSizeKey(section, 3, s);
  // rfind from position 0 is a "starts with" test; the rest of the section name is left open.
  EXPECT_EQ(std::u16string(section).rfind(u"FreeSize3", 0), 0u);
  char16_t text[64] = {};
  IniGetString(section, u"wdmFreeSizeName", u"", text, 64, GetUserIniPath(s));
  EXPECT_EQ(std::u16string(text), u"Banner");
  EXPECT_EQ(GetSetting(s, SlotId(3, 0)), 5000u);
  EXPECT_EQ(std::u16string(GetPrinterName(s)), printer);  // the printer's name was only lent
  for (uint32_t id = 915; id <= 924; ++id) SetSetting(s, id, 0);
  LoadCustomSize(s, 3);
  EXPECT_EQ(Text(s, Setting::wdmFreeSizeName), u"Banner");
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeLength), 12000u);
  // Reads the same section as LoadCustomSize but fills the separate source fields.
  LoadSourceCustomSize(s, 3);
  EXPECT_EQ(Text(s, Setting::wdmSrcFreeSizeName), u"Banner");
  EXPECT_EQ(GetSetting(s, Setting::wdmSrcFreeSizeOrient), 2u);
  // A section without its version is taken as it is.
  IniWriteString(section, u"RstVersion", nullptr, GetUserIniPath(s));
  // The tray is zeroed so that the 3 checked below must be read again from the section.
  SetSetting(s, Setting::wdmFreeSizeTray, 0);
  LoadCustomSize(s, 3);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeTray), 3u);
  EXPECT_EQ(ApplyFreeSizeToSlotSettings(s, u"FreeSize99"), 0);
}

TEST_F(CustomSizes, LoadingASizeWithoutStoredDataClearsTheEditFieldsIntoItsSlot) {
  WriteSettingString(s, FindSettingById(s, Setting::wdmFreeSizeName), u"Old");
  SetSetting(s, Setting::wdmFreeSizeWidth, 1000);
  SetSetting(s, Setting::wdmFreeSizeOrient, 2);
  SetSetting(s, SlotId(2, 0), 1000);
  // Slot 3 is the neighbour that loading slot 2 must leave alone.
  SetSetting(s, SlotId(3, 0), 3000);
  // The two low flag bits are cleared first, so the mark checked below can only have been set by
  // the load.
  FindSettingById(s, Setting::wdmFreeSizeLength)->flags &= ~3u;
  LoadCustomSize(s, 2);
  EXPECT_EQ(Text(s, Setting::wdmFreeSizeName), u"");
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeWidth), 0u);
  EXPECT_EQ(GetSetting(s, Setting::wdmFreeSizeOrient), 0u);
  EXPECT_EQ(FindSettingById(s, Setting::wdmFreeSizeLength)->Mark(), 1u);  // cleared as a change
  EXPECT_EQ(GetSetting(s, SlotId(2, 0)), 0u);
  EXPECT_EQ(GetSetting(s, SlotId(3, 0)), 3000u);

  // The paper settings load the size a paper code names, and only a custom one.
  struct Case { int kind; uint32_t paper, out; int slot; } cases[] = {
      {3, 386, 9, 2}, {4, 9, 393, 9}, {3, 9, 393, -1}, {4, 393, 9, -1}, {2, 386, 386, -1}};
  // Kind 3 goes by dmPaperSize and kind 4 by pdmOutPaperSize: paper 386 loads slot 2, output 393
  // loads slot 9. Kind 2 loads nothing even with 386 in both.
  for (const auto& c : cases) {
    // No size is stored in this test, so a loaded slot drops to 0 while the others keep 100 + n. A
    // slot of -1 matches no n, so all ten must keep their values.
    for (int n = 0; n < 10; ++n) SetSetting(s, SlotId(n, 0), 100 + n);
    SetSetting(s, Setting::wdmFreeSizeWidth, 0);
    SetSetting(s, Setting::dmPaperSize, c.paper);
    SetSetting(s, Setting::pdmOutPaperSize, c.out);
    SyncPaperSettings(s, c.kind);
    for (int n = 0; n < 10; ++n)
      EXPECT_EQ(GetSetting(s, SlotId(n, 0)), n == c.slot ? 0u : 100u + n) << c.kind << " " << n;
  }
}

// The sort option is the application interface's: its values come from the option table, whatever the model.
class SortOption : public SysRootTest {
 protected:
  void TearDown() override { PurgeSessionCache(1); }
};

TEST_F(SortOption, AChoiceOfSortTypesIsAListedValueOtherThanNone) {
  RecordSession bare;  // no model at all
  ASSERT_TRUE(bare.get() && bare->record);
  // The answer is 1 because the list checked below holds 1 and 6 besides 0, the value for none.
  EXPECT_EQ(HasOption119(bare.get()), 1);
  int32_t values[4] = {};
  uint32_t count = 0;
  ASSERT_EQ(ListOptionValues(bare.get(), Setting::pdmSortType, 4, values, &count), kListDone);
  EXPECT_EQ(std::vector<int32_t>(values, values + count), (std::vector<int32_t>{1, 6, 0}));
  // Without memory for the list there is no answer, and so no choice.
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(HasOption119(bare.get()), 0);
  // Allocation failure is switched off again at once, or it would reach into everything that runs
  // afterwards.
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(HasOption119(nullptr), 0);
}

}  // namespace
}  // namespace hlcs::test
