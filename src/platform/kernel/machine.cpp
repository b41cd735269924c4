// Machine facts, kept in <root>/machine.ini as "key=value" lines.
#include "internal/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "hlcs/platform_test.h"
#include "internal/root_files.h"
#include "internal/sysroot.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

struct Default {
  const char* key;
  const char* value;
};

// The machine a fresh root describes: a current Windows workstation, English, code page 1252.
constexpr Default kDefaults[] = {
    {"os.major", "10"},        {"os.minor", "0"},      {"os.build", "19045"},
    {"os.platform", "2"},      {"os.product_type", "1"}, {"os.suite", "256"},
    {"os.csd", ""},            {"terminal_server", "0"}, {"user", "User"},
    {"admin", "1"},            {"lcid", "1033"},       {"system_lcid", "1033"},
    {"country", "1"},          {"acp", "1252"},        {"oemcp", "437"},
    {"clock.offset_ms", "0"},  {"display.bits", "32"},   {"theme.active", "0"},
};

const char* DefaultOf(const char* key) {
  for (const auto& d : kDefaults)
    if (strcmp(d.key, key) == 0) return d.value;
  return nullptr;
}

// The facts of one root as this process last read them. Writers through HlcsSetMachineValue count a
// generation in a word shared by every process of the root (the first 8 bytes of the writers' lock
// file, mapped): a reader whose generation is unchanged keeps its values without a system call.
// Edits that bypass HlcsSetMachineValue are still seen, at the latest one recheck interval later.
struct Cache {
  std::mutex lock;
  std::string path;  // machine.ini the values are of; empty when none are held
  uint64_t rootGeneration = 0;       // the root's generation when path was taken
  bool valid = false;
  uint64_t generation = 0;           // the shared generation the values were read at
  long long checkedMs = 0;           // monotonic time of the last look at the file itself
  struct timespec mtime {};
  off_t size = -1;
  std::map<std::string, std::string> values;
  uint64_t* shared = nullptr;  // the mapped generation word of `path`, or null
  uint64_t version = 1;        // counts every change of `values` (read again, cleared or dropped)
};

constexpr long long kRecheckMs = 1000;

Cache& TheCache() {
  static Cache* c = new Cache;
  return *c;
}

std::string FilePath() {
  std::string root = SysRoot();
  return root.empty() ? std::string() : root + "/machine.ini";
}

long long CoarseNowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// MapGeneration - maps the generation word of machine.ini at `path` (the lock file beside it, grown
// to hold the word); null when it cannot be had, and the readers then look at the file every time.
uint64_t* MapGeneration(const std::string& path) {
  int fd = OpenLockFile(path + ".lock", O_RDWR | O_CREAT);
  if (fd < 0) return nullptr;
  struct stat st;
  void* word = MAP_FAILED;
  if (fstat(fd, &st) == 0 && (st.st_size >= static_cast<off_t>(sizeof(uint64_t)) || ftruncate(fd, sizeof(uint64_t)) == 0))
    word = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  return word == MAP_FAILED ? nullptr : static_cast<uint64_t*>(word);
}

void Forget(Cache& c) {
  if (c.shared) munmap(c.shared, sizeof(uint64_t));
  c.shared = nullptr;
  c.path.clear();
  c.valid = false;
  c.values.clear();
  ++c.version;
}

std::map<std::string, std::string> Parse(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Refresh - brings the held values up to date with the current root's file; c.lock is held.
void Refresh(Cache& c) {
  // The file's path is made again only when the root was set since.
  const uint64_t rootGeneration = SysRootGeneration();
  if (rootGeneration != c.rootGeneration || c.path.empty()) {
    std::string path = FilePath();
    c.rootGeneration = rootGeneration;
    if (path != c.path) {
      Forget(c);
      if (path.empty()) return;
      c.path = path;
      c.shared = MapGeneration(path);
    }
  }
  const std::string& path = c.path;
  uint64_t generation = c.shared ? __atomic_load_n(c.shared, __ATOMIC_ACQUIRE) : 0;
  long long now = CoarseNowMs();
  if (c.valid && c.shared && generation == c.generation && now - c.checkedMs < kRecheckMs) return;
  bool written = generation != c.generation;  // a writer was here: read whatever size and time say
  c.checkedMs = now;
  c.generation = generation;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (!c.values.empty() || !c.valid) ++c.version;
    c.values.clear();
    c.size = -1;
    c.valid = true;
    return;
  }
  if (!c.valid || written || st.st_size != c.size || st.st_mtim.tv_sec != c.mtime.tv_sec || st.st_mtim.tv_nsec != c.mtime.tv_nsec) {
    c.values = Parse(ReadAll(path));
    ++c.version;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    if (!c.shared) c.shared = MapGeneration(path);  // the root may have been made since the last try
  }
  c.valid = true;
}

// Lookup - the current value of a key, or its default; false when the key has neither.
bool Lookup(const char* key, std::string& out) {
  Cache& c = TheCache();
  {
    std::lock_guard<std::mutex> hold(c.lock);
    Refresh(c);
    auto it = c.values.find(key);
    if (it != c.values.end()) {
      out = it->second;
      return true;
    }
  }
  const char* d = DefaultOf(key);
  if (!d) return false;
  out = d;
  return true;
}

}  // namespace

uint64_t MachineFactsVersion() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> hold(c.lock);
  Refresh(c);
  return c.version;
}

void ForgetMachineFacts() {
  Cache& c = TheCache();
  std::lock_guard<std::mutex> hold(c.lock);
  Forget(c);
}

std::string MachineString(const char* key) {
  std::string v;
  Lookup(key, v);
  return v;
}

long long MachineInt(const char* key) {
  std::string v = MachineString(key);
  return v.empty() ? 0 : strtoll(v.c_str(), nullptr, 0);
}

}  // namespace hlcs

HLCSAPI BOOL HlcsSetMachineValue(const char* key, const char* value) {
  std::string path = hlcs::FilePath();
  if (!key || !*key || strchr(key, '=') || strchr(key, '\n') || (value && strchr(value, '\n')) || path.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Read, change and replace the file under an exclusive lock so two writers never lose a key.
  int lockFd = hlcs::OpenLockFile(path + ".lock", O_RDWR | O_CREAT);
  if (lockFd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  flock(lockFd, LOCK_EX);
  auto values = hlcs::Parse(hlcs::ReadAll(path));
  if (value) values[key] = value;
  else values.erase(key);
  // The new text goes aside first; what a writer that ended left there goes.
  const size_t slash = path.rfind('/');
  hlcs::ClearEndedAsides(path.substr(0, slash), path.substr(slash + 1) + ".tmp.");
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  bool ok;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (const auto& [k, v] : values) out << k << '=' << v << '\n';
    ok = static_cast<bool>(out.flush());
  }
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  flock(lockFd, LOCK_UN);
  close(lockFd);
  if (!ok) {
    unlink(tmp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  // Every process of the root sees the next generation; same-size rewrites within one clock tick
  // are seen too, since the file is read again whatever its size and time.
  {
    auto& c = hlcs::TheCache();
    std::lock_guard<std::mutex> hold(c.lock);
    if (c.path != path) hlcs::Forget(c);
    if (c.path.empty()) {
      c.path = path;
      c.shared = hlcs::MapGeneration(path);
    }
    if (c.shared) __atomic_add_fetch(c.shared, 1, __ATOMIC_ACQ_REL);
    c.valid = false;
  }
  return TRUE;
}

HLCSAPI int HlcsGetMachineValue(const char* key, char* out, size_t size) {
  if (!key) return -1;
  std::string v;
  if (!hlcs::Lookup(key, v)) return -1;
  if (out && size) {
    size_t n = v.size() < size - 1 ? v.size() : size - 1;
    memcpy(out, v.data(), n);
    out[n] = 0;
  }
  return static_cast<int>(v.size());
}

HLCSAPI long long HlcsGetMachineInt(const char* key, long long fallback) {
  char buf[64];
  if (HlcsGetMachineValue(key, buf, sizeof buf) < 0 || !buf[0]) return fallback;
  return strtoll(buf, nullptr, 0);
}
