// Fuzz target: arbitrary bytes as a module file loaded as a data file. The reader finds the resource table through the
// file's section and symbol tables, reads its directory and takes the digest of the rest; every resource is then
// read, from the file as it stands when loaded, or after its times moved (its bytes then decide).
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "module/datafile.h"
#include "module/resource_format.h"

namespace {

// The input's last byte chooses how its resources are read: bit 0 with the directory (not at their first use), bit 1
// after the file's change time moved.
constexpr uint8_t kReadWhole = 1, kTimesMoved = 2;

// A file in memory holding the input.
int FileOf(const uint8_t* data, size_t size) {
  const int fd = memfd_create("module", MFD_CLOEXEC);
  if (fd < 0) abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += size_t(n);
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t how = size > 0 ? data[size - 1] : 0;
  const int fd = FileOf(data, size);
  struct stat st {};
  if (fstat(fd, &st) != 0) abort();
  if (how & kTimesMoved) ++st.st_ctim.tv_sec;  // as loaded before a touch: the stamps differ
  auto image = hlcs::mod::DataImage::Read(fd, st, !(how & kReadWhole));  // takes the file over
  if (!image) return 0;
  const uint8_t* table = image->table();
  const uint32_t entries = hlcs::resfmt::Get32(table + 4);
  volatile uint8_t sum = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* entry = table + hlcs::resfmt::kHeaderSize + size_t(i) * hlcs::resfmt::kEntrySize;
    const uint8_t* bytes = image->Bytes(entry);
    if (!bytes) continue;
    const uint32_t count = hlcs::resfmt::Get32(entry + 16);
    for (uint32_t k = 0; k < count; ++k) sum = uint8_t(sum + bytes[k]);
  }
  return 0;
}
