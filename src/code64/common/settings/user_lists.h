// The user lists of the settings INI that the DEVMODE merge uses: stored qualities and stamps.
#pragma once

#include "settings/session.h"

namespace hlcs::core {

// LoadUserQualityByIndex - loads stored quality n ("QualityList" + n) into the current record; 1 when loaded.
int LoadUserQualityByIndex(SettingsSession* s, int n);
// SelectStamp - loads stamp n of the session's language and makes it the selected watermark (pdmWmID).
void SelectStamp(SettingsSession* s, int n);

}  // namespace hlcs::core
