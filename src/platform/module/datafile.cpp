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
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "internal/settled_time.h"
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

// The images handles hold, by file. Never destroyed: modules may free their data files after the layer's statics.
struct ImageCache {
  std::mutex mu;
  std::map<FileKey, std::pair<FileStamp, std::weak_ptr<const DataImage>>> images;
};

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

}  // namespace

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

std::shared_ptr<DataImage> DataImage::Read(int fd, const struct stat& st, bool lazy) {
  struct Owned {
    int fd;
    ~Owned() {
      if (fd >= 0) close(fd);
    }
  } owned{fd};
  if (!S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > kMaxModuleFile) return nullptr;
  const ModuleFile file(fd, uint64_t(st.st_size));
  uint64_t offset = 0, count = 0;
  if (!file.SymbolBytes(resfmt::kResourceSymbol, offset, count)) return nullptr;
  std::shared_ptr<DataImage> image(new DataImage());
  if (count < resfmt::kHeaderSize || !image->table_.Allocate(count)) return nullptr;
  uint8_t* table = image->table_.data();
  // The directory: the header and entries, then the names, which lie before the first resource's bytes. A table
  // laid out otherwise, or one of a file whose times may not tell a later change, is read whole.
  if (!file.Read(offset, resfmt::kHeaderSize, table)) return nullptr;
  const uint64_t entries = resfmt::Get32(table + 4);
  const uint64_t entriesEnd = resfmt::kHeaderSize + entries * resfmt::kEntrySize;
  if (entriesEnd > count ||
      !file.Read(offset + resfmt::kHeaderSize, entriesEnd - resfmt::kHeaderSize, table + resfmt::kHeaderSize))
    return nullptr;
  uint64_t firstBytes = count;
  for (uint64_t i = 0; i < entries; ++i) {
    const uint8_t* e = table + resfmt::kHeaderSize + i * resfmt::kEntrySize;
    if (resfmt::Get32(e + 16) > 0) firstBytes = std::min<uint64_t>(firstBytes, resfmt::Get32(e + 12));
  }
  uint64_t readEnd = lazy ? std::max(firstBytes, entriesEnd) : count;
  if (!file.Read(offset + entriesEnd, readEnd - entriesEnd, table + entriesEnd)) return nullptr;
  auto nameRead = [&](uint32_t ref) {
    const uint64_t at = ref & ~resfmt::kNameFlag;
    return !(ref & resfmt::kNameFlag) || (at + 2 <= readEnd && at + 2 + 2ull * resfmt::Get16(table + at) <= readEnd);
  };
  for (uint64_t i = 0; i < entries && readEnd < count; ++i) {
    const uint8_t* e = table + resfmt::kHeaderSize + i * resfmt::kEntrySize;
    if (!nameRead(resfmt::Get32(e)) || !nameRead(resfmt::Get32(e + 4))) {
      if (!file.Read(offset + readEnd, count - readEnd, table + readEnd)) return nullptr;
      readEnd = count;
    }
  }
  if (!ValidTable(table, count)) return nullptr;
  image->table_.Seal();
  image->index_ = BuildResourceIndex(table);
  image->readEnd_ = readEnd;
  if (readEnd < count) {
    image->read_ = std::make_unique<std::atomic<bool>[]>(entries);
    image->fd_ = std::exchange(owned.fd, -1);
    image->stamp_ = StampOf(st);
    image->tableOffset_ = offset;
  }
  return image;
}

const uint8_t* DataImage::Bytes(const uint8_t* entry) const {
  const uint8_t* table = table_.data();
  const uint64_t offset = resfmt::Get32(entry + 12), size = resfmt::Get32(entry + 16);
  if (offset + size <= readEnd_) return table + offset;
  const size_t i = size_t(entry - table - resfmt::kHeaderSize) / resfmt::kEntrySize;
  if (read_[i].load(std::memory_order_acquire)) return table + offset;
  std::lock_guard<std::mutex> hold(fill_);
  if (read_[i].load(std::memory_order_relaxed)) return table + offset;
  // The bytes are taken only from the file the directory was read from, its contents unchanged before and after the
  // read: the same size and last-write time. Its change time also moves with a new link to the file, as an install
  // makes, or a change of its rights, so that is not asked.
  struct stat st {};
  auto unchanged = [&] {
    if (fstat(fd_, &st) != 0) return false;
    const FileStamp now = StampOf(st);
    return now.size == stamp_.size && now.modified == stamp_.modified;
  };
  const ModuleFile file(fd_, stamp_.size);
  if (!unchanged() ||
      !table_.WriteSealed(offset, size, [&](uint8_t* at) { return file.Read(tableOffset_ + offset, size, at); }) ||
      !unchanged()) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  read_[i].store(true, std::memory_order_release);
  return table + offset;
}

std::shared_ptr<const DataImage> SharedDataImage(const std::string& host) {
  auto& cache = Cache();
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(cache.mu);
    auto it = cache.images.find({uint64_t(st.st_dev), uint64_t(st.st_ino)});
    if (it != cache.images.end() && it->second.first == StampOf(st))
      if (auto held = it->second.second.lock()) return held;
  }
  // Read anew. The image is offered to later loads only when the times of the file its bytes came from are settled:
  // a file changed again within their clock tick could keep its stamp.
  timespec readStart{};
  clock_gettime(CLOCK_REALTIME, &readStart);
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  // Resources are read at their first use only from a file whose times tell every later change.
  const bool settled = SettledTime(st.st_mtim, readStart) && SettledTime(st.st_ctim, readStart);
  std::shared_ptr<const DataImage> image = DataImage::Read(fd, st, settled);
  if (!image || !settled) return image;
  std::lock_guard<std::mutex> lock(cache.mu);
  std::erase_if(cache.images, [](const auto& entry) { return entry.second.second.expired(); });
  cache.images[{uint64_t(st.st_dev), uint64_t(st.st_ino)}] = {StampOf(st), image};
  return image;
}

}  // namespace hlcs::mod
