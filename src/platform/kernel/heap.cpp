// Heaps: GlobalAlloc, LocalAlloc and HeapAlloc over malloc, with refusals injected by tests.
//
// Every block carries a small header with its size so that GlobalSize, HeapSize
// and the ReAlloc forms work; the handle and the pointer are the same value.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "hlcs/low_memory.h"
#include "hlcs/platform_test.h"
#include "win/kernel.h"

namespace {

// Two kinds of memory are handed out here. The Global, Local and Heap calls share one malloc-based
// allocator that puts this header directly before the pointer the caller gets; size queries,
// reallocation and freeing step back to it and check its magic. Low blocks carry no header: they
// are separate mappings found through a locked table, and must go back through HlcsLowFree. Both
// kinds consult the same injected-refusal counters before taking memory.
struct alignas(16) BlockHeader {
  SIZE_T size;
  uint64_t magic;
};
constexpr uint64_t kMagic = 0x48656170426c6b31ull;  // "HeapBlk1"
constexpr SIZE_T kMaxBlock = SIZE_T(1) << 40;

std::atomic<unsigned> g_allowBeforeFail{0};
std::atomic<unsigned> g_failCount{0};
std::atomic<unsigned> g_refused{0};

// True when an injected fault refuses this allocation.
bool Refuse() {
  // With no fault armed this one load is the whole cost, and the allowance is left alone.
  if (g_failCount.load(std::memory_order_relaxed) == 0) return false;
  unsigned allow = g_allowBeforeFail.load();
  // A failed exchange reloads the counter, so threads racing here each use up a different unit.
  // With an allowance of 2 and a fail count of 1, two allocations pass, the third is refused and
  // the fourth passes.
  while (allow > 0) {
    if (g_allowBeforeFail.compare_exchange_weak(allow, allow - 1)) return false;
  }
  unsigned left = g_failCount.load();
  while (left > 0) {
    if (g_failCount.compare_exchange_weak(left, left - 1)) {
      g_refused.fetch_add(1);
      return true;
    }
  }
  return false;
}

BlockHeader* HeaderOf(LPCVOID p) {
  if (!p) return nullptr;
  // Reads the bytes just before p, so p must point somewhere with readable memory in front of it.
  auto* h = reinterpret_cast<BlockHeader*>(const_cast<void*>(p)) - 1;
  return h->magic == kMagic ? h : nullptr;
}

void* Allocate(SIZE_T bytes, bool zero) {
  // The size test comes first, so an oversized request uses up no injected refusal. The cap also
  // keeps the header addition below from wrapping. Zero bytes is accepted and yields a non-null
  // block of size 0.
  if (bytes > kMaxBlock || Refuse()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<BlockHeader*>(zero ? calloc(1, sizeof(BlockHeader) + bytes)
                                           : malloc(sizeof(BlockHeader) + bytes));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->size = bytes;
  h->magic = kMagic;
  return h + 1;
}

void* Reallocate(void* p, SIZE_T bytes, bool zero) {
  if (!p) return Allocate(bytes, zero);
  BlockHeader* old = HeaderOf(p);
  if (!old) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (bytes > kMaxBlock || Refuse()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Read before realloc, which may move the block and free the old header.
  SIZE_T oldSize = old->size;
  auto* h = static_cast<BlockHeader*>(realloc(old, sizeof(BlockHeader) + bytes));
  // On this failure, as on a refusal above, the old block is untouched and still the caller's.
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Clears only the growth: from 100 to 160 bytes, offsets 100 to 159 are zeroed.
  if (zero && bytes > oldSize) memset(reinterpret_cast<char*>(h + 1) + oldSize, 0, bytes - oldSize);
  h->size = bytes;
  return h + 1;
}

// Frees a block; false when p is not a live block of these heaps.
bool Release(void* p) {
  BlockHeader* h = HeaderOf(p);
  if (!h) return false;
  h->magic = 0;
  free(h);
  return true;
}

// Low blocks: each one its own mapping below 2 GB, kept in a table so that only live ones are released.
constexpr uintptr_t kLowLimit = uintptr_t(1) << 31;
std::mutex g_lowLock;
std::unordered_map<uintptr_t, size_t>& LowBlocks() {
  static auto* blocks = new std::unordered_map<uintptr_t, size_t>;  // never destroyed: blocks outlive statics
  return *blocks;
}

size_t PageRounded(SIZE_T bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192.
  return (bytes + page - 1) / page * page;
}

void* MapLow(size_t length) {
#ifdef MAP_32BIT
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#else
  // The address is only a hint that the kernel may ignore, hence the check of the result below.
  void* p = mmap(reinterpret_cast<void*>(uintptr_t(1) << 28), length, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
#endif
  if (p == MAP_FAILED) return nullptr;
  // Tests the end of the mapping, not its start; a block ending exactly at the limit is accepted.
  if (reinterpret_cast<uintptr_t>(p) + length > kLowLimit) {
    munmap(p, length);
    return nullptr;
  }
  return p;
}

}  // namespace

HLCSAPI void* HlcsLowAlloc(SIZE_T bytes) {
  // Unlike Allocate, zero bytes is refused here; the largest request is 1 GB.
  if (bytes == 0 || bytes > kLowLimit / 2 || Refuse()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t length = PageRounded(bytes);
  void* p = MapLow(length);  // fresh anonymous pages are zero-filled
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_lowLock);
  LowBlocks()[reinterpret_cast<uintptr_t>(p)] = length;
  return p;
}

HLCSAPI BOOL HlcsLowFree(void* block) {
  size_t length = 0;
  {
    std::lock_guard<std::mutex> hold(g_lowLock);
    auto it = LowBlocks().find(reinterpret_cast<uintptr_t>(block));
    if (it == LowBlocks().end()) return FALSE;
    length = it->second;
    // The entry goes before the unmapping. In the other order, another thread could be given the
    // same address in between and have its new entry erased.
    LowBlocks().erase(it);
  }
  munmap(block, length);
  return TRUE;
}

HLCSAPI BOOL HlcsLowIsLive(const void* block) {
  std::lock_guard<std::mutex> hold(g_lowLock);
  return LowBlocks().count(reinterpret_cast<uintptr_t>(block)) ? TRUE : FALSE;
}

// Replaces any earlier setting and restarts the refused tally; a count of 0 turns refusals off.
HLCSAPI void HlcsFailAllocations(unsigned after, unsigned count) {
  g_refused = 0;
  g_allowBeforeFail = after;
  g_failCount = count;
}

HLCSAPI unsigned HlcsRefusedAllocations(void) { return g_refused.load(); }

HLCSAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  return Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
}
HLCSAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  if (!mem) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return Reallocate(mem, bytes, (flags & GMEM_ZEROINIT) != 0);
}
// Returns null on success and the handle itself on failure; freeing null succeeds.
HLCSAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
  if (!mem || Release(mem)) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return mem;
}
HLCSAPI LPVOID WINAPI GlobalLock(HGLOBAL mem) { return mem; }
// No lock count is kept; FALSE is also what Win32 answers once a block is no longer locked.
HLCSAPI BOOL WINAPI GlobalUnlock(HGLOBAL) { return FALSE; }
HLCSAPI SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
  BlockHeader* h = HeaderOf(mem);
  return h ? h->size : 0;
}
HLCSAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  return Allocate(bytes, (flags & LMEM_ZEROINIT) != 0);
}
HLCSAPI HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags) {
  // Works because the zero-init flag has the same value for Local and Global calls.
  return GlobalReAlloc(mem, bytes, flags);
}
HLCSAPI HLOCAL WINAPI LocalFree(HLOCAL mem) { return GlobalFree(mem); }

HLCSAPI HANDLE WINAPI GetProcessHeap(void) {
  // Only the address matters: it is non-null and stable, and the Heap calls ignore the handle they
  // get.
  static int heapTag;
  return &heapTag;
}
HLCSAPI LPVOID WINAPI HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes) {
  return Allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}
HLCSAPI LPVOID WINAPI HeapReAlloc(HANDLE, DWORD flags, LPVOID mem, SIZE_T bytes) {
  if (!mem) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Reallocate(mem, bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}
HLCSAPI BOOL WINAPI HeapFree(HANDLE, DWORD, LPVOID mem) {
  if (!mem || Release(mem)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
HLCSAPI SIZE_T WINAPI HeapSize(HANDLE, DWORD, LPCVOID mem) {
  BlockHeader* h = HeaderOf(mem);
  // Failure is -1 rather than the 0 of GlobalSize, so an empty block can be told from a bad
  // pointer.
  return h ? h->size : static_cast<SIZE_T>(-1);
}
