// Least forms of other set-up work's services, until that work lands.
#include "pending_jobinfo.h"

namespace hlcs::ui {

int InstallerSetUserCode(core::SettingsSession*) { return 0; }  // TODO: setup/installer_presets.cpp (presets)

}  // namespace hlcs::ui
