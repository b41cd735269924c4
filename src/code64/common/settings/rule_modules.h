// The session's option-rule modules, the event and command walks, build and model features, the settings history.
#pragma once

#include <cstdint>

#include "settings/session.h"

namespace hlcs::core {

// One option-rule module: its per-session data block and its handlers.
struct RuleModule {
  uint64_t dataSize;
  void* data;
  int (*command)(SettingsSession* s, uint16_t command, void* data);
  void* dialog;  // the user-interface library's page procedure slot; not called by the core
  int (*event)(SettingsSession* s, int event, void* parameter, void* data);
};

// The session's copy of the module rows, in table order.
struct RuleModuleList {
  RuleModule* rows;
  int32_t count;
};

// GetRuleModuleTable - the static table of the ten module rows; count receives 10.
const RuleModule* GetRuleModuleTable(int* count);

// InitRuleModules - builds the session's list (each row with its zero-filled data block), then raises event SetUp.
// When an allocation fails the list stays absent and every later walk does nothing.
void InitRuleModules(SettingsSession* s);
// FreeRuleModules - raises event Release, then frees the data blocks, the rows and the list.
void FreeRuleModules(SettingsSession* s);
// NotifyModules - calls the event handlers in table order until one answers non-zero; answers the module count.
int NotifyModules(SettingsSession* s, int event, void* parameter);
// SendModuleCommand - the same walk over the command handlers; answers the module count.
int SendModuleCommand(SettingsSession* s, uint16_t command);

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
