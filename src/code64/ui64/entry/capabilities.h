// DrvDeviceCapabilities's worker: fixed answers at once, the others from a capabilities session.
#pragma once

#include "win/windows.h"

namespace hlcs::ui {

DWORD DoDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, void* output, DEVMODEW* devmode);

}  // namespace hlcs::ui
