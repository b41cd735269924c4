// Shared pieces of the host command: the system root it works on, bounded reads of host files.
#include "host_root.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hlcs/host.h"
#include "hlcs/spooler_test.h"
#include "restore_journal.h"
#include "win/windows.h"

namespace hlcs::tool {

std::string RootPath() {
  if (const char* env = getenv("HLCS_SYSROOT"); env && *env) return env;
  if (const char* home = getenv("HOME"); home && *home) return std::string(home) + "/.local/share/hlcs/root";
  return {};
}

bool OpenRoot(bool create) {
  std::string root = RootPath();
  if (root.empty()) {
    fputs("hlcs: no system root: set HLCS_SYSROOT\n", stderr);
    return false;
  }
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(root, ec);
  if (!ec) root = absolute.lexically_normal().string();
  struct stat st;
  bool exists = stat(root.c_str(), &st) == 0;
  if (!exists && create) {
    // Another command making the root at the same time may make it first: a folder found there then is the root,
    // looked at as one that was there before.
    std::filesystem::create_directories(root, ec);
    exists = !ec && stat(root.c_str(), &st) == 0;
    if (!exists) {
      const std::string why = ec ? ec.message() : strerror(errno);
      fprintf(stderr, "hlcs: cannot create the system root %s: %s\n", root.c_str(), why.c_str());
      return false;
    }
  }
  if (exists && !S_ISDIR(st.st_mode)) {
    fprintf(stderr, "hlcs: system root %s is not a folder\n", root.c_str());
    return false;
  }
  if (!exists) {
    fprintf(stderr, "hlcs: no system root at %s (set HLCS_SYSROOT or add a printer first)\n", root.c_str());
    return false;
  }
  // A lock file of the root that is no file (a folder, a link to anywhere) locks nothing: the root is refused.
  if (!HlcsSetSysRoot(root.c_str()) || !HlcsCheckSysRootLocks() || (create && !HlcsInitSysRoot())) {
    char why[1024] = {};
    HlcsGetSysRootFailure(why, sizeof why);
    fprintf(stderr, "hlcs: cannot use the system root %s%s%s\n", root.c_str(), why[0] ? ": " : "", why);
    return false;
  }
  // What a restore killed between its stores left is settled before the command reads any settings.
  FinishKilledRestores();
  return true;
}

int OpenHostFileToRead(const char* path, std::string* why) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) *why = std::string("cannot read ") + path + ": " + strerror(errno);
  return fd;
}

bool ReadHostFile(const char* path, size_t maxBytes, std::string* out, std::string* why) {
  out->clear();
  const int fd = OpenHostFileToRead(path, why);
  if (fd < 0) return false;
  const bool read = ReadOpenHostFile(fd, path, maxBytes, out, why);
  close(fd);
  return read;
}

bool ReadOpenHostFile(int fd, const char* path, size_t maxBytes, std::string* out, std::string* why) {
  // A regular file tells its size at once and is read whole into a buffer of that size (out's own, when it has one of
  // that size already); anything else (and a file that grew meanwhile) is read on in pieces up to one byte past the
  // limit.
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  const bool regular = known && S_ISREG(st.st_mode);
  const bool pipe = known && S_ISFIFO(st.st_mode);
  // A pipe or device opened without waiting (OpenHostFileToRead) waits for what comes once its first read shows a
  // writer; a regular file never waits.
  bool waits = regular || !(fcntl(fd, F_GETFL) & O_NONBLOCK);
  bool tooLarge = regular && static_cast<unsigned long long>(st.st_size) > maxBytes;
  int error = 0;
  bool writerless = false;
  if (!regular || tooLarge || st.st_size == 0) out->clear();
  if (regular && !tooLarge && st.st_size > 0) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out->size()) {
      const ssize_t n = read(fd, out->data() + done, out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : 0;
        break;
      }
      done += static_cast<size_t>(n);
    }
    out->resize(done);
  }
  char chunk[65536];
  while (!tooLarge && !error) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    const int readError = n < 0 ? errno : 0;
    if (readError == EINTR) continue;
    if (!waits) {
      // The first answer: a pipe that ends at once has no writer, and is refused rather than taken as empty; one
      // with a writer (nothing written yet, or bytes) is read on, waiting for the rest.
      if (n == 0 && pipe) {
        writerless = true;
        break;
      }
      waits = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
      if (!waits) {
        error = errno;
        break;
      }
      if (readError == EAGAIN) continue;
    }
    if (n <= 0) {
      error = readError;
      break;
    }
    tooLarge = out->size() + static_cast<size_t>(n) > maxBytes;
    if (!tooLarge) out->append(chunk, static_cast<size_t>(n));
  }
  if (tooLarge) *why = std::string(path) + " is larger than " + SizeText(maxBytes);
  else if (error) *why = std::string("cannot read ") + path + ": " + strerror(error);
  else if (writerless) *why = std::string("cannot read ") + path + ": it is a pipe that no program writes to";
  if (tooLarge || error || writerless) out->clear();
  return !tooLarge && !error && !writerless;
}

std::string HostTargetProblem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st;
  const char* reason = nullptr;
  if (name.empty() || name == "." || name == "..") reason = "not a file name";
  else if (stat(folder.c_str(), &st) != 0) reason = strerror(errno);
  else if (!S_ISDIR(st.st_mode)) reason = strerror(ENOTDIR);
  else if (access(folder.c_str(), W_OK) != 0) reason = strerror(errno);
  else if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) reason = "not a regular file";
  return reason ? reason : "";
}

bool CheckHostTarget(const std::string& path, std::string* why) {
  const std::string problem = HostTargetProblem(path);
  if (!problem.empty()) *why = "cannot write '" + path + "': " + problem;
  return problem.empty();
}

bool CheckHostOutput(std::string* file, const char* followOption, bool follow, std::string* why) {
  struct stat st;
  if (lstat(file->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char target[PATH_MAX];
    if (!follow) {
      *why = "cannot write '" + *file + "': it is a symbolic link" +
             (followOption ? std::string(" (") + followOption + " writes the file it points to)" : std::string());
      return false;
    }
    if (!realpath(file->c_str(), target)) {
      *why = "cannot write '" + *file + "': " + strerror(errno);
      return false;
    }
    *file = target;
  }
  return CheckHostTarget(*file, why);
}

namespace {

// ClearDeadAsides - removes the asides of a host file (".NAME.PID.tmp" in its folder) that a writer no longer running
// left behind when it was killed.
void ClearDeadAsides(const std::string& head, const std::string& name) {
  const std::string prefix = "." + name + ".", suffix = ".tmp";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(head.empty() ? "." : head, ec)) {
    const std::string entry = e.path().filename().string();
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string digits = entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (HlcsProcessEnded(pid)) unlink((head + entry).c_str());
  }
}

}  // namespace

HostFileAside::HostFileAside(std::string path) : path_(std::move(path)) {
  const size_t slash = path_.find_last_of('/');
  head_ = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  aside_ = head_ + "." + path_.substr(head_.size()) + "." + std::to_string(getpid()) + ".tmp";
}

HostFileAside::~HostFileAside() { Discard(); }

bool HostFileAside::Write(const std::string& bytes, std::string* why) {
  if (!CheckHostTarget(path_, why)) return false;
  ClearDeadAsides(head_, path_.substr(head_.size()));
  int fd = open(aside_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) written_ = true;
  // The new file keeps the permissions of the one it replaces.
  struct stat st;
  if (fd >= 0 && stat(path_.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  for (size_t done = 0; fd >= 0 && !error && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n < 0 ? errno : EIO;
    else done += static_cast<size_t>(n);
  }
  if (fd >= 0 && !error && fsync(fd) != 0) error = errno;
  if (fd >= 0 && close(fd) != 0 && !error) error = errno;
  if (error) {
    Discard();
    *why = "cannot write '" + path_ + "': " + strerror(error);
  }
  return !error;
}

bool HostFileAside::Commit(std::string* why) {
  if (!written_) return false;
  if (rename(aside_.c_str(), path_.c_str()) != 0) {
    *why = "cannot write '" + path_ + "': " + strerror(errno);
    Discard();
    return false;
  }
  written_ = false;
  return true;
}

void HostFileAside::Discard() {
  if (written_) unlink(aside_.c_str());
  written_ = false;
}

bool WriteHostFileWhole(const std::string& path, const std::string& bytes, std::string* why) {
  HostFileAside aside(path);
  return aside.Write(bytes, why) && aside.Commit(why);
}

std::vector<uint64_t> PrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<uint64_t> info(needed / 8 + 1);
  if (!GetPrinterW(printer, level, reinterpret_cast<LPBYTE>(info.data()), needed, &needed)) return {};
  return info;
}

bool IsUtf8(std::string_view text) {
  std::u16string ignored;
  return Wide(text, &ignored);
}

std::string PrinterNameProblem(std::string_view name, bool forNew) {
  std::u16string wide;
  if (!Wide(name, &wide)) return "the printer name is not valid UTF-8";
  if (wide.empty()) return "the printer name is empty";
  // A connection's name adds "\\", its server (at most 15 characters) and "\".
  constexpr size_t kMaxServerChars = 15;
  const bool connection = !forNew && wide.size() > 2 && wide[0] == u'\\' && wide[1] == u'\\';
  const size_t limit = HLCS_MAX_PRINTER_NAME + (connection ? kMaxServerChars + 3 : 0);
  if (wide.size() > limit)
    return "the printer name " + Quoted(name) + " is too long (at most " + std::to_string(limit) + " characters)";
  for (size_t i = 0; i < name.size();) {
    size_t length = 1;
    const char32_t c = DecodeUtf8(name.substr(i), &length);
    if (BreaksNameLine(c)) return "the printer name " + Quoted(name) + " holds a control or line-breaking character";
    if (forNew && (c == u'\\' || c == u','))
      return "the printer name " + Quoted(name) + " holds a '\\' or ',', which names cannot hold";
    i += length;
  }
  if (forNew) {
    switch (HlcsPrinterNameFault(wide.c_str(), wide.size())) {
      case HLCS_PRINTER_NAME_BLANK: return "the printer name " + Quoted(name) + " is only blanks";
      case HLCS_PRINTER_NAME_RESERVED:
        return "the printer name " + Quoted(name) +
               " is a device name the system reserves (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or "
               "without an extension)";
      default: break;
    }
  }
  return {};
}

int OnePrinterName(const char* command, const char* sub, int argc, char** argv, std::u16string* name) {
  if (argc < 1) return UsageFailed(command, std::string(sub) + " needs a printer name");
  if (argc > 1) return UsageFailed(command, "unexpected argument " + Quoted(argv[1]));
  if (argv[0][0] == '-') return UsageFailed(command, "unknown option " + Quoted(argv[0]));
  if (std::string problem = PrinterNameProblem(argv[0], false); !problem.empty()) return UsageFailed(command, problem);
  Wide(argv[0], name);
  return kExitOk;
}

HeldOutput::HeldOutput() {
  static char buffer[kHeldOutputBytes];  // never freed: the stream may write from it until the process ends
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

HeldOutput::~HeldOutput() {
  if (!released_) __fpurge(stdout);
}

void HeldOutput::Release() {
  released_ = true;
  fflush(stdout);
}

bool DrawingLibrariesOpen(const char* command) {
  char why[512] = {};
  if (HlcsOpenDrawingLibraries(why, sizeof why)) return true;
  Failed(command, why);
  return false;
}

std::string SizeText(size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace hlcs::tool
