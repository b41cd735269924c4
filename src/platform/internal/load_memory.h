// Whether a shared object failed to load (dlopen) for lack of memory, told from the loader's text.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hlcs {

// LoadFailedForMemory - whether the program loader's text of a failed load (dlerror) tells of memory it could not
// have: memory refused outright, or a segment of the object it could not map. A segment a file system refuses to run
// (mounted noexec) cannot be mapped either: `file`, when given, is mapped for running for one page to tell that from
// a lack of memory.
inline bool LoadFailedForMemory(const char* why, const char* file) {
  if (!why) return false;
  if (std::strstr(why, "Cannot allocate memory") || std::strstr(why, "out of memory") ||
      std::strstr(why, "cannot map zero-fill pages"))
    return true;
  if (!std::strstr(why, "failed to map segment from shared object")) return false;
  if (!file) return true;
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOMEM;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* probe = mmap(nullptr, page, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
  const int error = errno;
  close(fd);
  if (probe == MAP_FAILED) return error == ENOMEM;
  munmap(probe, page);
  return true;
}

}  // namespace hlcs
