// Stored qualities and stamps of the settings INI.
#include "storage/user_lists.h"

#include "record/access.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/settings_files.h"
#include "win/kernel.h"

namespace hlcs::core {
namespace {

constexpr uint32_t kQualityGroup = 16;

}  // namespace

int LoadUserQualityByIndex(SettingsSession* s, int n) {
  if (!s || !s->record || n < 0) return 0;
  char16_t key[48];
  hlcs_snwprintf(key, 48, u"QualityList%d", n);
  char16_t nameKey[56];
  hlcs_snwprintf(nameKey, 56, u"QualityList%dName", n);
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  char16_t path[kPathChars + 1] = {};
  char16_t name[kPathChars + 1] = {};
  if (ini && section) {
    IniGetString(section, key, u"", path, kPathChars, ini);
    IniGetString(section, nameKey, u"", name, kPathChars, ini);
  }
  const int loaded = RestoreSettingsFile(s, s->printer, path, kQualityGroup);
  WriteSettingString(s, FindSettingById(s, Setting::wdmUserSetName), name);
  return loaded;
}

void SelectStamp(SettingsSession* s, int n) {
  if (!s || !s->record) return;
  // TODO: LoadStampSection - restore the stamp group from section "Stamp" + n + language code of the settings
  // INI (the section lent to the settings-file restore through the printer-name cache).
  SetSetting(s, Setting::pdmWmID, static_cast<uint32_t>(n));
}

}  // namespace hlcs::core
