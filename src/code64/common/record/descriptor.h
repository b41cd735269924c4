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

// The columns of the setting table by name: a row reads SETTING(8, dmPaperSize, FIELD, I16, 2, Devmode, 78,
// PrinterData, ...).

// The type column: how the field's bytes hold its value (bits 24-29 of the type word).
namespace SettingType {
enum Code : uint8_t {
  I8 = 1,          // signed 8-bit: read sign-extended to 32 bits
  I16 = 2,         // signed 16-bit: read sign-extended to 32 bits
  I32 = 3,         // 32-bit, kept as signed decimal text
  U8 = 4,          // unsigned 8-bit
  U16 = 5,         // unsigned 16-bit
  U32 = 6,         // unsigned 32-bit
  AnsiText = 7,    // ANSI text of size bytes (7 and 10); a read answers the field's address
  WideText = 8,    // UTF-16 text of size bytes (8 and 11)
  Raw = 9,         // raw bytes (9 and 12)
  AnsiText2 = 10,
  WideText2 = 11,
  Raw2 = 12,
  Area13 = 13,     // byte areas (13 to 15)
  Area14 = 14,
  Area15 = 15,
  // One bit: bit n = code - Bit0 of the 32 bits at the offset, in byte n / 8.
  Bit0 = 16, Bit1, Bit2, Bit3, Bit4, Bit5, Bit6, Bit7,
  Bit8, Bit9, Bit10, Bit11, Bit12, Bit13, Bit14, Bit15,
  Bit16, Bit17, Bit18, Bit19, Bit20, Bit21, Bit22, Bit23,
  Bit24, Bit25, Bit26, Bit27, Bit28, Bit29, Bit30, Bit31,
};
}  // namespace SettingType
static_assert(SettingType::Bit31 == 47);
constexpr bool IsNumberType(unsigned t) { return t >= SettingType::I8 && t <= SettingType::U32; }
constexpr bool IsBitType(unsigned t) { return t >= SettingType::Bit0 && t <= SettingType::Bit31; }
constexpr bool IsAnsiTextType(unsigned t) { return t == SettingType::AnsiText || t == SettingType::AnsiText2; }
constexpr bool IsWideTextType(unsigned t) { return t == SettingType::WideText || t == SettingType::WideText2; }
constexpr bool IsAddressType(unsigned t) { return t >= SettingType::AnsiText && t <= SettingType::Area15; }

// The block column: the part of the settings record the field lies in (bits 30-31 of the type word).
namespace RecordBlock {
enum Id : uint8_t {
  None = 0,     // no field in the record (a session row may carry it; no table row does)
  Devmode = 1,  // the DEVMODE: public and private parts
  Device = 2,   // the device-configuration block
  Work = 3,     // the work block
};
}  // namespace RecordBlock

// The store-kind column: where the setting is kept between sessions.
namespace StoreKind {
enum Id : uint8_t {
  NotKept = 0,
  PrinterData = 1,  // the printer's data, under the value name; only device-block rows are kept there
  Ini = 2,          // the settings INI, under the value name
};
}  // namespace StoreKind

// HasOrientationLists - whether a setting's value-code list is followed by a second list for the other
// orientation of the page (N-up and duplex types) or of the sheet (punch and staple types).
constexpr bool HasOrientationLists(uint32_t id) {
  return id == Setting::pdmNUPType || id == Setting::pdmDuplexType || id == Setting::pdmPunchType ||
         id == Setting::pdmStapleType;
}

// The settings that hold a secret (record/tables/secret_settings.def): nothing shows their values, the sheets' boxes
// show '*' for each character and the host command "****" for the whole.
inline constexpr uint32_t kSecretSettings[] = {
#define SECRET_SETTING(ident) Setting::ident,
#include "record/tables/secret_settings.def"
#undef SECRET_SETTING
};
constexpr bool IsSecretSetting(uint32_t id) {
  for (uint32_t secret : kSecretSettings)
    if (secret == id) return true;
  return false;
}

// A static descriptor row.
struct SettingDescriptor {
  uint16_t id;
  uint16_t key;
  SettingType::Code type;
  RecordBlock::Id block;
  uint16_t size;
  uint16_t offset;
  StoreKind::Id store;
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
