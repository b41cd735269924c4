// The per-device memory pool.
#include "pool.h"

#include <cstring>

#include "win/kernel.h"

namespace hlcs::gr {

// The head is a link without data, so PoolAlloc and PoolFree need no special case for an empty
// pool or for the first block.
PoolLink* CreatePdevPool() {
  auto* head = static_cast<PoolLink*>(GlobalAlloc(GMEM_FIXED, sizeof(PoolLink)));
  if (head) head->next = nullptr;
  return head;
}

void* PoolAlloc(PoolLink* head, size_t n) {
  // Keeps the sum of link and data from wrapping round to a small allocation.
  if (!head || n > SIZE_MAX - sizeof(PoolLink)) return nullptr;
  auto* block = static_cast<PoolLink*>(GlobalAlloc(GMEM_FIXED, sizeof(PoolLink) + n));
  if (!block) return nullptr;
  block->next = head->next;
  head->next = block;
  return block + 1;
}

void* PoolAllocZero(PoolLink* head, size_t n) {
  void* p = PoolAlloc(head, n);
  if (p) std::memset(p, 0, n);
  return p;
}

// Searches from the newest block, so freeing recent blocks is quick and freeing old ones costs a
// walk over the list.
void PoolFree(PoolLink* head, void* p) {
  if (!head || !p) return;
  for (PoolLink* at = head; at->next; at = at->next) {
    if (at->next + 1 == p) {
      PoolLink* block = at->next;
      at->next = block->next;
      GlobalFree(block);
      return;
    }
  }
}

void DestroyPdevPool(PoolLink* head) {
  if (!head) return;
  for (PoolLink* at = head->next; at;) {
    // The link lies inside the block, so it must be read before the block is freed.
    PoolLink* next = at->next;
    GlobalFree(at);
    at = next;
  }
  GlobalFree(head);
}

}  // namespace hlcs::gr
