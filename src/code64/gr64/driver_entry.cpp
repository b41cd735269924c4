// The driver entry of hlcsgr.
#include "driver_entry.h"

#include "session/session_cache.h"
#include "win/kernel.h"

namespace hlcs::gr {

BOOL QueryDriverInfo(DWORD query, PVOID buffer, DWORD size, PDWORD needed) {
  if (query != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (needed) *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(buffer) = 1;
  return TRUE;
}

BOOL FillDriverEnableData(ULONG engineVersion, ULONG size, DRVENABLEDATA* data, const DRVFN* table, ULONG count) {
  if (engineVersion < kOldestEngine) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (size < sizeof(DRVENABLEDATA) || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  data->iDriverVersion = kDriverVersion;
  data->c = count;
  data->pdrvfn = const_cast<DRVFN*>(table);
  // The core's process start-up once more, before any device exists: the caches emptied of what they hold
  // (properly closed, none leaked), the locks made at process attach kept.
  core::PurgeSessionCache(1);
  return TRUE;
}

}  // namespace hlcs::gr
