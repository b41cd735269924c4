// hlcsui's user quality sets: the quality group saved into a set's file, with the set's name in the list.
#include "core_variant.h"
#include "record/access.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/user_lists.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace hlcs::core;

// SaveQualitySetByKey - the quality group into the file the key names, then key + "Name" := wdmUserSetName.
int SaveQualitySetByKey(SettingsSession* s, const char16_t* key) {
  if (!s || !s->record || !key) return 0;
  const int saved = SaveUserQualityByKey(s, key);
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!ini || !section) return saved;
  char16_t nameKey[64];
  hlcs_snwprintf(nameKey, 64, u"%sName", key);
  char16_t name[64] = {};
  ReadSettingString(s, FindSettingById(s, Setting::wdmUserSetName), name);
  IniWriteString(section, nameKey, name, ini);
  return saved;
}

int SaveQualitySetByIndex(SettingsSession* s, int n) {
  if (n < 0) return 0;
  char16_t key[48];
  FormatUserQualityKey(key, n);
  return SaveQualitySetByKey(s, key);
}

}  // namespace hlcs::ui
