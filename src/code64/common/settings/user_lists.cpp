// Stored qualities and stamps of the settings INI.
#include "settings/user_lists.h"

#include "settings/settings.h"

namespace hlcs::core {

int LoadUserQualityByIndex(SettingsSession* s, int n) {
  if (!s || !s->record || n < 0) return 0;
  // TODO: read the quality group and its name (wdmUserSetName) from the file of "QualityList" + n once
  // settings files can be restored; until then nothing is loaded.
  return 0;
}

void SelectStamp(SettingsSession* s, int n) {
  if (!s || !s->record) return;
  // TODO: load the stamp fields from section "Stamp" + n + language code once stamp sections are read.
  SetSetting(s, 118, static_cast<uint32_t>(n));
}

}  // namespace hlcs::core
