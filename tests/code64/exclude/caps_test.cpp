// hlcsexc's capabilities through HLCSDrvGetCaps: rows by version, the answering protocol and the list forms.
#include <algorithm>
#include <cstring>
#include <set>

#include "exc_fixture.h"
#include "status_records_b.h"

namespace hlcs::test {
namespace {

class CapsTest : public ExcTest {};

TEST_F(CapsTest, IdsWithoutRowsAnswerZero) {
  uint32_t id = Open(16);
  for (uint32_t caps : {128u, 200u, 256u, 283u, 58u, 59u, 68u, 273u, 0x7fffffffu, 0xffffffffu})
    EXPECT_EQ(api_.GetCaps(id, caps, nullptr), 0) << caps;
  EXPECT_EQ(api_.GetLastError(id), 0);
  // The extra id answers the colour machine type at every version.
  const int32_t colour = api_.GetCaps(id, 0x30000, nullptr);
  EXPECT_TRUE(colour == 0 || colour == 1);
  Init(1);
  EXPECT_EQ(api_.GetCaps(id, 0x30000, nullptr), colour);
}

TEST_F(CapsTest, VersionLimitsDecideWhichIdsExist) {
  uint32_t id = Open(16);
  Init(5);
  EXPECT_EQ(api_.GetCaps(id, 1, nullptr), 1);
  EXPECT_EQ(api_.GetCaps(id, 60, nullptr), 0);  // from version 6
  EXPECT_EQ(api_.GetCaps(id, 257, nullptr), 0);
  Init(6);
  EXPECT_EQ(api_.GetCaps(id, 74, nullptr), 0);   // from version 10
  EXPECT_EQ(api_.GetCaps(id, 276, nullptr), 0);  // from version 10
  Init(16);
  EXPECT_EQ(api_.GetCaps(id, 74, nullptr), 1);
  EXPECT_EQ(api_.GetCaps(id, 95, nullptr), 1);
}

TEST_F(CapsTest, ListsAnswerTheirCountThenTheirEntries) {
  uint32_t id = Open(16);
  // Output trays lead with 0; a printer with fewer than two non-zero trays has the 0 alone.
  std::vector<uint32_t> trays = List(id, 6);
  ASSERT_FALSE(trays.empty());
  EXPECT_EQ(trays[0], 0u);
  EXPECT_TRUE(trays.size() == 1 || trays.size() >= 3);
  // Paper codes and names agree in number; names are 64-byte NUL-terminated entries.
  std::vector<uint32_t> papers = List(id, 10);
  ASSERT_FALSE(papers.empty());
  int32_t names = api_.GetCaps(id, 11, nullptr);
  EXPECT_EQ(names, static_cast<int32_t>(papers.size()));
  std::vector<char> text(static_cast<size_t>(names) * 64 + 64, 'x');
  EXPECT_EQ(api_.GetCaps(id, 11, text.data()), names);
  for (int i = 0; i < names; ++i) EXPECT_NE(std::memchr(&text[static_cast<size_t>(i) * 64], 0, 64), nullptr);
  EXPECT_EQ(text[static_cast<size_t>(names) * 64], 'x');
  // Paper sizes are {width, length} pairs in 0.1 mm, one per paper code.
  std::vector<int32_t> sizes(papers.size() * 2);
  EXPECT_EQ(api_.GetCaps(id, 12, sizes.data()), static_cast<int32_t>(papers.size()));
  EXPECT_GT(sizes[0], 0);
  // Source names: 24-byte entries, one per source value.
  std::vector<uint32_t> sources = List(id, 2);
  std::vector<char> sourceNames(sources.size() * 24);
  EXPECT_EQ(api_.GetCaps(id, 3, sourceNames.data()), static_cast<int32_t>(sources.size()));
}

TEST_F(CapsTest, RangesPackTwoHalvesAndFillTheBuffer) {
  uint32_t id = Open(16);
  int16_t pair[2] = {};
  const int32_t largest = api_.GetCaps(id, 13, pair);
  EXPECT_EQ(largest, (static_cast<int32_t>(static_cast<uint16_t>(pair[1])) << 16) | static_cast<uint16_t>(pair[0]));
  const int32_t smallest = api_.GetCaps(id, 14, nullptr);
  EXPECT_LE(smallest & 0xffff, largest & 0xffff);
  int32_t extent[2] = {};
  EXPECT_EQ(api_.GetCaps(id, 124, extent), 1);
  EXPECT_EQ(extent[0], pair[0]);
  EXPECT_GT(api_.GetCaps(id, 17, nullptr), 0);  // copies
}

TEST_F(CapsTest, QuestionsThatChangeSettingsPutThemBack) {
  uint32_t id = Open(16);
  const std::vector<uint8_t> before = Devmode(id);
  for (uint32_t caps : {61u, 103u, 105u, 106u, 271u, 272u, 281u, 282u, 32u, 33u}) {
    int32_t n = api_.GetCaps(id, caps, nullptr);
    if (n > 0) {
      std::vector<uint8_t> buffer(static_cast<size_t>(n) * 64);
      api_.GetCaps(id, caps, buffer.data());
    }
  }
  const std::vector<uint8_t> after = Devmode(id);
  EXPECT_EQ(std::memcmp(before.data(), after.data(), 220), 0);
}

TEST_F(CapsTest, EveryIdAnswersTheSameWithAndWithoutBuffer) {
  // A sweep of every id at three versions, without and with a buffer.
  uint32_t id = Open(16);
  for (int version : {1, 6, 16}) {
    Init(version);
    for (uint32_t caps = 1; caps <= 282; ++caps) {
      int32_t n = api_.GetCaps(id, caps, nullptr);
      const size_t entries = n >= 2 && n < 4096 ? static_cast<size_t>(n) : 2;
      std::vector<uint8_t> buffer(entries * 260 + 8, 0xcd);
      // A name list may fail only when its entries are asked for (its count comes from the value list).
      const int32_t m = api_.GetCaps(id, caps, buffer.data());
      EXPECT_TRUE(m == n || (m == -1 && n > 0)) << caps << ": " << m << " after " << n;
    }
  }
}

// How a status item is driven to learn whether it takes what its capability speaks of.
enum class Drive {
  SetBack,  // its record as read, set again (with a field turned on where the row names one)
  Get,      // its get, which the capability gates
  Layout,   // a version-3 get of item 28, which fills a layout field only for an available layout
};
struct CapsItemPair {
  uint32_t caps, item;
  Drive drive;
  int field;       // SetBack: the u32 turned on (-1 none); Layout: the layout's offset
};

// TakesWhatItsCapabilitySpeaksOf - drives the item as its row says: true when the item took the record or answered
// (a layout: filled its field).
bool TakesWhatItsCapabilitySpeaksOf(ExcApi& api, uint32_t id, const CapsItemPair& p) {
  uint32_t record[128];  // room for the largest record driven (item 55's 172 bytes)
  std::memset(record, 0x5a, sizeof record);
  record[0] = p.drive == Drive::Layout ? 3 : 1;
  const int32_t got = api.GetStatus(id, p.item, record, static_cast<int32_t>(record[0]));
  if (p.drive == Drive::Get) return got != -1;
  if (p.drive == Drive::Layout) return got == 32 && record[p.field / 4] != 0x5a5a5a5au;
  if (got != 32) return false;  // every item set back has a 32-byte record
  if (p.field >= 0) record[p.field / 4] = 1;
  return api.SetStatus(id, p.item, record, nullptr, 0) == 0;
}

// A capability that gives the values of a setting (a list, or a range's maximum followed by its minimum), against
// the status item that sets the setting at byte `field` of its record.
struct CapsValuesPair {
  uint32_t caps;
  bool range;
  uint32_t item;
  int field;
};

// TakesValue - the item's record as read, with the value at the pair's field and the function switch (byte 28, which
// items without one leave alone) on, set again: true when the item took it.
bool TakesValue(ExcApi& api, uint32_t id, const CapsValuesPair& p, uint32_t value) {
  uint32_t record[8];
  std::memset(record, 0x5a, sizeof record);
  record[0] = 1;
  if (api.GetStatus(id, p.item, record, 1) != 32) return false;
  record[p.field / 4] = value;
  record[7] = 1;
  return api.SetStatus(id, p.item, record, nullptr, 0) == 0;
}

// The values to try for a pair: for a list each value listed, taken, and the small values it does not list, refused;
// for a range its ends, taken, and the values just past them, refused. Without a list or range nothing is taken.
std::vector<std::pair<uint32_t, bool>> ValuesToTry(ExcApi& api, uint32_t id, const CapsValuesPair& p,
                                                   const std::vector<uint32_t>& listed) {
  constexpr uint32_t kSmallValues = 8, kLongLength = 5000;  // 500 mm
  std::vector<std::pair<uint32_t, bool>> values;
  if (!p.range) {
    const std::set<uint32_t> given(listed.begin(), listed.end());
    for (uint32_t v = 0; v <= kSmallValues; ++v)
      if (!given.count(v)) values.emplace_back(v, false);
    for (uint32_t v : listed) values.emplace_back(v, true);
    return values;
  }
  const int32_t greatest = api.GetCaps(id, p.caps, nullptr), least = api.GetCaps(id, p.caps + 1, nullptr);
  if (greatest == -1 || least == -1 || least > greatest) return {{0, false}, {1, false}, {kLongLength, false}};
  values = {{uint32_t(least), true}, {uint32_t(greatest), true}, {uint32_t(greatest) + 1, false}};
  if (least > 0) values.emplace_back(uint32_t(least) - 1, false);
  return values;
}

// Each capability that says whether a setting is offered or available, against the status item that sets the
// setting: the capability answers non-zero exactly when the item takes it; and each capability that gives a
// setting's values, against the item: it takes exactly those values. Expectations come from driving the item on the
// model at hand: the sample, a monochrome model that offers almost nothing, and the sample with a margin switch (the
// edge corner, margin overlap, crop marks and creep margins follow that switch), with user macros in use where they
// are offered.
TEST_F(CapsTest, OfferedAndAvailableAnswersAgreeWithTheirItems) {
  ASSERT_TRUE(InstallPrinter("Mono", (SourceDir() + "/tests/fixtures/models/monochrome.dat").c_str(), nullptr,
                             ModuleDir().c_str()));
  InstallWithItem("Margin", "*OpenUI *KPD_IDC_FINISH_CHOICE_MARGIN: Boolean\n*CloseUI: *KPD_IDC_FINISH_CHOICE_MARGIN\n");
  const CapsItemPair pairs[] = {
      {42, 22, Drive::SetBack, -1},  {43, 23, Drive::SetBack, -1},  {44, 24, Drive::SetBack, -1},
      {48, 28, Drive::SetBack, -1},  {55, 35, Drive::SetBack, -1},  {60, 38, Drive::SetBack, -1},
      {69, 45, Drive::SetBack, -1},  {72, 48, Drive::SetBack, -1},  {73, 49, Drive::SetBack, -1},
      {80, 52, Drive::SetBack, -1},  {81, 53, Drive::SetBack, -1},  {82, 54, Drive::Get, -1},
      {84, 55, Drive::Get, -1},      {87, 57, Drive::SetBack, -1},  {88, 58, Drive::SetBack, 4},
      {97, 65, Drive::SetBack, 4},   {98, 66, Drive::SetBack, -1},  {101, 28, Drive::Layout, 12},
      {102, 28, Drive::Layout, 16},  {108, 68, Drive::SetBack, 28}, {110, 69, Drive::SetBack, -1},
      {111, 70, Drive::SetBack, 4},  {112, 71, Drive::SetBack, -1}, {117, 72, Drive::SetBack, -1},
      {119, 74, Drive::SetBack, -1}, {121, 76, Drive::SetBack, -1}, {122, 77, Drive::SetBack, -1},
      {123, 78, Drive::SetBack, -1}, {257, 257, Drive::SetBack, -1}, {276, 265, Drive::SetBack, -1},
      {280, 268, Drive::SetBack, -1},
  };
  const CapsValuesPair values[] = {
      {109, false, 68, 4},  // corner positions
      {113, true, 71, 4},   // inside creep margin
      {115, true, 71, 8},   // outside creep margin
  };
  for (const char* printer : {"Office", "Mono", "Margin"}) {
    const uint32_t id = Open(16, printer);
    // A printer offering user macros takes the colour items only while user macros are in use (else last error
    // 1000, whatever the item's capability says): they are put in use with the interface's own quality set.
    if (api_.GetCaps(id, 270, nullptr) > 0) {
      exc::records::SwitchRecord macros{1, 0, 0, 160, {}, 1};
      ASSERT_EQ(api_.SetStatus(id, 262, &macros, nullptr, 0), 0) << printer << ": " << api_.GetLastError(id);
    }
    for (const CapsItemPair& p : pairs) {
      const int32_t answer = api_.GetCaps(id, p.caps, nullptr);
      const bool offered = answer != 0 && answer != -1;
      EXPECT_EQ(TakesWhatItsCapabilitySpeaksOf(api_, id, p), offered)
          << printer << ": capability " << p.caps << " answers " << answer << ", item " << p.item;
    }
    for (const CapsValuesPair& p : values) {
      const std::vector<uint32_t> listed = p.range ? std::vector<uint32_t>{} : List(id, p.caps);
      for (const auto& [value, taken] : ValuesToTry(api_, id, p, listed))
        EXPECT_EQ(TakesValue(api_, id, p, value), taken)
            << printer << ": capability " << p.caps << " and item " << p.item << " with " << value;
    }
  }
}

// The margin and shift items with ranges that start above 0, in 1/1200 inch (600 is 12.7 mm); each item's default
// inside its range.
constexpr char kLengthItemsModel[] =
    "*OpenUI *KPD_IDC_MARGIN_EDIT_FACE_MM: Numeric\n*NumericValue: 0 \"0 600 600 3000 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_MARGIN_EDIT_FACE_MM\n"
    "*OpenUI *KPD_IDC_MARGIN_EDIT_BACK_MM: Numeric\n*NumericValue: 0 \"0 1200 1200 2400 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_MARGIN_EDIT_BACK_MM\n"
    "*OpenUI *KPD_IDC_MARGIN_EDIT_MARGIN: Numeric\n*NumericValue: 0 \"0 0 -1200 1800 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_MARGIN_EDIT_MARGIN\n"
    "*OpenUI *KPD_IDC_MARGIN_EDIT_MARGIN_TB: Numeric\n*NumericValue: 0 \"0 1800 1800 3600 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_MARGIN_EDIT_MARGIN_TB\n";

// Each length range answers its item's bounds in 0.1 mm, the maximum before the minimum, the first setting before
// the second: odd then even page margins, shift X then Y.
TEST_F(CapsTest, LengthRangesAnswerTheirItemsBoundsMaximumFirst) {
  InstallWithItem("Lengths", kLengthItemsModel);
  const uint32_t id = Open(16, "Lengths");
  const struct {
    uint32_t caps;
    int32_t tenths;
  } cases[] = {
      {26, 635}, {27, 127},   // odd page margin: 3000 and 600
      {28, 508}, {29, 254},   // even page margin: 2400 and 1200
      {35, 381}, {36, -254},  // shift X: 1800 and -1200
      {37, 762}, {38, 381},   // shift Y: 3600 and 1800
  };
  for (const auto& c : cases) EXPECT_EQ(api_.GetCaps(id, c.caps, nullptr), c.tenths) << "capability " << c.caps;
}

// A capability gated on its setting's item answers 0 where the model has no enabled item for it: the saturation,
// colour-balance and fold settings, which no model item holds, and on the monochrome model the print and balance
// macros it lacks; where the item is there it answers from it.
TEST_F(CapsTest, GatedCapabilitiesAnswerZeroWithoutTheirSettingsItem) {
  ASSERT_TRUE(InstallPrinter("Mono", (SourceDir() + "/tests/fixtures/models/monochrome.dat").c_str(), nullptr,
                             ModuleDir().c_str()));
  const struct {
    const char* printer;
    uint32_t caps;
    int32_t answer;
  } cases[] = {
      {"Office", 262, 0}, {"Office", 263, 0}, {"Office", 264, 0}, {"Office", 265, 0}, {"Office", 75, 0},
      {"Mono", 266, 0},   {"Mono", 268, 0},
      {"Office", 266, 4}, {"Office", 268, 2},  // the sample's print macros and balance macros
  };
  for (const auto& c : cases) {
    const uint32_t id = Open(16, c.printer);
    EXPECT_EQ(api_.GetCaps(id, c.caps, nullptr), c.answer) << c.printer << ": capability " << c.caps;
  }
}

}  // namespace
}  // namespace hlcs::test
