// HlcsGetFileState: one stat of a mapped path, and whether its times are settled against the clock of the look.
#include "hlcs/file_state.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include "file/file_internal.h"
#include "internal/settled_time.h"
#include "win/kernel.h"

using namespace hlcs::file;

namespace {
long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }
}  // namespace

HLCSAPI BOOL HlcsGetFileState(LPCWSTR path, HLCS_FILE_STATE* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD callerError = GetLastError();  // a look that succeeds leaves the caller's last error as it was
  timespec lookStart{};
  clock_gettime(CLOCK_REALTIME, &lookStart);
  // A path spelt as stored needs no look at the folders above it; any other is mapped through the disk.
  std::string host;
  struct stat st;
  if (!MapFilePath(path, host, true)) return FALSE;
  if (stat(host.c_str(), &st) != 0) {
    if (!MapFilePath(path, host)) return FALSE;
    if (stat(host.c_str(), &st) != 0) {
      SetErrnoError(errno, host);
      return FALSE;
    }
  }
  out->device = static_cast<ULONGLONG>(st.st_dev);
  out->index = static_cast<ULONGLONG>(st.st_ino);
  out->size = S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
  out->writeTimeNs = Nanoseconds(st.st_mtim);
  out->changeTimeNs = Nanoseconds(st.st_ctim);
  out->kind = S_ISREG(st.st_mode)   ? HLCS_FILE_KIND_FILE
              : S_ISDIR(st.st_mode) ? HLCS_FILE_KIND_FOLDER
                                    : HLCS_FILE_KIND_OTHER;
  out->settled = hlcs::SettledTime(st.st_mtim, lookStart) && hlcs::SettledTime(st.st_ctim, lookStart) ? TRUE : FALSE;
  SetLastError(callerError);
  return TRUE;
}
