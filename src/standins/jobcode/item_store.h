// The job-code stand-in's store: the items of one printer for the calling user, kept encrypted in
// the user's folder.
//
// File <printer>.jcs, little-endian:
//   offset 0   4 bytes   "HJC1"
//   offset 4   24 bytes  nonce, new at every write
//   offset 28  the rest  the item list sealed with the user's key (authenticated encryption:
//                        16 bytes of tag, then the list)
// Item list: u32 count (at most kMaxItems), then count times {u32 item; u32 kind; u32 size;
// size bytes}, each size at most kMaxValueBytes. Text values are UTF-16 without their zero.
// A file that is damaged, too large, or sealed with another key reads as holding no item; the
// next write replaces it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace hlcs::standin::jobcode {

inline constexpr size_t kMaxItems = 64;
inline constexpr size_t kMaxValueBytes = 4096;

struct StoredValue {
  DWORD kind = 0;
  std::vector<BYTE> bytes;
};
using StoredItems = std::map<DWORD, StoredValue>;

// ReadItems - the printer's items; 0, or a Win32 error code when the store cannot be reached
// (no root, a file that stays locked). A missing store holds no item.
DWORD ReadItems(std::u16string_view printer, StoredItems& out);
// WriteItem - sets one item (a null value removes it) under an exclusive lock on the file, so that
// writers in other processes lose nothing. 0 or a Win32 error code.
DWORD WriteItem(std::u16string_view printer, DWORD item, const StoredValue* value);

}  // namespace hlcs::standin::jobcode
