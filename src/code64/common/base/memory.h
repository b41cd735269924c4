// The core's heap helpers: zero-filled blocks from the global heap and their free.
#pragma once

#include "win/kernel.h"

namespace hlcs::core {

// AllocZero - a zero-filled block of bytes, or nullptr when the heap refuses.
void* AllocZero(SIZE_T bytes);
// FreeMem - frees a block from AllocZero; nullptr is ignored.
void FreeMem(void* block);

}  // namespace hlcs::core
