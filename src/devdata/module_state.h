// The library's own module handle, kept at process attach.
#pragma once

#include "win/windows.h"

namespace lumdat {
HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);
}  // namespace lumdat
