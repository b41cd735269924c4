// A checksum listing of a machine root: what a refused input must leave exactly as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace hlcs::test {

// RootListing - every folder and file below root, one a line in path order: the relative path, then for a file
// its size and a 64-bit FNV-1a checksum of its bytes, for a link its target. Two listings are equal when nothing
// below root was made, removed, renamed or written.
inline std::string RootListing(const std::string& root) {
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
      uint64_t hash = 1469598103934665603ull, size = 0;
      char chunk[65536];
      while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
          hash = (hash ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ull;
          ++size;
        }
      }
      lines[relative] = "file " + std::to_string(size) + " " + std::to_string(hash);
    }
  }
  std::string listing;
  for (const auto& [path, what] : lines) listing += path + " " + what + "\n";
  return listing;
}

}  // namespace hlcs::test
