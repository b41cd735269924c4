// Custom-size limits by tray and orientation, moved inward to whole display units.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// GetPaperSizeLimits - the custom-size maximum and minimum (1/1200 inch, moved inward to whole display units)
// of a tray and orientation; the length pair when length is non-zero. 0 when no row fits.
int GetPaperSizeLimits(const SettingsSession* s, int tray, int orientation, uint32_t* maximum, uint32_t* minimum,
                       int length);

}  // namespace hlcs::core
