// Carrying a merged DEVMODE's public fields into the private settings: duplex, media, paper and resolution.
#pragma once

#include <cstdint>

#include "record/record.h"

namespace hlcs::core {

struct SettingsSession;

void ApplyPublicToSettings(SettingsSession* s, SettingsRecord* current, const SettingsRecord* incoming);

}  // namespace hlcs::core
