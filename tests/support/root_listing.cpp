// A checksum listing of a machine root.
#include "root_listing.h"

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <tuple>

namespace hlcs::test {
namespace {

constexpr uint64_t kFnvOffsetBasis = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr size_t kChunkBytes = 65536;
// How long ago a file must have changed for its hash to be kept.
constexpr int64_t kSettledNs = 1000000000;

// Fnv1a - the hash continued over bytes. A root holds the driver's modules and the machine's fonts, tens of
// megabytes that a listing reads whole, so the loop is left out of the sanitizers' checks: it reads only the
// buffer it is given.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address", "undefined")))
#endif
uint64_t Fnv1a(uint64_t hash, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

// FileState - what a file's status says of its bytes: any write, truncation or replacement moves its change time,
// which no caller can set back.
using FileState = std::tuple<dev_t, ino_t, off_t, int64_t, int64_t>;

bool StateOf(const std::filesystem::path& p, FileState* out) {
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) return false;
  *out = {st.st_dev, st.st_ino, st.st_size, int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

// The line of each file hashed, kept with the file's state: a file whose state is the same has the same bytes, so
// a test that lists a root after each of many runs hashes only the files those runs wrote.
struct HashedFiles {
  std::mutex lock;
  std::map<std::string, std::pair<FileState, std::string>> lines;
};
HashedFiles& Hashed() {
  static HashedFiles hashed;
  return hashed;
}

std::string HashedFileLine(const std::filesystem::path& p) {
  FileState before{};
  const bool looked = StateOf(p, &before);
  HashedFiles& hashed = Hashed();
  if (looked) {
    std::lock_guard<std::mutex> hold(hashed.lock);
    const auto it = hashed.lines.find(p.string());
    if (it != hashed.lines.end() && it->second.first == before) return it->second.second;
  }
  std::ifstream in(p, std::ios::binary);
  uint64_t hash = kFnvOffsetBasis, size = 0;
  char chunk[kChunkBytes];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const auto got = static_cast<size_t>(in.gcount());
    hash = Fnv1a(hash, reinterpret_cast<const unsigned char*>(chunk), got);
    size += got;
  }
  const std::string line = "file " + std::to_string(size) + " " + std::to_string(hash);
  // Kept only when the file did not change while it was read, and was last changed a while ago: the file system
  // stamps changes by a coarse clock, so a file changed again within the same tick could show the same state.
  FileState after{};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  if (looked && StateOf(p, &after) && after == before && nowNs - std::get<3>(before) > kSettledNs) {
    std::lock_guard<std::mutex> hold(hashed.lock);
    hashed.lines[p.string()] = {before, line};
  }
  return line;
}

}  // namespace

std::string RootListing(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string relative = fs::relative(p, root, ec).generic_string();
    std::error_code statError;
    const fs::file_status link = fs::symlink_status(p, statError);
    if (fs::is_symlink(link)) {
      lines[relative] = "link " + fs::read_symlink(p, statError).generic_string();
    } else if (fs::is_directory(link)) {
      lines[relative] = "folder";
    } else {
      lines[relative] = HashedFileLine(p);
    }
  }
  std::string listing;
  for (const auto& [path, what] : lines) listing += path + " " + what + "\n";
  return listing;
}

}  // namespace hlcs::test
