// Services of other set-up work that the job-information and user-code code calls before that work lands.
#pragma once

#include "record/session.h"

namespace hlcs::ui {

// InstallerSetUserCode - 1 when the installer presets applied a user code to the session's printer.
int InstallerSetUserCode(core::SettingsSession* s);

}  // namespace hlcs::ui
