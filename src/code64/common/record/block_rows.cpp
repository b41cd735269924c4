// The rows of each record block, listed once per session for the walks that visit one block.
#include "record/block_rows.h"

#include <cstring>
#include <forward_list>
#include <mutex>
#include <new>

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

// The template rows' lists of one first index and filter, made once a process and read by every session whose rows
// are as made; never changed once made.
struct TemplateLists {
  int first = 0;
  BlockRowFilter keep = nullptr;
  ListStarts starts{};
  uint16_t rows[2 * kSettingCount];
};

// SharedTemplateLists - the template rows' lists for `firstIndex` and `keep`, made on the first ask of the pair
// (the walks ask few pairs: each is a first index and a filter function of the code); nullptr when memory runs out.
const TemplateLists* SharedTemplateLists(int firstIndex, BlockRowFilter keep) {
  static std::mutex lock;
  static std::forward_list<TemplateLists> lists;
  std::lock_guard<std::mutex> hold(lock);
  for (const TemplateLists& l : lists)
    if (l.first == firstIndex && l.keep == keep) return &l;
  try {
    TemplateLists& l = lists.emplace_front();
    ListRows(SettingRowTemplate(), firstIndex, keep, l.rows, &l.starts);
    l.first = firstIndex;
    l.keep = keep;
    return &l;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// BuildBlockRows - the session's lists (ListRows): the template's while its rows are as made, else its own.
bool BuildBlockRows(SettingsSession* s, int firstIndex, BlockRowFilter keep) {
  SessionWorkArea* w = s->work;
  ListStarts starts;
  const TemplateLists* shared =
      w->rowsAsTemplate && (!w->blockRows || w->blockRowsShared) ? SharedTemplateLists(firstIndex, keep) : nullptr;
  if (shared) {
    w->blockRows = const_cast<uint16_t*>(shared->rows);
    w->blockRowsShared = true;
    starts = shared->starts;
  } else {
    // The session's own array stays with it once made, so that a list in use is never freed under its walk.
    if (w->blockRowsShared) {
      w->blockRows = nullptr;
      w->blockRowsShared = false;
    }
    if (!w->blockRows) w->blockRows = static_cast<uint16_t*>(AllocZero(sizeof(uint16_t) * 2 * kSettingCount));
    if (!w->blockRows) return false;
    ListRows(s->rows, firstIndex, keep, w->blockRows, &starts);
  }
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
      table[i] = SettingRow{.desc = &d,
                            .valueName = d.valueName,
                            .codes = d.codes,
                            .typeWord = d.TypeWord(),
                            .changeGroups = 0,
                            .offset = d.offset,
                            .flags = static_cast<uint16_t>((d.group & 0xff) << 2),
                            .storeKind = d.store};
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
