// The aggregate capability block's layout as data, one row a capability: the library gathers by it, the host
// command prints by it and the benchmark counts the calls a gathering makes by it.
#pragma once

#include <cstdint>

namespace hlcs::exc::all_caps {

enum FieldKind : uint8_t { Scalar, ListU32, Names24, Names64, Names260, Sizes, PairI16, PairI32 };
enum FieldRule : uint8_t { None, Field272, Field304, Field1064, DriverType1 };

struct AllCapsField {
  uint32_t caps;
  FieldKind kind;
  uint16_t offset;
  uint16_t second;  // the list's pointer, or the pair's second half
  uint32_t item;    // the status item whose supported bit gates the field
  uint8_t version;  // the lowest interface version that gathers it
  FieldRule rule;
};

#define ALL_CAPS_FIELD(caps, kind, offset, second, item, version, rule) {caps, kind, offset, second, item, version, rule},
inline constexpr AllCapsField kFields[] = {
#include "tables/all_caps_fields.def"
};
#undef ALL_CAPS_FIELD

// The bytes of one entry of each kind's list (the scalar and pair kinds: of the value).
inline constexpr int kEntryWidth[] = {4, 4, 24, 64, 260, 8, 4, 8};
inline constexpr int kBlockBytes = 1144;

}  // namespace hlcs::exc::all_caps
