// The table of localised job texts that hlcsui sends hlcsgr with escape 122 at every document start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::core {

// The private escape that carries the table.
constexpr uint32_t kEscapeUiStrings = 122;
// Characters of a row's text, its terminator included.
constexpr size_t kEscapeTextChars = 261;

// EscapeTextEntry - one row; a row whose key is 0 ends the table.
struct EscapeTextEntry {
  uint16_t key;       // the model value key the text belongs to
  uint16_t stringId;  // the text's string in the resource library
  char16_t text[kEscapeTextChars];
};
static_assert(sizeof(EscapeTextEntry) == 526 && offsetof(EscapeTextEntry, text) == 4, "a 526-byte escape text row");

// The rows of the table, in the order both sides keep them, and the end row.
constexpr struct {
  uint16_t key, stringId;
} kEscapeTextRows[] = {{731, 15000}, {733, 15001}, {735, 15002}};
constexpr size_t kEscapeTextRowCount = sizeof kEscapeTextRows / sizeof kEscapeTextRows[0];

// EscapeTextTable - the table as sent: the rows and the end row.
struct EscapeTextTable {
  EscapeTextEntry rows[kEscapeTextRowCount + 1];
};
static_assert(sizeof(EscapeTextTable) == 2104, "a 2,104-byte escape text table");

// InitEscapeTextTable - the rows' keys and string ids, empty texts, the end row zero.
inline void InitEscapeTextTable(EscapeTextTable& t) {
  t = EscapeTextTable{};
  for (size_t i = 0; i < kEscapeTextRowCount; ++i) {
    t.rows[i].key = kEscapeTextRows[i].key;
    t.rows[i].stringId = kEscapeTextRows[i].stringId;
  }
}

}  // namespace hlcs::core
