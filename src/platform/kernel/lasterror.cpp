// Thread last error and process and thread ids.
#include <sys/syscall.h>
#include <unistd.h>

#include "win/kernel.h"

namespace {
thread_local DWORD t_lastError = 0;
}

HLCSAPI DWORD WINAPI GetLastError(void) { return t_lastError; }
HLCSAPI void WINAPI SetLastError(DWORD code) { t_lastError = code; }
HLCSAPI DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }
HLCSAPI DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }
