// The constraint interface's command vocabulary: option rows, their value lists, required commands, key map.
#pragma once

#include <cstdint>

namespace hlcs::core {

// One cell of a condition chain or of an item-link list. In a condition chain the link joins the cell to the
// next: 2 AND, 0 ends an alternative (OR with the next), any other value closes a clause. In an item-link list
// the link is not read: each cell sets its setting to its value.
struct ExcCell {
  const ExcCell* next;
  uint32_t link;
  uint16_t settingId;
  uint32_t value;
};
static_assert(sizeof(ExcCell) == 24, "cells are {next; u32 link; u16 setting id; u32 value}");

enum : uint32_t { kExcLinkOr = 0, kExcLinkClose = 1, kExcLinkAnd = 2 };

// Value-row flags.
enum : uint64_t {
  kExcValueKeep = 0x1,         // the value is not written, only its links apply; callers may leave it out
  kExcValueAlternative = 0x10,  // a second code with the same text
  kExcValueNotOffered = 0x100,  // never offered as a printer option
};

struct ExcValueEntry {
  uint64_t flags;
  int64_t value;
  const char* name;               // the value text
  const char* command;            // none in every row: the option names the command
  const ExcCell* links;           // settings that choosing the value implies
  const ExcCell* conditions;      // device-configuration conditions under which it is offered
  const void* extraLines;         // none in every row
};
static_assert(sizeof(ExcValueEntry) == 56, "value entries are 56 bytes");

struct ExcValueList {
  int32_t count;
  const ExcValueEntry* entries;
};

// Option-row flags and use masks.
enum : uint64_t {
  kExcOptionValueList = 0x1,
  kExcOptionModelDriven = 0x2,
  kExcOptionTrySetting = 0x8,  // values are tried by setting them (no row of the table)
};
enum : uint64_t { kExcUseCommand = 1, kExcUsePrinterOptions = 2, kExcUsePrinterValue = 4 };
// Value forms of an option row.
enum : uint64_t { kExcFormList = 1, kExcFormBoolean = 4, kExcFormNumeric = 8, kExcFormText = 0x10 };

struct ExcOptionRow {
  uint64_t settingId;
  uint64_t variant;
  uint64_t kindFlags;
  uint64_t useMask;
  uint64_t valueForm;  // 1 list, 4 boolean, 8 numeric, 0x10 text
  const char* command;
  const ExcCell* links;       // applied whenever the option is set
  const ExcValueList* values;
  const ExcCell* conditions;  // none in every row
};
static_assert(sizeof(ExcOptionRow) == 72, "option rows are nine pointer-width fields");

struct ExcKeyMapRow {
  uint32_t key;
  uint32_t replacement;
};

// A watermark command row: kind 0 text, 1 image, 16 both; type 1 list, 4 boolean, 8 numeric, 0x10 text,
// 256 a fixed line of the watermark strings at item and item + 1.
struct ExcWatermarkRow {
  uint32_t kind;
  uint32_t skip;
  uint32_t type;
  uint32_t item;
};

// The range record of a numeric option without a model range of its own: limits and the condition under which
// the option applies.
struct ExcRangeRecord {
  int64_t upper;
  int64_t lower;
  int64_t firstFactor;   // text to code: code = text * second / first; 0: no scaling
  int64_t secondFactor;
  const ExcCell* conditions;
};

const ExcOptionRow* GetExcOptionTable();  // 48 rows
// GetExcOptionRange - the range record of a numeric option row (PAPERSCALEH and PAPERSCALEW share one), or none.
const ExcRangeRecord* GetExcOptionRange(const ExcOptionRow* row);
int GetExcOptionCount();
// FindExcOptionRow - the first option row that names the PJL command: its own command, or for a list or boolean row
// without one, the command of one of its values; nullptr when no row names it.
const ExcOptionRow* FindExcOptionRow(const char* name);
const ExcKeyMapRow* GetExcKeyMapTable();
const ExcWatermarkRow* GetExcWatermarkTable();  // 18 rows
const char* GetExcWatermarkString(int n);        // "WMKORDER", "PAPER"; none above
// GetExcValueListLength - the length of one of the 23 value lists, known by identity; 0 for any other list.
int GetExcValueListLength(const ExcValueList* list);

// Constraint-interface counts (fixed answers).
int GetExcRequiredCommandCount();
const int32_t* GetExcRequiredCommands();
int GetExcKeyMapCount();
int GetExcWatermarkCount();

}  // namespace hlcs::core
