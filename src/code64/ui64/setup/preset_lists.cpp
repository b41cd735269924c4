// The preset in force, and the preset file services.
#include "setup/preset_lists.h"

#include <cstring>
#include <string>

#include "base/ansi_text.h"
#include "record/access.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::ui {

using namespace core;

namespace {

// The preset's name or comment into the ANSI field of the record (empty for none).
void StorePresetText(SettingsSession* s, int n, const char16_t* suffix, uint32_t settingId) {
  char16_t text[1025] = {};
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (n >= 0 && ini && section) {
    char16_t key[48];
    hlcs_snwprintf(reinterpret_cast<LPWSTR>(key), 48, reinterpret_cast<LPCWSTR>(u"PresetList%d%s"), n,
                   reinterpret_cast<LPCWSTR>(suffix));
    IniGetString(section, key, u"", text, 1025, ini);
  }
  SettingRow* row = FindSettingById(s, settingId);
  uint8_t* field = GetSettingAddress(s, row);
  if (!field) return;
  std::memset(field, 0, row->Size());
  WideToAnsi(text, reinterpret_cast<char*>(field), static_cast<int>(row->Size()));
  WriteSetting(s, row, reinterpret_cast<uintptr_t>(field));
}

}  // namespace

void SelectPreset(SettingsSession* s, int n) {
  const bool preset = n >= 0 && n <= kLastPresetIndex;
  // TODO: the preset's settings file is loaded with the presets (LoadPresetByKey); its texts are taken now.
  StorePresetText(s, preset ? n : -1, u"Name", Setting::wdmPresetName);
  StorePresetText(s, preset ? n : -1, u"Comment", Setting::wdmPresetComment);
}

// TODO: a preset's settings file is read-only when marked so ("Readonly"); comes with the presets.
int IsPresetWritableByIndex(SettingsSession*, int n) { return n >= 0 && n <= kLastPresetIndex ? 1 : 0; }

// TODO: the preset's settings file is written with the presets and the settings files.
int AssignPresetFile(SettingsSession*, int) { return 0; }
int SavePresetByIndex(SettingsSession*, int) { return 0; }

int NewUserSettingsFileName(SettingsSession* s, char16_t* buffer) {
  if (!buffer) return 0;
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  const int count = GetPresetCount(s);
  for (int n = 0; n < 10000; ++n) {
    hlcs_snwprintf(reinterpret_cast<LPWSTR>(buffer), 260, reinterpret_cast<LPCWSTR>(u"\\user%04d.rst"), n);
    bool used = false;
    for (int i = 0; i < count && ini && section && !used; ++i) {
      char16_t key[48], path[260] = {};
      hlcs_snwprintf(reinterpret_cast<LPWSTR>(key), 48, reinterpret_cast<LPCWSTR>(u"PresetList%d"), i);
      IniGetString(section, key, u"", path, 260, ini);
      const size_t lp = std::char_traits<char16_t>::length(path), lb = std::char_traits<char16_t>::length(buffer);
      used = lp >= lb && std::char_traits<char16_t>::compare(path + lp - lb, buffer, lb) == 0;
    }
    if (!used) return 1;
  }
  buffer[0] = 0;
  return 0;
}

// TODO: the names of the presets are compared with the presets' maintenance.
int FindPresetByName(SettingsSession*, const char16_t*) { return -1; }
int SelectDuplicatePreset(SettingsSession*) { return -1; }

// TODO: the installer presets are re-imported with the installer presets of printer setup.
void RefreshPresets(SettingsSession*, int) {}

// TODO: the custom paper-size slots are read again with the user paper sizes.
void ReloadCustomSizes(SettingsSession*) {}

}  // namespace hlcs::ui
