// Critical sections: a recursive in-process lock behind Windows' CRITICAL_SECTION structure.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

#include "win/kernel.h"
#include "win/sync.h"

namespace hlcs {
namespace {

struct SectionLock {
  pthread_mutex_t mutex;
  SectionLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~SectionLock() { pthread_mutex_destroy(&mutex); }
};

std::atomic_ref<HANDLE> LockField(LPCRITICAL_SECTION cs) { return std::atomic_ref<HANDLE>(cs->LockSemaphore); }

// Lock - the section's lock, made on first use when the structure was only zero-filled.
SectionLock* Lock(LPCRITICAL_SECTION cs) {
  auto field = LockField(cs);
  HANDLE current = field.load(std::memory_order_acquire);
  if (current) return static_cast<SectionLock*>(current);
  auto* made = new (std::nothrow) SectionLock;
  if (!made) return nullptr;
  if (field.compare_exchange_strong(current, made, std::memory_order_acq_rel)) return made;
  delete made;  // another thread made it first
  return static_cast<SectionLock*>(current);
}

HANDLE ThreadId() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(GetCurrentThreadId())); }

// Entered / Leaving - keep the informational owner fields while the lock is held.
// OwningThread is read by threads that do not hold the lock, so it is accessed atomically.
std::atomic_ref<HANDLE> OwnerField(LPCRITICAL_SECTION cs) { return std::atomic_ref<HANDLE>(cs->OwningThread); }

void Entered(LPCRITICAL_SECTION cs) {
  if (cs->RecursionCount++ == 0) OwnerField(cs).store(ThreadId(), std::memory_order_relaxed);
  cs->LockCount++;
}
void Leaving(LPCRITICAL_SECTION cs) {
  cs->LockCount--;
  if (--cs->RecursionCount == 0) OwnerField(cs).store(nullptr, std::memory_order_relaxed);
}

}  // namespace
}  // namespace hlcs

HLCSAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

HLCSAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                         DWORD dwSpinCount) {
  if (!lpCriticalSection) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
  lpCriticalSection->SpinCount = dwSpinCount;  // kept for callers that read it; the lock does not spin
  if (!hlcs::Lock(lpCriticalSection)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

HLCSAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  hlcs::SectionLock* lock = hlcs::Lock(lpCriticalSection);
  if (!lock) return;
  pthread_mutex_lock(&lock->mutex);
  hlcs::Entered(lpCriticalSection);
}

HLCSAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return FALSE;
  hlcs::SectionLock* lock = hlcs::Lock(lpCriticalSection);
  if (!lock || pthread_mutex_trylock(&lock->mutex) != 0) return FALSE;
  hlcs::Entered(lpCriticalSection);
  return TRUE;
}

HLCSAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  auto* lock = static_cast<hlcs::SectionLock*>(hlcs::LockField(lpCriticalSection).load(std::memory_order_acquire));
  if (!lock || hlcs::OwnerField(lpCriticalSection).load(std::memory_order_relaxed) != hlcs::ThreadId()) return;  // not the owner
  hlcs::Leaving(lpCriticalSection);
  pthread_mutex_unlock(&lock->mutex);
}

HLCSAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  auto* lock = static_cast<hlcs::SectionLock*>(hlcs::LockField(lpCriticalSection).exchange(nullptr));
  delete lock;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->LockCount = 0;
  lpCriticalSection->OwningThread = nullptr;
}
