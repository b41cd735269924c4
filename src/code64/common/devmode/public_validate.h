// Validation of every public field of a record built from defaults against the printer model.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// ValidatePublicDevmode - each public field of the current record kept or replaced by its default.
void ValidatePublicDevmode(SettingsSession* s);

}  // namespace hlcs::core
