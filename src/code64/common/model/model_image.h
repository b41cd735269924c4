// The model image: one relocatable block holding the compiled model, and its layout.
//
// Layout (all numbers little-endian, every reference a 64-bit field, 0 = none):
//   header (15,952 bytes), rule section, item section, string section; records start at even offsets.
//   An image compiled from a model file ends with a source record that says which text it was built
//   from (see kSourceRecord); the u32 at header offset 36 holds its offset (0: none, as in an image
//   compiled from bytes in memory). It is no reference: relocation leaves it as it is.
//   Before relocation (and in the cache file) references are offsets from the image start: plain in the
//   header, item and string sections; tagged ((offset << 4) | 1) in the rule section and for command-block
//   conditions. After relocation every reference is an address. Texts carry their NUL, padded to 8 bytes.
//   Records are not aligned beyond 2 bytes: read them with the Load/Store helpers below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hlcs::core {

constexpr uint32_t kModelHeaderSize = 15952;

// Header fields.
enum ModelHeaderOffset : uint32_t {
  kHdrFileVersion = 0,     // UTF-16, 16 characters
  kHdrImageSize = 32,      // u32
  kHdrSource = 36,         // u32 offset of the source record, 0 for none
  kHdrFirstItem = 40,
  kHdrSlots = 48,          // 1,977 item references: ids 1-696, 10001-10434, 697-1543
  kHdrUiResDllName = 15864,
  kHdrExcDepDllName = 15872,
  kHdrCommandBlocks = 15880,  // JobStart, JobEnd, DocReset, PageStart, PageEnd
  kHdrDeviceFonts = 15920,
  kHdrFontCartridges = 15928,
  kHdrFirstExclusive = 15936,
  kHdrDeviceFontCount = 15944,    // i32
  kHdrFontCartridgeCount = 15948, // i32
};

// Record sizes and field offsets (see each record's comment in model_pack.cpp).
enum ModelRecordSize : uint32_t {
  kItemRecord = 48,            // 0 next, 8 command texts, 16 condition row, 24 options, 32 keyword, 34 variant,
                               // 36 setting id, 38 type flags, 40 default index
  kCommandTextsRecord = 16,    // 0 prefix text, 8 suffix text
  kOptionRecord = 24,          // 0 next, 8 u64 value, 16 command text
  kPageOptionRecord = 40,      // + 24 i32 width, 28 i32 length, 32 first printable-area row
  kSlotOptionRecord = 40,      // + 24 i32 paper count, 32 u16 paper codes
  kFontOptionRecord = 48,      // + 24 i32 pair count, 32 "from" text array, 40 "to" text array
  kAreaRowRecord = 40,         // 0 next, 8 four u16, 16 six i32
  kBooleanRecord = 24,         // 0 i64 default, 8 True text, 16 False text
  kNumericRecord = 24,         // i16 kind, first, 5th-8th; i32 default, minimum, maximum
  kStringRecord = 8,           // u16 default code, maximum length, charset flags, display flags
  kOptionRuleRecord = 40,      // 0 next, 8 hide, 16 deny, 24 lock mark, 32 u16 option value
  kActionPairRecord = 24,      // 0 next, 8 u16 target, 10 u16 target kind, 16 i32 value
  kTransactRecord = 24,        // 0 next, 8 condition, 16 first action pair
  kAlertActionRecord = 32,     // 0 next, 8 u16 answer key, 16 first transact, 24 u16 page, 26 u16 control
  kAlertRecord = 32,           // 0 next, 8 condition, 16 u16 message, 18 icon, 20 buttons, 22 mode, 24 first answer
  kExclusiveRecord = 72,       // 0 next row, 8 hide, 16 deny, 24 items, 32 alerts, 40 transacts, 48 second
                               // transacts, 56 lock mark, 64 u16 item key
  kCommandBlockRecord = 24,    // 0 condition (tagged), 8 then list, 16 else list
  kFontEntryRecord = 16,       // 0 i32 id, 8 name text
  kSourceRecord = 24,          // the model text as read for the compile: 0 u64 size, 8 u64 last-write
                               // time (FILETIME), 16 u64 checksum (ModelTextChecksum); last in the image
};
enum ModelSourceField : uint32_t { kSourceSize = 0, kSourceLastWrite = 8, kSourceChecksum = 16 };

// OptionLayout - how an item's options reference is laid out, by its type flags (OptionLayoutOf).
enum class OptionLayout { kNone, kList, kPage, kSlot, kFont, kBoolean, kNumeric, kString };

inline uint64_t Load64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint32_t Load32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint16_t Load16(const void* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store64(void* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline void Store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Store16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
// LoadRef - a relocated reference as a pointer into the image (nullptr for none).
inline const uint8_t* LoadRef(const void* p) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(Load64(p))); }

}  // namespace hlcs::core
