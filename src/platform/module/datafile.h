// Reading a module file's resource table without loading the module, shared by the loads of one unchanged file.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/sysroot.h"
#include "win/types.h"

namespace hlcs::mod {

// Bytes in pages of their own, read-only once sealed; parts of them may be written later, each opened for the write
// alone. Released with the object.
class PageBytes {
 public:
  PageBytes() = default;
  ~PageBytes();
  PageBytes(const PageBytes&) = delete;
  PageBytes& operator=(const PageBytes&) = delete;
  // Allocate - `count` writable zero bytes (count > 0), each page taken from the system when first written; false
  // when they cannot be mapped.
  bool Allocate(size_t count);
  // Seal - no more writes: a stray write through a resource pointer faults instead of changing the table.
  void Seal();
  // WriteSealed - `fill` writes bytes [offset, offset + count) of sealed bytes, whose pages are writable for it
  // alone; false when they cannot be made writable or `fill` fails. Callers serialise their writes.
  template <class Fill>
  bool WriteSealed(size_t offset, size_t count, Fill&& fill) {
    if (!Protect(offset, count, true)) return false;
    const bool ok = fill(bytes_ + offset);
    return Protect(offset, count, false) && ok;
  }
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }

 private:
  bool Protect(size_t offset, size_t count, bool writable);
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// What tells one file's contents from another's: its size and change times.
struct FileStamp {
  uint64_t size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileStamp&) const = default;
};

// Digest - a 64-bit digest of bytes given in pieces of any size: four lanes over 32-byte stripes, each word multiplied
// and rotated in, the lanes and the last bytes folded together at the end. It tells a change of bytes, not an attack.
class Digest {
 public:
  Digest();
  void Add(const uint8_t* data, size_t size);
  uint64_t Value() const;

 private:
  void Stripe(const uint8_t* stripe);
  static constexpr size_t kStripe = 32;
  uint64_t lanes_[4];
  uint8_t held_[kStripe] = {};
  size_t heldBytes_ = 0;
  uint64_t total_ = 0;
};

// The resource table of a module file loaded as a data file, read-only: every load of the file shares it while the
// file is unchanged, and it is freed with the last handle that holds it. The table's directory (header, entries and
// names) is read with the load, and the digest of the whole table as the file then holds it; a resource's bytes are
// read from the file the first time they are asked for, as the pages of a mapped file are (a job reads a few texts of
// a library of pictures and dialogs).
class HLCS_LAYER_API DataImage {
 public:
  ~DataImage();
  // Read - the image of an open module file (taken over: closed with the image); null when it is not a module or
  // carries no valid table (last error ERROR_INVALID_DATA), or memory failed (ERROR_NOT_ENOUGH_MEMORY).
  // With `lazy`, a resource's bytes are read at their first use, else with the directory; knownDigest, when given, is
  // the digest of the table as an earlier load of the file took it, the file unchanged since (its stamp the same).
  static std::shared_ptr<DataImage> Read(int fd, const struct stat& st, bool lazy,
                                         const uint64_t* knownDigest = nullptr);
  // Digested - the digest of the table as loaded, for an image whose resources are read at their first use.
  bool Digested(uint64_t& digest) const;
  const uint8_t* table() const { return table_.data(); }
  // The entries named by number (see Module::resourceIndex).
  const std::vector<uint64_t>& index() const { return index_; }
  // Bytes - the bytes of the resource of a checked entry of the table, read from the file at their first use: from the
  // file as it was loaded, unchanged since (its size and change times the same), or else holding the table that was
  // loaded (its digest the same), every resource then read at once. Null (last error ERROR_FILE_INVALID) when the
  // file's table is not the one loaded any more, or memory failed (ERROR_NOT_ENOUGH_MEMORY).
  const uint8_t* Bytes(const uint8_t* entry) const;

 private:
  DataImage() = default;
  // ReadIfUnchanged - the bytes of entry i read from the file while it stands as loaded; false when it does not.
  bool ReadIfUnchanged(size_t i) const;
  // ReadWhole - every resource not read yet, from the file's table when its bytes are those loaded; false (last error
  // set) when they are not, or cannot be had.
  bool ReadWhole() const;
  mutable PageBytes table_;
  std::vector<uint64_t> index_;
  uint64_t readEnd_ = 0;      // the table's bytes up to here were read with the directory
  int fd_ = -1;               // the file the other bytes come from
  FileStamp stamp_;           // the file as the directory was read from it
  uint64_t digest_ = 0;       // the table's bytes as loaded
  uint64_t tableOffset_ = 0;  // where the table lies in the file
  mutable std::mutex fill_;
  mutable std::unique_ptr<std::atomic<bool>[]> read_;  // by entry: its bytes are in the table
  mutable FileStamp refusedAt_;                        // the file's stamp when its table was last found changed
};

// SharedDataImage - the data image of a module file, nothing of which runs: the one a handle still holds while the
// file is the one it was read from (same file, size and change times, settled when it was read), else read anew.
// Null (last error set as Read sets it) when the file is not a module or carries no valid table, or memory failed.
std::shared_ptr<const DataImage> SharedDataImage(const std::string& host);

// NoteResourceFailure - a resource of the module file `file` that could not be read as it was loaded, with the
// error; the process keeps the first (HlcsGetResourceFailure).
void NoteResourceFailure(const std::u16string& file, DWORD error);
// ResourceFailure - the line about the resource that could not be read ("FILE changed after it was loaded: ...");
// false when none failed.
bool ResourceFailure(std::string& line);
// ClearResourceFailure - forgets the failure kept (HlcsClearResourceFailure).
void ClearResourceFailure();

}  // namespace hlcs::mod
