// The lists that depend on the model image alone are made once for an image of the process list and shared by its
// sessions, as are the block lists of rows still as made; a session of another image makes its own, alike.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "condition_fixture.h"
#include "printer_fixture.h"
#include "record/block_rows.h"
#include "record/descriptor.h"
#include "record/history.h"
#include "rules/model_lookup.h"
#include "rules/model_refresh.h"
#include "rules/repair.h"

namespace hlcs::test {
namespace {

using namespace core;

bool EveryRow(const SettingRow&) { return true; }

// The lists' contents, which a session's own lists and the shared ones must agree on.
struct Lists {
  std::vector<uint64_t> assignedBits;
  std::vector<uint16_t> assignedRows, repairRows;
  std::vector<std::pair<uint16_t, uint16_t>> indexed;  // keyword, setting id of each keyword's first item
  bool operator==(const Lists&) const = default;
};

Lists ListsOf(SettingsSession* s) {
  Lists l;
  const uint64_t* bits = AssignedSettingIds(s);
  EXPECT_NE(bits, nullptr);
  if (!bits) return l;
  l.assignedBits.assign(bits, bits + kAssignedIdLimit / 64);
  l.assignedRows.assign(s->work->assignedRows, s->work->assignedRows + s->work->assignedRowCount);
  RepairInvalidSettings(s, nullptr, kRepairMerge);
  if (s->work->repairRows) l.repairRows.assign(s->work->repairRows, s->work->repairRows + s->work->repairRowCount);
  for (ModelItemRef i = FirstModelItem(s); i; i = ItemNext(i)) {
    ModelItemRef first = nullptr;
    EXPECT_TRUE(FindIndexedItem(s, true, ItemKeyword(i), &first));
    l.indexed.emplace_back(ItemKeyword(i), ItemSettingId(first));
  }
  return l;
}

TEST_F(PrinterTest, SessionsOfOneListedImageShareItsListsAndAnswerAsOwnLists) {
  auto open = [&] {
    SettingsSession* s = CreateSettingsSession(printer_, printer_, 0, 0, kKindConstraint, 0, nullptr, nullptr);
    if (s) sessions_.push_back(s);
    return s;
  };
  SettingsSession* a = open();
  SettingsSession* b = open();
  ASSERT_TRUE(a && b && a->record && b->record);
  ASSERT_EQ(a->modelImage, b->modelImage);
  const Lists shared = ListsOf(a);
  EXPECT_EQ(ListsOf(b), shared);
  EXPECT_FALSE(shared.repairRows.empty());
  EXPECT_TRUE(a->work->assignedShared && a->work->repairRowsShared && a->work->itemIndexShared);
  EXPECT_EQ(a->work->assignedIds, b->work->assignedIds);
  EXPECT_EQ(a->work->repairRows, b->work->repairRows);
  EXPECT_EQ(a->work->itemIndex, b->work->itemIndex);

  // Rows still as made read the template's block lists; rows moved to another block list their own.
  const int machineId = SettingIndex(Setting::pdmMachineID);
  EXPECT_EQ(RowsOfBlock(a, 1, machineId, EveryRow).rows, RowsOfBlock(b, 1, machineId, EveryRow).rows);
  EXPECT_TRUE(a->work->blockRowsShared);
  RestoreDescriptors(b, SnapshotDescriptors(b));
  const BlockRowList own = RowsOfBlock(b, 1, machineId, EveryRow);
  EXPECT_NE(own.rows, RowsOfBlock(a, 1, machineId, EveryRow).rows);
  EXPECT_FALSE(b->work->blockRowsShared);
  const BlockRowList template_ = RowsOfBlock(a, 1, machineId, EveryRow);
  EXPECT_EQ(std::vector<uint16_t>(own.rows, own.rows + own.count),
            std::vector<uint16_t>(template_.rows, template_.rows + template_.count));

  // A session of the same model outside the process list makes its own lists, with the same contents.
  ModelSession outside(ReadHostFile(SampleModel()));
  ASSERT_TRUE(outside.ok());
  EXPECT_EQ(ListsOf(outside.get()), shared);
  EXPECT_FALSE(outside->work->assignedShared || outside->work->repairRowsShared || outside->work->itemIndexShared);

  // Freeing one session leaves the lists it shared whole for the other.
  DestroySettingsSession(a, CloseMode::Free);
  sessions_.erase(sessions_.begin());
  EXPECT_EQ(ListsOf(b), shared);
  EXPECT_EQ(ApplyAllItemAssignments(b), kSettingCount);
}

}  // namespace
}  // namespace hlcs::test
