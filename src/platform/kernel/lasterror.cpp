// Thread last error and process and thread ids.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "hlcs/host.h"
#include "hlcs/memory_error.h"
#include "internal/memory_failures.h"
#include "win/kernel.h"

namespace {

thread_local DWORD t_lastError = 0;
thread_local uint64_t t_memoryFailures = 0;

// Thread ids are asked on every lock and unlock, so each thread keeps its own; a fork bumps
// the generation so that the child's thread asks again.
std::atomic<unsigned> g_forkGeneration{0};
thread_local unsigned t_idGeneration = ~0u;
thread_local DWORD t_threadId = 0;
thread_local DWORD t_processId = 0;

void AfterForkInChild() { g_forkGeneration.fetch_add(1, std::memory_order_relaxed); }

[[maybe_unused]] const int g_forkHandler = pthread_atfork(nullptr, nullptr, AfterForkInChild);

void RefreshIds() {
  unsigned generation = g_forkGeneration.load(std::memory_order_relaxed);
  if (t_idGeneration == generation) return;
  t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  t_processId = static_cast<DWORD>(getpid());
  t_idGeneration = generation;
}

}  // namespace

uint64_t hlcs::ThreadMemoryFailures() { return t_memoryFailures; }

HLCSAPI unsigned long long HlcsGetMemoryFailures(void) { return t_memoryFailures; }

HLCSAPI DWORD WINAPI GetLastError(void) { return t_lastError; }
HLCSAPI void WINAPI SetLastError(DWORD code) {
  if (HlcsIsMemoryError(code)) ++t_memoryFailures;
  t_lastError = code;
}

HLCSAPI DWORD WINAPI GetCurrentProcessId(void) {
  RefreshIds();
  return t_processId;
}

HLCSAPI DWORD WINAPI GetCurrentThreadId(void) {
  RefreshIds();
  return t_threadId;
}
