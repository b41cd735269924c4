// Drawn pages as PNG files: 8-bit RGB rows, each sent as its difference from the row above and deflated by
// runs, which keeps large, mostly blank pages quick to write and small.
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "jobstream.h"
#include "reader.h"

namespace hlcs::jobstream {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kRgb = 2, kFilterUp = 2;
// Deflated bytes are written in data chunks of at most this size.
constexpr size_t kChunkBytes = size_t(1) << 18;

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// PngWriter - a PNG file chunk by chunk (length, type, data, CRC of type and data), and its image data deflated
// into data chunks as rows come.
class PngWriter {
 public:
  explicit PngWriter(FILE* f) : f_(f), out_(kChunkBytes) {
    const int r = deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE);
    ok_ = r == Z_OK;
    noMemory_ = r == Z_MEM_ERROR;
    started_ = ok_;
  }
  ~PngWriter() {
    if (started_) deflateEnd(&z_);
  }
  PngWriter(const PngWriter&) = delete;

  bool Header(uint32_t width, uint32_t height) {
    ok_ = ok_ && fwrite(kSignature, 1, sizeof kSignature, f_) == sizeof kSignature;
    uint8_t ihdr[13] = {};
    PutBe32(ihdr, width);
    PutBe32(ihdr + 4, height);
    ihdr[8] = 8;  // bits a sample
    ihdr[9] = kRgb;
    return Chunk("IHDR", ihdr, sizeof ihdr);
  }
  // Image data as it comes, `last` with its end: deflated into a buffer that goes out as a data chunk whenever it
  // is full, and at the end.
  bool Data(const uint8_t* p, size_t n, bool last) {
    z_.next_in = const_cast<uint8_t*>(p);
    z_.avail_in = uInt(n);
    while (ok_) {
      z_.next_out = out_.data() + held_;
      z_.avail_out = uInt(out_.size() - held_);
      int r = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
      if (r == Z_STREAM_ERROR) return ok_ = false;
      held_ = out_.size() - z_.avail_out;
      bool done = last ? r == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0;
      if (held_ == out_.size() || (done && last && held_)) {
        Chunk("IDAT", out_.data(), held_);
        held_ = 0;
      }
      if (done) break;
    }
    return ok_;
  }
  bool End() { return Chunk("IEND", nullptr, 0); }
  // Whether memory kept the compressor from starting.
  bool NoMemory() const { return noMemory_; }

 private:
  bool Chunk(const char* type, const uint8_t* data, size_t n) {
    uint8_t head[8], tail[4];
    PutBe32(head, uint32_t(n));
    memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (n) crc = crc32(crc, data, uInt(n));
    PutBe32(tail, uint32_t(crc));
    ok_ = ok_ && fwrite(head, 1, 8, f_) == 8 && (n == 0 || fwrite(data, 1, n, f_) == n) && fwrite(tail, 1, 4, f_) == 4;
    return ok_;
  }

  FILE* f_;
  z_stream z_{};
  bool ok_ = false, started_ = false, noMemory_ = false;
  std::vector<uint8_t> out_;
  size_t held_ = 0;
};

// Writes the page into an open file; *noMemory tells a failure that memory caused.
bool WriteRows(const Raster& page, FILE* f, bool* noMemory) {
  PngWriter png(f);
  *noMemory = png.NoMemory();
  if (!png.Header(page.width, page.height)) return false;
  size_t across = size_t(page.width) * 3;
  std::vector<uint8_t> above(across), here(across), filtered(1 + across);
  filtered[0] = kFilterUp;
  for (uint32_t y = 0; y < page.height; ++y) {
    const uint32_t* p = &page.pixels[size_t(y) * page.width];
    for (uint32_t x = 0; x < page.width; ++x) {
      here[3 * x] = uint8_t(p[x] >> 16);
      here[3 * x + 1] = uint8_t(p[x] >> 8);
      here[3 * x + 2] = uint8_t(p[x]);
    }
    for (size_t i = 0; i < across; ++i) filtered[1 + i] = uint8_t(here[i] - above[i]);
    if (!png.Data(filtered.data(), filtered.size(), y + 1 == page.height)) return false;
    std::swap(above, here);
  }
  return png.End();
}

}  // namespace

bool WritePng(const Raster& page, const std::string& path) {
  if (!page.width || !page.height || page.width > INT32_MAX || page.height > INT32_MAX ||
      page.pixels.size() != size_t(page.width) * page.height)
    return false;
  std::unique_ptr<FILE, FileCloser> f(fopen(path.c_str(), "wb"));
  if (!f) return false;
  bool noMemory = false;
  bool ok = WriteRows(page, f.get(), &noMemory);
  ok = fclose(f.release()) == 0 && ok;
  // A picture that could not be written whole is not left behind.
  if (!ok) remove(path.c_str());
  if (!ok && noMemory) throw std::bad_alloc();
  return ok;
}

bool FolderTakesFiles(const std::string& prefix, std::string& why) {
  std::filesystem::path folder = std::filesystem::path(prefix).parent_path();
  if (folder.empty()) folder = ".";
  // A file made and removed again: the folder exists, is a folder and lets this user add files.
  std::string probe = (folder / ".hlcs-decode-XXXXXX").string();
  int fd = mkstemp(probe.data());
  if (fd < 0) {
    why = Fmt("cannot write into %s: %s", folder.c_str(), strerror(errno));
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

}  // namespace hlcs::jobstream
