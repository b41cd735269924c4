// Reading a module file's resource table without loading the module, shared by the loads of one unchanged file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hlcs::mod {

// Bytes in pages of their own, mapped with all their pages at once (one call, where touching each fresh page would
// cost a fault), and made read-only once filled. Released with the object.
class PageBytes {
 public:
  PageBytes() = default;
  ~PageBytes();
  PageBytes(const PageBytes&) = delete;
  PageBytes& operator=(const PageBytes&) = delete;
  // Allocate - `count` writable zero bytes (count > 0); false when they cannot be mapped.
  bool Allocate(size_t count);
  // Seal - no more writes: a stray write through a resource pointer faults instead of changing the table.
  void Seal();
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// The resource table of a module file loaded as a data file, read-only once made: every load of the file shares it
// while the file is unchanged, and it is freed with the last handle that holds it.
struct DataImage {
  PageBytes table;               // copied out of the file's bytes and checked
  std::vector<uint64_t> index;   // the entries named by number (see Module::resourceIndex)
};

// SharedDataImage - the data image of a module file, nothing of which runs: the one a handle still holds while the
// file is the one it was read from (same file, size and change times, settled when it was read), else read anew.
// Null when the file is not a module or carries no valid table.
std::shared_ptr<const DataImage> SharedDataImage(const std::string& host);

}  // namespace hlcs::mod
