// The core's process attach and detach, in the order every deliverable's DllMain needs.
#include "session/process.h"

#include "model/model_cache.h"
#include "session/session_cache.h"
#include "storage/global_mutex.h"

namespace hlcs::core {
namespace {

constinit HMODULE g_module = nullptr;

}  // namespace

HMODULE CoreModule() { return g_module; }

void CoreProcessAttach(HMODULE module, const CoreVariant* variant) {
  g_module = module;
  SetCoreVariant(variant);
  ResetSessionCaches();
}

void CoreProcessDetach() {
  DeleteSessionCacheLocks();
  CloseGlobalMutex();
  SetCoreVariant(nullptr);
  g_module = nullptr;
}

BOOL CoreDllMain(HINSTANCE instance, DWORD reason, const CoreVariant* variant) {
  if (reason == DLL_PROCESS_ATTACH) {
    CoreProcessAttach(instance, variant);
  } else if (reason == DLL_PROCESS_DETACH) {
    FreeModelImageCache();
    PurgeSessionCache(1);
    CoreProcessDetach();
  }
  return TRUE;
}

}  // namespace hlcs::core
