// The bounded reader of enhanced metafiles: checks a whole file, or one record, before anything is played.
//
// File: an EMR_HEADER record first (type 1, at least 88 bytes, signature " EMF" at offset 40,
// nBytes at 48 the file's length, nHandles at 56 at least 1, a description of nDescription characters at 60 and
// offDescription at 64 inside the header record, of a header of at least 100 bytes a pixel format of cbPixelFormat
// bytes at 88 and offPixelFormat at 92 inside it too), then records back to back, each
// {u32 type, u32 size (a multiple of 4, at least 8)} and its parameters, the last an EMR_EOF that
// ends exactly at nBytes. Inside a record every count, offset and size is checked in 64-bit
// arithmetic against the record's size; object indices against nHandles; embedded bitmaps for a
// sane header, a colour table and pixel bytes inside the record, and at most 2^28 pixels.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

namespace hlcs::gdi::emf {

// The most pixels an embedded bitmap may have.
inline constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

// Checks one record (its size field already known to lie within `size` bytes at `rec`).
// Returns "" when good, else what is wrong.
std::string CheckRecord(const BYTE* rec, uint32_t size, uint32_t handles);

// What CheckFile found wrong: bytes that do not begin as a metafile, or the record of a damaged one by its byte (the
// header is the record at byte 0), its kind where the reader knows its name, and what is wrong there.
struct FileFault {
  bool metafile = true;    // false: no metafile header begins the bytes
  size_t at = 0;           // the record's byte
  const char* kind = "";   // "EMR_POLYLINE16", or empty
  std::string what;        // empty when the file is good
  bool Good() const { return what.empty(); }
};

// Checks a whole metafile; on success `records` counts its records.
FileFault CheckFile(const BYTE* data, size_t size, uint32_t& records);

// Little-endian reads within a record the checks have bounded.
inline uint32_t U32(const BYTE* p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}
inline int32_t I32(const BYTE* p, size_t at) { return int32_t(U32(p, at)); }
inline int16_t I16(const BYTE* p, size_t at) { return int16_t(uint16_t(p[at] | p[at + 1] << 8)); }

}  // namespace hlcs::gdi::emf
