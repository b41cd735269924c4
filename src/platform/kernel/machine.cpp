// Machine facts, kept in <root>/machine.ini as "key=value" lines.
#include "internal/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "hlcs/platform_test.h"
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
    {"clock.offset_ms", "0"},
};

const char* DefaultOf(const char* key) {
  for (const auto& d : kDefaults)
    if (strcmp(d.key, key) == 0) return d.value;
  return nullptr;
}

struct Cache {
  std::mutex lock;
  std::string path;
  struct timespec mtime {};
  off_t size = -1;
  std::map<std::string, std::string> values;
};

Cache& TheCache() {
  static Cache* c = new Cache;
  return *c;
}

std::string FilePath() {
  std::string root = SysRoot();
  return root.empty() ? std::string() : root + "/machine.ini";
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

// The current values, reread when the file changed since the last look.
std::map<std::string, std::string> Snapshot() {
  Cache& c = TheCache();
  std::string path = FilePath();
  std::lock_guard<std::mutex> hold(c.lock);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    c.values.clear();
    c.path = path;
    c.size = -1;
    return c.values;
  }
  if (path != c.path || st.st_size != c.size || st.st_mtim.tv_sec != c.mtime.tv_sec ||
      st.st_mtim.tv_nsec != c.mtime.tv_nsec) {
    c.values = Parse(ReadAll(path));
    c.path = path;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
  }
  return c.values;
}

}  // namespace

std::string MachineString(const char* key) {
  auto values = Snapshot();
  auto it = values.find(key);
  if (it != values.end()) return it->second;
  const char* d = DefaultOf(key);
  return d ? d : "";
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
  int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lockFd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  flock(lockFd, LOCK_EX);
  auto values = hlcs::Parse(hlcs::ReadAll(path));
  if (value) values[key] = value;
  else values.erase(key);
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
  // Same-size rewrites within one clock tick must still be seen: forget the cache.
  {
    auto& c = hlcs::TheCache();
    std::lock_guard<std::mutex> hold(c.lock);
    c.size = -1;
  }
  return TRUE;
}

HLCSAPI int HlcsGetMachineValue(const char* key, char* out, size_t size) {
  if (!key) return -1;
  auto values = hlcs::Snapshot();
  std::string v;
  auto it = values.find(key);
  if (it != values.end()) v = it->second;
  else if (const char* d = hlcs::DefaultOf(key)) v = d;
  else return -1;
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
