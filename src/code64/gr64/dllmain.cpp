// Process attach and detach of hlcsgr: the core's caches, locks, model images and mutex handle.
#include "session/process.h"
#include "win/windows.h"

namespace hlcs::gr {
extern const core::CoreVariant kCoreVariant;
}

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return hlcs::core::CoreDllMain(instance, reason, &hlcs::gr::kCoreVariant);
}

HLCS_DLL_ENTRY_POINT(DllMain)
