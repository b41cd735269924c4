// Field access over the public DEVMODE at the head of a record, and helpers shared by its validation and merge.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Offsets of the public fields.
enum PublicOffset : uint32_t {
  kPubDeviceName = 0,
  kPubSpecVersion = 64,
  kPubDriverVersion = 66,
  kPubSize = 68,
  kPubDriverExtra = 70,
  kPubFields = 72,
  kPubOrientation = 76,
  kPubPaperSize = 78,
  kPubPaperLength = 80,
  kPubPaperWidth = 82,
  kPubScale = 84,
  kPubCopies = 86,
  kPubDefaultSource = 88,
  kPubPrintQuality = 90,
  kPubColor = 92,
  kPubDuplex = 94,
  kPubYResolution = 96,
  kPubTTOption = 98,
  kPubCollate = 100,
  kPubFormName = 102,
  kPubLogPixels = 166,
  kPubBitsPerPel = 168,
  kPubICMMethod = 188,
  kPubICMIntent = 192,
  kPubMediaType = 196,
  kPubDitherType = 200,
};
constexpr uint32_t kFormNameChars = 32;

// PublicFieldOffset - the offset and width (2 or 4) of a numeric public field (dmSpecVersion to dmPanningHeight);
// 0 width for the rest.
struct PublicFieldPlace { uint32_t offset; uint32_t width; };
PublicFieldPlace PublicFieldOffset(uint32_t id);

// Signed reads of 16-bit fields and raw reads of 32-bit fields.
inline int32_t PubI16(const SettingsRecord* r, uint32_t off) { return static_cast<int16_t>(LoadU16(r, off)); }
inline void SetPubI16(SettingsRecord* r, uint32_t off, int32_t v) { StoreU16(r, off, static_cast<uint16_t>(v)); }
inline uint32_t PubFields(const SettingsRecord* r) { return LoadU32(r, kPubFields); }
inline void SetPubFieldBits(SettingsRecord* r, uint32_t bits, bool on) {
  const uint32_t f = PubFields(r);
  StoreU32(r, kPubFields, on ? f | bits : f & ~bits);
}
// GetPublicField / SetPublicField - a numeric public field by id, sign-extended from 16 bits.
int32_t GetPublicField(const SettingsRecord* r, uint32_t id);
void SetPublicField(SettingsRecord* r, uint32_t id, int32_t v);

// The model-information default of a public field id, and the ranges of dmScale and dmCopies.
int32_t PublicFieldDefault(const SettingsSession* s, uint32_t id);

// Model item facts of a field: the UI type (0 without item) and, for a Numeric item, its range.
constexpr uint16_t kUiPickOne = 1, kUiBoolean = 4, kUiNumeric = 8, kUiPickPage = 0x101, kUiPickSlot = 0x201;
uint16_t FieldUiType(SettingsSession* s, uint32_t id);
bool FieldNumericRange(SettingsSession* s, uint32_t id, int32_t* minimum, int32_t* maximum);

// FallBackPublicField - a refused value: the model default when the model has an item, else the
// model-information default.
void FallBackPublicField(SettingsSession* s, SettingsRecord* r, uint32_t id);

// Form names: empty test and a bounded, terminated store.
bool IsFormNameEmpty(const SettingsRecord* r);
void StoreFormName(SettingsRecord* r, const char16_t* text, uint32_t maxChars);

// PublicFieldBit - the dmFields bit that makes a public field count in a merge, or 0 (kPublicFieldBits lists them).
struct PublicFieldBitRow {
  uint32_t id;
  uint32_t bit;
};
extern const PublicFieldBitRow kPublicFieldBits[18];
uint32_t PublicFieldBit(uint32_t id);

}  // namespace hlcs::core
