// The rows of each record block, listed once per session for the walks that visit one block.
#include "record/block_rows.h"

#include "base/memory.h"
#include "record/descriptor.h"
#include "record/session.h"

namespace hlcs::core {

namespace {

// BuildBlockRows - the row indexes from `firstIndex` on that `keep` passes, grouped by block and ascending in each
// group (a counting sort on the type word's block bits), then all of them in row order; the group starts go to
// w->blockRowStart, the last group being the rows of every block.
bool BuildBlockRows(SettingsSession* s, int firstIndex, BlockRowFilter keep) {
  SessionWorkArea* w = s->work;
  // The array stays with the session once made, so that a list in use is never freed under its walk.
  if (!w->blockRows) w->blockRows = static_cast<uint16_t*>(AllocZero(sizeof(uint16_t) * 2 * kSettingCount));
  uint16_t* rows = w->blockRows;
  if (!rows) return false;
  int count[kRecordBlocks] = {};
  for (int i = firstIndex; i < kSettingCount; ++i)
    if (keep(s->rows[i])) ++count[s->rows[i].Block()];
  int next[kRecordBlocks];
  int start = 0;
  for (int b = 0; b < kRecordBlocks; ++b) {
    w->blockRowStart[b] = static_cast<uint16_t>(start);
    next[b] = start;
    start += count[b];
  }
  w->blockRowStart[kRecordBlocks] = static_cast<uint16_t>(start);
  w->blockRowStart[kRecordBlocks + 1] = static_cast<uint16_t>(2 * start);
  int every = start;
  for (int i = firstIndex; i < kSettingCount; ++i)
    if (keep(s->rows[i])) {
      rows[next[s->rows[i].Block()]++] = static_cast<uint16_t>(i);
      rows[every++] = static_cast<uint16_t>(i);
    }
  w->blockRowsFirst = firstIndex;
  w->blockRowsFilter = keep;
  return true;
}

}  // namespace

BlockRowList RowsOfBlock(SettingsSession* s, int block, int firstIndex, BlockRowFilter keep) {
  if (!s || !s->work || !s->rows || !keep || block < 0 || block > kEveryRecordBlock || firstIndex < 0 ||
      firstIndex > kSettingCount)
    return {nullptr, 0};
  SessionWorkArea* w = s->work;
  const bool current = w->blockRows && w->blockRowsFirst == firstIndex && w->blockRowsFilter == keep;
  if (!current && !BuildBlockRows(s, firstIndex, keep)) return {nullptr, 0};
  return {w->blockRows + w->blockRowStart[block], w->blockRowStart[block + 1] - w->blockRowStart[block]};
}

void DropBlockRows(SettingsSession* s) {
  if (!s || !s->work) return;
  s->work->blockRowsFirst = -1;  // rebuilt by the next RowsOfBlock
}

}  // namespace hlcs::core
