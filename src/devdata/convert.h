// Conversions between the device records: monitor PMInfo into PrnInfoEx, PrnInfoEx into the flat PrnInfo.
#pragma once

#include <cstdint>

#include "records.h"

namespace lumdat {

// ConvertPmInfo - reads the flagged groups of a PMInfo of the kind into rec; 0, 87 or 8.
DWORD ConvertPmInfo(uint32_t kind, const void* pm, uint32_t checkLetter, uint32_t flags, PrnInfoEx* rec);
// ConvertToPrnInfo - zeroes the 2,400-byte out and fills the groups asked for; 0 or 87.
DWORD ConvertToPrnInfo(const PrnInfoEx* rec, void* out, uint32_t groups);

}  // namespace lumdat
