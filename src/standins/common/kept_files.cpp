// Whole files, and files found missing, kept between calls while one look at the disk shows them unchanged.
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "hlcs/host.h"
#include "hlcs/server_tree.h"
#include "internal/settled_time.h"
#include "standin_common.h"

namespace hlcs::standin {
namespace {

// Files larger than this are read every time.
constexpr size_t kMaxKeptBytes = 64 << 10;
constexpr size_t kMaxKeptFiles = 32;
constexpr size_t kHostPathBytes = 4096;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Same - a look that shows the file (or folder) as it was: the same inode, size, and modification and change times.
bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode &&
         SameTime(a.st_mtim, b.st_mtim) && SameTime(a.st_ctim, b.st_ctim);
}

// Settled - times old enough that any later change gives the file other ones.
bool Settled(const struct stat& st, const timespec& start) {
  return hlcs::SettledTime(st.st_mtim, start) && hlcs::SettledTime(st.st_ctim, start);
}

// HostOf - the host path a Windows path maps to in the thread's tree, when every part of it is spelt as stored (or
// missing as written): then the path as written is the mapping's first answer, and a look at it needs no case-blind
// search. Empty otherwise.
std::string HostOf(const std::u16string& path) {
  char host[kHostPathBytes];
  if (HlcsWinToHostPath(path.c_str(), host, sizeof host) < 0) return {};
  WCHAR back[MAX_PATH];
  if (HlcsHostToWinPath(host, back, MAX_PATH) < 0 || path != back) return {};
  return host;
}

// Where a path maps: the machine's root and the thread's tree.
std::string MappingOf() { return std::string(HlcsGetSysRoot()) + '\n' + HlcsCurrentServerTree(); }

struct Entry {
  std::string mapping;
  std::string look;  // the file's host path, or the folder whose state shows the file still missing
  struct stat state {};
  bool missing = false;
  DWORD error = 0;
  std::string bytes;
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry() { explicit_bzero(bytes.data(), bytes.size()); }
};

struct Kept {
  std::mutex mu;
  std::map<std::u16string, std::unique_ptr<Entry>> entries;
};

Kept& Files() {
  static Kept kept;
  return kept;
}

void Store(const std::u16string& path, std::unique_ptr<Entry> e) {
  Kept& k = Files();
  std::unique_ptr<Entry> old;  // wiped after the lock
  std::lock_guard<std::mutex> hold(k.mu);
  if (k.entries.size() >= kMaxKeptFiles && !k.entries.count(path)) k.entries.clear();
  old = std::exchange(k.entries[path], std::move(e));
}

// ProveMissing - whether the file is missing, shown by a look that can be kept: its path maps as written, the
// nearest folder above it that exists has settled times, and after that folder's state was taken the path was
// mapped again (no name in the folder matches in any case) and the missing name looked for. The file then stays
// missing while the folder keeps that state. The error is the one its open would give.
bool ProveMissing(const std::u16string& path, DWORD* error) {
  timespec start{};
  clock_gettime(CLOCK_REALTIME, &start);
  const std::string host = HostOf(path);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) == 0) return false;
  std::string below = host, folder = host;
  for (;;) {
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    below = folder;
    folder.resize(slash);
    if (stat(folder.c_str(), &st) == 0) break;
  }
  struct stat none;
  if (!S_ISDIR(st.st_mode) || !Settled(st, start) || HostOf(path) != host || stat(below.c_str(), &none) == 0)
    return false;
  auto e = std::make_unique<Entry>();
  e->mapping = MappingOf();
  e->look = folder;
  e->state = st;
  e->missing = true;
  e->error = below == host ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  *error = e->error;
  Store(path, std::move(e));
  return true;
}

}  // namespace

KeptLook LookKept(const std::u16string& path, std::string* bytes, DWORD* error) {
  Kept& k = Files();
  DWORD missing = 0;
  auto unknown = [&] {
    if (!ProveMissing(path, &missing)) return KeptLook::kUnknown;
    if (error) *error = missing;
    return KeptLook::kMissing;
  };
  std::string look;
  struct stat kept {};
  {
    std::lock_guard<std::mutex> hold(k.mu);
    auto it = k.entries.find(path);
    if (it != k.entries.end() && it->second->mapping == MappingOf()) {
      look = it->second->look;
      kept = it->second->state;
    }
  }
  if (look.empty()) return unknown();
  struct stat now;
  const bool same = stat(look.c_str(), &now) == 0 && Same(now, kept);
  std::unique_ptr<Entry> old;  // wiped after the lock
  std::unique_lock<std::mutex> hold(k.mu);
  auto it = k.entries.find(path);
  if (it == k.entries.end() || it->second->look != look || !Same(it->second->state, kept)) return KeptLook::kUnknown;
  if (!same) {
    old = std::move(it->second);
    k.entries.erase(it);
    hold.unlock();
    return unknown();
  }
  if (it->second->missing) {
    if (error) *error = it->second->error;
    return KeptLook::kMissing;
  }
  if (bytes) *bytes = it->second->bytes;
  return KeptLook::kSame;
}

KeptRead::KeptRead(const std::u16string& path) : path_(path) { clock_gettime(CLOCK_REALTIME, &start_); }

void KeptRead::Keep(std::string_view bytes) {
  if (bytes.size() > kMaxKeptBytes) return;
  // The file at the path after the read, with times from before the read began: nothing has written it, or moved
  // it there, since the read began, so the bytes read are its bytes.
  const std::string host = HostOf(path_);
  struct stat after;
  if (host.empty() || stat(host.c_str(), &after) != 0 || !S_ISREG(after.st_mode) ||
      static_cast<uint64_t>(after.st_size) != bytes.size() || !Settled(after, start_))
    return;
  auto e = std::make_unique<Entry>();
  e->mapping = MappingOf();
  e->look = host;
  e->state = after;
  e->bytes.assign(bytes);
  Store(path_, std::move(e));
}

}  // namespace hlcs::standin
