// The three-deep settings history of a session and the snapshot of its descriptor rows.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;
struct SettingRow;

// EnsureSettingsHistory - the three history slots, made zero-filled on the session's first use of them; false
// without a current record or memory.
bool EnsureSettingsHistory(SettingsSession* s);
// PushSettingsHistory - shifts the three history slots down and keeps the current record in slot 0 (event
// HistoryPushed).
void PushSettingsHistory(SettingsSession* s);
// PopSettingsHistory - with restore, slot 0 becomes the current record (event HistoryRestored); slots 1 and 2 move up.
void PopSettingsHistory(SettingsSession* s, int restore);

// A copy of the session's descriptor rows.
struct DescriptorSnapshot {
  uint64_t count;
  SettingRow* rows;
};
static_assert(sizeof(DescriptorSnapshot) == 16);
DescriptorSnapshot* SnapshotDescriptors(const SettingsSession* s);
// RestoreDescriptors - copies the rows back (when the snapshot has them) and frees the snapshot.
void RestoreDescriptors(SettingsSession* s, DescriptorSnapshot* snapshot);

}  // namespace hlcs::core
