// Status records by field for hlcs exc status, from the item interface's record tables.
#include "exc_status_fields.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "status_records_b.h"

namespace hlcs::tool {
namespace {

using namespace hlcs::exc::records;

// Shows and sets single fields of raw status records through two tables built from one .def file,
// included twice with its macros defined differently. RecordOf turns an item number into a record
// name by the first table; the fields of that name are then found in the second, with their
// offset, size and kind. Numbers are moved with memcpy, so the record bytes need no alignment.
enum Kind { U32, I32, I16, Text };
struct Field {
  const char* record;
  const char* name;
  size_t offset;
  size_t bytes;
  Kind kind;
};
struct Layout {
  uint32_t item;
  const char* record;
};

#define STATUS_LAYOUT(item, record) {item, #record},
#define STATUS_FIELD(record, member, kind, name)
constexpr Layout kLayouts[] = {
#include "tables/status_records_b.def"
};
#undef STATUS_FIELD
#undef STATUS_LAYOUT
#define STATUS_LAYOUT(item, record)
// Offset and size come from the record's own declaration. sizeof does not evaluate its operand, so
// the null pointer is not read.
#define STATUS_FIELD(record, member, kind, name) \
  {#record, name, offsetof(record, member), sizeof(static_cast<record*>(nullptr)->member), kind},
const Field kFields[] = {
#include "tables/status_records_b.def"
};
#undef STATUS_FIELD
#undef STATUS_LAYOUT

const char* RecordOf(uint32_t item) {
  for (const Layout& l : kLayouts)
    if (l.item == item) return l.record;
  return nullptr;
}

}  // namespace

bool ShowStatusFields(uint32_t item, const uint8_t* record, int32_t size) {
  const char* name = RecordOf(item);
  if (!name) return false;
  for (const Field& f : kFields) {
    if (std::strcmp(f.record, name) != 0 || f.offset + (f.kind == Text ? 1 : f.bytes) > static_cast<size_t>(size))
      continue;
    const uint8_t* at = record + f.offset;
    switch (f.kind) {
      case U32: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        printf("%s=%u\n", f.name, v);
        break;
      }
      case I32: {
        int32_t v;
        std::memcpy(&v, at, 4);
        printf("%s=%d\n", f.name, v);
        break;
      }
      case I16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        printf("%s=%d\n", f.name, v);
        break;
      }
      case Text: {
        // Text may be cut short by the record's end: 16 bytes at offset 32 of a 40-byte record
        // show at most 8.
        const size_t room = static_cast<size_t>(size) - f.offset < f.bytes ? static_cast<size_t>(size) - f.offset : f.bytes;
        printf("%s=\"%.*s\"\n", f.name, static_cast<int>(strnlen(reinterpret_cast<const char*>(at), room)),
               reinterpret_cast<const char*>(at));
        break;
      }
    }
  }
  return true;
}

int SetStatusField(uint32_t item, uint8_t* record, int32_t size, const std::string& field, const char* value) {
  const char* name = RecordOf(item);
  if (!name) return -1;
  for (const Field& f : kFields) {
    if (std::strcmp(f.record, name) != 0 || field != f.name) continue;
    // Setting needs the whole field inside the record, text included, where showing text needs
    // only its first byte.
    if (f.offset + f.bytes > static_cast<size_t>(size)) return 0;
    uint8_t* at = record + f.offset;
    if (f.kind == Text) {
      // The text as given, cut to the field with its NUL.
      const size_t n = strnlen(value, f.bytes - 1);
      std::memset(at, 0, f.bytes);
      std::memcpy(at, value, n);
      return 1;
    }
    char* end = nullptr;
    // Base 0 reads 16 as decimal, 0x10 as hexadecimal and 020 as octal, all the same number.
    const long long v = std::strtoll(value, &end, 0);
    if (!*value || *end) return 0;
    if (f.kind == I16) {
      const auto w = static_cast<int16_t>(v);
      std::memcpy(at, &w, 2);
    } else {
      // I32 shares this branch: -1 is stored as 0xFFFFFFFF and shown as -1 again.
      const auto w = static_cast<uint32_t>(v);
      std::memcpy(at, &w, 4);
    }
    return 1;
  }
  return 0;
}

}  // namespace hlcs::tool
