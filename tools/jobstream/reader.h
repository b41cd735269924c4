// Bounded little-endian reads of the decoder and the formatting helpers of its dump.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hlcs::jobstream {

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline int32_t S32(const uint8_t* p) { return int32_t(Le32(p)); }
inline int16_t S16(const uint8_t* p) { return int16_t(Le16(p)); }

// printf into a std::string.
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Bytes as text: printable ASCII as it is, everything else as \xNN, CR and LF as \r and \n.
std::string Escaped(const uint8_t* p, size_t n);

// CRC-32 (IEEE) of bytes: how the dump names bitmaps and private settings without listing them.
uint32_t Crc32(const uint8_t* p, size_t n);

}  // namespace hlcs::jobstream
