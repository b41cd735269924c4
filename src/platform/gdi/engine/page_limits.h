// How much memory each store that fills with a page's drawing may hold: a call that would take a store past its
// limit fails with ERROR_NOT_ENOUGH_QUOTA, so that a page of many cheap records is refused rather than growing
// without bound.
#pragma once

#include <algorithm>
#include <cstdint>

#include "internal/machine.h"

namespace hlcs::gdi {

// A banding device's page journal (the page's drawing calls with their copies): 1 GiB, as large as the largest
// bitmap and the largest metafile, ten times what a 600-dpi A4 page of a photo takes at 24 bits a pixel.
inline constexpr uint64_t kMaxJournalBytes = uint64_t(1) << 30;
// The path a DC records between BeginPath and its use: 128 MiB, about 16 million points.
inline constexpr uint64_t kMaxPathBytes = uint64_t(128) << 20;
// A DC's clip region: 256 MiB, 16 million rectangles.
inline constexpr uint64_t kMaxClipBytes = uint64_t(256) << 20;
// The glyph bitmaps and outlines one realised font keeps: 256 MiB.
inline constexpr uint64_t kMaxGlyphCacheBytes = uint64_t(256) << 20;

// The machine fact that lowers every limit above to its value in bytes (0 or unset: none), so that a test reaches
// a limit with a small page.
inline constexpr char kPageMemoryFact[] = "gdi.page_memory";

// The limit of a store: its own, or the machine's lower one.
inline uint64_t PageLimit(uint64_t own) {
  const long long lower = MachineInt(kPageMemoryFact);
  return lower > 0 ? std::min(own, uint64_t(lower)) : own;
}

}  // namespace hlcs::gdi
