// Shared steps of the status items' handlers: record versions, bounded texts, capability lists and the trial
// of a value with its function switched on.
#include "status_item_support.h"

#include <cstdint>

#include "base/units.h"
#include "caps_items.h"
#include "devmode_export.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/record.h"
#include "rules/paper_sync.h"
#include "rules/repair.h"
#include "rules/validation.h"
#include "win/windows.h"

namespace hlcs::exc {

using namespace core;

namespace {
// FitsField - the value can be stored in the setting's numeric field as it is (texts and areas never).
bool FitsField(const SettingRow* row, uint32_t value) {
  const int32_t signedValue = static_cast<int32_t>(value);
  const unsigned type = row->Type();
  if (IsBitType(type)) return value <= 1;
  switch (type) {
    case SettingType::I8: return signedValue >= INT8_MIN && signedValue <= INT8_MAX;
    case SettingType::I16: return signedValue >= INT16_MIN && signedValue <= INT16_MAX;
    case SettingType::U8: return value <= UINT8_MAX;
    case SettingType::U16: return value <= UINT16_MAX;
    case SettingType::I32:
    case SettingType::U32: return true;
    default: return false;
  }
}
}  // namespace

bool Allowed(SettingsSession* s, uint32_t id, uint32_t value) {
  const int answer = IsSettingValueAllowed(s, id, static_cast<int32_t>(value));
  if (answer != kCheckNoModelKey) return answer == 1;
  // Only a setting the interface offers without a model item takes the values its field holds.
  if (KeylessSettingOffer(s, id) != 1) return false;
  const SettingRow* row = FindSettingById(s, id);
  return row && FitsField(row, value) && IsValueKeptByRepair(s, id, static_cast<int32_t>(value)) != 0;
}

namespace {
// FieldMaximum - the largest value the setting's numeric field holds (0 for texts and areas).
uint32_t FieldMaximum(const SettingRow* row) {
  const unsigned type = row->Type();
  if (IsBitType(type)) return 1;
  switch (type) {
    case SettingType::I8: return INT8_MAX;
    case SettingType::I16: return INT16_MAX;
    case SettingType::U8: return UINT8_MAX;
    case SettingType::U16: return UINT16_MAX;
    case SettingType::I32: return INT32_MAX;
    case SettingType::U32: return UINT32_MAX;
    default: return 0;
  }
}

const SettingRow* KeylessRow(SettingsSession* s, uint32_t id) {
  return KeylessSettingOffer(s, id) == 1 ? FindSettingById(s, id) : nullptr;
}

// LengthTaken - a length in 0.1 mm that an item keeping it in 1/1200 inch takes: the converted value is allowed and
// reads back as the same length.
bool LengthTaken(SettingsSession* s, uint32_t id, uint32_t tenths) {
  const uint32_t inch1200 = ConvertUserToDots(kUnitTenthMm, tenths, kInch1200);
  return Allowed(s, id, inch1200) && ConvertDotsToUser(kUnitTenthMm, inch1200, kInch1200) == tenths;
}
}  // namespace

int KeylessValues(SettingsSession* s, uint32_t id, uint32_t* values) {
  const SettingRow* row = KeylessRow(s, id);
  if (!row) return -1;
  const uint32_t last = FieldMaximum(row);
  if (last > UINT8_MAX) return -1;
  int n = 0;
  for (uint32_t value = 0; value <= last; ++value) {
    if (!Allowed(s, id, value)) continue;
    if (values) values[n] = value;
    ++n;
  }
  return n;
}

bool KeylessLengthLimits(SettingsSession* s, uint32_t id, uint32_t* least, uint32_t* greatest) {
  const SettingRow* row = KeylessRow(s, id);
  if (!row) return false;
  // From the length of the field's largest value down to the first length taken, then up from 0.
  uint32_t high = ConvertDotsToUser(kUnitTenthMm, FieldMaximum(row), kInch1200);
  while (high > 0 && !LengthTaken(s, id, high)) --high;
  uint32_t low = 0;
  while (low < high && !LengthTaken(s, id, low)) ++low;
  if (!LengthTaken(s, id, low)) return false;
  *least = low;
  *greatest = high;
  return true;
}

namespace {
uint32_t LatestRecord(uint32_t item) {
  uint32_t latest = 0;
  for (const StatusRecordLayout& r : kStatusRecords)
    if (r.item == item && r.version > latest) latest = r.version;
  return latest;
}
}  // namespace

bool RecordVersionServed(uint32_t item, uint32_t version) {
  const uint32_t latest = LatestRecord(item);
  if (!latest) return true;
  if (version == 0) version = 1;
  if (version > latest) version = latest;  // a newer record is read as the latest
  const StatusRecordLayout* layout = FindStatusRecord(item, version);
  return layout && GetApiVersion() >= layout->lowestApi;
}

bool GetVersionRefused(SettingsSession* s, uint32_t item, int32_t version) {
  if (version < 0 || RecordVersionServed(item, static_cast<uint32_t>(version))) return false;
  SetApiLastError(s, ApiError::RecordTooNew);
  return true;
}

int32_t RecordBytes(uint32_t item, int32_t version) {
  const StatusRecordLayout* layout = FindStatusRecord(item, version <= 0 ? 1 : static_cast<uint32_t>(version));
  if (!layout) layout = FindStatusRecord(item, LatestRecord(item));
  return layout ? static_cast<int32_t>(layout->bytes) : -1;
}

bool RecordText(const uint8_t* record, int offset, int width, char* out, int outBytes) {
  const void* end = std::memchr(record + offset, 0, static_cast<size_t>(width));
  if (!end) return false;
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (record + offset));
  if (length + 1 > static_cast<size_t>(outBytes)) return false;
  std::memcpy(out, record + offset, length + 1);
  return true;
}

bool SetTextSetting(SettingsSession* s, uint32_t id, const char* text) {
  SettingRow* row = FindSettingById(s, id);
  if (!row) return false;
  const size_t size = row->Size(), length = std::strlen(text);
  if (length + 1 > size) return false;
  char buffer[1024] = {};
  if (size > sizeof buffer) return false;
  std::memcpy(buffer, text, length);
  WriteSetting(s, row, reinterpret_cast<uint64_t>(buffer));
  return true;
}

int GetTextSetting(SettingsSession* s, uint32_t id, uint8_t* field, int width, int least) {
  std::memset(field, 0, static_cast<size_t>(width));
  SettingRow* row = FindSettingById(s, id);
  const uint8_t* value = row ? GetSettingAddress(s, row) : nullptr;
  if (!value) return 0;
  const size_t length = strnlen(reinterpret_cast<const char*>(value), row->Size());
  if (length < static_cast<size_t>(least) || length + 1 > static_cast<size_t>(width)) return 0;
  std::memcpy(field, value, length);
  return static_cast<int>(length);
}

void CopyAnsiBounded(const char* text, char* out, int outBytes) {
  if (outBytes <= 0) return;
  int at = 0;
  while (text[at]) {
    const int step = IsDBCSLeadByte(static_cast<BYTE>(text[at])) && text[at + 1] ? 2 : 1;
    if (at + step > outBytes - 1) break;
    at += step;
  }
  std::memcpy(out, text, static_cast<size_t>(at));
  out[at] = 0;
}

// Room past the counted entries: a list that grows between the count and the fill by no more than this is
// caught without a write beyond the buffer.
constexpr int kListSlack = 256;

int CapsListHolds(SettingsSession* s, uint32_t caps, uint32_t value) {
  const int32_t count = CapsAnswer(s, caps, nullptr);
  if (count <= 0) return 0;
  auto* list = static_cast<uint32_t*>(GlobalAlloc(GPTR, (static_cast<size_t>(count) + kListSlack) * 4));
  if (!list) return SetApiLastError(s, ApiError::Internal), -1;
  int32_t filled = CapsAnswer(s, caps, list);
  if (filled > count) filled = count;
  int found = 0;
  for (int32_t i = 0; i < filled && !found; ++i) found = list[i] == value;
  GlobalFree(list);
  return found;
}

int TrySettingWithFeature(SettingsSession* s, uint32_t item, uint32_t switchId, uint32_t id, uint32_t value) {
  if (!switchId || GetSetting(s, switchId)) return 1;
  // The whole record: the merge below reloads the selected stamp and the user quality file into the third block.
  void* saved = GlobalAlloc(GMEM_FIXED, kSettingsRecordSize);
  if (!saved) return SetApiLastError(s, ApiError::Internal), 0;
  std::memcpy(saved, s->record->bytes, kSettingsRecordSize);
  SetSetting(s, switchId, 1);
  SetSetting(s, id, value);
  if (item == 15) SyncDuplexFromSettings(s, s->record);
  ReapplySettingRules(s, switchId);
  SyncDuplexFromSettings(s, s->record);
  ApplyRecordKeepingCustomSize(s, nullptr);
  const int result = GetSetting(s, switchId) && Allowed(s, id, value) ? 1 : 0;
  std::memcpy(s->record->bytes, saved, kSettingsRecordSize);
  GlobalFree(saved);
  return result;
}

}  // namespace hlcs::exc
