// The device's surface and its bands.
#pragma once

#include <cstdint>

namespace hlcs::gr {

// BandHeight - the lines of a band: about 300 KB of one-bit rows of the printable width, in multiples of 32
// lines, at most the printable length.
int32_t BandHeight(int32_t printableWidth, int32_t printableLength);

}  // namespace hlcs::gr
