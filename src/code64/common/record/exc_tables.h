// The constraint interface's command vocabulary: option rows, their value lists, required commands, key map.
#pragma once

#include <cstdint>

namespace hlcs::core {

// A requirement record names device settings the constraint interface tests before offering a value;
// its inner layout is the constraint interface's.
struct ExcRequirement;

struct ExcValueEntry {
  uint64_t flags;  // 1 switches the option off; 0x10 a variant entry
  int64_t value;
  const char* name;
  uint64_t zero;
  const char16_t* text;               // empty
  const ExcRequirement* requirement;  // set on conditional values
  uint64_t zero2;
};
static_assert(sizeof(ExcValueEntry) == 56, "value entries are 56 bytes");

struct ExcValueList {
  int32_t count;
  const ExcValueEntry* entries;
};

struct ExcOptionRow {
  uint64_t settingId;
  uint64_t zero;
  uint64_t kindFlags;  // 1 value list, 2 number or text
  uint64_t useMask;
  uint64_t valueForm;
  const char* command;
  const void* defaultText;  // the user code's default-text record belongs to the constraint interface
  const ExcValueList* values;
  const void* condition;    // none in every row
};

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

// The marker record carried by conditional values until the constraint interface defines its records.
extern const ExcRequirement* const kExcConditional;

const ExcOptionRow* GetExcOptionTable();  // 48 rows
int GetExcOptionCount();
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
