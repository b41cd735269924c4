// The per-device memory pool: fixed blocks of the global heap on one list, all freed with the device.
#pragma once

#include <cstddef>

namespace hlcs::gr {

// The link in front of every block the pool hands out; the pool's head is itself such a link.
struct PoolLink {
  PoolLink* next;
};
static_assert(sizeof(PoolLink) == 8, "an 8-byte link ahead of each block");

// CreatePdevPool - a new, empty pool, or none when the heap refuses.
PoolLink* CreatePdevPool();
// PoolAlloc - n bytes (not zeroed) linked at the head of the pool, or none.
void* PoolAlloc(PoolLink* head, size_t n);
// PoolAllocZero - PoolAlloc, zero-filled.
void* PoolAllocZero(PoolLink* head, size_t n);
// PoolFree - unlinks and frees the block of p; a pointer the pool did not hand out is ignored.
void PoolFree(PoolLink* head, void* p);
// DestroyPdevPool - frees every block and the head.
void DestroyPdevPool(PoolLink* head);

}  // namespace hlcs::gr
