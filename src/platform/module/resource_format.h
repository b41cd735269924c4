// Byte layout of the resource table a module carries (written by hlcsrc, read by the layer).
#pragma once

#include <cstdint>

// The table is one little-endian byte block exported under kResourceSymbol:
//   header   magic "HRS1", u32 entry count, u32 total size, u32 zero
//   entries  count x 24 bytes: u32 type, u32 name, u16 language, u16 zero,
//            u32 data offset, u32 data size, u32 zero
//            (type and name: an id below 0x10000, or kNameFlag | offset of a name)
//   names    u16 length, then that many UTF-16 units, upper case
//   data     each block starts on an 8-byte boundary
namespace hlcs::resfmt {

inline constexpr char kResourceSymbol[] = "HlcsModuleResources";
inline constexpr char kMagic[4] = {'H', 'R', 'S', '1'};
inline constexpr uint32_t kHeaderSize = 16;
inline constexpr uint32_t kEntrySize = 24;
inline constexpr uint32_t kNameFlag = 0x80000000u;
inline constexpr uint32_t kDataAlign = 8;

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace hlcs::resfmt
