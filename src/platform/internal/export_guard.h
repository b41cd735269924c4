// No exception leaves the layer: the body of an exported function run so that memory it could not have is its
// failure, with the last error the caller reads.
#pragma once

#include "win/kernel.h"

namespace hlcs {

// Guarded - runs an exported function's body; an exception (only an allocation failure is expected) answers
// `failure` with ERROR_NOT_ENOUGH_MEMORY.
template <class R, class F>
R Guarded(R failure, F body) noexcept {
  try {
    return body();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}

}  // namespace hlcs
