// The locked default record: the administrator's defaults kept in the settings INI and in printer data.
#include "devmode/locked_defaults.h"

#include <cstring>

#include "base/memory.h"
#include "record/access.h"
#include "rules/validation.h"
#include "storage/identity.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

constexpr char16_t kLockDefaultData[] = u"LockDefaultData";
constexpr char16_t kSectionSuffix[] = u".DefaultSection";

const char16_t* SettingsIniPath(const SettingsSession* s) { return GetUserIniPath(const_cast<SettingsSession*>(s)); }

// TODO: the settings-file section reader and writer and the printer-item ranges come with the settings files;
// until then nothing is transferred.
int TransferSettingsSection(SettingsSession*, const char16_t*, int) { return 0; }
int TransferPrinterItemRange(SettingsSession*, const char16_t*, uint32_t, uint32_t, int) { return 0; }

// The locked default record in printer data: read only when the whole record is there.
void ReadLockDefaultData(SettingsSession* s) {
  DWORD type = 0, needed = 0;
  SettingsRecord* scratch = static_cast<SettingsRecord*>(AllocZero(sizeof(SettingsRecord)));
  if (!scratch) return;
  DWORD rc = GetPrinterDataW(s->printer, const_cast<LPWSTR>(kLockDefaultData), &type, scratch->bytes,
                             kSettingsRecordSize, &needed);
  if (rc == ERROR_SUCCESS && needed == kSettingsRecordSize) std::memcpy(s->work->defaults, scratch, sizeof *scratch);
  FreeMem(scratch);
}

void WriteLockDefaultData(SettingsSession* s) {
  SetPrinterDataW(s->printer, const_cast<LPWSTR>(kLockDefaultData), REG_BINARY, s->work->defaults->bytes,
                  kSettingsRecordSize);
}

// SectionName - the printer name followed by ".DefaultSection"; false when it does not fit 261 characters.
bool SectionName(const SettingsSession* s, char16_t* out) {
  int n = lstrlenW(s->work->printerName);
  if (n + lstrlenW(kSectionSuffix) >= 261) return false;
  lstrcpyW(out, s->work->printerName);
  lstrcatW(out, kSectionSuffix);
  return true;
}

// TransferDefaultSection - reads (load 1) or writes (load 0) the section through the settings-file section
// code, which works on the session's printer name, then the two device-configuration ranges.
// 1 when transferred, 0 when loading finds no section, -1 without buffers or a section name that fits.
int TransferDefaultSection(SettingsSession* s, int load) {
  auto* section = static_cast<char16_t*>(AllocZero(261 * sizeof(char16_t)));
  auto* savedName = static_cast<char16_t*>(AllocZero(261 * sizeof(char16_t)));
  int result = -1;
  if (section && savedName && SectionName(s, section)) {
    result = 0;
    const char16_t* ini = SettingsIniPath(s);
    bool present = true;
    if (load) {
      const char16_t* key = GetSettingName(s, Setting::pdmMachineID);
      present = ini[0] && key &&
                GetPrivateProfileStringW(section, key, u"", savedName, 261, ini) > 0;
    }
    if (present) {
      lstrcpynW(savedName, s->work->printerName, 261);
      lstrcpynW(s->work->printerName, section, 261);
      TransferSettingsSection(s, ini, load);
      lstrcpynW(s->work->printerName, savedName, 261);
      TransferPrinterItemRange(s, ini, Setting::pdmServerLogCode, Setting::pdmLockDstResolutionBoth, load);
      TransferPrinterItemRange(s, ini, Setting::wdmPrintPostTray1Name, Setting::wdmMedia16NameCharSet, load);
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
    ReadLockDefaultData(s);
    std::memcpy(s->record, s->work->defaults, sizeof(SettingsRecord));
    ValidateSettingRange(s, Setting::pdmMachineID, Setting::pdmFoldingProgramType);
    ValidateSettingRange(s, Setting::pdmServerLogCode, Setting::pdmLockDstResolutionBoth);
    ValidateSettingRange(s, Setting::wdmPrintPostTray1Name, Setting::wdmMedia16NameCharSet);
  }
  std::memcpy(s->work->defaults, s->record, sizeof(SettingsRecord));
  WriteLockDefaultData(s);
  SaveDefaultSection(s);
  std::memcpy(s->record, kept, sizeof *kept);
  FreeMem(kept);
  return 1;
}

}  // namespace hlcs::core
