// Settings files: reading a settings file's INI section into the session.
#include "storage/settings_files.h"

#include "record/access.h"

namespace hlcs::core {

int RestoreSettingsFile(SettingsSession* s, HANDLE, const char16_t*, uint32_t) {
  SetLoadResult(s, 2);  // TODO: the settings-file restore (header test, section choice, transfer, merge).
  return 0;
}

}  // namespace hlcs::core
