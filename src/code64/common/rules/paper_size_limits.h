// Custom-size limits by tray and orientation, moved inward to whole display units.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// A model override of the limit table: the table applies to the printer models whose place in the model
// information's model-name list has its bit in the mask (place i: bit (i - 1) mod 32; place 0 never). The
// rows end with one without a table.
struct ModelOverrideRow {
  uint32_t modelMask;
  const void* table;
};
// FindModelOverrideRowIn - the table of the first row of rows for this printer's model (its driver name), or none.
const void* FindModelOverrideRowIn(SettingsSession* s, const ModelOverrideRow* rows);
// FindModelOverrideRow - the same over this build's override rows (none).
const void* FindModelOverrideRow(SettingsSession* s);

// GetPaperSizeLimits - the custom-size maximum and minimum (1/1200 inch, moved inward to whole display units)
// of a tray and orientation; the length pair when length is non-zero. 0 when no row fits.
int GetPaperSizeLimits(const SettingsSession* s, int tray, int orientation, uint32_t* maximum, uint32_t* minimum,
                       int length);

}  // namespace hlcs::core
