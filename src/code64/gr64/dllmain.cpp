// Process attach and detach of hlcsgr: the core's caches, locks and mutex handle.
#include "model/model_image.h"
#include "settings/session.h"
#include "settings/variant.h"
#include "win/windows.h"

namespace hlcs::gr {
extern const core::CoreVariant kCoreVariant;
}

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    hlcs::core::CoreProcessAttach(instance, &hlcs::gr::kCoreVariant);
  } else if (reason == DLL_PROCESS_DETACH) {
    hlcs::core::FreeModelImageCache();
    hlcs::core::PurgeSessionCache(1);
    hlcs::core::CoreProcessDetach();
  }
  return TRUE;
}

HLCS_DLL_ENTRY_POINT(DllMain)
