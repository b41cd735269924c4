// The resolution cap: whether the current papers fit the device's dots per side at the current resolution.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Dots per page side the device takes: in general, and for the load-share choices 0 to 2.
constexpr uint32_t kPageDotLimit = 30708;
constexpr uint32_t kWidePageDotLimit = 32124;

// ComputeResolutionCap - 0 when the current resolution may stay, else the dpi to use instead (600).
// deviceMode non-zero works on pdmDstResolutionW, zero on dmPrintQuality; atMost chooses how a locked
// resolution is compared. Recomputes the resolution words and paper dots of the current record and, under a
// resolution lock, writes the locked resolution into it.
uint16_t ComputeResolutionCap(SettingsSession* s, int deviceMode, int atMost);
uint16_t GetResolutionCap(SettingsSession* s, int deviceMode);
uint16_t GetResolutionCapAtMost(SettingsSession* s, int deviceMode);

int IsOutputPaperWithinDotLimit(const SettingsSession* s);
int IsOutputPaperWithinWideDotLimit(const SettingsSession* s);
int IsSourcePaperWithinWideDotLimit(const SettingsSession* s);
// IsScaledSourcePaperWithinDotLimit - the source paper, scaled or multiplied as printed, within 30,708 dots.
int IsScaledSourcePaperWithinDotLimit(const SettingsSession* s);

}  // namespace hlcs::core
