// The aggregate capability block: its gathering and its release.
#pragma once

#include <cstdint>

#include "all_caps_fields.h"
#include "item_api.h"

namespace hlcs::exc {

constexpr int kAllCapsBlockBytes = all_caps::kBlockBytes;

// GetAllCaps - a block below 2 GB holding every capability the session supports, or none (last error 100 when
// the gathering failed after the block was had).
uint8_t* GetAllCaps(SettingsSession* s);
// FreeAllCaps - releases a block GetAllCaps handed out with everything it owns: 1; 1 for no block; -1 and nothing
// freed for any address that is not a block handed out and not yet released.
int32_t FreeAllCaps(const void* block);
// AllCapsAnswer - the block's address as the 32-bit answer of the capability call (0 for none).
int32_t AllCapsAnswer(const uint8_t* block);

}  // namespace hlcs::exc
