// Mutex ownership: recursion per thread, abandonment, and the machine-wide lock of named mutexes.
#include "sync/mutex_core.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "win/kernel.h"
#include "win/sync.h"

#ifndef ERROR_MUTANT_LIMIT_EXCEEDED
#define ERROR_MUTANT_LIMIT_EXCEEDED 587L
#endif

namespace hlcs {
namespace {

// Lock file layout: byte 0 is the ownership lock, byte 1 the open marker, and bytes 16-31
// the owner record {u32 magic, i32 pid, i32 thread id, u32 0}, all zero while unowned.
constexpr off_t kOwnerByte = 0;
constexpr off_t kOpenByte = 1;
constexpr off_t kRecordAt = 16;
constexpr uint32_t kRecordMagic = 0x584D4C48u;  // "HLMX"

// Process and thread ids as the kernel layer keeps them: asked of the system once per thread and fork.
pid_t ThreadId() { return static_cast<pid_t>(GetCurrentThreadId()); }
pid_t ProcessId() { return static_cast<pid_t>(GetCurrentProcessId()); }

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct flock Range(short type, off_t start) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  return fl;
}

// The mutexes the current thread owns, abandoned when the thread ends.
struct OwnedByThread {
  std::vector<std::shared_ptr<MutexCore>> held;
  ~OwnedByThread() {
    pid_t tid = ThreadId();
    auto list = std::move(held);
    for (auto& core : list) core->Abandon(tid);
  }
};
thread_local OwnedByThread tOwned;

void NoteOwned(std::shared_ptr<MutexCore> core) { tOwned.held.push_back(std::move(core)); }
void NoteReleased(MutexCore* core) {
  auto& held = tOwned.held;
  auto it = std::find_if(held.begin(), held.end(), [&](const auto& p) { return p.get() == core; });
  if (it != held.end()) held.erase(it);
}

struct OwnerRecord {
  uint32_t magic;
  int32_t pid;
  int32_t tid;
  uint32_t zero;
};
static_assert(sizeof(OwnerRecord) == 16, "owner record layout");

// ReadOwnerRecord - the record as the file holds it: what a file cut short lacks reads as zeros (unowned), and a
// read that fails as an unowned record.
OwnerRecord ReadOwnerRecord(int fd) {
  OwnerRecord record{};
  ssize_t n;
  while ((n = pread(fd, &record, sizeof record, kRecordAt)) < 0 && errno == EINTR) {
  }
  if (n < 0) record = OwnerRecord{};
  return record;
}

// WriteOwnerRecord - the record into the file; a file cut short grows back to hold it. A failed write leaves the
// record as it was: the file lock alone decides who owns the mutex.
void WriteOwnerRecord(int fd, const OwnerRecord& record) {
  while (pwrite(fd, &record, sizeof record, kRecordAt) < 0 && errno == EINTR) {
  }
}

bool IsClear(const OwnerRecord& r) { return !r.magic && !r.pid && !r.tid && !r.zero; }

}  // namespace

bool OthersHoldOpenMarker(int fd) {
  struct flock fl = Range(F_WRLCK, kOpenByte);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool TakeOpenMarker(int fd) {
  struct flock fl = Range(F_RDLCK, kOpenByte);
  while (fcntl(fd, F_OFD_SETLKW, &fl) != 0)
    if (errno != EINTR) return false;
  return true;
}

void ClearOwnerRecord(int fd) {
  if (!IsClear(ReadOwnerRecord(fd))) WriteOwnerRecord(fd, OwnerRecord{});
}

MutexCore::MutexCore(int fd, std::vector<BYTE> descriptor)
    : fd_(fd), pid_(ProcessId()), descriptor_(std::move(descriptor)) {}

MutexCore::~MutexCore() {
  if (LiveInThisProcess() && fd_ >= 0) close(fd_);  // drops the open marker and any lock
}

bool MutexCore::LiveInThisProcess() const { return pid_ == ProcessId(); }

void MutexCore::Forget() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pid_ = 0;
}

bool MutexCore::LockFile(bool infinite, long long deadlineMs) {
  struct flock fl = Range(F_WRLCK, kOwnerByte);
  if (infinite) {
    while (fcntl(fd_, F_OFD_SETLKW, &fl) != 0)
      if (errno != EINTR) return false;
    return true;
  }
  // The kernel lock has no time-out: poll, backing off to 8 ms between tries.
  long long pause = 1;
  for (;;) {
    if (fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    long long left = deadlineMs - NowMs();
    if (left <= 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pause, left)));
    pause = std::min(pause * 2, 8LL);
  }
}

void MutexCore::UnlockFile() {
  struct flock fl = Range(F_UNLCK, kOwnerByte);
  fcntl(fd_, F_OFD_SETLK, &fl);
}

bool MutexCore::ReadAndClaimRecord(pid_t tid) {
  const OwnerRecord previous = ReadOwnerRecord(fd_);
  const bool abandoned = previous.magic == kRecordMagic && (previous.pid != 0 || previous.tid != 0);
  WriteOwnerRecord(fd_, OwnerRecord{kRecordMagic, static_cast<int32_t>(pid_), static_cast<int32_t>(tid), 0});
  return abandoned;
}

DWORD MutexCore::Acquire(DWORD milliseconds) {
  const pid_t tid = ThreadId();
  const bool infinite = milliseconds == INFINITE;
  const long long deadline = infinite ? 0 : NowMs() + milliseconds;
  std::unique_lock<std::mutex> hold(m_);
  if (owner_ == tid) {
    if (count_ >= 0x7FFFFFFFu) {
      SetLastError(ERROR_MUTANT_LIMIT_EXCEEDED);
      return WAIT_FAILED;
    }
    ++count_;
    return WAIT_OBJECT_0;
  }
  // First become the one thread of this process that may own it.
  auto freeHere = [&] { return owner_ == 0 && !acquiring_; };
  if (infinite) {
    cv_.wait(hold, freeHere);
  } else {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!cv_.wait_until(hold, until, freeHere)) return WAIT_TIMEOUT;
  }
  bool abandoned;
  if (fd_ >= 0) {
    // Then take the machine-wide lock, without blocking the other threads of this process.
    acquiring_ = true;
    hold.unlock();
    bool locked = LockFile(infinite, deadline);
    int err = errno;
    abandoned = locked && ReadAndClaimRecord(tid);
    hold.lock();
    acquiring_ = false;
    if (!locked) {
      cv_.notify_all();
      if (infinite || (err != EAGAIN && err != EACCES && err != EINTR)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      }
      return WAIT_TIMEOUT;
    }
  } else {
    abandoned = abandoned_;
    abandoned_ = false;
  }
  owner_ = tid;
  count_ = 1;
  NoteOwned(shared_from_this());
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

bool MutexCore::Release() {
  std::unique_lock<std::mutex> hold(m_);
  if (owner_ == 0 || owner_ != ThreadId()) return false;
  if (--count_ > 0) return true;
  owner_ = 0;
  if (fd_ >= 0) {
    WriteOwnerRecord(fd_, OwnerRecord{});
    UnlockFile();
  }
  hold.unlock();
  cv_.notify_all();
  NoteReleased(this);
  return true;
}

void MutexCore::Abandon(pid_t tid) {
  if (!LiveInThisProcess()) return;
  {
    std::lock_guard<std::mutex> hold(m_);
    if (owner_ != tid) return;
    owner_ = 0;
    count_ = 0;
    if (fd_ >= 0)
      UnlockFile();  // the owner record stays: the next taker learns of the abandonment
    else
      abandoned_ = true;
  }
  cv_.notify_all();
}

}  // namespace hlcs
