// How often memory failed on the calling thread.
#pragma once

#include <cstdint>

#include "internal/sysroot.h"

namespace hlcs {

// ThreadMemoryFailures - a count of the failures the calling thread recorded as ERROR_NOT_ENOUGH_MEMORY or
// ERROR_OUTOFMEMORY in its last error (the layer and the modules record every allocation, mapping or load that memory
// failed for so). Compared before and after a call into a module, it tells whether memory failed inside the call,
// whatever the module answers.
HLCS_LAYER_API uint64_t ThreadMemoryFailures();

}  // namespace hlcs
