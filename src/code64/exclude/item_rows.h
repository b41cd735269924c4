// Row lookups of the capability and status items by interface version, as the supported-item bitmaps need them.
#pragma once

#include <cstdint>

namespace hlcs::exc {

// HasSupportedCapsRow / HasSupportedStatusRow - the id has a row at the version (the current one for -1)
// whose supported field is set.
bool HasSupportedCapsRow(uint32_t id, int version = -1);
bool HasSupportedStatusRow(uint32_t id, int version = -1);
// FindExtraCapsRow - the capability ids outside both ranges that have a row (0x30000).
bool IsExtraCapsId(uint32_t id);

}  // namespace hlcs::exc
