// Lookups over the resolution-code table: a code's row, and the codes of a horizontal resolution.
#pragma once

#include <cstdint>

#include "record/value_tables.h"

namespace hlcs::core {

// FindResolutionEntry - the table row of a code; none for code 0 or a code without a row.
const ResolutionRow* FindResolutionEntry(int code);
// FindResolutionCodeByDpi - the code of the first row whose horizontal dpi is dpi; 0 for dpi 0 or none.
int FindResolutionCodeByDpi(int dpi);
// FindNextResolutionCodeByDpi - the code of the first row after code's row whose horizontal dpi is dpi;
// 0 when code has no row or no later row matches.
int FindNextResolutionCodeByDpi(int dpi, int code);

}  // namespace hlcs::core
