// The handlers of the colour, output, finishing, layout, preset, driver-information, authentication, tray and
// chapter status items, and the record helpers they share.
#pragma once

#include <cstdint>
#include <cstring>

#include "item_api.h"

namespace hlcs::exc {

#define STATUS_HANDLERS_B(X)                                                                                  \
  X(PlainItem) X(ColorItem) X(BalanceItem) X(LoadShareItem) X(IndexRotationItem) X(MarginOverlapItem)        \
  X(PageSeparationItem) X(HeaderFooterItem) X(FoldItem) X(ManualTrayItem) X(BackCoverItem) X(CoverMediaItem) \
  X(EdgeCornerItem) X(CropsItem) X(CreepItem) X(FoldingItem) X(TonerSaveItem) X(CopyGuardItem) X(PresetItem) \
  X(UserMacroItem) X(DriverInfoItem) X(AuthItem) X(NetworkKeyItem) X(ChapterItem)
#define STATUS_DECLARE_B(name)                                                                     \
  int32_t name##Set(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);    \
  int32_t name##Verify(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode); \
  int32_t name##Get(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version);
STATUS_HANDLERS_B(STATUS_DECLARE_B)
#undef STATUS_DECLARE_B
// Items with a GET only.
int32_t AuthModeGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version);
int32_t TrayInfoGet(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version);

namespace item {

template <class Record>
Record Read(const uint8_t* record) {
  Record r;
  std::memcpy(&r, record, sizeof r);
  return r;
}
// Read - a record the caller allocated for an older version: the missing tail reads as zero.
template <class Record>
Record Read(const uint8_t* record, size_t bytes) {
  Record r{};
  std::memcpy(&r, record, bytes < sizeof r ? bytes : sizeof r);
  return r;
}
inline uint32_t U32(const uint8_t* record, int offset) {
  uint32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}
// RecordVersion - the record's version; one that is negative as a signed number reads as 0, as the size answer of
// a GET reads it (the record was allocated at the size that answer gave).
inline uint32_t RecordVersion(const uint8_t* record) {
  const uint32_t v = U32(record, 0);
  return static_cast<int32_t>(v) < 0 ? 0 : v;
}
inline void PutU32(uint8_t* record, int offset, uint32_t v) { std::memcpy(record + offset, &v, 4); }
inline void PutI16(uint8_t* record, int offset, int16_t v) { std::memcpy(record + offset, &v, 2); }

// Gate - the capability answers neither 0 nor -1.
bool Gate(SettingsSession* s, uint32_t caps);
// FieldText - a record text within its field: false when it has no NUL inside the field.
bool FieldText(const char* field, int width, const char** text);
// SetTextSetting - an ANSI text into a text setting; false (nothing written) when it does not fit the setting.
bool SetTextSetting(SettingsSession* s, uint32_t id, const char* text);
// GetTextSetting - a text setting as ANSI into a field of `bytes`, terminated, cut only between characters.
void GetTextSetting(SettingsSession* s, uint32_t id, char* out, int bytes);
// TextSettingEquals - the setting holds exactly this ANSI text.
bool TextSettingEquals(SettingsSession* s, uint32_t id, const char* text);
// FromWideBounded - a UTF-16 text as ANSI into out of `bytes` on the same terms.
void FromWideBounded(const char16_t* src, char* out, int bytes);
// RangeAllows - the value lies within the model item's numeric range of the setting.
bool RangeAllows(SettingsSession* s, uint32_t id, int64_t value);
// MarginSwitchUsable - the margin switch has a model node whose deny condition does not hold.
bool MarginSwitchUsable(SettingsSession* s);
// IsRecordVersionUsable - a record version's lowest interface version is reached (versions above the table read as
// its last row).
bool IsRecordVersionUsable(uint32_t version, const int* lowest, int count);

}  // namespace item
}  // namespace hlcs::exc
