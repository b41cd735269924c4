// Named mutexes shared across processes, waits and critical sections.
#pragma once

#include <cstddef>

#include "win/security.h"
#include "win/types.h"

// ---- Critical sections -------------------------------------------------------------

// Laid out as Windows' 40-byte structure on x64. LockSemaphore holds the layer's recursive
// lock; RecursionCount and OwningThread describe the owner while it holds the section.
// A zero-filled structure is usable: the lock is made on first entry.
typedef struct _RTL_CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 40 && offsetof(CRITICAL_SECTION, OwningThread) == 16 &&
                  offsetof(CRITICAL_SECTION, LockSemaphore) == 24 &&
                  offsetof(CRITICAL_SECTION, SpinCount) == 32,
              "CRITICAL_SECTION layout");

HLCSAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
HLCSAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                         DWORD dwSpinCount);
// EnterCriticalSection - waits for the section; the owning thread may enter it again and
// leaves it once per entry.
HLCSAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
HLCSAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// LeaveCriticalSection - a thread that does not own the section leaves nothing.
HLCSAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
HLCSAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- Mutexes and waits -------------------------------------------------------------

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define MUTANT_QUERY_STATE 0x0001
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001u
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001u

// Named mutexes are one object for every process of the machine. "Global\" and "Local\"
// name the same object (the machine has one session); other backslashes are refused.
// Names compare case-sensitively; the namespace prefixes do not. Opening an existing mutex checks the access asked for
// against the descriptor its creator gave (or the creator's default: the creator and
// LocalSystem only): ERROR_ACCESS_DENIED when not granted.
HLCSAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
HLCSAPI HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCWSTR lpName, DWORD dwFlags,
                                    DWORD dwDesiredAccess);
HLCSAPI HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// ReleaseMutex - gives up one take; ERROR_NOT_OWNER when the caller does not own it.
HLCSAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex);
// WaitForSingleObject - takes a mutex: WAIT_OBJECT_0, WAIT_ABANDONED when its owner thread or
// process ended holding it (the caller owns it now), WAIT_TIMEOUT, or WAIT_FAILED.
HLCSAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
