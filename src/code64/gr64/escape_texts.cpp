// The escape-122 table of localised job texts, shared by the devices of the process behind a lock.
#include "escape_texts.h"

#include <cstring>
#include <mutex>

namespace hlcs::gr {
namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}
core::EscapeTextTable& Table() {
  static core::EscapeTextTable table = [] {
    core::EscapeTextTable t;
    core::InitEscapeTextTable(t);
    return t;
  }();
  return table;
}

}  // namespace

void CopyEscapeTextTable(const void* input, size_t bytes) {
  if (!input) return;
  const auto* in = static_cast<const uint8_t*>(input);
  size_t rows = bytes / sizeof(core::EscapeTextEntry);
  std::lock_guard<std::mutex> hold(TableLock());
  core::EscapeTextTable& t = Table();
  // Rows pair by position, not by key: input row 3 goes into table row 3 whatever nonzero key it
  // carries. The table's own keys stay, so lookups keep working.
  for (size_t i = 0; i < rows && t.rows[i].key != 0; ++i) {
    core::EscapeTextEntry row;
    // Copied out first, since the caller's bytes may not be aligned for a row.
    std::memcpy(&row, in + i * sizeof row, sizeof row);
    if (row.key == 0) break;
    size_t n = 0;
    while (n < core::kEscapeTextChars - 1 && row.text[n]) ++n;
    std::memcpy(t.rows[i].text, row.text, n * sizeof(char16_t));
    // Characters of an earlier, longer text stay behind this zero, and LookupEscapeText copies
    // them along with the row.
    t.rows[i].text[n] = 0;
  }
}

bool LookupEscapeText(uint16_t key, char16_t* text) {
  if (!text) return false;
  text[0] = 0;
  // Key 0 marks the end row, so it can name no text.
  if (key == 0) return false;
  std::lock_guard<std::mutex> hold(TableLock());
  for (const auto& row : Table().rows) {
    if (row.key == 0) break;
    if (row.key == key) {
      std::memcpy(text, row.text, sizeof row.text);
      return true;
    }
  }
  return false;
}

void ResetEscapeTextTable() {
  std::lock_guard<std::mutex> hold(TableLock());
  core::InitEscapeTextTable(Table());
}

}  // namespace hlcs::gr
