// Option value lists: condition chains, lock overrides, the N-up lock, and the capacity protocol.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "hlcs/platform_test.h"
#include "record/access.h"
#include "record/exc_tables.h"
#include "record/setting_ids.h"
#include "rules/option_lists.h"
#include "session_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

class OptionLists : public SysRootTest {
 protected:
  void SetUp() override {
    SysRootTest::SetUp();
    ASSERT_TRUE(s_.get() && s_->record);
  }
  SettingsSession* s() { return s_.get(); }
  void Set(std::initializer_list<std::pair<uint32_t, uint64_t>> values) {
    for (auto [id, v] : values) SetSetting(s(), id, v);
  }
  std::vector<int32_t> Values(uint32_t item, int leaveOut = 0) {
    int32_t values[64];
    uint32_t count = 0;
    EXPECT_EQ(ListOptionValuesEx(s(), item, 64, values, &count, leaveOut), kListDone);
    return std::vector<int32_t>(values, values + count);
  }
  std::string Names(uint32_t item) {
    char buffer[512];
    uint32_t size = 0;
    EXPECT_EQ(ListOptionNames(s(), item, sizeof buffer, buffer, &size), kListDone);
    return std::string(buffer, size);
  }
  RecordSession s_;
};

using V = std::vector<int32_t>;

TEST_F(OptionLists, ValuesFollowTheirConditions) {
  EXPECT_EQ(Values(Setting::dmDefaultSource), (V{7, 1, 3, 2, 256, 4}));
  Set({{Setting::pdmSourceOptionTypeLCT1, 1}});
  EXPECT_EQ(Values(Setting::dmDefaultSource), (V{7, 1, 3, 2, 256, 11, 4}));
  // A single-cell condition on the finisher; two cells joined by link 0 hold when either holds.
  EXPECT_EQ(Values(Setting::pdmStapleType), (V{0}));
  Set({{Setting::pdmOutputOption2TypeFinMF, 1}});
  EXPECT_EQ(Values(Setting::pdmStapleType), (V{34, 33, 65, 67, 66, 68, 50, 49, 0}));
  EXPECT_EQ(Values(Setting::pdmStapleType, 1), (V{34, 33, 65, 67, 66, 68, 50, 49}));  // "OFF" left out
  Set({{Setting::pdmOutputOption2TypeFinMF, 0}, {Setting::pdmOutputOption2TypeFin50, 1}});
  EXPECT_EQ(Values(Setting::pdmStapleType), (V{34, 33, 65, 67, 66, 50, 49, 0}));  // booklet needs MF
  // Every value conditioned and none holding: done, with count 0.
  EXPECT_EQ(Values(Setting::pdmNUPLine), V{});
}

TEST_F(OptionLists, ALockNarrowsTheItemToItsLockedValue) {
  Set({{Setting::pdmLock000InfoBitTray, 1}, {Setting::wdmLock001Info, 3}});
  EXPECT_EQ(Values(Setting::dmDefaultSource), (V{3}));
  // The names answer by conditions alone: the lock override narrows the values only.
  EXPECT_EQ(Names(Setting::dmDefaultSource), std::string("ALL\0TRAY1\0TRAY2\0TRAY3\0TRAY4\0MANUAL\0\0", 36));
  // A locked value the list lacks leaves the list as it is.
  Set({{Setting::wdmLock001Info, 99}});
  EXPECT_EQ(Values(Setting::dmDefaultSource), (V{7, 1, 3, 2, 256, 4}));
  // The lock bit alone decides; the lock of another item does not narrow this one.
  Set({{Setting::pdmLock000InfoBitTray, 0}, {Setting::pdmLock000InfoBitDuplex, 1}, {Setting::wdmLock005Info, 0}});
  EXPECT_EQ(Values(Setting::dmDefaultSource).size(), 6u);
  EXPECT_EQ(Values(Setting::pdmFuncSelectDuplex), (V{0}));
}

TEST_F(OptionLists, TheNupKindLockKeepsTheValuesOfThatKind) {
  const V all{1, 2, 3, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102, 0};
  EXPECT_EQ(Values(Setting::pdmNUPType), all);
  Set({{Setting::wdmLock003Info, 2}});
  EXPECT_EQ(Values(Setting::pdmNUPType), all);  // no lock bit
  Set({{Setting::pdmLock000InfoBitNupKind, 1}});
  EXPECT_EQ(Values(Setting::pdmNUPType), (V{33, 37, 34, 38}));
  Set({{Setting::pdmLock000InfoBitNupKindAll, 1}});
  EXPECT_EQ(Values(Setting::pdmNUPType), V(all.begin(), all.end() - 1));  // only "off" goes
  // Other rows pass, and a value without links passes.
  const ExcOptionRow* duplex = FindExcOptionById(s(), Setting::pdmFuncSelectDuplex, kExcUseCommand);
  ASSERT_NE(duplex, nullptr);
  EXPECT_EQ(CheckNupTypeLock(s(), duplex, &duplex->values->entries[1]), 1);
  const ExcOptionRow* nup = FindExcOptionById(s(), Setting::pdmNUPType, kExcUseCommand);
  ASSERT_NE(nup, nullptr);
  ExcValueEntry bare = nup->values->entries[0];
  bare.links = nullptr;
  Set({{Setting::pdmLock000InfoBitNupKindAll, 0}});
  EXPECT_EQ(CheckNupTypeLock(s(), nup, &bare), 1);
  EXPECT_EQ(CheckNupTypeLock(s(), nup, &nup->values->entries[0]), 0);
}

TEST_F(OptionLists, CapacityProtocol) {
  int32_t values[8];
  uint32_t count = 99;
  std::memset(values, 0x5a, sizeof values);
  // One short: too small, the count reported, nothing written; no buffer: the same.
  EXPECT_EQ(ListOptionValues(s(), Setting::dmDefaultSource, 5, values, &count), kListTooSmall);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(values[0], 0x5a5a5a5a);
  EXPECT_EQ(ListOptionValues(s(), Setting::dmDefaultSource, 0, nullptr, &count), kListTooSmall);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(ListOptionValues(s(), Setting::dmDefaultSource, 6, values, &count), kListDone);
  EXPECT_EQ(values[5], 4);
  // Items without a row, or whose row the caller's mask does not reach: done with nothing.
  for (uint32_t item : {0u, 9999u, static_cast<uint32_t>(Setting::pdmTray1Paper)}) {
    count = 99;
    EXPECT_EQ(ListOptionValues(s(), item, 8, values, &count), kListDone) << item;
    EXPECT_EQ(count, 0u) << item;
  }
  // No memory for the list.
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(ListOptionValues(s(), Setting::dmDefaultSource, 8, values, &count), kListNoMemory);
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(ListOptionNames(s(), Setting::dmDefaultSource, 8, reinterpret_cast<char*>(values), &count), kListNoMemory);
  HlcsFailAllocations(0, 0);
}

TEST_F(OptionLists, NamesEndEachWithAZeroAndOneMore) {
  EXPECT_EQ(Names(Setting::pdmFuncSelectDuplex), std::string("ON\0OFF\0\0", 8));
  char buffer[8];
  uint32_t size = 0;
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ListOptionNames(s(), Setting::pdmFuncSelectDuplex, 7, buffer, &size), kListTooSmall);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(ListOptionNames(s(), Setting::pdmFuncSelectDuplex, 8, nullptr, &size), kListTooSmall);
  // Nothing selectable: done, size 0, buffer untouched.
  EXPECT_EQ(ListOptionNames(s(), Setting::pdmNUPLine, 8, buffer, &size), kListDone);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(buffer[0], 'x');
  // Names reach the rows of mask 2 too; values do not.
  Set({{Setting::pdmOutputOption2TypeFin50, 1}});
  EXPECT_EQ(Names(Setting::pdmPunchType), std::string("TOP\0RIGHT\0LEFT\0OFF\0\0", 20));
}

// Chains written as {setting, value, link} cells, linked in order.
struct Chain {
  explicit Chain(std::initializer_list<ExcCell> list) : cells(list) {
    for (size_t i = 0; i + 1 < cells.size(); ++i) cells[i].next = &cells[i + 1];
  }
  const ExcCell* head() const { return cells.empty() ? nullptr : cells.data(); }
  std::vector<ExcCell> cells;
};
ExcCell Cell(uint16_t id, uint32_t value, uint32_t link) { return ExcCell{nullptr, link, id, value}; }

TEST_F(OptionLists, ConditionChains) {
  constexpr uint16_t a = Setting::pdmFuncSelectDuplex, b = Setting::pdmFuncSelectStaple, c = Setting::pdmFuncSelectPunch;
  Set({{a, 1}, {b, 0}, {c, 1}});
  struct Case {
    const char* what;
    Chain chain;
    int expect;
  } cases[] = {
      {"empty", Chain{}, 1},
      {"one holding", Chain{Cell(a, 1, 0)}, 1},
      {"one failing", Chain{Cell(b, 1, 0)}, 0},
      {"or: second holds", Chain{Cell(b, 1, 0), Cell(c, 1, 0)}, 1},
      {"and: both hold", Chain{Cell(a, 1, 2), Cell(c, 1, 1)}, 1},
      {"and: second fails", Chain{Cell(a, 1, 2), Cell(b, 1, 1)}, 0},
      {"and fails, next alternative holds", Chain{Cell(b, 1, 2), Cell(a, 1, 0), Cell(c, 1, 1)}, 1},
      {"clause fails without alternative", Chain{Cell(b, 1, 1), Cell(a, 1, 1)}, 0},
      // A holding cell that closes its own clause: the next clause still counts.
      {"first clause closed, second fails", Chain{Cell(a, 1, 1), Cell(b, 1, 1)}, 0},
      {"first clause closed, second holds", Chain{Cell(a, 1, 1), Cell(c, 1, 1)}, 1},
      // A holding alternative skips the rest of its clause, then the next clause counts.
      {"alternative holds, next clause fails", Chain{Cell(a, 1, 0), Cell(c, 0, 2), Cell(c, 0, 1), Cell(b, 1, 1)}, 0},
      {"alternative holds, next clause holds", Chain{Cell(a, 1, 0), Cell(c, 0, 1), Cell(b, 0, 1)}, 1},
  };
  for (const auto& k : cases) EXPECT_EQ(MatchValueConditions(s(), k.chain.head()), k.expect) << k.what;
}

TEST_F(OptionLists, DeviceConditionsReadTheOptionSupportWindows) {
  const uint16_t fin = Setting::pdmOutputOption2TypeFinMF;
  const uint32_t support = Setting::pdmOutOption2SupportFin3000NA2 + (fin - Setting::pdmOutputOption2TypeFin3000NA2);
  Chain chain{Cell(fin, 1, 1)};
  Set({{fin, 1}});
  EXPECT_EQ(MatchValueConditions(s(), chain.head()), 1);
  EXPECT_EQ(CheckConditionList(s(), chain.head()), 0);
  Set({{support, 1}});
  EXPECT_EQ(CheckConditionList(s(), chain.head()), 1);
  // A cell outside every window is passed over.
  Chain outside{Cell(Setting::dmColor, 77, 1)};
  EXPECT_EQ(MatchValueConditions(s(), outside.head()), 0);
  EXPECT_EQ(CheckConditionList(s(), outside.head()), 1);
}

TEST_F(OptionLists, ATriedValueLeavesTheRecordAsItWas) {
  const ExcOptionRow* duplex = FindExcOptionById(s(), Setting::pdmFuncSelectDuplex, kExcUseCommand);
  ASSERT_NE(duplex, nullptr);
  ExcOptionRow tried = *duplex;
  tried.kindFlags |= kExcOptionTrySetting;
  // A link that cannot hold its value (a one-byte setting given 300) makes the value unselectable.
  Chain wide{Cell(Setting::pdmScaleType, 300, 0)};
  ExcValueEntry on = duplex->values->entries[0], bad = on;
  bad.links = wide.head();
  s()->work->dirty = 5;
  s()->work->changeWord = 7;
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(s()->record),
                              reinterpret_cast<uint8_t*>(s()->record) + sizeof(SettingsRecord));
  EXPECT_EQ(IsOptionValueAvailable(s(), &tried, &on), 1);
  EXPECT_EQ(IsOptionValueAvailable(s(), &tried, &bad), 0);
  EXPECT_EQ(std::memcmp(before.data(), s()->record, before.size()), 0);
  EXPECT_EQ(s()->work->dirty, 5u);
  EXPECT_EQ(s()->work->changeWord, 7u);
  EXPECT_EQ(IsOptionValueAvailable(nullptr, &tried, &on), 0);
  EXPECT_EQ(IsOptionValueAvailable(s(), nullptr, &on), 0);
}

}  // namespace
}  // namespace hlcs::test
