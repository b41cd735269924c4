// Probing whether a range is writable memory of the process, through the kernel's own copy between processes:
// a bad range answers EFAULT instead of faulting.
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "win/kernel.h"

namespace {
constexpr size_t kProbeChunk = 4096;
}

BOOL WINAPI IsBadWritePtr(LPVOID p, UINT_PTR bytes) {
  if (bytes == 0) return FALSE;
  if (!p) return TRUE;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  if (start + bytes < start) return TRUE;
  const pid_t self = getpid();
  uint8_t chunk[kProbeChunk];
  for (uintptr_t at = start; at < start + bytes;) {
    const size_t n = static_cast<size_t>(start + bytes - at < kProbeChunk ? start + bytes - at : kProbeChunk);
    // Each piece is read and written back unchanged: a page that can be read but not written fails the write.
    iovec local{chunk, n};
    iovec remote{reinterpret_cast<void*>(at), n};
    if (process_vm_readv(self, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n)) return TRUE;
    if (process_vm_writev(self, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n)) return TRUE;
    at += n;
  }
  return FALSE;
}
