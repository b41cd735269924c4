// Reading this module's version resource and bitmap resources through the platform's module services.
#include "version_info.h"

#include <cstring>
#include <vector>

#include "module_state.h"

namespace lumdat {

DWORD ReadModuleFileVersion(DWORD* packed) {
  *packed = 0;
  WCHAR path[MAX_PATH + 1] = {};
  SetLastError(ERROR_SUCCESS);
  DWORD len = GetModuleFileNameW(ModuleHandle(), path, MAX_PATH);
  if (len == 0 || len >= MAX_PATH) {
    DWORD e = GetLastError();
    return e ? e : ERROR_RESOURCE_DATA_NOT_FOUND;
  }
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) {
    DWORD e = GetLastError();
    return e ? e : ERROR_RESOURCE_DATA_NOT_FOUND;
  }
  void* data = GlobalAlloc(GPTR, size);
  if (!data) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD err = ERROR_SUCCESS;
  void* fixed = nullptr;
  UINT fixedLen = 0;
  SetLastError(ERROR_SUCCESS);
  if (!GetFileVersionInfoW(path, 0, size, data) || !VerQueryValueW(data, u"\\", &fixed, &fixedLen) || !fixed ||
      fixedLen < 16) {
    // A version that cannot be read is a failure even when the platform left no error.
    err = GetLastError();
    if (err == ERROR_SUCCESS) err = ERROR_RESOURCE_DATA_NOT_FOUND;
  } else {
    DWORD ms, ls;
    memcpy(&ms, static_cast<BYTE*>(fixed) + 8, 4);
    memcpy(&ls, static_cast<BYTE*>(fixed) + 12, 4);
    *packed = (((((DWORD(HIWORD(ms)) << 8) | LOWORD(ms)) << 8) | HIWORD(ls)) << 8) | LOWORD(ls);
  }
  GlobalFree(data);
  return err;
}

HBITMAP LoadDeviceBitmap(const char* name) { return LoadBitmapA(ModuleHandle(), name); }

}  // namespace lumdat
