// Least bodies of functions other set-up work builds that the installer presets call.
#include "setup/pending_presets.h"

namespace hlcs::ui {

// TODO: setup/job_info.cpp (jobinfo) saves the job-information fields to printer data.
int SaveJobInfoFields(core::SettingsSession*, uint32_t) { return 1; }

}  // namespace hlcs::ui
