// The global operator new of this test program, which refuses one allocation on demand, so that a test can make
// memory run out at a chosen place and see what the exception leaves behind.
#include "refusing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still allowed before the one refused; below 0 none is refused.
std::atomic<long> g_allowed{-1};

}  // namespace

namespace hlcs::test {

void RefuseNewAfter(long allowed) { g_allowed.store(allowed); }

bool NewRefused() { return g_allowed.load() < 0; }

}  // namespace hlcs::test

void* operator new(std::size_t size) {
  for (long allowed = g_allowed.load(); allowed >= 0;) {
    if (g_allowed.compare_exchange_weak(allowed, allowed - 1)) {
      if (allowed == 0) throw std::bad_alloc();
      break;
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The forms that do not throw take the same road, so that every allocation of a single object is counted and each is
// freed by the operator delete that matches its operator new.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
