// The core's process attach and detach, in the order every deliverable's DllMain needs.
#include "settings/process.h"

#include "model/model_cache.h"

namespace hlcs::core {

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
