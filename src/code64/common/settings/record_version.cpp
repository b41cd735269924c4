// Record versions and their upgrade by the model's conversion rule; the system-path variables of stored paths.
#include "settings/record_version.h"

#include "model/model_conditions.h"
#include "record/access.h"
#include "win/kernel.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

}  // namespace

// Upgrades older records to the model's record version and, independently of that, expands system
// variables at the start of stored paths. UpgradeRecordIfOld acts only when CheckRecordVersion
// answers 1; it has RunConvertDevmodeRule step through the versions, then stamps the session's
// record, even if the model has no conversion rule.
int UpgradeRecordIfOld(const SettingsRecord* record, SettingsSession* s) {
  if (!s || CheckRecordVersion(record) != 1) return 0;
  int result = RunConvertDevmodeRule(LoadU32(record, kOffRecordVersion), kModelRecordVersion, s);
  if (s->record) StoreU32(s->record, kOffRecordVersion, kModelRecordVersion);
  return result;
}

int RunConvertDevmodeRule(uint32_t oldVersion, uint32_t newVersion, SettingsSession* s) {
  const KeyName* key = FindKeyEntryByName("KPD_ConvertDevmode");
  if (!s || !key || key->key == 0) return 0;
  // Going from version 3 to 5 runs the rule with 4 and then with 5, and the rule can end the loop
  // early by raising wdmConvertVersion itself.
  for (uint32_t v = oldVersion + 1; v <= newVersion; ++v) {
    SetSetting(s, Setting::wdmConvertVersion, v);
    RunModelRule(static_cast<uint16_t>(key->key), 0, s);
    if (GetSetting(s, Setting::wdmConvertVersion) >= newVersion) break;
  }
  return 1;
}

int ExpandSystemPathVars(char16_t* path, int capacity, const SettingsSession*) {
  if (!path) return 0;
  if (path[0] && path[1] == u':') return 1;
  const int length = lstrlenW(path);
  static constexpr char16_t kDrive[] = u"%SYSTEMDRIVE%";
  static constexpr char16_t kRoot[] = u"%SYSTEMROOT%";
  constexpr int kDriveLen = 13, kRootLen = 12;
  if (length >= 260 || capacity <= 0) return 0;
  char16_t rest[260];
  char16_t dir[MAX_PATH];
  if (hlcs_wcsnicmp(path, kDrive, kDriveLen) == 0) {
    lstrcpynW(rest, path + kDriveLen, 260);
    int restLen = lstrlenW(rest);
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    // The room needed is three characters of drive root, the rest and the terminator, so a rest of
    // 10 needs a capacity of 14. On failure the path is emptied.
    if (n == 0 || n >= MAX_PATH || static_cast<int>(n) >= capacity || capacity < restLen + 4) {
      path[0] = 0;
      return 0;
    }
    dir[3] = 0;  // the drive root keeps its own backslash
    lstrcpyW(path, dir);
    lstrcatW(path, rest);
    return path[0] != 0;
  }
  if (hlcs_wcsnicmp(path, kRoot, kRootLen) == 0) {
    lstrcpynW(rest, path + kRootLen, 260);
    int restLen = lstrlenW(rest);
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || static_cast<int>(n) + 1 + restLen >= capacity) {
      path[0] = 0;
      return 0;
    }
    lstrcpyW(path, dir);
    lstrcatW(path, u"\\");
    lstrcatW(path, rest);
    return path[0] != 0;
  }
  // A path with neither a drive letter nor a known variable is left unchanged.
  return 0;
}

}  // namespace hlcs::core
