// The status records' layouts as data, one table for every item: record versions with their sizes and lowest
// interface versions, and the fields by item (offsets of the versioned records as given, those of the record
// structs taken from the structs). Shared with the host command and the fuzz target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "status_records_b.h"

namespace hlcs::exc {

enum RecordFieldKind : uint8_t { U32, I32, I16, TEXT };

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

namespace layout_rows {
#define STATUS_RECORD(item, version, bytes, api)
#define STATUS_FIELD(item, from, offset, kind, bytes, name) {item, from, offset, kind, bytes, #name},
inline constexpr StatusRecordField kVersioned[] = {
#include "tables/status_records_a.def"
};
#undef STATUS_RECORD
#undef STATUS_FIELD

// The items whose records are structs, and the structs' fields.
struct StructOfItem {
  uint32_t item;
  std::string_view record;
};
struct StructField {
  std::string_view record;
  uint16_t offset;
  RecordFieldKind kind;
  uint16_t bytes;
  const char* name;
};
#define STATUS_LAYOUT(item, record) {item, #record},
#define STATUS_MEMBER(record, member, kind, name)
inline constexpr StructOfItem kStructOfItem[] = {
#include "tables/status_records_b.def"
};
#undef STATUS_LAYOUT
#undef STATUS_MEMBER
#define STATUS_LAYOUT(item, record)
#define STATUS_MEMBER(record, member, kind, name)                                                          \
  {#record, static_cast<uint16_t>(offsetof(records::record, member)), kind,                                \
   static_cast<uint16_t>(sizeof(static_cast<records::record*>(nullptr)->member)), name},
inline constexpr StructField kStructFields[] = {
#include "tables/status_records_b.def"
};
#undef STATUS_LAYOUT
#undef STATUS_MEMBER

constexpr size_t StructFieldRows() {
  size_t n = 0;
  for (const StructOfItem& l : kStructOfItem)
    for (const StructField& f : kStructFields) n += f.record == l.record;
  return n;
}

// Every item's fields: the versioned records' rows, then for each struct item its struct's fields.
constexpr auto JoinFields() {
  std::array<StatusRecordField, std::size(kVersioned) + StructFieldRows()> out{};
  size_t n = 0;
  for (const StatusRecordField& f : kVersioned) out[n++] = f;
  for (const StructOfItem& l : kStructOfItem)
    for (const StructField& f : kStructFields)
      if (f.record == l.record) out[n++] = {l.item, 1, f.offset, f.kind, f.bytes, f.name};
  return out;
}
}  // namespace layout_rows

inline constexpr auto kStatusFields = layout_rows::JoinFields();

// FindStatusRecord - the layout of an item's record version, or none.
constexpr const StatusRecordLayout* FindStatusRecord(uint32_t item, uint32_t version) {
  for (const StatusRecordLayout& r : kStatusRecords)
    if (r.item == item && r.version == version) return &r;
  return nullptr;
}

// The table's own consistency: a field of a versioned record lies inside each version that has it, apart from the
// others; a struct's fields lie inside their struct by construction; no item has both kinds.
constexpr bool StatusFieldsFit() {
  for (const StatusRecordField& f : kStatusFields) {
    bool versioned = false, served = false;
    for (const StatusRecordLayout& r : kStatusRecords) {
      if (r.item != f.item) continue;
      versioned = true;
      if (r.version < f.fromVersion) continue;
      served = true;
      if (f.offset + f.bytes > r.bytes || f.offset < 4) return false;
    }
    if (versioned && !served) return false;
    if ((f.kind == U32 || f.kind == I32) && f.bytes != 4) return false;
    if (f.kind == I16 && f.bytes != 2) return false;
    bool inStruct = false;
    for (const layout_rows::StructOfItem& l : layout_rows::kStructOfItem) inStruct |= l.item == f.item;
    if (versioned == inStruct) return false;
    if (!versioned) continue;
    if (f.kind == U32 && f.offset % 4) return false;
    for (const StatusRecordField& g : kStatusFields)
      if (&g != &f && g.item == f.item && f.offset < g.offset + g.bytes && g.offset < f.offset + f.bytes) return false;
  }
  return true;
}
static_assert(StatusFieldsFit(), "status record fields inside their records and apart");

}  // namespace hlcs::exc
