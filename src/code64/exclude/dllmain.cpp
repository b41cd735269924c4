// Process attach and detach of hlcsexc: the core's caches, locks, model images and mutex handle.
#include "session/process.h"
#include "win/windows.h"

namespace hlcs::exc {
extern const core::CoreVariant kCoreVariant;
}

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return hlcs::core::CoreDllMain(instance, reason, &hlcs::exc::kCoreVariant);
}

HLCS_DLL_ENTRY_POINT(DllMain)
