// Registry hive store: locked, cached access to hive files shared between processes.
#include "registry/hive.h"

#include "internal/root_files.h"
#include "internal/settled_time.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

namespace hlcs::reg {

// ---------------------------------------------------------------------------
// Shared access. Each hive file <f> has a lock file <f>.lock: readers hold a shared
// flock on it, writers an exclusive one across read-modify-write. Every write stores a
// new random stamp in the lock file; a process keeps its parsed tree with the stamp and
// the file's identity and rereads when either changed, so it sees another process's
// write at once.
// ---------------------------------------------------------------------------

namespace {

struct Stamp {
  uint64_t nonce = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  struct timespec mtime {};
  struct timespec ctime {};  // changes with every write, even one that puts the modification time back
  bool operator==(const Stamp& o) const {
    return nonce == o.nonce && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct CachedHive {
  std::mutex lock;  // one thread at a time per hive: the flock below belongs to the process
  bool loaded = false;
  Stamp stamp;
  bool settled = false;  // the file's times lay a clock tick before it was last found unchanged
  Key root;
};

// Whether the cached tree is the hive file as it stands, seen without the lock. Every write puts a new file in
// place (a new inode while the old one still stands) or at least changes the file's times; once they are settled
// no later write can leave identity, size and times all as they were.
bool StillCurrent(const CachedHive& c, const struct stat& st) {
  return c.loaded && c.settled && c.stamp.dev == st.st_dev && c.stamp.ino == st.st_ino && c.stamp.size == st.st_size &&
         c.stamp.mtime.tv_sec == st.st_mtim.tv_sec && c.stamp.mtime.tv_nsec == st.st_mtim.tv_nsec &&
         c.stamp.ctime.tv_sec == st.st_ctim.tv_sec && c.stamp.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

CachedHive& CacheFor(const std::string& file) {
  static std::mutex tableLock;
  static auto* table = new std::map<std::string, std::unique_ptr<CachedHive>>;  // lives until exit
  std::lock_guard<std::mutex> hold(tableLock);
  auto& slot = (*table)[file];
  if (!slot) slot = std::make_unique<CachedHive>();
  return *slot;
}

// The open lock file, holding its flock until destroyed.
class FileLock {
 public:
  FileLock(const std::string& path, bool exclusive) {
    fd_ = OpenLockFile(path, O_RDWR | O_CREAT);
    if (fd_ < 0 && !exclusive) fd_ = OpenLockFile(path, O_RDONLY);  // a read-only store
    if (fd_ < 0) return;
    while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the flock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool ok() const { return fd_ >= 0; }
  uint64_t ReadNonce() const {
    uint64_t v = 0;
    return pread(fd_, &v, sizeof v, 0) == sizeof v ? v : 0;
  }
  bool WriteNonce(uint64_t v) const { return pwrite(fd_, &v, sizeof v, 0) == sizeof v; }

 private:
  int fd_ = -1;
};

std::string Directory(const std::string& file) {
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// Loads the tree into the cache when the file changed since the last load.
LONG Refresh(CachedHive& c, const std::string& file, const FileLock& lock) {
  timespec start{};
  clock_gettime(CLOCK_REALTIME, &start);
  c.settled = false;
  Stamp now;
  now.nonce = lock.ReadNonce();
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return ERROR_CANTREAD;
    if (!c.loaded || !(c.stamp == now)) {
      c.root = Key{};
      c.stamp = now;
      c.loaded = true;
    }
    return ERROR_SUCCESS;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return ERROR_CANTREAD;
  }
  now.dev = st.st_dev;
  now.ino = st.st_ino;
  now.size = st.st_size;
  now.mtime = st.st_mtim;
  now.ctime = st.st_ctim;
  if (c.loaded && c.stamp == now) {
    close(fd);
    c.settled = SettledTime(now.mtime, start) && SettledTime(st.st_ctim, start);
    return ERROR_SUCCESS;
  }
  std::string text;
  text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(got);
  c.loaded = false;
  if (!ParseHive(text, c.root)) {
    c.root = Key{};
    return ERROR_REGISTRY_CORRUPT;
  }
  c.stamp = now;
  c.loaded = true;
  c.settled = SettledTime(now.mtime, start) && SettledTime(st.st_ctim, start);
  return ERROR_SUCCESS;
}

// Writes text to file through a temporary file and an atomic rename.
bool ReplaceFile(const std::string& file, const std::string& text) {
  std::string tmp = file + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t put = 0;
  while (put < text.size()) {
    ssize_t n = write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  bool ok = put == text.size();
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

LONG ReadHive(const std::string& file, const std::function<LONG(const Key& root)>& op) {
  if (file.empty()) return ERROR_CANTOPEN;
  CachedHive& c = CacheFor(file);
  std::lock_guard<std::mutex> hold(c.lock);
  // Writers replace the file whole by a rename: a file that is not there is an empty hive at this instant, and a
  // file unchanged since a settled look is the cached tree. Either needs neither the lock nor a read.
  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    if (errno == ENOENT) return op(Key{});
  } else if (StillCurrent(c, st)) {
    return op(c.root);
  }
  if (stat(Directory(file).c_str(), &st) != 0) {
    // No store yet: an empty hive, created by the first write.
    c.loaded = false;
    return op(Key{});
  }
  FileLock lock(file + ".lock", false);
  if (!lock.ok()) return ERROR_CANTOPEN;
  LONG rc = Refresh(c, file, lock);
  return rc != ERROR_SUCCESS ? rc : op(c.root);
}

LONG WriteHive(const std::string& file, const std::function<LONG(Key& root, bool& changed)>& op) {
  if (file.empty()) return ERROR_CANTOPEN;
  CachedHive& c = CacheFor(file);
  std::lock_guard<std::mutex> hold(c.lock);
  if (!MakeHostDirs(Directory(file))) return ERROR_CANTWRITE;
  FileLock lock(file + ".lock", true);
  if (!lock.ok()) return ERROR_CANTOPEN;
  LONG rc = Refresh(c, file, lock);
  if (rc != ERROR_SUCCESS) return rc;
  Key copy = c.root;
  bool changed = false;
  rc = op(copy, changed);
  if (rc != ERROR_SUCCESS || !changed) return rc;
  if (!ReplaceFile(file, SerializeHive(copy))) {
    c.loaded = false;
    return ERROR_CANTWRITE;
  }
  // Remember what was written: the next access rereads only when another writer came after.
  uint64_t nonce = NewKeyId();
  struct stat st;
  if (!lock.WriteNonce(nonce) || stat(file.c_str(), &st) != 0) {
    c.loaded = false;
    return ERROR_SUCCESS;
  }
  c.stamp = Stamp{nonce, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  c.settled = false;  // written just now
  c.root = std::move(copy);
  c.loaded = true;
  return ERROR_SUCCESS;
}

LONG FlushHive(const std::string& file) {
  CachedHive& c = CacheFor(file);
  std::lock_guard<std::mutex> hold(c.lock);
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_SUCCESS : ERROR_CANTWRITE;
  bool ok = fsync(fd) == 0;
  close(fd);
  int dir = open(Directory(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return ok ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace hlcs::reg
