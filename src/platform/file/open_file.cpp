// CreateFileW and the calls on an open file handle: read, write, seek, size, flush and times.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/file_internal.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace hlcs::file {
namespace {

constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kCreateBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

// Gives a new or overwritten file its attributes: ARCHIVE plus what the caller asked for.
void ApplyCreateAttributes(const FileObject& f, DWORD flagsAndAttributes) {
  StoreAttributes(f.host, false, FILE_ATTRIBUTE_ARCHIVE | (flagsAndAttributes & kCreateBits));
  if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) {
    struct stat st;
    if (fstat(f.fd, &st) == 0) fchmod(f.fd, st.st_mode & 07555);
  }
}

}  // namespace

std::shared_ptr<FileObject> OpenFileObject(const std::string& host, DWORD access, DWORD share, DWORD disposition,
                                           DWORD flagsAndAttributes, bool& existed, DWORD missingError) {
  bool wantRead = (access & kReadRights) != 0;
  bool wantWrite = (access & kWriteRights) != 0;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !wantWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FileObject>();
  f->host = host;
  f->canRead = wantRead;
  f->canWrite = wantWrite;
  f->canSetTimes = wantWrite || (access & (FILE_WRITE_ATTRIBUTES | GENERIC_WRITE)) != 0;
  bool truncate = false;

  // Open the existing file, or create it; a file that appears or vanishes meanwhile is looked at again.
  for (int attempt = 0;; ++attempt) {
    if (attempt > 8) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return nullptr;
    }
    struct stat st;
    // A file known missing needs no look of its own the first time; a retry looks.
    const bool knownMissing = attempt == 0 && missingError != ERROR_SUCCESS;
    if (!knownMissing && stat(host.c_str(), &st) == 0) {
      existed = true;
      if (disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return nullptr;
      }
      if (S_ISDIR(st.st_mode)) {
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS ||
            disposition == TRUNCATE_EXISTING) {
          SetLastError(ERROR_ACCESS_DENIED);
          return nullptr;
        }
        f->fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (f->fd < 0) {
          SetErrnoError(errno, host);
          return nullptr;
        }
        f->isDir = true;
        f->canRead = f->canWrite = false;
        return f;
      }
      truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
      if (IsReadOnlyMode(st) && (wantWrite || truncate)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      if (disposition == CREATE_ALWAYS) {
        // Overwriting a hidden or system file needs the caller to ask for the same attributes.
        DWORD stored = StoredAttributes(host, false) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if (stored & ~flagsAndAttributes) {
          SetLastError(ERROR_ACCESS_DENIED);
          return nullptr;
        }
      }
      f->fd = open(host.c_str(), ((wantWrite || truncate) ? O_RDWR : O_RDONLY) | O_CLOEXEC);
      if (f->fd < 0 && errno == ENOENT) continue;
    } else {
      existed = false;
      if (!knownMissing && errno != ENOENT) {
        SetErrnoError(errno, host);
        return nullptr;
      }
      if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
        if (knownMissing)
          SetLastError(missingError);
        else
          SetErrnoError(ENOENT, host);
        return nullptr;
      }
      f->fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (f->fd < 0 && errno == EEXIST) continue;
    }
    if (f->fd < 0) {
      SetErrnoError(errno, host);
      return nullptr;
    }
    break;
  }

  if (!AcquireShare(f->fd, wantRead, wantWrite, share)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return nullptr;
  }
  if (truncate && ftruncate(f->fd, 0) != 0) {
    SetErrnoError(errno, host);
    return nullptr;
  }
  if (!existed || disposition == CREATE_ALWAYS) ApplyCreateAttributes(*f, flagsAndAttributes);
  return f;
}

std::shared_ptr<FileObject> OpenExistingAsWritten(const std::string& host, DWORD access, DWORD share,
                                                  DWORD disposition, bool* settled) {
  *settled = false;
  if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS) return nullptr;
  bool wantRead = (access & kReadRights) != 0;
  bool wantWrite = (access & kWriteRights) != 0;
  int fd = open(host.c_str(), (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto f = std::make_shared<FileObject>();
  f->fd = fd;  // closed with f on every way out
  // A reader takes its share before it looks at the file: when its share lets no other handle write, what the look
  // learns holds for as long as the handle is open.
  const bool readerShared = !wantWrite && AcquireShare(fd, wantRead, false, share);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  *settled = true;
  if (IsReadOnlyMode(st) && wantWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  f->host = host;
  f->canRead = wantRead;
  f->canWrite = wantWrite;
  f->canSetTimes = wantWrite || (access & (FILE_WRITE_ATTRIBUTES | GENERIC_WRITE)) != 0;
  if (wantWrite ? !AcquireShare(f->fd, wantRead, wantWrite, share) : !readerShared) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return nullptr;
  }
  if (wantRead && !wantWrite && !(share & FILE_SHARE_WRITE)) f->knownSize = st.st_size;
  return f;
}

}  // namespace hlcs::file

using namespace hlcs::file;

namespace {

// The file object of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
  auto f = hlcs::LookupHandle<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// The size of an open file (0 for a folder): the size learned at the open while nothing can have changed it since,
// else the file's own. False when the descriptor cannot tell.
bool SizeOf(const FileObject& f, long long& size) {
  if (f.knownSize >= 0) {
    size = f.knownSize;
    return true;
  }
  struct stat st;
  if (fstat(f.fd, &st) != 0) return false;
  size = f.isDir ? 0 : st.st_size;
  return true;
}

// Moves the file position; false with the last error set. The result is never negative.
bool Seek(const FileObject& f, long long distance, DWORD method, long long& position) {
  long long base;
  switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(f.fd, 0, SEEK_CUR); break;
    case FILE_END:
      if (!SizeOf(f, base)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
      }
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  if (base < 0 || (distance < 0 && base + distance < 0)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  if (distance > 0 && base > INT64_MAX - distance) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  position = base + distance;
  return true;
}

}  // namespace

HLCSAPI HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  std::string host;
  if (!MapFilePath(lpFileName, host, true)) return INVALID_HANDLE_VALUE;
  bool existed = true, settled = false, parentIsFolder = false;
  std::shared_ptr<FileObject> f;
  if (hlcs::MapPathKnownMissing(lpFileName, host, &parentIsFolder)) {
    // A name found missing lately, in a folder unchanged since, is missing still: one look at that folder told.
    if (IsAttrStorePath(host)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    f = OpenFileObject(host, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, existed,
                       parentIsFolder ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  } else {
    f = OpenExistingAsWritten(host, dwDesiredAccess, dwShareMode, dwCreationDisposition, &settled);
    if (!f && !settled) {
      if (!MapFilePath(lpFileName, host)) return INVALID_HANDLE_VALUE;
      f = OpenFileObject(host, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, existed);
    }
  }
  if (!f) return INVALID_HANDLE_VALUE;
  HANDLE h = hlcs::RegisterHandle(f);
  if (dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS)
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  else
    SetLastError(ERROR_SUCCESS);
  return h;
}

HLCSAPI HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (!lpFileName) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  WCHAR wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, lpFileName, -1, wide, MAX_PATH) == 0) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes, hTemplateFile);
}

HLCSAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                             LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  auto* out = static_cast<char*>(lpBuffer);
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(f->fd, out + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

HLCSAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                              LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD done = 0;
  const auto* in = static_cast<const char*>(lpBuffer);
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(f->fd, in + done, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetErrnoError(n < 0 ? errno : EIO, f->host);
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

HLCSAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                    DWORD dwMoveMethod) {
  auto f = FileOf(hFile);
  if (!f) return INVALID_SET_FILE_POINTER;
  long long distance = lpDistanceToMoveHigh
                           ? static_cast<long long>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                                    static_cast<DWORD>(lDistanceToMove))
                           : lDistanceToMove;
  long long position;
  if (!Seek(*f, distance, dwMoveMethod, position)) return INVALID_SET_FILE_POINTER;
  if (!lpDistanceToMoveHigh && position > 0xFFFFFFFEll) {
    // A 32-bit caller cannot be told a position that does not fit.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(f->fd, position, SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

HLCSAPI BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                     DWORD dwMoveMethod) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  long long position;
  if (!Seek(*f, liDistanceToMove.QuadPart, dwMoveMethod, position)) return FALSE;
  if (lseek(f->fd, position, SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

HLCSAPI BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t at = lseek(f->fd, 0, SEEK_CUR);
  if (at < 0 || ftruncate(f->fd, at) != 0) {
    SetErrnoError(errno, f->host);
    return FALSE;
  }
  return TRUE;
}

HLCSAPI BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (fsync(f->fd) != 0) {
    SetErrnoError(errno, f->host);
    return FALSE;
  }
  return TRUE;
}

HLCSAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto f = FileOf(hFile);
  long long bytes;
  if (!f) return INVALID_FILE_SIZE;
  if (!SizeOf(*f, bytes)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  ULONGLONG size = static_cast<ULONGLONG>(bytes);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low part equal to INVALID_FILE_SIZE is told apart from failure by the last error.
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

HLCSAPI BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!lpFileSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  long long bytes;
  if (!SizeOf(*f, bytes)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  lpFileSize->QuadPart = bytes;
  return TRUE;
}

HLCSAPI BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                LPFILETIME lpLastWriteTime) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  Times t;
  if (!TimesOfFd(f->fd, t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpCreationTime) *lpCreationTime = ToFileTime(t.creation);
  if (lpLastAccessTime) *lpLastAccessTime = ToFileTime(t.access);
  if (lpLastWriteTime) *lpLastWriteTime = ToFileTime(t.write);
  return TRUE;
}

HLCSAPI BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                const FILETIME* lpLastWriteTime) {
  auto f = FileOf(hFile);
  if (!f) return FALSE;
  if (!f->canSetTimes) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // NULL or zero leaves a time as it is; all-ones asks to stop updating it, which here also leaves it.
  // TODO: the host cannot set a creation time; keep one in the attribute store if a caller needs it.
  auto pick = [](const FILETIME* ft, struct timespec& ts) {
    ULONGLONG v = ft ? FromFileTime(*ft) : 0;
    if (v == 0 || v == ~0ull) {
      ts.tv_sec = 0;
      ts.tv_nsec = UTIME_OMIT;
    } else {
      ts = TimespecFromTicks(v);
    }
  };
  struct timespec times[2];
  pick(lpLastAccessTime, times[0]);
  pick(lpLastWriteTime, times[1]);
  if (futimens(f->fd, times) != 0) {
    SetErrnoError(errno, f->host);
    return FALSE;
  }
  return TRUE;
}
