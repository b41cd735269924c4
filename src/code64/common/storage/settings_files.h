// Settings files: a printer's job settings, or one group of them, kept as an INI section.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// RestoreSettingsFile - reads the groups the flags select from a settings file into the session;
// 1 loaded, 0 failed. Sets the session's load result: 0 loaded, 1 header refused, 2 file unreadable,
// 3 refused by administrator locks.
int RestoreSettingsFile(SettingsSession* s, HANDLE printer, const char16_t* path, uint32_t flags);

}  // namespace hlcs::core
