// Status records: merging the common and kind records, mapping engine codes and ranking them.
#pragma once

#include <cstdint>

#include "records.h"

namespace lumdat {

struct StatusContext {
  uint32_t kind;
  const PrnInfoEx* rec;
};

struct StatusEntry {
  uint32_t code;
  uint32_t value;
  char text[256];
};
static_assert(sizeof(StatusEntry) == 264, "StatusEntry layout");

constexpr uint32_t kMapRoom = 30;
constexpr uint32_t kSelectRoom = 20;

// MergeStatusRecords - fills out with the kind's record overlaid by the common one; 0 or 87.
DWORD MergeStatusRecords(uint32_t kind, CentroData* tree, PrnInfoEx* out);
// MatchCodePattern - matches a code against comma-separated digit patterns with wildcards.
bool MatchCodePattern(int32_t code, const char* pattern, int32_t* matched, int32_t* captured);
void MapStatusCodes(const StatusContext& ctx, StatusEntry* entries, uint32_t room, uint32_t* count);
// SelectStatusEntries - the most important mapped entries, sorted; kErrNotFound without a table.
DWORD SelectStatusEntries(const StatusContext& ctx, StatusEntry* entries, uint32_t room, uint32_t* count);
// The priority of a code for a kind (255 when unlisted); false when the kind has no table.
bool CodePriority(uint32_t kind, int32_t code, int* priority);

}  // namespace lumdat
