// The core's process attach and detach, in the order every deliverable's DllMain needs.
#pragma once

#include "record/variant.h"

namespace hlcs::core {

// CoreProcessAttach - keeps the module handle and variant, empties the caches, creates their locks.
void CoreProcessAttach(HMODULE module, const CoreVariant* variant);
// CoreProcessDetach - deletes the cache locks and closes the mutex handle (after PurgeSessionCache(1)).
void CoreProcessDetach();
// CoreDllMain - the core's part of a deliverable's DllMain: attach with the deliverable's variant;
// detach frees the model-image list, destroys every cached session, then the locks and mutex handle.
BOOL CoreDllMain(HINSTANCE instance, DWORD reason, const CoreVariant* variant);
HMODULE CoreModule();

}  // namespace hlcs::core
