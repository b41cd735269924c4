// Process attach and detach of lumdat64: the module handle is kept for resource loading.
#include <atomic>

#include "module_state.h"

namespace lumdat {
namespace {
std::atomic<HMODULE> g_module{nullptr};
}
HMODULE ModuleHandle() { return g_module.load(std::memory_order_relaxed); }
void SetModuleHandle(HMODULE module) { g_module.store(module, std::memory_order_relaxed); }
}  // namespace lumdat

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) lumdat::SetModuleHandle(instance);
  return TRUE;
}

HLCS_DLL_ENTRY_POINT(DllMain)
