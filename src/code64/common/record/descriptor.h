// Setting descriptors: the static table of the 1,989 settings and the lookup of a row by id.
#pragma once

#include <cstdint>

#include "record/setting_ids.h"
#include "win/types.h"

namespace hlcs::core {

// One entry of a value-code list: a stored value and its model value code; code 0 ends the list,
// 0xffff marks a value that exists but is not offered.
struct ValueCode {
  uint32_t value;
  uint16_t code;
  uint16_t zero = 0;  // always 0; the rows of the table leave it out
};
constexpr uint16_t kCodeNotOffered = 0xffff;

// Type codes.
enum : uint8_t {
  kTypeI8 = 1, kTypeI16 = 2, kTypeU32a = 3, kTypeU8 = 4, kTypeU16 = 5, kTypeU32 = 6,
  kTypeAnsiText = 7, kTypeWideText = 8, kTypeRaw = 9, kTypeAnsiText2 = 10, kTypeWideText2 = 11,
  kTypeRaw2 = 12, kTypeArea13 = 13, kTypeArea15 = 15, kTypeBit0 = 16, kTypeBit31 = 47
};
constexpr bool IsBitType(unsigned t) { return t >= kTypeBit0 && t <= kTypeBit31; }
constexpr bool IsAnsiTextType(unsigned t) { return t == kTypeAnsiText || t == kTypeAnsiText2; }
constexpr bool IsWideTextType(unsigned t) { return t == kTypeWideText || t == kTypeWideText2; }
constexpr bool IsAddressType(unsigned t) { return t >= kTypeAnsiText && t <= kTypeArea15; }

// HasOrientationLists - whether a setting's value-code list is followed by a second list for the other
// orientation of the page (N-up and duplex types) or of the sheet (punch and staple types).
constexpr bool HasOrientationLists(uint32_t id) {
  return id == Setting::pdmNUPType || id == Setting::pdmDuplexType || id == Setting::pdmPunchType ||
         id == Setting::pdmStapleType;
}

// A static descriptor row.
struct SettingDescriptor {
  uint16_t id;
  uint16_t key;
  uint8_t type;
  uint8_t block;
  uint16_t size;
  uint16_t offset;
  uint8_t store;
  uint8_t special;
  uint16_t group;
  const char16_t* name;
  const char16_t* section;
  const char16_t* valueName;
  const ValueCode* codes;
  // The type word: bits 0-15 size, 24-29 type code, 30-31 block.
  constexpr uint32_t TypeWord() const {
    return uint32_t(size) | (uint32_t(type) << 24) | (uint32_t(block) << 30);
  }
};

constexpr int kSettingCount = 1989;
constexpr int kFirstRunLength = 1555;  // ids 1-1555, then 10001-10434
constexpr uint32_t kSecondRunFirst = 10001;
constexpr uint32_t kSecondRunLast = 10434;

extern const SettingDescriptor kSettingTable[kSettingCount];

// SettingIndex - the table position (0-based) of a setting id, or -1 for an id without a row.
constexpr int SettingIndex(uint32_t id) {
  if (id >= 1 && id <= kFirstRunLength) return static_cast<int>(id) - 1;
  if (id >= kSecondRunFirst && id <= kSecondRunLast) return static_cast<int>(id - kSecondRunFirst) + kFirstRunLength;
  return -1;
}

// The static row of an id, or nullptr.
inline const SettingDescriptor* FindStaticSetting(uint32_t id) {
  int i = SettingIndex(id);
  return i < 0 ? nullptr : &kSettingTable[i];
}

}  // namespace hlcs::core
