// The status records' layouts by item and record version, as data: sizes, lowest interface versions and fields
// (the record structs the handlers read are checked against them). Shared with the host command.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::exc {

enum RecordFieldKind : uint8_t { U32, TEXT };

struct StatusRecordLayout {
  uint32_t item;
  uint32_t version;
  uint32_t bytes;
  int32_t lowestApi;  // the lowest interface version that serves this record version
};
struct StatusRecordField {
  uint32_t item;
  uint32_t fromVersion;
  uint16_t offset;
  RecordFieldKind kind;
  uint16_t bytes;
  const char* name;
};

#define STATUS_RECORD(item, version, bytes, api) {item, version, bytes, api},
#define STATUS_FIELD(item, from, offset, kind, bytes, name)
inline constexpr StatusRecordLayout kStatusRecords[] = {
#include "tables/status_records_a.def"
};
#undef STATUS_RECORD
#undef STATUS_FIELD
#define STATUS_RECORD(item, version, bytes, api)
#define STATUS_FIELD(item, from, offset, kind, bytes, name) {item, from, offset, kind, bytes, #name},
inline constexpr StatusRecordField kStatusFields[] = {
#include "tables/status_records_a.def"
};
#undef STATUS_RECORD
#undef STATUS_FIELD

// FindStatusRecord - the layout of an item's record version, or none.
constexpr const StatusRecordLayout* FindStatusRecord(uint32_t item, uint32_t version) {
  for (const StatusRecordLayout& r : kStatusRecords)
    if (r.item == item && r.version == version) return &r;
  return nullptr;
}

// The table's own consistency: every field lies inside each record version that has it, without overlap.
constexpr bool StatusFieldsFit() {
  for (const StatusRecordField& f : kStatusFields) {
    bool any = false;
    for (const StatusRecordLayout& r : kStatusRecords) {
      if (r.item != f.item || r.version < f.fromVersion) continue;
      any = true;
      if (f.offset + f.bytes > r.bytes || f.offset < 4) return false;
    }
    if (!any || (f.kind == U32 && (f.bytes != 4 || f.offset % 4))) return false;
    for (const StatusRecordField& g : kStatusFields)
      if (&g != &f && g.item == f.item && f.offset < g.offset + g.bytes && g.offset < f.offset + f.bytes) return false;
  }
  return true;
}
static_assert(StatusFieldsFit(), "status record fields inside their records and apart");

}  // namespace hlcs::exc
