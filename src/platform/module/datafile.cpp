// Modules loaded as data files: the resource table is read out of the module file's bytes, no code is mapped or run;
// the loads of one unchanged file share one read-only copy.
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/module_test.h"
#include "internal/settled_time.h"
#include "internal/sysroot.h"
#include "module/datafile.h"
#include "module/registry.h"
#include "module/resource_format.h"
#include "win/file.h"
#include "win/kernel.h"

namespace hlcs::mod {
namespace {

constexpr long kMaxModuleFile = 64L << 20;  // a larger file is not taken for a module

using FileKey = std::pair<uint64_t, uint64_t>;  // device, inode

FileStamp StampOf(const struct stat& st) {
  return {uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The images handles hold, by file, with the digest of the file's table as its last load took it: a later load of the
// file unchanged since (the same stamp) has it without reading the table again. Never destroyed: modules may free
// their data files after the layer's statics.
struct CachedImage {
  FileStamp stamp;
  std::weak_ptr<const DataImage> image;
  uint64_t digest = 0;
  bool digested = false;
};
struct ImageCache {
  std::mutex mu;
  std::map<FileKey, CachedImage> images;
};

// How many files the cache keeps after their images are gone, for their digests.
constexpr size_t kKeptFiles = 64;

ImageCache& Cache() {
  static ImageCache* c = new ImageCache();
  return *c;
}

// An open module file read piece by piece: only the parts that lead to the table and the table itself are read.
class ModuleFile {
 public:
  ModuleFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  // Read - `count` bytes at `offset`, all inside the file.
  bool Read(uint64_t offset, uint64_t count, void* out) const {
    if (offset > size_ || size_ - offset < count) return false;
    auto* to = static_cast<uint8_t*>(out);
    while (count > 0) {
      const ssize_t n = pread(fd_, to, count, off_t(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      to += n, offset += uint64_t(n), count -= uint64_t(n);
    }
    return true;
  }
  template <class Bytes>
  bool Read(uint64_t offset, Bytes& out) const {
    return Read(offset, out.size() * sizeof(*out.data()), out.data());
  }

  // SymbolBytes - where the bytes of a symbol of the dynamic symbol table lie: located through the section that
  // holds its address.
  bool SymbolBytes(const char* name, uint64_t& offset, uint64_t& count) const {
    Elf64_Ehdr eh;
    if (!Read(0, sizeof eh, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
      return false;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!Read(eh.e_shoff, sections)) return false;
    const size_t nameLen = std::strlen(name);
    for (const Elf64_Shdr& symtab : sections) {
      if (symtab.sh_type != SHT_DYNSYM || symtab.sh_link >= sections.size()) continue;
      const Elf64_Shdr& strtab = sections[symtab.sh_link];
      if (symtab.sh_size > size_ || strtab.sh_size > size_) return false;
      std::vector<Elf64_Sym> symbols(symtab.sh_size / sizeof(Elf64_Sym));
      std::vector<char> names(strtab.sh_size);
      if (!Read(symtab.sh_offset, symbols) || !Read(strtab.sh_offset, names)) return false;
      for (const Elf64_Sym& sym : symbols) {
        if (sym.st_name >= names.size() || names.size() - sym.st_name <= nameLen ||
            std::memcmp(names.data() + sym.st_name, name, nameLen + 1) != 0)
          continue;
        if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= sections.size()) return false;
        const Elf64_Shdr& holder = sections[sym.st_shndx];
        if (holder.sh_type == SHT_NOBITS || sym.st_value < holder.sh_addr ||
            sym.st_value - holder.sh_addr > holder.sh_size ||
            holder.sh_size - (sym.st_value - holder.sh_addr) < sym.st_size)
          return false;
        offset = holder.sh_offset + (sym.st_value - holder.sh_addr);
        count = sym.st_size;
        return offset <= size_ && size_ - offset >= count;
      }
    }
    return false;
  }

 private:
  int fd_;
  uint64_t size_;
};

// The piece a table is read in to take its digest.
constexpr size_t kDigestPiece = size_t(64) << 10;

// DigestOfFile - the digest of `count` bytes of the file at `offset`, read in pieces; false when they cannot be read
// (or memory for the piece failed: *noMemory).
bool DigestOfFile(const ModuleFile& file, uint64_t offset, uint64_t count, Digest& digest, bool* noMemory) {
  std::vector<uint8_t> piece;
  try {
    piece.resize(size_t(std::min<uint64_t>(count, kDigestPiece)));
  } catch (const std::bad_alloc&) {
    *noMemory = true;
    return false;
  }
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = std::min<uint64_t>(count - done, piece.size());
    if (!file.Read(offset + done, n, piece.data())) return false;
    digest.Add(piece.data(), size_t(n));
    done += n;
  }
  return true;
}

// The first resource that could not be read as it was loaded, for the host.
struct ResourceFailures {
  std::mutex mu;
  std::u16string file;
  DWORD error = ERROR_SUCCESS;
};

ResourceFailures& Failures() {
  static ResourceFailures* f = new ResourceFailures();
  return *f;
}

// The digest's primes and its lanes' rotations.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full, kPrime3 = 0x165667B19E3779F9ull,
                   kPrime4 = 0x85EBCA77C2B2AE63ull, kPrime5 = 0x27D4EB2F165667C5ull;
// The final mix's shifts.
constexpr int kMixShift1 = 33, kMixShift2 = 29, kMixShift3 = 32;
constexpr int kRoundRotation = 31, kWordRotation = 27, kByteRotation = 11;
constexpr int kLaneRotations[4] = {1, 7, 12, 18};

uint64_t Rotl(uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }
// Round - a word taken into a lane: a bijection of the lane for any word, so a lane whose words differ in one place
// always ends apart.
uint64_t Round(uint64_t lane, uint64_t word) { return Rotl(lane ^ word, kRoundRotation) * kPrime1; }
uint64_t Word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

Digest::Digest() : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1} {}

void Digest::Stripe(const uint8_t* stripe) {
  for (size_t i = 0; i < std::size(lanes_); ++i) lanes_[i] = Round(lanes_[i], Word(stripe + i * sizeof(uint64_t)));
}

void Digest::Add(const uint8_t* data, size_t size) {
  total_ += size;
  if (heldBytes_ > 0) {
    const size_t n = std::min(size, kStripe - heldBytes_);
    std::memcpy(held_ + heldBytes_, data, n);
    heldBytes_ += n, data += n, size -= n;
    if (heldBytes_ < kStripe) return;
    Stripe(held_);
    heldBytes_ = 0;
  }
  // The lanes in locals while the stripes go in: kept in the object, they would be stored at every word (the bytes
  // may alias them).
  uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  for (; size >= kStripe; data += kStripe, size -= kStripe) {
    a = Round(a, Word(data));
    b = Round(b, Word(data + sizeof(uint64_t)));
    c = Round(c, Word(data + 2 * sizeof(uint64_t)));
    d = Round(d, Word(data + 3 * sizeof(uint64_t)));
  }
  lanes_[0] = a, lanes_[1] = b, lanes_[2] = c, lanes_[3] = d;
  std::memcpy(held_, data, size);
  heldBytes_ = size;
}

uint64_t Digest::Value() const {
  uint64_t h = kPrime5;
  if (total_ >= kStripe) {
    h = 0;
    for (size_t i = 0; i < std::size(lanes_); ++i) h += Rotl(lanes_[i], kLaneRotations[i]);
    for (uint64_t lane : lanes_) h = (h ^ Round(0, lane)) * kPrime1 + kPrime4;
  }
  h += total_;
  size_t at = 0;
  for (; at + sizeof(uint64_t) <= heldBytes_; at += sizeof(uint64_t))
    h = Rotl(h ^ Round(0, Word(held_ + at)), kWordRotation) * kPrime1 + kPrime4;
  for (; at < heldBytes_; ++at) h = Rotl(h ^ (held_[at] * kPrime5), kByteRotation) * kPrime1;
  h ^= h >> kMixShift1;
  h *= kPrime2;
  h ^= h >> kMixShift2;
  h *= kPrime3;
  return h ^ (h >> kMixShift3);
}

PageBytes::~PageBytes() {
  if (bytes_) munmap(bytes_, size_);
}

bool PageBytes::Allocate(size_t count) {
  void* p = mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  bytes_ = static_cast<uint8_t*>(p);
  size_ = count;
  return true;
}

void PageBytes::Seal() {
  if (bytes_) mprotect(bytes_, size_, PROT_READ);
}

bool PageBytes::Protect(size_t offset, size_t count, bool writable) {
  if (!bytes_ || offset > size_ || size_ - offset < count) return false;
  if (count == 0) return true;
  const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = uintptr_t(bytes_ + offset) & ~(page - 1), to = uintptr_t(bytes_ + offset + count);
  return mprotect(reinterpret_cast<void*>(from), to - from, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}

DataImage::~DataImage() {
  if (fd_ >= 0) close(fd_);
}

std::shared_ptr<DataImage> DataImage::Read(int fd, const struct stat& st, bool lazy, const uint64_t* knownDigest) {
  struct Owned {
    int fd;
    ~Owned() {
      if (fd >= 0) close(fd);
    }
  } owned{fd};
  auto refuse = [](DWORD error) {
    SetLastError(error);
    return nullptr;
  };
  if (!S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > kMaxModuleFile) return refuse(ERROR_INVALID_DATA);
  const ModuleFile file(fd, uint64_t(st.st_size));
  uint64_t offset = 0, count = 0;
  if (!file.SymbolBytes(resfmt::kResourceSymbol, offset, count) || count < resfmt::kHeaderSize)
    return refuse(ERROR_INVALID_DATA);
  std::shared_ptr<DataImage> image(new (std::nothrow) DataImage());
  if (!image || !image->table_.Allocate(count)) return refuse(ERROR_NOT_ENOUGH_MEMORY);
  uint8_t* table = image->table_.data();
  // The directory: the header and entries, then the names, which lie before the first resource's bytes. A table
  // laid out otherwise, or one of a file whose times may not tell a later change, is read whole.
  if (!file.Read(offset, resfmt::kHeaderSize, table)) return refuse(ERROR_INVALID_DATA);
  const uint64_t entries = resfmt::Get32(table + 4);
  const uint64_t entriesEnd = resfmt::kHeaderSize + entries * resfmt::kEntrySize;
  if (entriesEnd > count ||
      !file.Read(offset + resfmt::kHeaderSize, entriesEnd - resfmt::kHeaderSize, table + resfmt::kHeaderSize))
    return refuse(ERROR_INVALID_DATA);
  uint64_t firstBytes = count;
  for (uint64_t i = 0; i < entries; ++i) {
    const uint8_t* e = table + resfmt::kHeaderSize + i * resfmt::kEntrySize;
    if (resfmt::Get32(e + 16) > 0) firstBytes = std::min<uint64_t>(firstBytes, resfmt::Get32(e + 12));
  }
  uint64_t readEnd = lazy ? std::max(firstBytes, entriesEnd) : count;
  if (!file.Read(offset + entriesEnd, readEnd - entriesEnd, table + entriesEnd)) return refuse(ERROR_INVALID_DATA);
  auto nameRead = [&](uint32_t ref) {
    const uint64_t at = ref & ~resfmt::kNameFlag;
    return !(ref & resfmt::kNameFlag) || (at + 2 <= readEnd && at + 2 + 2ull * resfmt::Get16(table + at) <= readEnd);
  };
  for (uint64_t i = 0; i < entries && readEnd < count; ++i) {
    const uint8_t* e = table + resfmt::kHeaderSize + i * resfmt::kEntrySize;
    if (!nameRead(resfmt::Get32(e)) || !nameRead(resfmt::Get32(e + 4))) {
      if (!file.Read(offset + readEnd, count - readEnd, table + readEnd)) return refuse(ERROR_INVALID_DATA);
      readEnd = count;
    }
  }
  if (!ValidTable(table, count)) return refuse(ERROR_INVALID_DATA);
  image->table_.Seal();
  try {
    image->index_ = BuildResourceIndex(table);
    if (readEnd < count) image->read_ = std::make_unique<std::atomic<bool>[]>(entries);
  } catch (const std::bad_alloc&) {
    return refuse(ERROR_NOT_ENOUGH_MEMORY);
  }
  image->readEnd_ = readEnd;
  if (readEnd < count) {
    // The digest of the table as loaded: the directory as read, the rest as the file holds it now. The bytes read
    // later are taken from a file whose times moved only when it still holds these.
    if (knownDigest) {
      image->digest_ = *knownDigest;
    } else {
      Digest digest;
      digest.Add(table, size_t(readEnd));
      bool noMemory = false;
      if (!DigestOfFile(file, offset + readEnd, count - readEnd, digest, &noMemory))
        return refuse(noMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
      image->digest_ = digest.Value();
    }
    image->fd_ = std::exchange(owned.fd, -1);
    image->stamp_ = StampOf(st);
    image->tableOffset_ = offset;
  }
  return image;
}

bool DataImage::Digested(uint64_t& digest) const {
  if (fd_ < 0) return false;
  digest = digest_;
  return true;
}

const uint8_t* DataImage::Bytes(const uint8_t* entry) const {
  const uint8_t* table = table_.data();
  const uint64_t offset = resfmt::Get32(entry + 12), size = resfmt::Get32(entry + 16);
  if (offset + size <= readEnd_) return table + offset;
  const size_t i = size_t(entry - table - resfmt::kHeaderSize) / resfmt::kEntrySize;
  if (read_[i].load(std::memory_order_acquire)) return table + offset;
  std::lock_guard<std::mutex> hold(fill_);
  if (read_[i].load(std::memory_order_relaxed)) return table + offset;
  // A file whose size and change times are those of the load holds its bytes: every write in place moves its change
  // time. Where that moved (a write, a touch, a link as an install makes), the table's bytes decide.
  if (!ReadIfUnchanged(i) && !ReadWhole()) return nullptr;
  return table + offset;
}

bool DataImage::ReadIfUnchanged(size_t i) const {
  const uint8_t* entry = table_.data() + resfmt::kHeaderSize + i * resfmt::kEntrySize;
  const uint64_t offset = resfmt::Get32(entry + 12), size = resfmt::Get32(entry + 16);
  auto unchanged = [&] {
    struct stat st {};
    return fstat(fd_, &st) == 0 && StampOf(st) == stamp_;
  };
  const ModuleFile file(fd_, stamp_.size);
  if (!unchanged() ||
      !table_.WriteSealed(offset, size, [&](uint8_t* at) { return file.Read(tableOffset_ + offset, size, at); }) ||
      !unchanged())
    return false;
  read_[i].store(true, std::memory_order_release);
  return true;
}

bool DataImage::ReadWhole() const {
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    SetLastError(ERROR_FILE_INVALID);
    return false;
  }
  const FileStamp now = StampOf(st);
  if (now == refusedAt_) {  // found changed at this stamp already
    SetLastError(ERROR_FILE_INVALID);
    return false;
  }
  const size_t count = table_.size();
  std::vector<uint8_t> whole;
  try {
    whole.resize(count);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const ModuleFile file(fd_, now.size);
  Digest digest;
  const bool read = file.Read(tableOffset_, count, whole.data());
  if (read) digest.Add(whole.data(), count);
  if (!read || digest.Value() != digest_) {
    refusedAt_ = now;
    SetLastError(ERROR_FILE_INVALID);
    return false;
  }
  // The table is the one loaded: every resource not read yet is taken from it.
  const uint8_t* table = table_.data();
  const uint64_t entries = resfmt::Get32(table + 4);
  const bool filled = table_.WriteSealed(0, count, [&](uint8_t* at) {
    for (uint64_t j = 0; j < entries; ++j) {
      if (read_[j].load(std::memory_order_relaxed)) continue;
      const uint8_t* e = table + resfmt::kHeaderSize + j * resfmt::kEntrySize;
      const uint64_t offset = resfmt::Get32(e + 12), size = resfmt::Get32(e + 16);
      if (offset + size > readEnd_) std::memcpy(at + offset, whole.data() + offset, size_t(size));
    }
    return true;
  });
  if (!filled) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  for (uint64_t j = 0; j < entries; ++j) read_[j].store(true, std::memory_order_release);
  return true;
}

std::shared_ptr<const DataImage> SharedDataImage(const std::string& host) {
  auto& cache = Cache();
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(cache.mu);
    auto it = cache.images.find({uint64_t(st.st_dev), uint64_t(st.st_ino)});
    if (it != cache.images.end() && it->second.stamp == StampOf(st))
      if (auto held = it->second.image.lock()) return held;
  }
  // Read anew. The image is offered to later loads only when the times of the file its bytes came from are settled:
  // a file changed again within their clock tick could keep its stamp.
  timespec readStart{};
  clock_gettime(CLOCK_REALTIME, &readStart);
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (fstat(fd, &st) != 0) {
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Resources are read at their first use only from a file whose times tell every later change.
  const bool settled = SettledTime(st.st_mtim, readStart) && SettledTime(st.st_ctim, readStart);
  const FileKey key{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  uint64_t known = 0;
  bool digested = false;
  if (settled) {
    std::lock_guard<std::mutex> lock(cache.mu);
    auto it = cache.images.find(key);
    if (it != cache.images.end() && it->second.stamp == StampOf(st) && it->second.digested) {
      known = it->second.digest;
      digested = true;
    }
  }
  std::shared_ptr<const DataImage> image = DataImage::Read(fd, st, settled, digested ? &known : nullptr);
  if (!image || !settled) return image;
  CachedImage cached{StampOf(st), image};
  cached.digested = image->Digested(cached.digest);
  std::lock_guard<std::mutex> lock(cache.mu);
  if (cache.images.size() >= kKeptFiles)
    std::erase_if(cache.images, [](const auto& entry) { return entry.second.image.expired(); });
  cache.images[key] = cached;
  return image;
}

void NoteResourceFailure(const std::u16string& file, DWORD error) {
  ResourceFailures& f = Failures();
  std::lock_guard<std::mutex> hold(f.mu);
  if (f.error != ERROR_SUCCESS) return;
  f.file = file;
  f.error = error;
}

void ClearResourceFailure() {
  ResourceFailures& f = Failures();
  std::lock_guard<std::mutex> hold(f.mu);
  f.file.clear();
  f.error = ERROR_SUCCESS;
}

bool ResourceFailure(std::string& line) {
  ResourceFailures& f = Failures();
  std::lock_guard<std::mutex> hold(f.mu);
  if (f.error == ERROR_SUCCESS) return false;
  const std::string file = ToUtf8(f.file);
  line = f.error == ERROR_NOT_ENOUGH_MEMORY ? "out of memory reading the resources of " + file
                                            : file + " changed after it was loaded: its resources cannot be read as "
                                                     "they were";
  return true;
}

}  // namespace hlcs::mod

HLCSAPI void HlcsClearResourceFailure(void) { hlcs::mod::ClearResourceFailure(); }

HLCSAPI BOOL HlcsGetResourceFailure(char* line, size_t size) {
  std::string text;
  if (!hlcs::mod::ResourceFailure(text)) return FALSE;
  if (line && size > 0) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(line, text.data(), n);
    line[n] = '\0';
  }
  return TRUE;
}
