// The locked default record: the administrator's defaults kept in the settings INI and in printer data.
#include "devmode/locked_defaults.h"

#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "rules/validation.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/printer_name_loan.h"
#include "storage/settings_files.h"
#include "storage/user_information.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

constexpr char16_t kSectionSuffix[] = u".DefaultSection";

const char16_t* SettingsIniPath(const SettingsSession* s) { return GetUserIniPath(const_cast<SettingsSession*>(s)); }


// SectionName - the printer name followed by ".DefaultSection"; false when it does not fit a printer name buffer.
bool SectionName(const SettingsSession* s, char16_t* out) {
  int n = lstrlenW(s->work->printerName);
  if (n + lstrlenW(kSectionSuffix) >= static_cast<int>(kPrinterNameChars)) return false;
  lstrcpyW(out, s->work->printerName);
  lstrcatW(out, kSectionSuffix);
  return true;
}

// TransferDefaultSection - reads (load 1) or writes (load 0) the section through the settings-file section
// code, which works on the session's printer name, then the two device-configuration ranges.
// 1 when transferred, 0 when loading finds no section, -1 without buffers or a section name that fits.
int TransferDefaultSection(SettingsSession* s, int load) {
  auto* section = static_cast<char16_t*>(AllocZero(kPrinterNameChars * sizeof(char16_t)));
  auto* savedName = static_cast<char16_t*>(AllocZero(kPrinterNameChars * sizeof(char16_t)));
  int result = -1;
  if (section && savedName && SectionName(s, section)) {
    result = 0;
    const char16_t* ini = SettingsIniPath(s);
    bool present = true;
    if (load) {
      const char16_t* key = GetSettingName(s, Setting::pdmMachineID);
      present = ini[0] && key &&
                GetPrivateProfileStringW(section, key, u"", savedName, kPrinterNameChars, ini) > 0;
    }
    if (present) {
      const uint32_t flags = load ? FileFlag::Read : FileFlag::Write;
      {
        PrinterNameLoan loan(s, section);
        TransferSettingsSection(s, s->printer, ini, flags);
      }
      char16_t sanitised[kPrinterNameChars];
      if (SanitiseIniSection(section, sanitised, kPrinterNameChars)) {
        TransferPrinterItemRanges(s, ini, flags, sanitised);
      }
      result = 1;
    }
  }
  FreeMem(section);
  FreeMem(savedName);
  return result;
}

bool Usable(const SettingsSession* s) { return s && s->work && s->record && s->work->defaults; }

}  // namespace

void ValidateSettingRange(SettingsSession* s, uint32_t first, uint32_t last) {
  if (!s) return;
  for (uint32_t id = first; id <= last; ++id) {
    SettingRow* row = FindSettingById(s, id);
    if (row) ValidateSetting(s, id, static_cast<int32_t>(ReadSetting(s, row)));
  }
}

int LoadDefaultSection(SettingsSession* s) { return Usable(s) && TransferDefaultSection(s, 1) == 1 ? 1 : 0; }

int SaveDefaultSection(SettingsSession* s) { return Usable(s) && TransferDefaultSection(s, 0) == 1 ? 1 : 0; }

int RefreshLockedDefaults(SettingsSession* s) {
  if (!Usable(s)) return 0;
  auto* kept = static_cast<SettingsRecord*>(AllocZero(sizeof(SettingsRecord)));
  if (!kept) return 0;
  std::memcpy(kept, s->record, sizeof *kept);
  if (!LoadDefaultSection(s)) {
    LoadLockDefaultData(s->printer, s);
    std::memcpy(s->record, s->work->defaults, sizeof(SettingsRecord));
    ValidateSettingRange(s, Setting::pdmMachineID, Setting::pdmFoldingProgramType);
    ValidateSettingRange(s, Setting::pdmServerLogCode, Setting::pdmLockDstResolutionBoth);
    ValidateSettingRange(s, Setting::wdmPrintPostTray1Name, Setting::wdmMedia16NameCharSet);
  }
  std::memcpy(s->work->defaults, s->record, sizeof(SettingsRecord));
  SaveLockDefaultData(s->printer, s);
  SaveDefaultSection(s);
  std::memcpy(s->record, kept, sizeof *kept);
  FreeMem(kept);
  return 1;
}

}  // namespace hlcs::core
