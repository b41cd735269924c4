// The settings record: a flat 10,076-byte block (DEVMODE, private part, device block, work block), its fixed
// offsets, the private header's stamp and the tests whether a record is of this model.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "record/setting_ids.h"
#include "win/devmode.h"
#include "win/types.h"

namespace hlcs::core {

struct SettingsSession;

// Sizes of the record's parts.
constexpr uint32_t kPublicDevmodeSize = 220;
constexpr uint32_t kPrivateDevmodeSize = 1016;
constexpr uint32_t kDevmodeSize = 1236;
constexpr uint32_t kSecondBlockSize = 5264;
constexpr uint32_t kThirdBlockSize = 3576;
constexpr uint32_t kSettingsRecordSize = 10076;
static_assert(kDevmodeSize + kSecondBlockSize + kThirdBlockSize == kSettingsRecordSize);

// Block bases. Records from outside carry their own copies of these at 361/363/365;
// the core never follows them (RestampBlockBases rewrites them) and always uses these.
constexpr uint32_t kBlockBase[4] = {0, 0, 1236, 6500};
constexpr uint32_t kBlockSize[4] = {0, kDevmodeSize, kSecondBlockSize, kThirdBlockSize};

// Private header offsets.
constexpr uint32_t kOffSignature = 220;
constexpr uint32_t kOffGatherDesk = 224;
constexpr uint32_t kOffApplicationBlock = 285;  // pdmTcomMember: an application's request block of 32 bytes
constexpr uint32_t kOffModelMark = 349;
constexpr uint32_t kOffPrivateSize = 353;
constexpr uint32_t kOffRecordVersion = 357;
constexpr uint32_t kOffBase1 = 361;
constexpr uint32_t kOffBase2 = 363;
constexpr uint32_t kOffBase3 = 365;
constexpr uint32_t kOffMachineId = 368;
constexpr uint32_t kOffQualityFunc = 576;
constexpr uint32_t kOffDriverType = 811;
constexpr uint32_t kOffFrontFunc = 852;
constexpr uint32_t kOffHidden2Func = 896;
constexpr uint32_t kOffSupportFunc2Select = 1020;
constexpr uint32_t kOffLockPrnMethod = 1178;
constexpr uint32_t kOffStateBytes = 1218;  // pdmZEInstalled to pdmBidiFunc, one byte each
// The four list-pointer slots (pdmFontTable, pdmDeviceFont, pdmOptionFont, pdmInstOptionFont): 8-byte native
// pointers at the first 8-aligned byte at or after 1580 of an 8-aligned record, inside block 2's unused range.
constexpr uint32_t kOffListSlots = 1584;
constexpr int kListSlotCount = 4;
static_assert(kOffListSlots + 8 * kListSlotCount <= kBlockBase[2] + kSecondBlockSize);

struct alignas(8) SettingsRecord {
  uint8_t bytes[kSettingsRecordSize];
};
static_assert(sizeof(SettingsRecord) == kSettingsRecordSize + 4);  // padded to the alignment

// Little-endian field access at any offset.
inline uint32_t LoadU32(const SettingsRecord* r, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, r->bytes + off, 4);
  return v;
}
inline void StoreU32(SettingsRecord* r, uint32_t off, uint32_t v) { std::memcpy(r->bytes + off, &v, 4); }
inline uint16_t LoadU16(const SettingsRecord* r, uint32_t off) {
  uint16_t v;
  std::memcpy(&v, r->bytes + off, 2);
  return v;
}
inline void StoreU16(SettingsRecord* r, uint32_t off, uint16_t v) { std::memcpy(r->bytes + off, &v, 2); }

// The size fields of a DEVMODE at any address, read unaligned: dmDriverVersion, dmSize and dmDriverExtra.
struct DevmodeSizeFields {
  uint16_t driverVersion;
  uint16_t size;
  uint16_t driverExtra;
  uint32_t Extent() const { return uint32_t(size) + driverExtra; }  // the bytes the DEVMODE says it spans
};
// The end of dmDriverExtra: a DEVMODE shorter than this does not hold its size fields.
constexpr uint32_t kDevmodeSizeFieldsEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(uint16_t);
inline DevmodeSizeFields ReadDevmodeSizeFields(const void* dm) {
  const auto* p = static_cast<const uint8_t*>(dm);
  DevmodeSizeFields f;
  std::memcpy(&f.driverVersion, p + offsetof(DEVMODEW, dmDriverVersion), 2);
  std::memcpy(&f.size, p + offsetof(DEVMODEW, dmSize), 2);
  std::memcpy(&f.driverExtra, p + offsetof(DEVMODEW, dmDriverExtra), 2);
  return f;
}

// RestampBlockBases - writes the fixed block bases into a record's header bytes.
inline void RestampBlockBases(SettingsRecord* r) {
  if (!r) return;
  StoreU16(r, kOffBase1, static_cast<uint16_t>(kBlockBase[1]));
  StoreU16(r, kOffBase2, static_cast<uint16_t>(kBlockBase[2]));
  StoreU16(r, kOffBase3, static_cast<uint16_t>(kBlockBase[3]));
}

// The list-pointer slot of a list setting id, or -1.
constexpr int ListSlotIndex(uint32_t id) {
  return id == Setting::pdmFontTable        ? 0
         : id == Setting::pdmDeviceFont     ? 1
         : id == Setting::pdmOptionFont     ? 2
         : id == Setting::pdmInstOptionFont ? 3
                                            : -1;
}
inline void* LoadListSlot(const SettingsRecord* r, int slot) {
  assert(slot >= 0 && slot < kListSlotCount);
  void* p;
  std::memcpy(&p, r->bytes + kOffListSlots + 8 * slot, sizeof p);
  return p;
}
inline void StoreListSlot(SettingsRecord* r, int slot, void* p) {
  assert(slot >= 0 && slot < kListSlotCount);
  std::memcpy(r->bytes + kOffListSlots + 8 * slot, &p, sizeof p);
}

SettingsRecord* AllocRecord();

// The sizes of the record's parts, as functions.
uint32_t GetPublicDevmodeSize();
uint32_t GetPrivateDevmodeSize();
uint32_t GetDevmodeSize();
uint32_t GetSecondBlockSize();
uint32_t GetThirdBlockSize();
uint32_t GetSettingsRecordSize();

void StampPrivateHeader(SettingsSession* s, SettingsRecord* record);
// The validity tests judge a record's header and block-1 facts against the template's model information;
// 0 for no record. Valid: mark, private size, version, machine id and driver type. Of the model: mark,
// machine id and driver type. Compatible: all but the version.
int IsSettingsRecordValid(const SettingsRecord* record);
int IsSettingsRecordOfModel(const SettingsRecord* record);
int IsSettingsRecordCompatible(const SettingsRecord* record);

// The record version of this model family (major 3, minor 22).
constexpr uint32_t kModelRecordVersion = 322;
// CompareVersionNumbers - 0 usable, 1 older and upgradable, 2 incompatible (a: the record's, b: the model's).
int CompareVersionNumbers(uint32_t a, uint32_t b);
// CheckRecordVersion - -1 without a record, else the record version compared with the model's.
int CheckRecordVersion(const SettingsRecord* record);

}  // namespace hlcs::core
