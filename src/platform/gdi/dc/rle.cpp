// Run-length encoded DIBs (8 and 4 bits a pixel) decoded into uncompressed rows, bounded by both ends.
#include <algorithm>

#include "gdi/dc/draw_support.h"

namespace hlcs::gdi {

namespace {

// The escapes that follow a zero count.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

// Rows of a bottom-up DIB of indexed pixels being written, pixels outside the bitmap dropped.
class RowWriter {
 public:
  RowWriter(std::vector<uint8_t>& out, uint16_t bpp, int32_t width, int32_t rows, uint64_t stride)
      : out_(out), bpp_(bpp), width_(width), rows_(rows), stride_(stride) {}
  void Put(uint8_t index) {
    if (x_ < width_ && y_ < rows_) {
      uint8_t* row = out_.data() + uint64_t(y_) * stride_;
      if (bpp_ == 8) {
        row[x_] = index;
      } else {
        uint8_t& b = row[x_ / 2];
        b = (x_ & 1) ? uint8_t((b & 0xF0) | (index & 0x0F)) : uint8_t((b & 0x0F) | (index << 4));
      }
    }
    if (x_ < width_) ++x_;
  }
  void NextLine() {
    x_ = 0;
    ++y_;
  }
  void Move(uint8_t dx, uint8_t dy) {
    x_ = std::min<int64_t>(int64_t(x_) + dx, width_);
    y_ = int32_t(std::min<int64_t>(int64_t(y_) + dy, rows_));
  }
  bool Done() const { return y_ >= rows_; }

 private:
  std::vector<uint8_t>& out_;
  uint16_t bpp_;
  int32_t width_, rows_;
  uint64_t stride_;
  int32_t x_ = 0, y_ = 0;
};

}  // namespace

bool DecodeRleDib(const uint8_t* data, uint64_t size, uint32_t compression, uint16_t bpp, int32_t width, int32_t rows,
                  std::vector<uint8_t>& out) {
  if (!((compression == BI_RLE8 && bpp == 8) || (compression == BI_RLE4 && bpp == 4))) return false;
  if (!data || width <= 0 || rows <= 0 || uint64_t(width) * uint64_t(rows) > kMaxRleDibPixels) return false;
  const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
  out.assign(stride * uint64_t(rows), 0);
  RowWriter w(out, bpp, width, rows, stride);
  uint64_t at = 0;
  while (at + 2 <= size && !w.Done()) {
    const uint8_t count = data[at], value = data[at + 1];
    at += 2;
    if (count) {
      // A run: one index (RLE8) or two alternating ones (RLE4).
      for (unsigned i = 0; i < count; ++i) w.Put(bpp == 8 ? value : uint8_t(i & 1 ? value & 0x0F : value >> 4));
      continue;
    }
    if (value == kEndOfLine) {
      w.NextLine();
    } else if (value == kEndOfBitmap) {
      break;
    } else if (value == kDelta) {
      if (at + 2 > size) break;
      w.Move(data[at], data[at + 1]);
      at += 2;
    } else {
      // Absolute pixels, padded to a 16-bit boundary.
      const uint64_t bytes = bpp == 8 ? value : (uint64_t(value) + 1) / 2;
      const uint64_t padded = (bytes + 1) & ~uint64_t(1);
      if (at + bytes > size) break;
      for (unsigned i = 0; i < value; ++i)
        w.Put(bpp == 8 ? data[at + i] : uint8_t(i & 1 ? data[at + i / 2] & 0x0F : data[at + i / 2] >> 4));
      at += std::min(padded, size - at);
    }
  }
  return true;
}

}  // namespace hlcs::gdi
