// The escape-122 table of localised job texts that the job header's texts are looked up in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/escape_texts.h"

namespace hlcs::gr {

// CopyEscapeTextTable - takes the texts of the input's whole rows into the process's table, row by row in the
// table's order, until the table's or the input's end row; each text at most 260 characters and a terminator,
// read only within its row. The table is locked while it changes.
void CopyEscapeTextTable(const void* input, size_t bytes);
// LookupEscapeText - the text of a key, copied out under the lock into `text` (kEscapeTextChars characters);
// false, with an empty text, for a key the table lacks.
bool LookupEscapeText(uint16_t key, char16_t* text);
// ResetEscapeTextTable - the table's keys with empty texts (process start and tests).
void ResetEscapeTextTable();

}  // namespace hlcs::gr
