// Share modes of open files, as shared byte-range locks on each open file description.
//
// Every open that reads or writes data holds read locks, far beyond any real file data, on the
// bytes that describe it: "has read access", "has write access", "denies read", "denies write",
// "denies delete". An open fails when another open description holds a lock on a byte that
// contradicts it. Open-description locks conflict between handles of one process as between
// processes, and vanish with the descriptor, so a crashed process leaves no stale share state.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <random>

#include "file/file_internal.h"

namespace hlcs::file {
namespace {

constexpr off_t kShareBase = 0x7FFFFFFF00000000ll;
enum ShareByte : off_t { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3, kDeniesDelete = 4 };
constexpr int kShareBytes = 5;

bool LockByte(int fd, off_t which, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareBase + which;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void UnlockAll(int fd) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareBase;
  fl.l_len = kShareBytes;
  fcntl(fd, F_OFD_SETLK, &fl);
}

// True when another open description holds a lock on the byte.
bool HeldByOther(int fd, off_t which) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareBase + which;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace

bool AcquireShare(int fd, bool wantRead, bool wantWrite, DWORD share) {
  // Opens without data access (attributes only) neither check nor record sharing.
  if (!wantRead && !wantWrite) return true;
  off_t mine[kShareBytes];
  int nMine = 0;
  if (wantRead) mine[nMine++] = kHasRead;
  if (wantWrite) mine[nMine++] = kHasWrite;
  if (!(share & FILE_SHARE_READ)) mine[nMine++] = kDeniesRead;
  if (!(share & FILE_SHARE_WRITE)) mine[nMine++] = kDeniesWrite;
  if (!(share & FILE_SHARE_DELETE)) mine[nMine++] = kDeniesDelete;
  off_t against[4];
  int nAgainst = 0;
  if (wantRead) against[nAgainst++] = kDeniesRead;
  if (wantWrite) against[nAgainst++] = kDeniesWrite;
  if (!(share & FILE_SHARE_READ)) against[nAgainst++] = kHasRead;
  if (!(share & FILE_SHARE_WRITE)) against[nAgainst++] = kHasWrite;

  // Take first, then look: two opens racing may both step back, but never both succeed.
  // A few short retries let one of them win such a race.
  static thread_local std::minstd_rand jitter(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
  for (int attempt = 0; attempt < 4; ++attempt) {
    bool ok = true;
    for (int i = 0; i < nMine && ok; ++i) ok = LockByte(fd, mine[i], F_RDLCK);
    for (int i = 0; i < nAgainst && ok; ++i) ok = !HeldByOther(fd, against[i]);
    if (ok) return true;
    UnlockAll(fd);
    struct timespec pause {0, static_cast<long>(200000 + jitter() % 800000)};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool DeleteDenied(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  bool denied = HeldByOther(fd, kDeniesDelete);
  close(fd);
  return denied;
}

}  // namespace hlcs::file
