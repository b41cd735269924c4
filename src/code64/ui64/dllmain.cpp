// Process attach and detach of hlcsui: the core's caches, locks, model images and mutex handle.
#include "session/process.h"
#include "win/windows.h"

namespace hlcs::ui {
extern const core::CoreVariant kCoreVariant;
}

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return hlcs::core::CoreDllMain(instance, reason, &hlcs::ui::kCoreVariant);
}

HLCS_DLL_ENTRY_POINT(DllMain)
