// Share modes of open files, as shared byte-range locks on each open file description.
//
// Every open that reads or writes data holds one read lock, far beyond any real file data, on the
// byte of its mode: which of read and write it asks for, and which of read, write and delete it
// shares. An open fails when another open description holds the byte of a mode that contradicts
// its own. Modes that do not share delete have the lower bytes, so one test over them tells whether
// a delete is denied. Open-description locks conflict between handles of one process as between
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
constexpr int kAccessKinds = 3;                   // read, write, both
constexpr int kModeBytes = kAccessKinds * 4 * 2;  // x (read, write shared) x (delete shared)
constexpr int kDeleteSharedFrom = kAccessKinds * 4;

// ModeByte - the byte of an open with data access (read and/or write) and a share mode.
int ModeByte(bool wantRead, bool wantWrite, DWORD share) {
  int access = (wantRead ? 1 : 0) + (wantWrite ? 2 : 0) - 1;
  int shared = static_cast<int>(share & (FILE_SHARE_READ | FILE_SHARE_WRITE));
  return ((share & FILE_SHARE_DELETE) ? kDeleteSharedFrom : 0) + shared * kAccessKinds + access;
}

// Compatible - whether two opens, given by their bytes, may hold the file at once.
bool Compatible(int a, int b) {
  auto reads = [](int m) { return (m % kAccessKinds + 1) & 1; };
  auto writes = [](int m) { return (m % kAccessKinds + 1) & 2; };
  auto sharesRead = [](int m) { return ((m % kDeleteSharedFrom) / kAccessKinds) & FILE_SHARE_READ; };
  auto sharesWrite = [](int m) { return ((m % kDeleteSharedFrom) / kAccessKinds) & FILE_SHARE_WRITE; };
  return !((reads(a) && !sharesRead(b)) || (writes(a) && !sharesWrite(b)) || (reads(b) && !sharesRead(a)) ||
           (writes(b) && !sharesWrite(a)));
}

bool LockByte(int fd, int which) {
  struct flock fl {};
  fl.l_type = F_RDLCK;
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
  fl.l_len = kModeBytes;
  fcntl(fd, F_OFD_SETLK, &fl);
}

// HeldByOther - the first byte of [from, from + count) on which another open description holds a
// lock (with the length of that lock in *len), or -1 when none does.
int HeldByOther(int fd, int from, int count, int* len) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kShareBase + from;
  fl.l_len = count;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return -1;
  off_t first = fl.l_start < kShareBase + from ? kShareBase + from : fl.l_start;
  if (len) *len = fl.l_len == 0 ? count : static_cast<int>(fl.l_len - (first - fl.l_start));
  return static_cast<int>(first - kShareBase);
}

// ConflictHeld - whether another open description holds the byte of a mode contradicting `mine`.
// One test over all modes settles the usual case of a file no one else has open.
bool ConflictHeld(int fd, int mine) {
  int len = 0;
  int held = HeldByOther(fd, 0, kModeBytes, &len);
  if (held < 0) return false;
  for (int b = held; b < held + len && b < kModeBytes; ++b)
    if (!Compatible(mine, b)) return true;
  // Some other open is compatible; look at each contradicting mode on its own.
  for (int b = 0; b < kModeBytes; ++b)
    if (!Compatible(mine, b) && HeldByOther(fd, b, 1, nullptr) >= 0) return true;
  return false;
}

}  // namespace

bool AcquireShare(int fd, bool wantRead, bool wantWrite, DWORD share) {
  // Opens without data access (attributes only) neither check nor record sharing.
  if (!wantRead && !wantWrite) return true;
  int mine = ModeByte(wantRead, wantWrite, share);

  // Take first, then look: two opens racing may both step back, but never both succeed.
  // A few short retries let one of them win such a race.
  static thread_local std::minstd_rand jitter(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (LockByte(fd, mine) && !ConflictHeld(fd, mine)) return true;
    UnlockAll(fd);
    struct timespec pause {0, static_cast<long>(200000 + jitter() % 800000)};
    nanosleep(&pause, nullptr);
  }
  return false;
}

bool DeleteDenied(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  bool denied = HeldByOther(fd, 0, kDeleteSharedFrom, nullptr) >= 0;
  close(fd);
  return denied;
}

}  // namespace hlcs::file
