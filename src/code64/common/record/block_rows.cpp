// The rows of each record block, listed once per session for the walks that visit one block.
#include "record/block_rows.h"

#include <cstring>
#include <mutex>

#include "base/memory.h"
#include "record/descriptor.h"
#include "record/session.h"

namespace hlcs::core {

namespace {

// The lists of one row set: the grouped indexes (2 x kSettingCount entries) and the group starts.
struct ListStarts {
  uint16_t start[kRecordBlocks + 2];
};

// ListRows - the row indexes of `rows` from `firstIndex` on that `keep` passes, grouped by block and ascending in
// each group (a counting sort on the type word's block bits), then all of them in row order as the last group.
void ListRows(const SettingRow* rows, int firstIndex, BlockRowFilter keep, uint16_t* out, ListStarts* starts) {
  int count[kRecordBlocks] = {};
  for (int i = firstIndex; i < kSettingCount; ++i)
    if (keep(rows[i])) ++count[rows[i].Block()];
  int next[kRecordBlocks];
  int start = 0;
  for (int b = 0; b < kRecordBlocks; ++b) {
    starts->start[b] = static_cast<uint16_t>(start);
    next[b] = start;
    start += count[b];
  }
  starts->start[kRecordBlocks] = static_cast<uint16_t>(start);
  starts->start[kRecordBlocks + 1] = static_cast<uint16_t>(2 * start);
  int every = start;
  for (int i = firstIndex; i < kSettingCount; ++i)
    if (keep(rows[i])) {
      out[next[rows[i].Block()]++] = static_cast<uint16_t>(i);
      out[every++] = static_cast<uint16_t>(i);
    }
}

// The template rows' lists for the last first index and filter asked, made once a process for each.
struct TemplateLists {
  std::mutex lock;
  bool made = false;
  int first = 0;
  BlockRowFilter keep = nullptr;
  ListStarts starts{};
  uint16_t rows[2 * kSettingCount];
};

// CopyTemplateLists - the template rows' lists for `firstIndex` and `keep` into `out`.
void CopyTemplateLists(int firstIndex, BlockRowFilter keep, uint16_t* out, ListStarts* starts) {
  static TemplateLists lists;
  std::lock_guard<std::mutex> hold(lists.lock);
  if (!lists.made || lists.first != firstIndex || lists.keep != keep) {
    ListRows(SettingRowTemplate(), firstIndex, keep, lists.rows, &lists.starts);
    lists.made = true;
    lists.first = firstIndex;
    lists.keep = keep;
  }
  *starts = lists.starts;
  std::memcpy(out, lists.rows, sizeof(uint16_t) * lists.starts.start[kRecordBlocks + 1]);
}

// BuildBlockRows - the session's lists (ListRows), copied from the template's while its rows are as made.
bool BuildBlockRows(SettingsSession* s, int firstIndex, BlockRowFilter keep) {
  SessionWorkArea* w = s->work;
  // The array stays with the session once made, so that a list in use is never freed under its walk.
  if (!w->blockRows) w->blockRows = static_cast<uint16_t*>(AllocZero(sizeof(uint16_t) * 2 * kSettingCount));
  if (!w->blockRows) return false;
  ListStarts starts;
  if (w->rowsAsTemplate) CopyTemplateLists(firstIndex, keep, w->blockRows, &starts);
  else ListRows(s->rows, firstIndex, keep, w->blockRows, &starts);
  static_assert(sizeof starts.start == sizeof w->blockRowStart);
  std::memcpy(w->blockRowStart, starts.start, sizeof starts.start);
  w->blockRowsFirst = firstIndex;
  w->blockRowsFilter = keep;
  return true;
}

}  // namespace

const SettingRow* SettingRowTemplate() {
  static const SettingRow* const rows = [] {
    static SettingRow table[kSettingCount];
    for (int i = 0; i < kSettingCount; ++i) {
      const SettingDescriptor& d = kSettingTable[i];
      table[i] = SettingRow{&d, d.TypeWord(), static_cast<uint16_t>((d.group & 0xff) << 2), d.store, d.valueName, 0,
                            d.offset, d.codes};
    }
    return table;
  }();
  return rows;
}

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
  s->work->blockRowsFirst = -1;  // rebuilt by the next RowsOfBlock, from the session's own rows
  s->work->rowsAsTemplate = 0;
}

}  // namespace hlcs::core
