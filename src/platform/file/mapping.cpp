// Read-only file mappings: CreateFileMappingW, MapViewOfFile, UnmapViewOfFile.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "file/file_internal.h"
#include "win/kernel.h"

using namespace hlcs::file;

namespace {

// Views start at multiples of the allocation granularity, as on Windows.
constexpr ULONGLONG kGranularity = 65536;

// A mapping keeps its own descriptor, so it outlives the file handle it was made from.
struct MappingObject : hlcs::KernelObject {
  int fd = -1;
  ULONGLONG size = 0;
  ~MappingObject() override {
    if (fd >= 0) close(fd);
  }
};

struct Views {
  std::mutex lock;
  std::map<const void*, size_t> lengths;  // base address -> mapped length
};

Views& TheViews() {
  static Views* v = new Views;  // never destroyed: views may be unmapped during exit
  return *v;
}

}  // namespace

HLCSAPI HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                         DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if ((flProtect & 0xFF) != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only read-only mappings of files are provided
    return nullptr;
  }
  auto f = hlcs::LookupHandle<FileObject>(hFile);
  if (!f || f->isDir) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
  ULONGLONG size = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (size == 0) {
    if (fileSize == 0) {
      SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped
      return nullptr;
    }
    size = fileSize;
  } else if (size > fileSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a read-only mapping cannot grow its file
    return nullptr;
  }
  auto m = std::make_shared<MappingObject>();
  m->fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (m->fd < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  m->size = size;
  SetLastError(ERROR_SUCCESS);
  return hlcs::RegisterHandle(m);
}

HLCSAPI LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                    DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto m = hlcs::LookupHandle<MappingObject>(hFileMappingObject);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (dwDesiredAccess & ~static_cast<DWORD>(FILE_MAP_READ | FILE_MAP_COPY)) {
    SetLastError(ERROR_ACCESS_DENIED);  // the mapping is read-only
    return nullptr;
  }
  ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kGranularity) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= m->size || dwNumberOfBytesToMap > m->size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : static_cast<size_t>(m->size - offset);
  void* base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, m->fd, static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Views& v = TheViews();
  std::lock_guard<std::mutex> hold(v.lock);
  v.lengths[base] = length;
  return base;
}

HLCSAPI BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  Views& v = TheViews();
  size_t length;
  {
    std::lock_guard<std::mutex> hold(v.lock);
    auto it = v.lengths.find(lpBaseAddress);
    if (it == v.lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    v.lengths.erase(it);
  }
  munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}
