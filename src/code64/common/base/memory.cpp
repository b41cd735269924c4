// The core's heap helpers over the global heap.
#include "base/memory.h"

namespace hlcs::core {

void* AllocZero(SIZE_T bytes) { return GlobalAlloc(GPTR, bytes); }

void FreeMem(void* block) {
  if (block) GlobalFree(block);
}

}  // namespace hlcs::core
