// The per-setting repair table for settings the model does not describe, and the driver that walks it.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

enum : int { kRepairDefaults = 1, kRepairMerge = 2 };

// Handler kinds of the repair table (rules/tables/repair_rows.def).
enum class RepairKind : uint8_t {
  None,             // no handler: the row is walked and skipped
  Common,           // a merge keeps a value of the setting's allowed list, else the default
  Always,           // the default, in both kinds
  MachineId,        // keeps the template's machine id, else the session's
  PresetNo,         // keeps 0-127 or a low byte of 255, else the default
  DstResolution,    // keeps the allowed list, else dmPrintQuality when accepted, else the model information's default
  OutPaper,         // keeps a standard paper code or the source paper, else the source paper
  AnyTray,          // a merge keeps any value, building writes the default
  Scale,            // keeps 20-400, else the default
  Margin,           // keeps at most 50 mm in dots at pdmDstResolutionW, else the default
  FontPoint,        // keeps 6-100, else the default
  Ignore,           // does nothing
  InputTray,        // keeps the tray codes of dmDefaultSource's fixed test, else the default
  ColourAdjust,     // keeps -50 to 50, else the default
  Language,         // keeps an index of the language table, else the model information's default
  AllowedOrModel,   // keeps the allowed list, else the model information's default
  KeepAlways,       // never writes
  Gamma,            // keeps 1-9, else the default
  SeparationCycle,  // keeps 1-99, else the default
  HlcsVersion,      // the model information's value, in both kinds
};

struct RepairRow {
  uint32_t id;
  RepairKind handler;
  int32_t defaultValue;
};

constexpr int kRepairRowCount = 600;

// GetRepairTable - the kRepairRowCount rows in ascending id order, then an end row of id 0.
const RepairRow* GetRepairTable();
// FindRepairRow - the table row of a setting id, or none.
const RepairRow* FindRepairRow(uint32_t id);

// RunRepairHandler - the row's handler on its own setting with the setting's current value:
// 1 when the value was kept, 0 when a value was written or nothing was done (also for no handler).
int RunRepairHandler(SettingsSession* s, const RepairRow* row, int32_t value, int kind);
// IsValueKeptByRepair - whether a merge's repair would keep the value of a setting the model does not describe:
// 1 kept, 0 replaced, -1 when no handler decides (no row, or a row of kind None, Ignore or KeepAlways). Writes nothing.
int IsValueKeptByRepair(SettingsSession* s, uint32_t id, int32_t value);

// RepairInvalidSettings - for each table row whose setting the model does not describe (ValidateSetting
// answers 2), the row's handler keeps or replaces the value. kind 1 after building defaults, 2 after a merge.
// The walk works on record (the session's current record when none) and validates every setting it reads.
// Rows whose step can do nothing for the session's model image (no setting row, a handler that never writes for a
// setting without a model key, a key without an item) are passed over; the rows that can act are listed once per
// model image.
void RepairInvalidSettings(SettingsSession* s, SettingsRecord* record, int kind);
// RepairInvalidSettingsEveryRow - the same walk taking every table row, without the list.
void RepairInvalidSettingsEveryRow(SettingsSession* s, SettingsRecord* record, int kind);

}  // namespace hlcs::core
