// hlcsexc's capabilities through HLCSDrvGetCaps: rows by version, the answering protocol and the list forms.
#include <algorithm>
#include <cstring>
#include <set>

#include "exc_fixture.h"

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

}  // namespace
}  // namespace hlcs::test
