// DrvConvertDevMode's worker.
#pragma once

#include "win/windows.h"

namespace hlcs::ui {

// DoConvertDevMode - CDM_CONVERT, CDM_CONVERT351 and CDM_DRIVER_DEFAULT; TRUE when done.
BOOL DoConvertDevMode(const char16_t* printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);

}  // namespace hlcs::ui
