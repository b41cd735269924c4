// Functions other set-up work builds that the installer presets call, until that work lands.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

// SaveJobInfoFields - the job-information fields of the mask saved to printer data.
int SaveJobInfoFields(core::SettingsSession* s, uint32_t mask);

}  // namespace hlcs::ui
