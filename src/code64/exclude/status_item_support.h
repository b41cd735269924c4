// What the status items' handlers share: record words, record versions by interface version, bounded texts
// between records and text settings, capability lists and the whole-record snapshot of a trial.
#pragma once

#include <cstdint>
#include <cstring>

#include "item_api.h"
#include "status_items.h"
#include "status_records.h"

namespace hlcs::exc {

inline uint32_t RecU32(const uint8_t* record, int offset) {
  uint32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}
inline void PutU32(uint8_t* record, int offset, uint32_t v) { std::memcpy(record + offset, &v, 4); }


// RecordVersionServed - the record version exists for the item and the current interface version serves it
// (versions without a row of their own, 0 and above the latest, read as the latest's neighbour: refused).
bool RecordVersionServed(uint32_t item, uint32_t version);
// GetVersionRefused - a GET's caller version that the current interface version does not serve: error 6, true.
bool GetVersionRefused(SettingsSession* s, uint32_t item, int32_t version);
// RecordBytes - the size of an item's record version (0 and unknown versions: version 1's).
int32_t RecordBytes(uint32_t item, int32_t version);

// RecordText - a text field of a record, terminated within its width; false (nothing read) when unterminated.
bool RecordText(const uint8_t* record, int offset, int width, char* out, int outBytes);
// SetTextSetting - an ANSI text written to a text setting through a buffer of the setting's declared size; false
// when the text does not fit it (nothing written).
bool SetTextSetting(SettingsSession* s, uint32_t id, const char* text);
// GetTextSetting - a text setting's value into a record field of width bytes; a value that does not fit (or is
// shorter than `least`) leaves the field empty; the length copied.
int GetTextSetting(SettingsSession* s, uint32_t id, uint8_t* field, int width, int least = 1);

// CapsListHolds - 1 when the list capability lists the value, 0 when not or empty, -1 when memory for the list
// cannot be had (error 100 set).
int CapsListHolds(SettingsSession* s, uint32_t caps, uint32_t value);

// UserUnitsToTenths - a record's width or length (the user's unit) in tenths of a millimetre.
uint32_t UserUnitsToTenths(SettingsSession* s, uint32_t v);

// ReapplySettingRules - the model's items bound to the setting re-applied.
void ReapplySettingRules(SettingsSession* s, uint32_t id);

// JobRecordFlags - the field flags of a job type record that its version keeps (version 0 reads as 1, a version
// above the latest as the latest).
uint32_t JobRecordFlags(const uint8_t* record);

// Handlers of the function items (11-15, 17-21), job type and user id (10, 26), paper, rotation, resolution and
// planes (7, 8, 28, 34, 35), settings file (1) and the watermark definition (16).
using SetFn = int32_t(SettingsSession* s, uint32_t item, uint8_t* record, uint8_t* bitmap, int mode);
using GetFn = int32_t(SettingsSession* s, uint32_t item, uint8_t* record, int32_t version);
SetFn FunctionItemSet, FunctionItemVerify, JobTypeSet, UserIdSet, PaperItemSet, PaperItemVerify, RotationSet,
    RotationVerify, ResolutionSet, PlanesSet, PlanesVerify, SettingsFileSet, WatermarkDefSet;
GetFn FunctionItemGet, JobTypeGet, UserIdGet, PaperItemGet, RotationGet, ResolutionGet, PlanesGet, SettingsFileGet,
    WatermarkDefGet;

}  // namespace hlcs::exc
