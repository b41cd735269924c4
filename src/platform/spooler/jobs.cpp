// Print jobs: StartDocPrinterW ... EndDocPrinter, AbortPrinter, GetJobW and EnumJobsW.
//
// Store: <root>/spooler/jobs/next holds the last job id (locked while it is taken); each job of a
// queue has <root>/spooler/jobs/<id>.job, a text record of lines "<field> <token>" (tokens as
// the printer store writes them), and its bytes in C:\Windows\System32\spool\PRINTERS\<id>.SPL.
// A job leaves the store when it ends: printed (its bytes renamed over a port that is a file, or written in order
// into one that is a device or a pipe) or aborted.
// While a job spools, the process spooling it holds <root>/spooler/jobs/<id>.lock locked (made before the
// record, removed after the record is gone or holds its final status): a spooling job whose lock no process
// holds was left by a process that ended, and is dropped the next time its queue is read. What a process that ended
// left of a job that never got its record (its lock, its spool file, a record written aside) is cleared by the next
// job that starts.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>

#include "hlcs/host.h"
#include "internal/machine.h"
#include "internal/root_files.h"
#include "internal/settled_time.h"
#include "spooler/pack.h"
#include "spooler/ports.h"
#include "spooler/printer_handle.h"
#include "spooler/ui.h"
#include "sysinfo/identity.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace hlcs::spl {
namespace {

struct Job {
  DWORD id = 0;
  std::u16string printer, document, datatype, user, output;
  DWORD status = JOB_STATUS_SPOOLING;
  DWORD pages = 0;
  uint64_t size = 0;
  SYSTEMTIME submitted{};
  std::vector<BYTE> devMode;  // the job's DEVMODE (the handle's, else the user's default, else the printer's); empty: none
};

// A job open on a printer handle of this process.
struct OpenJob {
  Job job;
  std::string spool;  // host path of the spool file
  FILE* file = nullptr;
  std::unique_ptr<char[]> buffer;  // the file's buffer (kSpoolBlockBytes), freed after the file is closed
  bool inPage = false;
  long long savedMs = 0;  // when its record was last written (monotonic)
  int lock = -1;  // the job's lock file, held locked while the job spools
};

// A page's end rewrites the record of its open job only when the record is at least this old: a job of many quick
// pages is not rewritten at every page, and another process sees the pages that ended since at the next page ending
// after that time, or at the job's end. This process's own queries read the open job itself.
constexpr long long kRecordLagMs = 100;

// The spool file is written through a buffer of this size, and read in pieces of it when it goes to a device: a job
// of hundreds of megabytes that comes in the channel's small pieces reaches the disk in a few hundred writes.
constexpr size_t kSpoolBlockBytes = 1 << 20;

long long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Jobs {
  std::mutex mu;
  std::map<HANDLE, OpenJob> open;
};

Jobs& J() {
  static Jobs* j = new Jobs;
  return *j;
}

std::string JobsDir() { return SysRoot() + "/spooler/jobs"; }

std::string Escape(std::u16string_view s) {
  std::string u = ToUtf8(s), out;
  if (u.empty()) return "~";
  for (unsigned char c : u) {
    if (c <= 0x20 || c == '%' || c == '~' || c == 0x7F) {
      char b[4];
      snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::u16string Unescape(const std::string& t) {
  if (t == "~") return u"";
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 2 < t.size()) {
      out += char(std::stoi(t.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += t[i];
    }
  }
  return FromUtf8(out);
}

// Writes a job's record (aside, then renamed); false when it cannot be written.
bool SaveJob(const Job& j) {
  std::string dir = JobsDir();
  if (!MakeHostDirs(dir)) return false;
  std::ostringstream o;
  o << "hlcs-job 1\n"
    << "id " << j.id << "\nprinter " << Escape(j.printer) << "\ndocument " << Escape(j.document) << "\ndatatype "
    << Escape(j.datatype) << "\nuser " << Escape(j.user) << "\nstatus " << j.status << "\npages " << j.pages
    << "\nsize " << j.size << "\nsubmitted " << j.submitted.wYear << ' ' << j.submitted.wMonth << ' '
    << j.submitted.wDay << ' ' << j.submitted.wHour << ' ' << j.submitted.wMinute << ' ' << j.submitted.wSecond << '\n';
  if (!j.devMode.empty()) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(j.devMode.size() * 2);
    for (BYTE b : j.devMode) {
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    o << "devmode " << hex << '\n';
  }
  std::string path = dir + "/" + std::to_string(j.id) + ".job", tmp = path + ".tmp." + std::to_string(getpid());
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  std::string text = o.str();
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// The line of a job record's text at pos (any length), without its end, and pos past it; false at the end of the
// text.
bool NextLine(const std::string& text, size_t& pos, std::string& line) {
  if (pos >= text.size()) return false;
  const size_t end = std::min(text.find('\n', pos), text.size());
  line.assign(text, pos, end - pos);
  pos = end + 1;
  return true;
}

// Bytes written as hexadecimal digits; false for an odd count or a foreign character.
bool ParseHex(const std::string& hex, std::vector<BYTE>& out) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2) return false;
  out.resize(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = BYTE(hi << 4 | lo);
  }
  return true;
}

// ParseJob - the job a record's text holds; false for a text without the magic line or an id, or with a field
// that cannot be read.
bool ParseJob(const std::string& text, Job& j) {
  bool magic = false;
  std::string s;
  size_t pos = 0;
  while (NextLine(text, pos, s)) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!magic) {
      magic = s == "hlcs-job 1";
      if (!magic) break;
      continue;
    }
    size_t sp = s.find(' ');
    if (sp == std::string::npos) continue;
    std::string key = s.substr(0, sp), v = s.substr(sp + 1);
    try {
      if (key == "id") j.id = DWORD(std::stoul(v));
      else if (key == "printer") j.printer = Unescape(v);
      else if (key == "document") j.document = Unescape(v);
      else if (key == "datatype") j.datatype = Unescape(v);
      else if (key == "user") j.user = Unescape(v);
      else if (key == "status") j.status = DWORD(std::stoul(v));
      else if (key == "pages") j.pages = DWORD(std::stoul(v));
      else if (key == "size") j.size = std::stoull(v);
      else if (key == "devmode") {
        if (!ParseHex(v, j.devMode)) return false;
      }
      else if (key == "submitted") {
        unsigned y, mo, d, h, mi, se;
        if (sscanf(v.c_str(), "%u %u %u %u %u %u", &y, &mo, &d, &h, &mi, &se) == 6)
          j.submitted = SYSTEMTIME{WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(se), 0};
      }
    } catch (...) {
      return false;
    }
  }
  return magic && j.id != 0;
}

// The decoded job records read lately, by host path. A record is kept only when its times had settled before it was
// read (SettledTime): any later change to it, or a record put in its place, then shows in its identity, and while
// the record keeps that identity its job is taken without reading the record again.
class JobRecords {
 public:
  // Load - the job of the record at path; false when there is no record or it holds no job.
  bool Load(const std::string& path, Job& out) {
    if (Kept(path, out)) return true;
    timespec readStart{};
    clock_gettime(CLOCK_REALTIME, &readStart);
    std::string text;
    FileIdentity identity;
    const ReadResult read = ReadStoreFile(path, text, &identity);
    Job j;
    const bool ok = ParseJob(text, j);
    std::lock_guard<std::mutex> hold(lock_);
    if (ok && read == ReadResult::kOk && SettledTime(identity.mtime, readStart) &&
        SettledTime(identity.ctime, readStart)) {
      if (kept_.size() >= kMaxKept) kept_.clear();
      kept_[path] = Record{identity, j};
    } else {
      kept_.erase(path);
    }
    out = std::move(j);
    return ok;
  }

 private:
  static constexpr size_t kMaxKept = 64;
  struct Record {
    FileIdentity identity;
    Job job;
  };
  // Kept - the kept job of the record at path while the record keeps the identity it was read with.
  bool Kept(const std::string& path, Job& out) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (kept_.find(path) == kept_.end()) return false;
    }
    struct stat st;
    const bool there = stat(path.c_str(), &st) == 0;
    std::lock_guard<std::mutex> hold(lock_);
    auto it = kept_.find(path);
    if (it == kept_.end()) return false;
    if (!there || !(IdentityOf(st) == it->second.identity)) {
      kept_.erase(it);
      return false;
    }
    out = it->second.job;
    return true;
  }
  std::mutex lock_;
  std::map<std::string, Record> kept_;
};

bool LoadJob(const std::string& path, Job& j) {
  static JobRecords* records = new JobRecords;
  return records->Load(path, j);
}

std::string RecordPath(DWORD id) { return JobsDir() + "/" + std::to_string(id) + ".job"; }
std::string LockPath(DWORD id) { return JobsDir() + "/" + std::to_string(id) + ".lock"; }

void RemoveJob(DWORD id) { unlink(RecordPath(id).c_str()); }

// The host path of a job's spool file; empty when the spool folder cannot be named.
std::string SpoolPath(DWORD id) {
  std::string dir;
  if (!hlcs::MapPath(u"C:\\Windows\\System32\\spool\\PRINTERS", dir)) return {};
  char name[32];
  snprintf(name, sizeof name, "/%05u.SPL", unsigned(id));
  return dir + name;
}

// SameFile - whether the descriptor's file is the one the path names now.
bool SameFile(int fd, const std::string& path) {
  struct stat open, named;
  return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

// TakeJobLock - the job's lock file, made and locked for this process; -1 when it cannot be had. The id is new, so
// only a reader looking at it (or one clearing what a process that ended left) holds it, and only for a moment: a
// lock found held is tried again a little later. One that removed the file between its making and its locking is seen
// by the file's identity, and the lock is made again.
int TakeJobLock(DWORD id) {
  constexpr int kTries = 8;
  constexpr DWORD kRetryMs = 1;
  const std::string path = LockPath(id);
  for (int i = 0; i < kTries; ++i) {
    const int fd = OpenLockFile(path, O_RDWR | O_CREAT, 0644);
    if (fd < 0) return -1;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int error = errno;
    if (locked && SameFile(fd, path)) return fd;
    close(fd);
    if (!locked && error != EWOULDBLOCK && error != EINTR) return -1;
    if (!locked) Sleep(kRetryMs);
  }
  return -1;
}

// ReleaseJobLock - the lock file removed and let go: the job no longer spools.
void ReleaseJobLock(int& fd, DWORD id) {
  if (fd < 0) return;
  unlink(LockPath(id).c_str());
  close(fd);
  fd = -1;
}

// IsSpoolingJob - the job's record is there and says it spools.
bool IsSpoolingJob(DWORD id) {
  Job j;
  return LoadJob(RecordPath(id), j) && j.status == JOB_STATUS_SPOOLING;
}

// IsLeftBehind - a spooling job of another process that no process spools any more: its lock is free, or it has
// none (the lock is made before the record and removed only after the record ends).
bool IsLeftBehind(DWORD id) {
  const int fd = OpenLockFile(LockPath(id), O_RDWR);
  if (fd < 0) return errno == ENOENT && IsSpoolingJob(id);
  bool left = false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Taken: the spooling process is gone, unless the job ended just now.
    left = IsSpoolingJob(id);
    flock(fd, LOCK_UN);
  }
  close(fd);
  return left;
}

// DropLeftBehind - a job left behind leaves the store: its bytes, its record and its lock.
void DropLeftBehind(DWORD id) {
  const std::string spool = SpoolPath(id);
  if (!spool.empty()) unlink(spool.c_str());
  RemoveJob(id);
  unlink(LockPath(id).c_str());
}

// ParseDecimal - the decimal number a whole text is (at most 9 digits); false for any other text.
bool ParseDecimal(std::string_view text, unsigned long& out) {
  constexpr size_t kMaxDigits = 9;
  if (text.empty() || text.size() > kMaxDigits) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned long>(c - '0');
  }
  return true;
}

// ClearOrphanLock - the lock of a job that has no record, with its spool file, removed when no process holds it: its
// process ended before the record was made, or after the record went. Taken first, so that no process takes it while
// it goes; a job that got its record meanwhile is left to the queue's own check.
void ClearOrphanLock(DWORD id) {
  const std::string path = LockPath(id);
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stat(RecordPath(id).c_str(), &st) != 0 && errno == ENOENT &&
      SameFile(fd, path)) {
    const std::string spool = SpoolPath(id);
    if (!spool.empty()) unlink(spool.c_str());
    unlink(path.c_str());
  }
  close(fd);
}

// ClearDeadResidue - what processes that ended left in the jobs folder of jobs that never got their record, or lost
// it: locks no process holds (with their spool files), and records written aside by a process that no longer runs.
void ClearDeadResidue() {
  const std::string dir = JobsDir();
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<DWORD> locks;
  std::vector<std::string> asides;
  constexpr std::string_view kLock = ".lock", kAside = ".job.tmp.";
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    unsigned long id = 0, pid = 0;
    const size_t aside = name.find(kAside);
    if (name.size() > kLock.size() && name.substr(name.size() - kLock.size()) == kLock &&
        ParseDecimal(name.substr(0, name.size() - kLock.size()), id))
      locks.push_back(static_cast<DWORD>(id));
    else if (aside != std::string_view::npos && ParseDecimal(name.substr(0, aside), id) &&
             ParseDecimal(name.substr(aside + kAside.size()), pid) && HlcsProcessEnded(static_cast<long>(pid)))
      asides.emplace_back(name);
  }
  closedir(d);
  for (const std::string& name : asides) unlink((dir + "/" + name).c_str());
  for (DWORD id : locks) ClearOrphanLock(id);
}

// Takes the next job id under the store's lock.
DWORD NextJobId() {
  std::string dir = JobsDir();
  if (!MakeHostDirs(dir)) return 0;
  int fd = open((dir + "/next").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  DWORD id = 0;
  if (flock(fd, LOCK_EX) == 0) {
    char buf[32] = {};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    unsigned long last = n > 0 ? strtoul(buf, nullptr, 10) : 0;
    id = DWORD(last >= 0x7FFFFFFF ? 1 : last + 1);
    std::string text = std::to_string(id);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size())) id = 0;
    flock(fd, LOCK_UN);
  }
  close(fd);
  return id;
}

// The names of the job records in the jobs folder. A folder keeps its identity (device, inode, size and both times)
// while no entry is made, removed or renamed in it, so a listing taken while its times were settled stands until the
// identity moves: the next listing then costs one look at the folder.
class JobRecordNames {
 public:
  std::vector<std::string> List(const std::string& dir) {
    timespec readStart{};
    clock_gettime(CLOCK_REALTIME, &readStart);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return {};  // no folder: no jobs
    std::lock_guard<std::mutex> hold(lock_);
    if (valid_ && dir_ == dir && IdentityOf(st) == identity_) return names_;
    valid_ = false;
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
      const size_t n = strlen(e->d_name);
      if (n > 4 && strcmp(e->d_name + n - 4, ".job") == 0) names.emplace_back(e->d_name, n);
    }
    closedir(d);
    if (SettledTime(st.st_mtim, readStart) && SettledTime(st.st_ctim, readStart)) {
      valid_ = true;
      dir_ = dir;
      identity_ = IdentityOf(st);
      names_ = names;
    }
    return names;
  }

 private:
  std::mutex lock_;
  bool valid_ = false;
  std::string dir_;
  FileIdentity identity_;
  std::vector<std::string> names_;
};

JobRecordNames& RecordNames() {
  static JobRecordNames* names = new JobRecordNames;
  return *names;
}

// Every job of a printer in the store (this process's open jobs as they stand now), by id. A spooling job that no
// process spools any more is dropped on the way.
std::vector<Job> QueueOf(const std::u16string& printer) {
  std::vector<Job> out;
  const std::string dir = JobsDir();
  for (const std::string& name : RecordNames().List(dir)) {
    Job j;
    if (LoadJob(dir + "/" + name, j) && SameName(j.printer, printer)) out.push_back(j);
  }
  {
    std::lock_guard<std::mutex> hold(J().mu);
    for (auto& j : out) {
      bool own = false;
      for (auto& [h, o] : J().open)
        if (j.id == o.job.id) j = o.job, own = true;
      if (!own && j.status == JOB_STATUS_SPOOLING && IsLeftBehind(j.id)) {
        DropLeftBehind(j.id);
        j.id = 0;
      }
    }
  }
  out.erase(std::remove_if(out.begin(), out.end(), [](const Job& j) { return j.id == 0; }), out.end());
  std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return out;
}

void CloseSpool(OpenJob& o) {
  if (o.file) fclose(o.file);
  o.file = nullptr;
  o.buffer.reset();
}

// Drops an open job: its spool file and record go, the port is not touched.
void Drop(OpenJob& o) {
  CloseSpool(o);
  unlink(o.spool.c_str());
  RemoveJob(o.job.id);
  ReleaseJobLock(o.lock, o.job.id);
}

// The host file a job's bytes go to: the output file the document named, else the printer's port.
bool Destination(const OpenJob& o, const Printer& p, std::string& host) {
  return PortHostPath(o.job.output.empty() ? p.port : o.job.output, host);
}

// PortErrorOf - what a host error in writing a port means for the job.
DWORD PortErrorOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENXIO: return ERROR_NOT_READY;  // a pipe that nothing reads, a device that is not there
    case EPIPE: return ERROR_BROKEN_PIPE;  // the reader of the pipe went
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_DIRECTORY;
    default: return ERROR_WRITE_FAULT;
  }
}

// SigpipeHold - SIGPIPE held back from the calling thread for the holder's life, and one that a write raised meanwhile
// taken away when the holder ends: a write into a pipe whose reader went fails with EPIPE instead of ending the
// process, as a port's failure ends only its job.
class SigpipeHold {
 public:
  SigpipeHold() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    sigset_t pending;
    sigemptyset(&pending);
    waiting_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeHold() {
    // Only a signal raised while held is taken: one that was waiting before belongs to someone else.
    const timespec now{};
    if (!waiting_)
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SigpipeHold(const SigpipeHold&) = delete;
  SigpipeHold& operator=(const SigpipeHold&) = delete;

 private:
  sigset_t pipe_, before_;
  bool waiting_ = false;
};

// WriteAll - every byte written at fd, in order; 0, or the host error that stopped it.
int WriteAll(int fd, const char* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// WriteToDevice - a finished job's bytes written in order into a port that is a device or a pipe (open at fd), as a
// port monitor writes a device: in large pieces, each written whole. ERROR_SUCCESS, or the error of the first read or
// write that failed.
DWORD WriteToDevice(const std::string& spool, int fd) {
  const int in = open(spool.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ERROR_READ_FAULT;
  std::vector<char> block(kSpoolBlockBytes);
  SigpipeHold hold;
  DWORD rc = ERROR_SUCCESS;
  while (rc == ERROR_SUCCESS) {
    const ssize_t n = read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) rc = ERROR_READ_FAULT;
      break;
    }
    if (const int error = WriteAll(fd, block.data(), static_cast<size_t>(n))) rc = PortErrorOf(error);
  }
  close(in);
  return rc;
}

// OpenDevicePort - the device or pipe at a port opened for writing: a pipe that nothing reads answers ENXIO at once
// instead of waiting for a reader. -1 with errno ENOENT when a regular file stands there now (which is replaced, not
// written).
int OpenDevicePort(const ResolvedPort& port) {
  const int fd = openat(port.folder.get(), port.name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // What was opened decides: a regular file put there since goes the regular way; a device is written blocking.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

// ClearDeadPortAsides - the port's asides (".NAME.PID.ID.tmp" in its folder) that a process which no longer runs left
// when it ended between writing one and renaming it over the port.
void ClearDeadPortAsides(const ResolvedPort& port) {
  const std::string prefix = "." + port.name + ".";
  constexpr std::string_view kSuffix = ".tmp";
  const int listing = openat(port.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listing < 0 ? nullptr : fdopendir(listing);
  if (!d) {
    if (listing >= 0) close(listing);
    return;
  }
  std::vector<std::string> dead;
  while (dirent* e = readdir(d)) {
    const std::string_view entry = e->d_name;
    if (entry.size() <= prefix.size() + kSuffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.substr(entry.size() - kSuffix.size()) != kSuffix)
      continue;
    const std::string_view numbers = entry.substr(prefix.size(), entry.size() - prefix.size() - kSuffix.size());
    const size_t dot = numbers.find('.');
    unsigned long pid = 0, id = 0;
    if (dot != std::string_view::npos && ParseDecimal(numbers.substr(0, dot), pid) &&
        ParseDecimal(numbers.substr(dot + 1), id) && HlcsProcessEnded(static_cast<long>(pid)))
      dead.emplace_back(entry);
  }
  closedir(d);
  for (const std::string& entry : dead) unlinkat(port.folder.get(), entry.c_str(), 0);
}

// CopyAside - the spool file's bytes into a new file of the port's folder (never through a link standing there);
// 0, or the host error that stopped it (the file it made is removed).
int CopyAside(const std::string& spool, const ResolvedPort& port, const std::string& aside) {
  const int in = open(spool.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out =
      openat(port.folder.get(), aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  int error = out < 0 ? errno : 0;
  std::vector<char> block(out < 0 ? 0 : kSpoolBlockBytes);
  while (!error) {
    const ssize_t n = read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error = errno;
      break;
    }
    error = WriteAll(out, block.data(), static_cast<size_t>(n));
  }
  close(in);
  if (out >= 0 && close(out) != 0 && !error) error = errno;
  if (error && out >= 0) unlinkat(port.folder.get(), aside.c_str(), 0);
  return error;
}

// PortRefusalOf - the job's error for a port that the check refuses.
DWORD PortRefusalOf(HLCS_PORT_FAULT fault) {
  switch (fault) {
    case HLCS_PORT_NO_FILE: return ERROR_UNKNOWN_PORT;
    case HLCS_PORT_NO_FOLDER: return ERROR_PATH_NOT_FOUND;
    case HLCS_PORT_LINK_LOOP: return ERROR_INVALID_NAME;  // as the file functions answer a loop of links
    case HLCS_PORT_FOLDER: return ERROR_DIRECTORY;
    case HLCS_PORT_UNCHECKED: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_BAD_PATHNAME;  // a file among those the machine keeps
  }
}

// Deliver - a finished job's bytes to its destination, checked as the port is at add (ResolvePort) at this moment,
// through the folder it holds open. A port that is a device or a pipe is written in order; any other port is a file,
// replaced whole: the bytes are put beside it first (".NAME.PID.ID.tmp"), then renamed over it, so that a reader sees
// the old file or the new one, and a link at its place is replaced, never followed. ERROR_PATH_NOT_FOUND when the
// port's folder is not there, ERROR_INVALID_NAME when its path goes round a loop of links, ERROR_DIRECTORY for a
// folder, ERROR_BAD_PATHNAME for a file among the machine's.
// *fault and *place: the check's refusal, when it refused the port.
DWORD Deliver(OpenJob& o, const Printer& p, HLCS_PORT_FAULT* fault, std::string* place) {
  std::string dest;
  if (!Destination(o, p, dest)) return ERROR_UNKNOWN_PORT;
  ResolvedPort port;
  if ((*fault = ResolvePort(dest, &port, place)) != HLCS_PORT_OK) return PortRefusalOf(*fault);
  if (port.device) {
    if (const int fd = OpenDevicePort(port); fd >= 0 || errno != ENOENT) {
      if (fd < 0) return PortErrorOf(errno);
      // Jobs take turns at a device, so that the bytes of two never mix (where the device cannot be locked, they go
      // as they come).
      while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      const DWORD rc = WriteToDevice(o.spool, fd);
      const bool closed = close(fd) == 0 || errno == EINTR;
      return rc != ERROR_SUCCESS ? rc : closed ? ERROR_SUCCESS : PortErrorOf(errno);
    }
  }
  ClearDeadPortAsides(port);
  const std::string aside = "." + port.name + "." + std::to_string(getpid()) + "." + std::to_string(o.job.id) + ".tmp";
  if (renameat(AT_FDCWD, o.spool.c_str(), port.folder.get(), aside.c_str()) != 0) {
    if (const int error = CopyAside(o.spool, port, aside))
      return error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
  }
  if (renameat(port.folder.get(), aside.c_str(), port.folder.get(), port.name.c_str()) != 0) {
    const int error = errno;
    unlinkat(port.folder.get(), aside.c_str(), 0);
    return PortErrorOf(error);
  }
  return ERROR_SUCCESS;
}

// The calling thread's last delivery that failed, as HlcsLastDeliveryError answers it: fixed-size, so that a thread
// keeps no allocation for it.
struct DeliveryFailure {
  DWORD error = ERROR_SUCCESS;
  HLCS_PORT_FAULT fault = HLCS_PORT_OK;
  char place[1024] = {};
};
thread_local DeliveryFailure t_delivery;

// DeliverAndRecord - Deliver, its failure kept for the thread.
DWORD DeliverAndRecord(OpenJob& o, const Printer& p) {
  HLCS_PORT_FAULT fault = HLCS_PORT_OK;
  std::string place;
  const DWORD rc = Deliver(o, p, &fault, &place);
  t_delivery.error = rc;
  t_delivery.fault = rc == ERROR_SUCCESS ? HLCS_PORT_OK : fault;
  const size_t n = std::min(place.size(), sizeof t_delivery.place - 1);
  memcpy(t_delivery.place, place.data(), n);
  t_delivery.place[n] = 0;
  return rc;
}

// The open job of a handle, with the lock held by the caller; null with the last error set.
OpenJob* Open(HANDLE h) {
  auto it = J().open.find(h);
  if (it == J().open.end()) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  return &it->second;
}

void PackJob(const Job& j, const Printer& p, DWORD level, BYTE* at, Packer& pk) {
  if (level == 1) {
    JOB_INFO_1W info{};
    info.JobId = j.id;
    info.pPrinterName = pk.Str(j.printer);
    info.pMachineName = pk.Str(u"");
    info.pUserName = pk.Str(j.user);
    info.pDocument = pk.Str(j.document);
    info.pDatatype = pk.Str(j.datatype);
    info.pStatus = nullptr;
    info.Status = j.status;
    info.Priority = 1;
    info.TotalPages = j.pages;
    info.PagesPrinted = 0;
    info.Submitted = j.submitted;
    if (at) memcpy(at, &info, sizeof info);
    return;
  }
  JOB_INFO_2W info{};
  info.JobId = j.id;
  info.pPrinterName = pk.Str(j.printer);
  info.pMachineName = pk.Str(u"");
  info.pUserName = pk.Str(j.user);
  info.pDocument = pk.Str(j.document);
  info.pNotifyName = pk.Str(j.user);
  info.pDatatype = pk.Str(j.datatype);
  info.pPrintProcessor = pk.Str(p.printProcessor);
  info.pParameters = pk.Str(u"");
  info.pDriverName = pk.Str(p.driver);
  const std::vector<BYTE>& dm = j.devMode.empty() ? p.devMode : j.devMode;
  info.pDevMode = reinterpret_cast<LPDEVMODEW>(pk.Bytes(dm.data(), dm.size()));
  info.Status = j.status;
  info.Priority = 1;
  info.TotalPages = j.pages;
  info.Size = DWORD(std::min<uint64_t>(j.size, 0xFFFFFFFFu));
  info.Submitted = j.submitted;
  if (at) memcpy(at, &info, sizeof info);
}

BOOL PackJobs(const std::vector<Job>& jobs, const Printer& p, DWORD level, LPBYTE buf, DWORD cb, LPDWORD needed) {
  const size_t one = level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  return PackAnswer(jobs.size(), one, buf, cb, needed,
                    [&](size_t i, BYTE* at, Packer& pk) { PackJob(jobs[i], p, level, at, pk); });
}

}  // namespace

DWORD CountQueuedJobs(const std::u16string& printer) { return DWORD(QueueOf(printer).size()); }

void AbortJobOfHandle(HANDLE h) {
  std::lock_guard<std::mutex> hold(J().mu);
  auto it = J().open.find(h);
  if (it == J().open.end()) return;
  Drop(it->second);
  J().open.erase(it);
}

}  // namespace hlcs::spl

using namespace hlcs::spl;

HLCSAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    auto h = LookupPrinter(hPrinter);
    if (!h) return 0;
    if (h->IsServer() || !(h->granted & (PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER))) {
      SetLastError(h->IsServer() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
      return 0;
    }
    if (Level != 1 || !pDocInfo) {
      SetLastError(Level != 1 ? ERROR_INVALID_LEVEL : ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::shared_ptr<const Printer> p;
    DWORD rc = LoadHandlePrinterShared(*h, p);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return 0;
    }
    ClearDeadResidue();
    std::lock_guard<std::mutex> hold(J().mu);
    if (J().open.count(hPrinter)) {
      SetLastError(ERROR_INVALID_PRINTER_STATE);
      return 0;
    }
    const auto* di = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    OpenJob o;
    o.job.id = NextJobId();
    if (!o.job.id) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    o.job.printer = FullPrinterName(*p);
    o.job.document = di->pDocName ? di->pDocName : u"";
    o.job.datatype = di->pDatatype && *di->pDatatype ? di->pDatatype : u"RAW";
    o.job.output = di->pOutputFile ? di->pOutputFile : u"";
    o.job.user = hlcs::ThreadUserName();
    // A handle opened without a DEVMODE prints with the user's default settings where the user has set them.
    const std::vector<BYTE>* user = UserDevMode(*p);
    o.job.devMode = !h->devMode.empty() ? h->devMode : user ? *user : p->devMode;
    GetSystemTime(&o.job.submitted);
    o.spool = SpoolPath(o.job.id);
    if (o.spool.empty() || !hlcs::MakeHostDirs(std::filesystem::path(o.spool).parent_path().string())) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    // The lock comes before the record, so that no reader takes the job for one left behind.
    o.lock = TakeJobLock(o.job.id);
    o.file = o.lock >= 0 ? fopen(o.spool.c_str(), "wb") : nullptr;
    // Without memory for the large buffer the file keeps its own small one.
    if (o.file) o.buffer.reset(new (std::nothrow) char[kSpoolBlockBytes]);
    if (o.buffer) setvbuf(o.file, o.buffer.get(), _IOFBF, kSpoolBlockBytes);
    if (!o.file || !SaveJob(o.job)) {
      Drop(o);
      SetLastError(ERROR_WRITE_FAULT);
      return 0;
    }
    o.savedMs = MonotonicMs();
    DWORD id = o.job.id;
    J().open.emplace(hPrinter, std::move(o));
    return id;
  });
}

HLCSAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!LookupPrinter(hPrinter)) return FALSE;
    std::lock_guard<std::mutex> hold(J().mu);
    OpenJob* o = Open(hPrinter);
    if (!o) return FALSE;
    o->inPage = true;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (pcWritten) *pcWritten = 0;
    if (!LookupPrinter(hPrinter)) return FALSE;
    if (!pcWritten || (cbBuf && !pBuf)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::lock_guard<std::mutex> hold(J().mu);
    OpenJob* o = Open(hPrinter);
    if (!o) return FALSE;
    if (!o->file) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return FALSE;
    }
    size_t n = fwrite(pBuf, 1, cbBuf, o->file);
    *pcWritten = DWORD(n);
    o->job.size += n;
    if (n != cbBuf) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!LookupPrinter(hPrinter)) return FALSE;
    std::lock_guard<std::mutex> hold(J().mu);
    OpenJob* o = Open(hPrinter);
    if (!o) return FALSE;
    if (o->inPage) ++o->job.pages;
    o->inPage = false;
    const long long now = MonotonicMs();
    if (now - o->savedMs >= kRecordLagMs && SaveJob(o->job)) o->savedMs = now;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = LookupPrinter(hPrinter);
    if (!h) return FALSE;
    OpenJob job;
    {
      std::lock_guard<std::mutex> hold(J().mu);
      OpenJob* o = Open(hPrinter);
      if (!o) return FALSE;
      job = std::move(*o);
      J().open.erase(hPrinter);
    }
    bool flushed = job.file && fflush(job.file) == 0 && fsync(fileno(job.file)) == 0;
    CloseSpool(job);
    std::shared_ptr<const Printer> p;
    DWORD rc = flushed ? LoadHandlePrinterShared(*h, p) : ERROR_WRITE_FAULT;
    // The driver checks the finished job first (outside the lock: it may ask the spooler). A job it refuses
    // stays in the queue, held, its bytes kept; the port is not touched. A check that memory failed for fails the
    // job, the port untouched.
    const DWORD check = rc == ERROR_SUCCESS ? QueryPrintJob(hPrinter, job.job.devMode) : ERROR_SUCCESS;
    if (check == ERROR_PRINT_CANCELLED) {
      job.job.status = JOB_STATUS_BLOCKED_DEVQ;
      if (SaveJob(job.job)) {
        ReleaseJobLock(job.lock, job.job.id);
        return TRUE;
      }
      rc = ERROR_WRITE_FAULT;
    } else if (check != ERROR_SUCCESS) {
      rc = check;
    }
    t_delivery = DeliveryFailure{};
    if (rc == ERROR_SUCCESS) rc = DeliverAndRecord(job, *p);
    unlink(job.spool.c_str());
    RemoveJob(job.job.id);
    ReleaseJobLock(job.lock, job.job.id);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return TRUE;
  });
}

HLCSAPI DWORD HlcsLastDeliveryError(HLCS_PORT_FAULT* fault, char* place, size_t size) {
  if (fault) *fault = t_delivery.fault;
  if (place && size) {
    const size_t n = std::min(strlen(t_delivery.place), size - 1);
    memcpy(place, t_delivery.place, n);
    place[n] = 0;
  }
  return t_delivery.error;
}

HLCSAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!LookupPrinter(hPrinter)) return FALSE;
    std::lock_guard<std::mutex> hold(J().mu);
    OpenJob* o = Open(hPrinter);
    if (!o) return FALSE;
    Drop(*o);
    J().open.erase(hPrinter);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = LookupPrinter(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 1 && Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::shared_ptr<const Printer> p;
    DWORD rc = LoadHandlePrinterShared(*h, p);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    auto queue = QueueOf(FullPrinterName(*p));
    for (DWORD i = 0; i < queue.size(); ++i)
      if (queue[i].id == JobId) return PackJobs({queue[i]}, *p, Level, pJob, cbBuf, pcbNeeded);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  });
}

HLCSAPI BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                              LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = LookupPrinter(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded || !pcReturned) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcReturned = 0;
    if (Level != 1 && Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::shared_ptr<const Printer> p;
    DWORD rc = LoadHandlePrinterShared(*h, p);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    auto queue = QueueOf(FullPrinterName(*p));
    std::vector<Job> slice;
    for (size_t i = FirstJob; i < queue.size() && slice.size() < NoJobs; ++i) slice.push_back(queue[i]);
    if (!PackJobs(slice, *p, Level, pJob, cbBuf, pcbNeeded)) return FALSE;
    *pcReturned = DWORD(slice.size());
    return TRUE;
  });
}
