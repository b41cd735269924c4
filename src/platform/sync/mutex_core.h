// The state of one mutex in this process, and its cross-process lock file when named.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "win/security.h"

namespace hlcs {

// One mutex as this process sees it. The owning thread takes it again without waiting and
// releases it once per take. A named mutex also holds an OFD write lock on byte 0 of its
// lock file while a thread of this process owns it, so that one owner exists machine-wide;
// the file records the owner (pid, thread) while owned, so that a taker finding the record
// of an owner that ended without releasing reports the mutex abandoned. Every process with
// the named mutex open holds a read lock on byte 1: the object exists while one does.
// The record is read and written with single positioned reads and writes under the lock, so
// that a lock file another program cuts short or damages is survived: a short file reads as
// an unowned record and grows back with the next write.
class MutexCore : public std::enable_shared_from_this<MutexCore> {
 public:
  // fd: the open lock file of a named mutex, owned from here on; -1 for an unnamed one.
  MutexCore(int fd, std::vector<BYTE> descriptor);
  ~MutexCore();
  MutexCore(const MutexCore&) = delete;
  MutexCore& operator=(const MutexCore&) = delete;

  // Acquire - WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT or WAIT_FAILED (last error set).
  DWORD Acquire(DWORD milliseconds);
  // Release - one take fewer; false when the calling thread does not own the mutex.
  bool Release();
  // Abandon - called when thread `tid` ends: it no longer owns the mutex.
  void Abandon(pid_t tid);
  // Forget - in a forked child: the inherited lock file belongs to the parent.
  void Forget();

  bool LiveInThisProcess() const;
  const std::vector<BYTE>& descriptor() const { return descriptor_; }

 private:
  bool LockFile(bool infinite, long long deadlineMs);
  void UnlockFile();
  bool ReadAndClaimRecord(pid_t tid);  // true when the previous owner abandoned it

  std::mutex m_;
  std::condition_variable cv_;
  pid_t owner_ = 0;  // thread id of the owner in this process, 0 when free here
  unsigned count_ = 0;
  bool acquiring_ = false;  // a thread of this process is taking the file lock
  bool abandoned_ = false;  // unnamed: the owner thread ended holding it
  int fd_;
  pid_t pid_;
  std::vector<BYTE> descriptor_;
};

// Named mutexes - marker and existence tests on a lock file.
bool OthersHoldOpenMarker(int fd);
bool TakeOpenMarker(int fd);
// ClearOwnerRecord - a new object starts unowned; a record already clear is left unwritten.
void ClearOwnerRecord(int fd);

}  // namespace hlcs
