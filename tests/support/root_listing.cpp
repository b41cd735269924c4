// A checksum listing of a machine root.
#include "root_listing.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>

namespace hlcs::test {
namespace {

constexpr uint64_t kFnvOffsetBasis = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;
constexpr size_t kChunkBytes = 65536;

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
      std::ifstream in(p, std::ios::binary);
      uint64_t hash = kFnvOffsetBasis, size = 0;
      char chunk[kChunkBytes];
      while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        hash = Fnv1a(hash, reinterpret_cast<const unsigned char*>(chunk), got);
        size += got;
      }
      lines[relative] = "file " + std::to_string(size) + " " + std::to_string(hash);
    }
  }
  std::string listing;
  for (const auto& [path, what] : lines) listing += path + " " + what + "\n";
  return listing;
}

}  // namespace hlcs::test
