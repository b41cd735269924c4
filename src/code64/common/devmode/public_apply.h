// Carrying a merged DEVMODE's public fields into the private settings: duplex, media, paper and resolution.
#pragma once

#include <cstdint>

#include "record/record.h"

namespace hlcs::core {

struct SettingsSession;

void ApplyPublicToSettings(SettingsRecord* current, const SettingsRecord* incoming, SettingsSession* s);

}  // namespace hlcs::core
