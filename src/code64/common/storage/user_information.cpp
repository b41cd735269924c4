// The user-information file and the per-user switch behind wdmSpecial1 ... wdmSpecial16, and the locked
// default record in printer data.
#include "storage/user_information.h"

#include <cstring>

#include "base/memory.h"
#include "base/wide_text.h"
#include "record/access.h"
#include "record/features.h"
#include "storage/expand.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

constexpr int kSpecialCount = 16;
constexpr char16_t kLockDefaultData[] = u"LockDefaultData";

uint32_t SpecialId(int k) { return Setting::wdmSpecial1 + static_cast<uint32_t>(k); }

// The section of the user-information file its "SectionName" chooses: the user logged on, the driver or the
// printer; false for an empty or unknown choice, or a user name that cannot be had.
bool ChooseSection(SettingsSession* s, const char16_t* file, char16_t* section, uint32_t size) {
  char16_t kind[32] = {};
  IniGetString(u"Common", u"SectionName", u"", kind, 32, file);
  if (lstrcmpiW(kind, u"User") == 0) {
    DWORD chars = size < 257 ? size : 257;
    return GetUserNameW(section, &chars) && section[0];
  }
  const char16_t* name = lstrcmpiW(kind, u"Driver") == 0    ? GetDriverName(s)
                         : lstrcmpiW(kind, u"Printer") == 0 ? GetPrinterName(s)
                                                            : nullptr;
  if (!name || !name[0]) return false;
  CopyTextBounded(section, size, name);
  return true;
}

}  // namespace

void LoadUserInformation(SettingsSession* s) {
  if (!s || !s->record) return;
  auto* file = static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)));
  auto* section = static_cast<char16_t*>(AllocZero(kPrinterNameChars * sizeof(char16_t)));
  bool opened = false, failed = !file || !section;
  for (int k = 0; k < kSpecialCount; ++k) {
    if (failed || !IsBuildFeature(k)) {
      SetSetting(s, SpecialId(k), 0);
      continue;
    }
    if (!opened) {
      // On first need: the file named by the model INI, with its system-path variables expanded.
      opened = true;
      IniGetString(GetPrinterName(s), u"UserInfomationFile", u"", file, kPathChars, GetModelIniPath(s));
      failed = !file[0] || !ExpandSystemPathVars(s, file, static_cast<int>(kPathChars)) ||
               !ChooseSection(s, file, section, kPrinterNameChars);
      if (failed) {
        SetSetting(s, SpecialId(k), 0);
        continue;
      }
    }
    char16_t key[16];
    hlcs_snwprintf(key, 16, u"Function%d", k + 1);
    SetSetting(s, SpecialId(k), static_cast<uint32_t>(IniGetInt(section, key, 0, file)));
  }
  FreeMem(file);
  FreeMem(section);
}

int ReadPerUserSwitch(uint32_t* value) {
  if (value) *value = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\TALVO\\DRIVER\\SETTINGS", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  DWORD enabled = 0, bytes = sizeof enabled, type = 0;
  LONG rc = RegQueryValueExW(key, u"Enabled", nullptr, &type, reinterpret_cast<LPBYTE>(&enabled), &bytes);
  RegCloseKey(key);
  if (value && rc == ERROR_SUCCESS && bytes == sizeof enabled) *value = enabled == 1 ? 2 : enabled == 0 ? 1 : 0;
  return 1;
}

void LoadPerUserSwitch(SettingsSession* s) {
  if (!s || !IsBuildFeature(BuildFeature::PerUserSwitch)) return;
  uint32_t value = 0;
  ReadPerUserSwitch(&value);
  SetSetting(s, Setting::wdmSpecial2, value);
}

int LoadLockDefaultData(HANDLE printer, SettingsSession* s) {
  if (!s || !s->work || !s->work->defaults) return 0;
  auto* scratch = static_cast<SettingsRecord*>(AllocZero(sizeof(SettingsRecord)));
  if (!scratch) return 0;
  DWORD type = 0, needed = 0;
  const bool whole = GetPrinterDataW(printer, const_cast<LPWSTR>(kLockDefaultData), &type, scratch->bytes,
                                     kSettingsRecordSize, &needed) == ERROR_SUCCESS &&
                     needed == kSettingsRecordSize;
  if (whole) {
    // The list pointers of a stored record belong to the process that stored it.
    for (int slot = 0; slot < kListSlotCount; ++slot) StoreListSlot(scratch, slot, LoadListSlot(s->work->defaults, slot));
    std::memcpy(s->work->defaults, scratch, sizeof(SettingsRecord));
  }
  FreeMem(scratch);
  return whole ? 1 : 0;
}

int SaveLockDefaultData(HANDLE printer, SettingsSession* s) {
  if (!s || !s->work || !s->work->defaults) return 0;
  auto* copy = static_cast<SettingsRecord*>(AllocZero(sizeof(SettingsRecord)));
  if (!copy) return 0;
  std::memcpy(copy, s->work->defaults, sizeof(SettingsRecord));
  for (int slot = 0; slot < kListSlotCount; ++slot) StoreListSlot(copy, slot, nullptr);  // addresses of this process
  const bool ok = SetPrinterDataW(printer, const_cast<LPWSTR>(kLockDefaultData), REG_BINARY, copy->bytes,
                                  kSettingsRecordSize) == ERROR_SUCCESS;
  FreeMem(copy);
  return ok ? 1 : 0;
}

}  // namespace hlcs::core
