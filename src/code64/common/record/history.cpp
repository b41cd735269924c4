// The three-deep settings history and the descriptor snapshot of a session.
#include "record/history.h"

#include <cstring>

#include "base/memory.h"
#include "record/block_rows.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/session.h"

namespace hlcs::core {

namespace {

// A flat copy: list pointers held in the record are copied as pointers, so two records can then
// name the same table.
void CopyRecord(SettingsRecord* to, const SettingsRecord* from) { std::memcpy(to, from, sizeof(SettingsRecord)); }

}  // namespace

// Allocates the history records on first use. If one allocation fails, those already made stay in
// place and the next call fills only the gaps.
bool EnsureSettingsHistory(SettingsSession* s) {
  if (!s || !s->work || !s->record) return false;
  for (auto*& h : s->work->history)
    if (!h && !(h = AllocRecord())) return false;
  return true;
}

// Shifts from the oldest end, so no slot is overwritten before it has been copied. With slots A,
// B, C and current record D, the result is D, A, B, and C is lost.
void PushSettingsHistory(SettingsSession* s) {
  if (!EnsureSettingsHistory(s)) return;
  SessionWorkArea* w = s->work;
  CopyRecord(w->history[2], w->history[1]);
  w->historyChange[2] = w->historyChange[1];
  CopyRecord(w->history[1], w->history[0]);
  w->historyChange[1] = w->historyChange[0];
  CopyRecord(w->history[0], s->record);
  w->historyChange[0] = w->changeWord;
  NotifyModules(s, ModuleEvent::HistoryPushed, nullptr);
}

// With restore 1 the newest entry becomes the current record; any other value just drops it.
// Either way the slots move down and the last one stays: D, A, B becomes A, B, B.
void PopSettingsHistory(SettingsSession* s, int restore) {
  if (!EnsureSettingsHistory(s)) return;
  SessionWorkArea* w = s->work;
  const int fontSlot = ListSlotIndex(Setting::pdmFontTable);
  if (restore == 1) {
    // The record's font table is freed only when slot 0 points at the table the editor displaced:
    // the restored record then owns that table again, and the newer one would leak.
    if (w->fontSubstList && LoadListSlot(w->history[0], fontSlot) == w->fontSubstList) {
      // Must be read before the record is overwritten below, or the pointer to the newer table
      // would be lost.
      void* current = LoadListSlot(s->record, fontSlot);
      if (current != w->fontSubstList) FreeMem(current);
      w->fontSubstList = nullptr;
      w->fontSubstTaken = 0;
    }
    CopyRecord(s->record, w->history[0]);
    w->changeWord = w->historyChange[0];
    w->dirty = 0;
    // Clears the two lowest flag bits of each row along with dirty; the other bits keep their
    // values.
    if (s->rows)
      for (int i = 0; i < kSettingCount; ++i) s->rows[i].flags &= static_cast<uint16_t>(~3u);
    NotifyModules(s, ModuleEvent::HistoryRestored, nullptr);
  } else if (w->fontSubstList) {
    // Nothing is restored, so the displaced table is freed here. Slot 0 may still hold its
    // address, but the copy below overwrites that.
    FreeMem(w->fontSubstList);
    w->fontSubstList = nullptr;
    w->fontSubstTaken = 0;
  }
  CopyRecord(w->history[0], w->history[1]);
  w->historyChange[0] = w->historyChange[1];
  CopyRecord(w->history[1], w->history[2]);
  w->historyChange[1] = w->historyChange[2];
}

// The caller owns the result and hands it to RestoreDescriptors. Pointers inside the rows are
// shared, not duplicated. If the row array cannot be allocated, the snapshot still comes back,
// with null rows.
DescriptorSnapshot* SnapshotDescriptors(const SettingsSession* s) {
  if (!s || !s->rows) return nullptr;
  auto* snap = static_cast<DescriptorSnapshot*>(AllocZero(sizeof(DescriptorSnapshot)));
  if (!snap) return nullptr;
  snap->count = kSettingCount;
  snap->rows = static_cast<SettingRow*>(AllocZero(sizeof(SettingRow) * kSettingCount));
  if (snap->rows) std::memcpy(snap->rows, s->rows, sizeof(SettingRow) * kSettingCount);
  return snap;
}

// Uses up the snapshot: it is freed even when the session is null or has no rows, so it must not
// be used again.
void RestoreDescriptors(SettingsSession* s, DescriptorSnapshot* snapshot) {
  if (!snapshot) return;
  if (snapshot->rows && s && s->rows) {
    std::memcpy(s->rows, snapshot->rows, sizeof(SettingRow) * kSettingCount);
    DropBlockRows(s);  // the restored rows may name other blocks
  }
  FreeMem(snapshot->rows);
  FreeMem(snapshot);
}

}  // namespace hlcs::core
