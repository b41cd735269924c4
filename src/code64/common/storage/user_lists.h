// The user lists of the settings INI that the DEVMODE merge uses: stored qualities and stamps.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// Values of pdmUserPrintMacro that name a stored quality: stored qualities 0 to 7, and the application's own.
constexpr uint32_t kMacroStoredQualityFirst = 32, kMacroStoredQualityLast = 39, kMacroApplicationQuality = 160;

// LoadUserQualityByIndex - loads stored quality n ("QualityList" + n) into the current record; 1 when loaded.
int LoadUserQualityByIndex(SettingsSession* s, int n);
// SelectStamp - loads stamp n of the session's language and makes it the selected watermark (pdmWmID).
void SelectStamp(SettingsSession* s, int n);

}  // namespace hlcs::core
