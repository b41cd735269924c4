// The core's heap helpers over the global heap.
#include "base/memory.h"

#include <cstring>

namespace hlcs::core {

void* AllocZero(SIZE_T bytes) { return GlobalAlloc(GPTR, bytes); }

void* AllocForWrite(SIZE_T bytes) { return GlobalAlloc(GMEM_FIXED, bytes); }

void* AllocCopy(const void* source, SIZE_T bytes) {
  void* block = AllocForWrite(bytes);
  if (block && bytes) std::memcpy(block, source, bytes);
  return block;
}

void FreeMem(void* block) {
  if (block) GlobalFree(block);
}

}  // namespace hlcs::core
