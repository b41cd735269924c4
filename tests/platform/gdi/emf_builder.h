// Test support: writing enhanced metafiles record by record, good and damaged.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "win/windows.h"

namespace hlcs::test {

// EmfBuilder - a header for a frame of the given size in .01 mm on a 600-dpi reference device, the
// records added, and an EMR_EOF; Bytes() fixes nBytes and nRecords.
class EmfBuilder {
 public:
  explicit EmfBuilder(LONG frameW = 21000, LONG frameH = 29700, WORD handles = 8) {
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = sizeof h;
    h.rclBounds = RECTL{0, 0, frameW * 600 / 2540, frameH * 600 / 2540};
    h.rclFrame = RECTL{0, 0, frameW, frameH};
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nHandles = handles;
    h.szlDevice = SIZEL{4961, 7016};
    h.szlMillimeters = SIZEL{210, 297};
    h.szlMicrometers = SIZEL{210000, 297000};
    Add(&h, sizeof h);
  }
  // A record of a type with its parameters as 32-bit words.
  EmfBuilder& Rec(DWORD type, std::vector<uint32_t> words) {
    std::vector<uint32_t> r = {type, uint32_t(8 + 4 * words.size())};
    r.insert(r.end(), words.begin(), words.end());
    Add(r.data(), r.size() * 4);
    return *this;
  }
  // A record given whole (its size field is set to its length).
  EmfBuilder& Raw(std::vector<BYTE> bytes) {
    uint32_t n = uint32_t(bytes.size());
    memcpy(bytes.data() + 4, &n, 4);
    Add(bytes.data(), bytes.size());
    return *this;
  }
  // An EMR_EXTTEXTOUTW at (x, y) with its text and no advances.
  EmfBuilder& Text(LONG x, LONG y, const std::u16string& text, uint32_t offStringOverride = 0) {
    std::vector<BYTE> r(76 + ((text.size() * 2 + 3) & ~size_t(3)));
    auto put = [&](size_t at, uint32_t v) { memcpy(r.data() + at, &v, 4); };
    put(0, EMR_EXTTEXTOUTW);
    put(24, GM_COMPATIBLE);
    put(36, uint32_t(x));
    put(40, uint32_t(y));
    put(44, uint32_t(text.size()));
    put(48, offStringOverride ? offStringOverride : 76);
    memcpy(r.data() + 76, text.data(), text.size() * 2);
    return Raw(r);
  }
  std::vector<BYTE> Bytes(bool withEof = true) const {
    std::vector<BYTE> out = data_;
    uint32_t records = records_;
    if (withEof) {
      uint32_t eof[5] = {EMR_EOF, 20, 0, 16, 20};
      out.insert(out.end(), reinterpret_cast<BYTE*>(eof), reinterpret_cast<BYTE*>(eof) + 20);
      ++records;
    }
    uint32_t n = uint32_t(out.size());
    memcpy(out.data() + 48, &n, 4);
    memcpy(out.data() + 52, &records, 4);
    return out;
  }

 private:
  void Add(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    data_.insert(data_.end(), b, b + n);
    ++records_;
  }
  std::vector<BYTE> data_;
  uint32_t records_ = 0;
};

}  // namespace hlcs::test
