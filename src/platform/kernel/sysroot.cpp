// The system root and the mapping of Windows paths into it.
#include "internal/sysroot.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/server_tree.h"
#include "internal/machine.h"
#include "internal/root_files.h"
#include "internal/settled_time.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

std::mutex g_rootLock;
std::string g_root;     // set by HlcsSetSysRoot, else taken from the environment
bool g_rootSet = false;
std::atomic<uint64_t> g_rootGeneration{1};  // counts the roots set
thread_local std::string t_rootCopy;  // what HlcsGetSysRoot hands out
// The drive trees this thread's paths map to, innermost last: a print server's folder name below
// <root>/servers, or "" for this machine's own drives. Empty: this machine's own.
thread_local std::vector<std::string> t_trees;
constexpr size_t kMaxServerName = 15;
constexpr size_t kMaxTreeDepth = 64;
constexpr char kServersFolder[] = "/servers/";

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// The state of a folder taken just before its scan, with the time the scan started.
struct FolderBefore {
  bool known = false;
  struct stat st{};
  timespec scanStart{};
};

// The existing entry of dir whose name matches name without regard to case, or name itself; *exists says which.
// A scanned folder's state before the scan goes to *before.
std::string ResolveComponent(const std::string& dir, const std::string& name, bool* exists, FolderBefore* before) {
  std::string exact = dir + "/" + name;
  struct stat st;
  *exists = true;
  if (lstat(exact.c_str(), &st) == 0) return name;
  clock_gettime(CLOCK_REALTIME, &before->scanStart);
  before->known = stat(dir.c_str(), &before->st) == 0;
  DIR* d = opendir(dir.c_str());
  *exists = false;
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (EqualNoCase(e->d_name, name)) {
      found = e->d_name;
      *exists = true;
      break;
    }
  }
  closedir(d);
  return found;
}

// Splits a Windows path into (volume key, components), folding "." and "..".
// The volume key is "c" for C:, "unc/server/share" for a UNC path.
bool SplitWinPath(std::u16string_view path, std::string& volume, std::vector<std::u16string>& parts) {
  if (path.substr(0, 4) == u"\\\\?\\") path.remove_prefix(4);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == u':') {
    char16_t drive = Fold(path[0]);
    if (drive < u'a' || drive > u'z') {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    volume.assign(1, char(drive));
    pos = 2;
  } else if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
    // \\server\share\...
    size_t s = 2, e = s;
    std::u16string server, share;
    while (e < path.size() && !IsSep(path[e])) ++e;
    server = std::u16string(path.substr(s, e - s));
    s = e + 1;
    e = s;
    while (e < path.size() && !IsSep(path[e])) ++e;
    if (s <= path.size()) share = std::u16string(path.substr(s, e - s));
    if (server.empty() || share.empty()) {
      SetLastError(ERROR_BAD_PATHNAME);
      return false;
    }
    for (auto& c : server) c = Fold(c);
    for (auto& c : share) c = Fold(c);
    volume = "unc/" + ToUtf8(server) + "/" + ToUtf8(share);
    pos = e;
  } else {
    volume = "c";  // the current directory is C:\ and relative names hang from it
  }
  size_t i = pos;
  while (i <= path.size()) {
    size_t e = i;
    while (e < path.size() && !IsSep(path[e])) ++e;
    std::u16string part(path.substr(i, e - i));
    if (part.empty() || part == u".") {
      // nothing
    } else if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      for (char16_t c : part) {
        if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || c == u':') {
          SetLastError(ERROR_INVALID_NAME);
          return false;
        }
      }
      // Windows drops trailing dots and blanks from a name.
      while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
      if (part.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
      parts.push_back(part);
    }
    i = e + 1;
  }
  return true;
}

}  // namespace

std::string SysRoot() {
  std::lock_guard<std::mutex> hold(g_rootLock);
  if (!g_rootSet) {
    const char* env = getenv("HLCS_SYSROOT");
    g_root = env ? env : "";
    while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
    g_rootSet = true;
  }
  return g_root;
}

uint64_t SysRootGeneration() { return g_rootGeneration.load(std::memory_order_acquire); }

namespace {

// The root, the volume folder and the components of a Windows path, as MapPath checks them.
bool SplitForRoot(std::u16string_view winPath, std::string& root, std::string& volume,
                  std::vector<std::u16string>& parts) {
  if (winPath.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  root = SysRoot();
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return SplitWinPath(winPath, volume, parts);
}

// The last names resolved by case: a name written in another case than it is stored in (as the same file is written
// key by key) is looked up in its folders once; an answer counts only while its file still stands there.
class ResolvedPathCache {
 public:
  bool Find(const std::string& asWritten, std::string& host) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& e : entries_) {
      struct stat st;
      if (!e.asWritten.empty() && e.asWritten == asWritten && lstat(e.host.c_str(), &st) == 0) {
        host = e.host;
        return true;
      }
    }
    return false;
  }
  void Keep(const std::string& asWritten, const std::string& host) {
    std::lock_guard<std::mutex> hold(lock_);
    for (Entry& e : entries_)
      if (e.asWritten == asWritten) {
        e.host = host;
        return;
      }
    entries_[next_] = Entry{asWritten, host};
    next_ = (next_ + 1) % kEntries;
  }

 private:
  static constexpr size_t kEntries = 8;
  struct Entry {
    std::string asWritten, host;
  };
  std::mutex lock_;
  Entry entries_[kEntries];
  size_t next_ = 0;
};

ResolvedPathCache& ResolvedPaths() {
  static ResolvedPathCache cache;
  return cache;
}

// Names found missing, by the Windows path as the caller wrote it: what MapPath gave for it under which root, and the
// identity of the folder in which the first missing name was looked for. Any entry made in, removed from or renamed
// in a folder changes its modification and change times, and putting the modification time back changes the change
// time, so while the folder keeps its device, inode and both times to the nanosecond the name is still missing there:
// the answer needs one look at that folder, not the path's split, its look-up and the case-blind scan. This holds
// for changes made outside the layer as well.
class MissingPathCache {
 public:
  // Find - the kept answer while its folder is unchanged. *parentIsFolder, when given, tells that the folder is a
  // folder holding the missing name itself (only the path's last name is missing).
  bool Find(std::u16string_view winPath, const std::string& root, std::string& host, bool* parentIsFolder = nullptr) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = entries_.find(std::u16string(winPath));
    if (it == entries_.end()) return false;
    struct stat st;
    if (it->second.root != root || stat(it->second.folder.c_str(), &st) != 0 || !Same(st, it->second)) {
      entries_.erase(it);
      return false;
    }
    host = it->second.host;
    if (parentIsFolder) {
      const std::string& folder = it->second.folder;
      *parentIsFolder = S_ISDIR(st.st_mode) && host.size() > folder.size() + 1 &&
                        host.compare(0, folder.size(), folder) == 0 && host[folder.size()] == '/' &&
                        host.find('/', folder.size() + 1) == std::string::npos;
    }
    return true;
  }
  // Keeps an answer when the folder's state, taken before the scan, is old enough to be trusted and still holds.
  void Keep(std::u16string_view winPath, const std::string& root, const std::string& host, const std::string& folder,
            const FolderBefore& before) {
    if (!before.known || !SettledTime(before.st.st_mtim, before.scanStart) ||
        !SettledTime(before.st.st_ctim, before.scanStart))
      return;
    Entry e{root, host, folder, before.st.st_dev, before.st.st_ino, before.st.st_mtim, before.st.st_ctim};
    struct stat after;
    if (stat(folder.c_str(), &after) != 0 || !Same(after, e)) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.size() >= kEntries) entries_.clear();
    entries_[std::u16string(winPath)] = std::move(e);
  }

 private:
  static constexpr size_t kEntries = 512;
  struct Entry {
    std::string root, host, folder;
    dev_t dev;
    ino_t ino;
    timespec mtime, ctime;
  };
  static bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
  static bool Same(const struct stat& st, const Entry& e) {
    return st.st_dev == e.dev && st.st_ino == e.ino && SameTime(st.st_mtim, e.mtime) && SameTime(st.st_ctim, e.ctime);
  }
  std::mutex lock_;
  std::unordered_map<std::u16string, Entry> entries_;
};

MissingPathCache& MissingPaths() {
  static MissingPathCache cache;
  return cache;
}

// DriveBase - the folder that holds the drive folders of the thread's current tree.
std::string DriveBase(const std::string& root) {
  if (t_trees.empty() || t_trees.back().empty()) return root;
  return root + kServersFolder + t_trees.back();
}

// VolumeFolder - the host folder of a volume key: drives hang from the current tree, UNC shares from the root.
std::string VolumeFolder(const std::string& root, const std::string& volume) {
  return (volume.rfind("unc/", 0) == 0 ? root : DriveBase(root)) + "/" + volume;
}

std::string JoinAsWritten(const std::string& root, const std::string& volume, const std::vector<std::u16string>& parts) {
  std::string out = VolumeFolder(root, volume);
  for (const auto& part : parts) out += "/" + ToUtf8(part);
  return out;
}

}  // namespace

bool MapPathAsWritten(std::u16string_view winPath, std::string& hostPath) {
  std::string root, volume;
  std::vector<std::u16string> parts;
  if (!SplitForRoot(winPath, root, volume, parts)) return false;
  hostPath = JoinAsWritten(root, volume, parts);
  return true;
}

bool MapPathKnownMissing(std::u16string_view winPath, std::string& hostPath, bool* parentIsFolder) {
  if (winPath.size() >= MAX_PATH) return false;
  const std::string root = SysRoot();
  return !root.empty() && MissingPaths().Find(winPath, DriveBase(root), hostPath, parentIsFolder);
}

bool MapPath(std::u16string_view winPath, std::string& hostPath, bool* missing) {
  if (missing) *missing = false;
  // A name found missing lately, in a folder unchanged since, is missing still.
  if (winPath.size() < MAX_PATH) {
    const std::string root = SysRoot();
    // Keyed by the thread's drive tree: a print server's drives map the same name elsewhere.
    if (!root.empty() && MissingPaths().Find(winPath, DriveBase(root), hostPath)) {
      if (missing) *missing = true;
      return true;
    }
  }
  std::string root, volume;
  std::vector<std::u16string> parts;
  if (!SplitForRoot(winPath, root, volume, parts)) return false;
  std::string exact = JoinAsWritten(root, volume, parts);
  // Most names are spelt as they are stored: one look at the whole path settles those.
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) {
    hostPath = std::move(exact);
    return true;
  }
  if (ResolvedPaths().Find(exact, hostPath)) return true;
  std::string out = VolumeFolder(root, volume);
  for (size_t i = 0; i < parts.size(); ++i) {
    bool exists = false;
    FolderBefore before;
    std::string name = ResolveComponent(out, ToUtf8(parts[i]), &exists, &before);
    if (exists) {
      out += "/" + name;
      continue;
    }
    // Nothing lies below a missing name: the rest keeps the caller's spelling.
    const std::string folder = out;
    for (; i < parts.size(); ++i) out += "/" + ToUtf8(parts[i]);
    MissingPaths().Keep(winPath, DriveBase(root), out, folder, before);
    hostPath = std::move(out);
    if (missing) *missing = true;
    return true;
  }
  ResolvedPaths().Keep(exact, out);
  hostPath = std::move(out);
  return true;
}

bool FullWinPath(std::u16string_view winPath, std::u16string& full) {
  std::string volume;
  std::vector<std::u16string> parts;
  if (!SplitWinPath(winPath, volume, parts)) return false;
  std::u16string out;
  if (volume.rfind("unc/", 0) == 0) {
    out = u"\\\\" + FromUtf8(volume.substr(4));
    for (auto& c : out) if (c == u'/') c = u'\\';
  } else {
    out.push_back(char16_t(volume[0] - 32));
    out += u":";
  }
  if (parts.empty()) out += u"\\";
  for (const auto& part : parts) out += u"\\" + part;
  full = std::move(out);
  return true;
}

bool HostToWinPath(const std::string& hostPath, std::u16string& winPath) {
  std::string root = SysRoot();
  if (root.empty() || hostPath.compare(0, root.size() + 1, root + "/") != 0) return false;
  std::string rest = hostPath.substr(root.size() + 1);
  const std::string base = DriveBase(root);
  std::u16string out;
  if (rest.rfind("unc/", 0) == 0) {
    out = u"\\\\" + FromUtf8(rest.substr(4));
  } else if (base != root) {
    // Inside a print server's tree only that tree's drives have Windows names.
    if (hostPath.compare(0, base.size() + 1, base + "/") != 0) return false;
    rest = hostPath.substr(base.size() + 1);
    if (rest.empty() || rest[0] < 'a' || rest[0] > 'z' || (rest.size() > 1 && rest[1] != '/')) return false;
    out.push_back(char16_t(rest[0] - 32));
    out += u":";
    out += rest.size() == 1 ? u"\\" : FromUtf8(rest.substr(1));
  } else if (rest.size() >= 1 && rest[0] >= 'a' && rest[0] <= 'z' && (rest.size() == 1 || rest[1] == '/')) {
    out.push_back(char16_t(rest[0] - 32));
    out += u":";
    out += rest.size() == 1 ? u"\\" : FromUtf8(rest.substr(1));
  } else {
    return false;
  }
  for (auto& c : out) if (c == u'/') c = u'\\';
  winPath = std::move(out);
  return true;
}

std::string ToUtf8(std::u16string_view s, bool* invalid) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      if (invalid) *invalid = true;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view s, bool* invalid) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    uint32_t c, min;
    size_t extra;
    if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; min = 0x10000; }
    else { c = 0; extra = 0; min = 1; }  // a continuation or an undefined byte on its own
    size_t k = 1;
    for (; k <= extra && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += k;
    // Cut sequences, overlong forms, surrogates and values past U+10FFFF are not characters.
    if (k <= extra || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      if (invalid) *invalid = true;
    } else if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

std::string EscapeHostName(std::u16string_view name) {
  std::string out;
  for (unsigned char c : ToUtf8(name)) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string FitHostName(const std::string& name, size_t limit, size_t head) {
  if (name.size() <= limit) return name;
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  char tail[20];
  snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
  return name.substr(0, head) + tail;
}

bool ServerTreeFolder(std::u16string_view server, std::string& folder) {
  folder.clear();
  if (server.empty()) return true;
  if (server.size() > kMaxServerName || server.find_first_of(u"\\/,") != std::u16string_view::npos) return false;
  folder = EscapeHostName(server);
  return true;
}

bool ServerTreeHost(std::u16string_view server, std::string& host) {
  std::string folder, root = SysRoot();
  if (root.empty() || !ServerTreeFolder(server, folder)) return false;
  host = folder.empty() ? root : root + kServersFolder + folder;
  return true;
}

int EnterServerTree(std::u16string_view server) {
  std::string folder;
  if (!ServerTreeFolder(server, folder)) {
    SetLastError(ERROR_INVALID_NAME);
    return -1;
  }
  if (!folder.empty() && SysRoot().empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return -1;
  }
  if (t_trees.size() >= kMaxTreeDepth) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  const int cookie = static_cast<int>(t_trees.size());
  t_trees.push_back(std::move(folder));
  return cookie;
}

void LeaveServerTree(int cookie) {
  if (cookie >= 0 && static_cast<size_t>(cookie) < t_trees.size()) t_trees.resize(static_cast<size_t>(cookie));
}

namespace {

// The set-up steps of a new root, filled while the layer loads: a zeroed table needs no constructor, so a part's
// initialiser may add to it whatever the order of initialisation.
constexpr size_t kMaxRootSetUps = 4;
std::atomic<RootSetUp> g_rootSetUps[kMaxRootSetUps];
std::atomic<size_t> g_rootSetUpCount{0};

// RunRootSetUps - the added steps on a new root, in their order; false, with its cause, at the first that fails.
bool RunRootSetUps(const std::string& root, std::string& why) {
  const size_t count = g_rootSetUpCount.load(std::memory_order_acquire);
  for (size_t i = 0; i < count && i < kMaxRootSetUps; ++i) {
    RootSetUp step = g_rootSetUps[i].load(std::memory_order_acquire);
    if (step && !step(root, why)) return false;
  }
  return true;
}

// Why the thread's last HlcsInitSysRoot or HlcsCheckSysRootLocks failed; empty when it did not.
thread_local std::string t_rootFailure;

}  // namespace

bool AddRootSetUp(RootSetUp step) {
  if (!step) return false;
  const size_t at = g_rootSetUpCount.fetch_add(1, std::memory_order_acq_rel);
  if (at >= kMaxRootSetUps) {
    g_rootSetUpCount.fetch_sub(1, std::memory_order_acq_rel);
    return false;
  }
  g_rootSetUps[at].store(step, std::memory_order_release);
  return true;
}

bool MakeHostDirs(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = hostPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeHostDirs(hostPath.substr(0, slash))) return false;
  return mkdir(hostPath.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace hlcs

HLCSAPI BOOL HlcsSetSysRoot(const char* path) {
  if (!path) return FALSE;
  {
    std::lock_guard<std::mutex> hold(hlcs::g_rootLock);
    hlcs::g_root = path;
    while (hlcs::g_root.size() > 1 && hlcs::g_root.back() == '/') hlcs::g_root.pop_back();
    hlcs::g_rootSet = true;
    hlcs::g_rootGeneration.fetch_add(1, std::memory_order_acq_rel);
  }
  // A root made afresh at the same place is another machine.
  hlcs::ForgetMachineFacts();
  return TRUE;
}

HLCSAPI const char* HlcsGetSysRoot(void) {
  hlcs::t_rootCopy = hlcs::SysRoot();
  return hlcs::t_rootCopy.c_str();
}

HLCSAPI int HlcsHostToWinPath(const char* hostPath, WCHAR* out, size_t chars) {
  if (!hostPath || !out || chars == 0) return -1;
  bool invalid = false;
  hlcs::FromUtf8(hostPath, &invalid);
  std::u16string win;
  if (invalid || !hlcs::HostToWinPath(hostPath, win) || win.size() >= chars) return -1;
  std::copy(win.begin(), win.end(), out);
  out[win.size()] = 0;
  return static_cast<int>(win.size());
}

HLCSAPI int HlcsWinToHostPath(LPCWSTR winPath, char* out, size_t size) {
  if (!winPath || !out || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  try {
    std::string host;
    if (!hlcs::MapPath(winPath, host)) return -1;
    if (host.size() >= size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return -1;
    }
    std::copy(host.begin(), host.end(), out);
    out[host.size()] = 0;
    return static_cast<int>(host.size());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

HLCSAPI int HlcsEnterServerTree(const char* server) {
  bool invalid = false;
  std::u16string name = hlcs::FromUtf8(server ? server : "", &invalid);
  if (invalid) {
    SetLastError(ERROR_INVALID_NAME);
    return -1;
  }
  try {
    return hlcs::EnterServerTree(name);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
}

HLCSAPI void HlcsLeaveServerTree(int cookie) { hlcs::LeaveServerTree(cookie); }

HLCSAPI int HlcsGetServerTree(const char* server, char* out, size_t size) {
  bool invalid = false;
  std::u16string name = hlcs::FromUtf8(server ? server : "", &invalid);
  std::string path;
  if (!out || invalid || !hlcs::ServerTreeHost(name, path) || path.size() >= size) return -1;
  memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}

HLCSAPI const char* HlcsCurrentServerTree(void) {
  static thread_local std::string current;
  current = hlcs::t_trees.empty() ? std::string() : hlcs::t_trees.back();
  return current.c_str();
}

HLCSAPI BOOL HlcsInitSysRoot(void) {
  hlcs::t_rootFailure.clear();
  std::string root = hlcs::SysRoot();
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  static const char* const kFolders[] = {
      "c/Windows/System32/spool/drivers/x64/3",
      "c/Windows/System32/spool/PRINTERS",
      "c/Windows/Temp",
      "c/ProgramData",
      "c/Program Files",
      "c/Users/Public",
      "registry",
      "spooler",
  };
  // A folder that cannot be made is named with the host's reason.
  auto cannotMake = [&](const std::string& folder) {
    hlcs::t_rootFailure =
        "cannot make the folder " + folder + ": " + (errno ? strerror(errno) : "a file stands in its way");
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  };
  for (const char* f : kFolders) {
    errno = 0;
    if (!hlcs::MakeHostDirs(root + "/" + f)) return cannotMake(root + "/" + f);
  }
  // What the parts above the kernel put into a new root (the machine's fonts).
  std::string why;
  if (!hlcs::RunRootSetUps(root, why)) {
    hlcs::t_rootFailure = why;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The profile of the machine's user, as the first logon leaves it.
  std::string user = hlcs::MachineString("user");
  if (user.empty() || user.find('/') != std::string::npos || user == "." || user == "..") return TRUE;
  static const char* const kProfileFolders[] = {"Documents", "AppData/Roaming", "AppData/Local", "AppData/LocalLow"};
  for (const char* f : kProfileFolders) {
    errno = 0;
    const std::string folder = root + "/c/Users/" + user + "/" + f;
    if (!hlcs::MakeHostDirs(folder)) return cannotMake(folder);
  }
  return TRUE;
}

HLCSAPI BOOL HlcsCheckSysRootLocks(void) {
  hlcs::t_rootFailure.clear();
  const std::string root = hlcs::SysRoot();
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  try {
    hlcs::t_rootFailure = hlcs::RootLockFileProblem(root);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (hlcs::t_rootFailure.empty()) return TRUE;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

HLCSAPI int HlcsGetSysRootFailure(char* why, size_t size) {
  const std::string& text = hlcs::t_rootFailure;
  if (why && size > 0) {
    const size_t n = std::min(text.size(), size - 1);
    memcpy(why, text.data(), n);
    why[n] = '\0';
  }
  return static_cast<int>(text.size());
}
