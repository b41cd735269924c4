// The printer's custom media types: sixteen slots of settings kept in printer data as one block of records.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

constexpr int kCustomMediaSlots = 16;
constexpr uint32_t kCustomMediaRecordBytes = 268;
constexpr uint32_t kCustomMediaNameBytes = 257;  // the name setting: ANSI text with its terminating zero

// The printer-data form of one slot (little-endian).
//   0    4  u32 the slot's Quot setting
//   4    4  u32 the slot's character-set setting
//   8  260  the slot's name: ANSI text with its terminating zero, the rest zero
struct CustomMediaRecord {
  uint32_t quot;
  uint32_t charSet;
  char name[260];
};
static_assert(sizeof(CustomMediaRecord) == kCustomMediaRecordBytes);

// ResetCustomMedia - every slot Quot 1, empty name, character set 0; the number in use is the number of slots.
void ResetCustomMedia(SettingsSession* s);
// LoadCustomMedia - the slots from printer data after a reset; 1 when records were taken. At most as many slots
// are taken as the stored number, the records read and the sixteen slots all allow.
int LoadCustomMedia(HANDLE printer, SettingsSession* s);
// SaveCustomMedia - "CustomMediaDataNum" and wdmCustomMediaMaxNum records of "CustomMediaData"; 0 when a
// write fails or memory runs out.
int SaveCustomMedia(HANDLE printer, SettingsSession* s);

}  // namespace hlcs::core
