// The library's own file version and bitmaps, read from its module resources.
#pragma once

#include "win/windows.h"

namespace lumdat {
// ReadModuleFileVersion - the packed file version of this module; 0 or the error that stopped it
// (ERROR_RESOURCE_DATA_NOT_FOUND when the version resource cannot be read).
DWORD ReadModuleFileVersion(DWORD* packed);
// LoadDeviceBitmap - the named bitmap resource of this module, or null with the loader's error.
HBITMAP LoadDeviceBitmap(const char* name);
}  // namespace lumdat
