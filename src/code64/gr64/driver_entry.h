// The driver entry of hlcsgr: what kind of driver it is and the enable data it gives the engine.
#pragma once

#include "win/ddi.h"

namespace hlcs::gr {

// The DDI version hlcsgr is written for, and the oldest engine it works with.
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
constexpr ULONG kOldestEngine = DDI_DRIVER_VERSION_NT5;
constexpr ULONG kHookCount = 30;

// QueryDriverInfo - DRVQUERY_USERMODE: 4 bytes needed, 1 (a user-mode driver) stored; a short buffer fails
// with ERROR_INSUFFICIENT_BUFFER, any other query with ERROR_INVALID_PARAMETER.
BOOL QueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed);
// FillDriverEnableData - the driver version, the hook count and table; the core's process start-up runs again.
// An engine before 0x30000 fails with ERROR_BAD_DRIVER_LEVEL, enable data under 16 bytes with
// ERROR_INVALID_PARAMETER.
BOOL FillDriverEnableData(ULONG engineVersion, ULONG size, DRVENABLEDATA* data, const DRVFN* table, ULONG count);

}  // namespace hlcs::gr
