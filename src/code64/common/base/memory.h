// The core's heap helpers: zero-filled blocks from the global heap and their free.
#pragma once

#include "win/kernel.h"

namespace hlcs::core {

// AllocZero - a zero-filled block of bytes, or nullptr when the heap refuses.
void* AllocZero(SIZE_T bytes);
// AllocForWrite - a block of bytes that the caller writes in full before it reads any (not zero-filled first), or
// nullptr when the heap refuses.
void* AllocForWrite(SIZE_T bytes);
// AllocCopy - a block holding a copy of `bytes` bytes from `source` (never zero-filled first), or nullptr when the
// heap refuses.
void* AllocCopy(const void* source, SIZE_T bytes);
// FreeMem - frees a block from AllocZero, AllocForWrite or AllocCopy; nullptr is ignored.
void FreeMem(void* block);

}  // namespace hlcs::core
