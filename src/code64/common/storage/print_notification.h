// Print notification: whether the printer supports job-complete and job-error notices, and whether they are on,
// as the print-notification library of the system directory answers.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Flags of LoadPrintNotificationSupport.
constexpr uint32_t kNotificationSupportOnly = 0x1;  // the state of the notices (530, 531) is not asked

// LoadPrintNotificationSupport - pdmSupportFunc2SelectJobComplete and ...JobErr from the library's capability
// answer (both 0 when the library, an entry or the answer is missing), and unless asked not to,
// pdmFunc2SelectJobComplete and ...JobErr from its value answer (left alone when that fails).
void LoadPrintNotificationSupport(SettingsSession* s, uint32_t flags);

}  // namespace hlcs::core
