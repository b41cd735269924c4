// Relocation of a packed model image, checking every reference against the image before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::core {

// RelocateModelImage - turns every reference into an address, in place, after checking that every
// reference, count and text lies within the image and that no two records overlap. False: the block is
// not a consistent image (its contents are then undefined; the caller frees it).
bool RelocateModelImage(uint8_t* image, size_t size);

}  // namespace hlcs::core
