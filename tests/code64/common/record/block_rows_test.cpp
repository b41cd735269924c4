// The per-block row lists: the rows of a block that a filter passes, in row order, as a walk of every row finds them.
#include <gtest/gtest.h>

#include <vector>

#include "printer_fixture.h"
#include "record/block_rows.h"
#include "record/descriptor.h"
#include "record/history.h"
#include "record/session.h"

namespace hlcs::test {
namespace {

using namespace core;

bool EveryRow(const SettingRow&) { return true; }
// Passes only part of the rows, so a list built for one filter and handed out for the other shows
// up as a mismatch.
bool EvenStoreKinds(const SettingRow& row) { return row.storeKind % 2 == 0; }

// The reference answer: tests each index from first upward, so the result ascends, and first ==
// kSettingCount gives an empty vector.
std::vector<int> EveryRowWalk(const SettingsSession* s, int block, int first, BlockRowFilter keep) {
  std::vector<int> rows;
  for (int i = first; i < kSettingCount; ++i)
    if ((block == kEveryRecordBlock || static_cast<int>(s->rows[i].Block()) == block) && keep(s->rows[i]))
      rows.push_back(i);
  return rows;
}

// Null rows fail here even when nothing matches: an empty list still needs a pointer, since null
// marks refused arguments.
std::vector<int> Listed(SettingsSession* s, int block, int first, BlockRowFilter keep) {
  BlockRowList list = RowsOfBlock(s, block, first, keep);
  EXPECT_NE(list.rows, nullptr);
  return list.rows ? std::vector<int>(list.rows, list.rows + list.count) : std::vector<int>{};
}

void ExpectListsAsWalks(SettingsSession* s, int first, BlockRowFilter keep = EveryRow) {
  for (int block = 0; block <= kEveryRecordBlock; ++block)
    EXPECT_EQ(Listed(s, block, first, keep), EveryRowWalk(s, block, first, keep))
        << "block " << block << " from " << first;
}

TEST_F(PrinterTest, TheBlockListsHoldTheRowsAWalkOfEveryRowFinds) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(s, nullptr);
  const int machineId = SettingIndex(Setting::pdmMachineID);
  // machineId comes twice, with another start between, to catch an answer left over from a
  // different start.
  for (int first : {0, machineId, kSettingCount, machineId}) ExpectListsAsWalks(s, first);
  ExpectListsAsWalks(s, machineId, EvenStoreKinds);
  ExpectListsAsWalks(s, machineId);
  EXPECT_EQ(RowsOfBlock(s, kEveryRecordBlock + 1, 0, EveryRow).rows, nullptr);
  EXPECT_EQ(RowsOfBlock(s, -1, 0, EveryRow).rows, nullptr);
  EXPECT_EQ(RowsOfBlock(s, 0, 0, nullptr).rows, nullptr);

  // Rows moved to other blocks, as the sheets' aliases and descriptor restores move them.
  DescriptorSnapshot* snap = SnapshotDescriptors(s);
  ASSERT_NE(snap, nullptr);
  // The block sits in the top two bits of typeWord; the mask keeps the other 30. Block 1 becomes 2
  // (0x80000000), and block 3 wraps to 0.
  for (int i : {machineId, machineId + 1, kSettingCount / 2, kSettingCount - 1})
    snap->rows[i].typeWord = (snap->rows[i].typeWord & 0x3fffffffu) | ((s->rows[i].Block() + 1) % 4u << 30);
  RestoreDescriptors(s, snap);
  // This start was listed before the move, so stale lists would still show the rows under their
  // old blocks.
  ExpectListsAsWalks(s, machineId);
  ExpectListsAsWalks(s, 0);
}

}  // namespace
}  // namespace hlcs::test
