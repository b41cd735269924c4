// Files the layer keeps in the system root for itself: lock files taken without following links, the check of those
// a root holds, and the clearing of asides whose writers ended.
#include "internal/root_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <vector>

#include "hlcs/host.h"

namespace hlcs {
namespace {

struct LockFileRow {
  const char* folder;
  const char* name;
};
constexpr LockFileRow kRootLockFiles[] = {
#define HLCS_ROOT_LOCK_FILE(folder, name) {folder, name},
#include "kernel/root_lock_files.def"
#undef HLCS_ROOT_LOCK_FILE
};
constexpr std::string_view kAnyLock = "*.lock", kLockEnd = ".lock";

// A process id is at most this many digits.
constexpr size_t kMaxPidDigits = 9;

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

// WhatStands - what stands at a lock file's place when it is no regular file ("a folder"); empty for a regular file
// and for nothing there.
std::string WhatStands(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  return "no regular file";
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = error;
    return -1;
  }
  // Opened without waiting only so that a pipe there cannot hold the open; the file itself is used as it always is.
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenLockFile(const std::string& path, int flags, mode_t mode) {
  return OpenRegularFile(path, flags | O_NOFOLLOW, mode);
}

std::string RootLockFileProblem(const std::string& root) {
  for (const LockFileRow& row : kRootLockFiles) {
    const std::string folder = root + (*row.folder ? "/" : "") + row.folder;
    std::vector<std::string> paths;
    if (std::string_view(row.name) != kAnyLock) {
      paths.push_back(folder + "/" + row.name);
    } else if (OpenDir d{opendir(folder.c_str())}) {
      while (const dirent* e = readdir(d.get())) {
        const std::string_view name = e->d_name;
        if (name.size() > kLockEnd.size() && name.substr(name.size() - kLockEnd.size()) == kLockEnd)
          paths.push_back(folder + "/" + e->d_name);
      }
    }
    for (const std::string& path : paths)
      if (std::string what = WhatStands(path); !what.empty()) return "its lock file " + path + " is " + what;
  }
  return {};
}

void ClearEndedAsides(const std::string& folder, std::string_view prefix) {
  std::vector<std::string> ended;
  {
    OpenDir d{opendir(folder.c_str())};
    if (!d) return;
    while (const dirent* e = readdir(d.get())) {
      const std::string_view name = e->d_name;
      if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
      const std::string_view digits = name.substr(prefix.size());
      long pid = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
      if (digits.size() > kMaxPidDigits || digits[0] < '0' || digits[0] > '9' || error != std::errc() ||
          end != digits.data() + digits.size())
        continue;
      if (HlcsProcessEnded(pid)) ended.emplace_back(name);
    }
  }
  for (const std::string& name : ended) unlink((folder + "/" + name).c_str());
}

}  // namespace hlcs
