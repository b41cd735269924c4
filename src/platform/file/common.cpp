// Path, error and time helpers shared by the files-and-folders service.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "file/file_internal.h"
#include "win/kernel.h"

namespace hlcs::file {

namespace {
// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr long long kEpochTicks = 116444736000000000ll;
constexpr long long kTicksPerSecond = 10000000ll;
}  // namespace

FileObject::~FileObject() {
  // A negative fd marks an object whose open never got a descriptor, so there is nothing to close.
  if (fd >= 0) ::close(fd);
}

// A name without a slash lies in ".", so callers can append "/" and a file name to the result and
// still reach the same folder.
std::string ParentOf(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash);
}

std::string BaseOf(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// Case is ignored as in Windows names, so ".HLCS-ATTRS" counts as the store too.
bool IsAttrStorePath(const std::string& hostPath) {
  return strcasecmp(BaseOf(hostPath).c_str(), kAttrStoreName) == 0;
}

bool MapFilePath(LPCWSTR name, std::string& host, bool asWritten) {
  if (!name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  const std::u16string_view path(name);
  if (!(asWritten ? MapPathAsWritten(path, host) : MapPath(path, host))) return false;
  // The check runs on the mapped path, since the host name is what decides which file would be
  // opened.
  if (IsAttrStorePath(host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

// The error comes in as a value because the stat in the ENOENT case may itself overwrite errno.
void SetErrnoError(int err, const std::string& hostPath) {
  DWORD code;
  switch (err) {
    case ENOENT: {
      struct stat st;
      std::string parent = ParentOf(hostPath);
      code = (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
      break;
    }
    case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: code = ERROR_ACCESS_DENIED; break;
    case EEXIST: code = ERROR_FILE_EXISTS; break;
    case ENOTEMPTY: code = ERROR_DIR_NOT_EMPTY; break;
    case ENOSPC:
    case EDQUOT: code = ERROR_DISK_FULL; break;
    case EMFILE:
    case ENFILE: code = ERROR_TOO_MANY_OPEN_FILES; break;
    case ENAMETOOLONG: code = ERROR_FILENAME_EXCED_RANGE; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    case EBUSY: code = ERROR_BUSY; break;
    case EINVAL: code = ERROR_INVALID_PARAMETER; break;
    case EIO: code = ERROR_WRITE_FAULT; break;
    case ELOOP: code = ERROR_INVALID_NAME; break;
    // An errno without a row here still gives a nonzero error, so a failed call is not mistaken
    // for success.
    default: code = ERROR_ACCESS_DENIED; break;
  }
  SetLastError(code);
}

// Half a second past the 1970 epoch gives 5000000 + 116444736000000000 ticks. Fractions under 100
// ns are dropped, and dates before 1601 become 0.
ULONGLONG TicksFromTimespec(const struct timespec& ts) {
  long long ticks = static_cast<long long>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 + kEpochTicks;
  return ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks);
}

struct timespec TimespecFromTicks(ULONGLONG ticks) {
  // Ticks fit a signed 64-bit value for every date a FILETIME can name that the host can store.
  long long t = static_cast<long long>(ticks & 0x7FFFFFFFFFFFFFFFull) - kEpochTicks;
  long long secs = t / kTicksPerSecond;
  long long rest = t % kTicksPerSecond;
  // Division truncates toward zero, but tv_nsec must not be negative. One tick before 1970 gives
  // secs 0 and rest -1, which becomes secs -1 and rest 9999999, or 999999900 ns.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --secs;
  }
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(secs);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

namespace {
bool TimesFromStatx(int dirfd, const char* path, int flags, Times& out) {
  struct statx sx;
  // On failure out keeps what it held, so a fresh Times stays all zero.
  if (statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  auto conv = [](const struct statx_timestamp& t) {
    struct timespec ts;
    ts.tv_sec = t.tv_sec;
    ts.tv_nsec = t.tv_nsec;
    return TicksFromTimespec(ts);
  };
  out.write = conv(sx.stx_mtime);
  out.access = conv(sx.stx_atime);
  // Not every file system records a birth time; the mask tells whether this one did, and the write
  // time stands in otherwise.
  out.creation = (sx.stx_mask & STATX_BTIME) ? conv(sx.stx_btime) : out.write;
  return true;
}
}  // namespace

// With AT_EMPTY_PATH the empty path makes statx describe the descriptor itself.
bool TimesOfFd(int fd, Times& out) { return TimesFromStatx(fd, "", AT_EMPTY_PATH, out); }

bool TimesOfPath(const std::string& hostPath, Times& out) {
  // Flags of 0 follow a symbolic link, so the times are those of its target and a dangling link
  // fails.
  return TimesFromStatx(AT_FDCWD, hostPath.c_str(), 0, out);
}

}  // namespace hlcs::file

HLCSAPI LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  if (!a || !b) return 0;
  ULONGLONG x = hlcs::file::FromFileTime(*a), y = hlcs::file::FromFileTime(*b);
  // The joined 64-bit values are compared rather than subtracted, as their difference may not fit
  // a LONG.
  return x < y ? -1 : x > y ? 1 : 0;
}
