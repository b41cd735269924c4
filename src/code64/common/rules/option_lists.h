// Option value lists of the application interface: the values of an option-table item selectable right now,
// their condition chains, the administrator-lock overrides, and the settings that follow a changed value.
#pragma once

#include <cstdint>

#include "record/exc_tables.h"
#include "record/session.h"

namespace hlcs::core {

// An item narrowed to its locked value while the lock bit is set.
struct LockOverrideRow {
  uint16_t itemId;  // 0: no item of its own
  uint16_t lockBit;
  uint16_t lockedValue;
  uint16_t zero;
};
const LockOverrideRow* GetLockOverrideTable();  // GetLockOverrideCount rows
int GetLockOverrideCount();                     // 8

// Answers of the list queries.
enum : int { kListDone = 0, kListTooSmall = 1, kListNoMemory = -1 };

// FindExcOptionById - the first option row whose non-zero item id is itemId, when it shares a bit with mask
// and, for a printer-option row with a condition chain of its own, that chain holds; else none.
const ExcOptionRow* FindExcOptionById(const SettingsSession* s, uint32_t itemId, uint64_t mask);

// MatchValueConditions - 1 when the chain holds on the current settings (each cell's id a setting id), else 0;
// an empty chain holds. Link 2 joins a cell to the next, 0 ends an alternative, any other link a clause.
int MatchValueConditions(const SettingsSession* s, const ExcCell* chain);
// CheckConditionList - the same evaluation with each id read through the option-support windows of the
// device configuration; a cell outside every window is passed over.
int CheckConditionList(const SettingsSession* s, const ExcCell* chain);
// CheckNupTypeLock - 0 when an N-up kind lock forbids the value of the N-up type row; 1 otherwise.
int CheckNupTypeLock(const SettingsSession* s, const ExcOptionRow* row, const ExcValueEntry* entry);
// IsOptionValueAvailable - 1 when the value is selectable now. A row tried by setting changes the current
// record while it runs and puts it back (with the dirty flag and change word) before it answers.
int IsOptionValueAvailable(SettingsSession* s, const ExcOptionRow* row, const ExcValueEntry* entry);

// ListOptionValuesEx - the selectable values of an item in table order, or the locked value alone; with
// leaveOut the entries marked to be left out are skipped. The count is reported in *count (0 for an item
// without a row or without selectable values); the values are copied when values is given and capacity
// holds them. kListDone, kListTooSmall (count still reported) or kListNoMemory.
int ListOptionValuesEx(SettingsSession* s, uint32_t itemId, uint32_t capacity, int32_t* values, uint32_t* count,
                       int leaveOut);
int ListOptionValues(SettingsSession* s, uint32_t itemId, uint32_t capacity, int32_t* values, uint32_t* count);
// ListOptionNames - the names of the selectable values, each ended by a zero byte, and one more zero byte;
// *size counts every byte (0 when nothing is selectable). Same answers as ListOptionValuesEx.
int ListOptionNames(SettingsSession* s, uint32_t itemId, uint32_t capacity, char* buffer, uint32_t* size);

// RefreshDependentSettings - after a changed value: the resolution cap, the resolution words, the source and
// output papers and every item's assignments.
void RefreshDependentSettings(SettingsSession* s);

}  // namespace hlcs::core
