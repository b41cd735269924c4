// The administrator locks: locked values from printer data and the form of the resolution lock.
#include "devmode/admin_locks.h"

#include "model/model_parse.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "rules/model_lookup.h"
#include "rules/paper_sync.h"
#include "rules/predicates.h"
#include "rules/resolution_codes.h"
#include "storage/printer_data.h"

namespace hlcs::core {
namespace {

// One lock of the walk: its test and its printer-data values, each setting the listed settings; a switch set to
// 1 before the values are read. A user's own value lies in the user's DEVMODE, unless the setting is the printer's
// (the print type, kept printer-wide).
struct LockValue {
  const char16_t* valueName;
  uint32_t settings[2];
};
struct AdminLock {
  int (*isLocked)(const SettingsSession* s);
  uint32_t switchOn;
  LockValue values[2];
  bool printerWide;
};
constexpr AdminLock kLocks[] = {
    {IsTrayLocked, 0, {{u"LockTrayData", {Setting::dmDefaultSource}}}, false},
    {IsMediaLocked, 0, {{u"LockMediaData", {Setting::pdmMediaType}}}, false},
    {IsPrintTypeLocked, 0, {{u"LockPrnMethodData", {Setting::pdmPrnMethod, Setting::pdmLockPrnMethod}}}, true},
    {IsColorLocked, 0, {{u"LockColorData", {Setting::dmColor}}}, false},
    {IsNupKindLocked,
     Setting::pdmFuncSelectNup,
     {{u"LockNUPPOSTKindData", {Setting::pdmNUPPOSTKind}}, {u"LockNUPTypeData", {Setting::pdmNUPType}}},
     false},
    {IsDuplexLocked, Setting::pdmFuncSelectDuplex, {{u"LockDuplexTypeData", {Setting::pdmDuplexType}}}, false},
};

// The resolution settings a resolution lock sets, the public ones and the driver's: a user's own values of them lie in
// the user's DEVMODE.
constexpr uint32_t kResolutionSettings[] = {Setting::dmPrintQuality, Setting::dmYResolution, Setting::pdmDstResolutionW,
                                            Setting::pdmDstResolutionH, Setting::pdmDstResolutionBoth};

// ApplyResolutionLock - the locked resolution code into the resolution settings; false when it cannot be.
bool ApplyResolutionLock(SettingsSession* s) {
  const auto code = static_cast<int16_t>(GetSetting(s, Setting::pdmLockDstResolutionBoth));
  const int kind = GetResolutionLockKind(s);
  if (kind < 0) return false;
  if (kind == 1) SetSetting(s, Setting::pdmDstResolutionBoth, static_cast<uint16_t>(code));
  const ResolutionRow* row = FindResolutionEntry(code);
  if (!row) return false;
  SetSetting(s, Setting::pdmDstResolutionW, row->horizontal);
  SetSetting(s, Setting::pdmDstResolutionH, row->vertical);
  return true;
}

}  // namespace

int GetResolutionLockKind(const SettingsSession* s) {
  if (!GetItemNode(s, Setting::pdmDstResolutionW)) return -1;
  const uint16_t type = GetItemUiType(s, Setting::pdmDstResolutionW);
  if (type == kTypeNumeric) return GetSetting(s, Setting::pdmDstResolutionW) == 0 ? -1 : 1;
  if (type != kTypePickOne) return -1;
  return GetItemOptionCount(s, Setting::pdmDstResolutionW) > 0 && GetItemOptionList(s, Setting::pdmDstResolutionW, nullptr)
             ? 0
             : -1;
}

int LoadAdminLocks(SettingsSession* s, HANDLE printer) {
  if (!s || !s->record) return 0;
  for (const AdminLock& lock : kLocks) {
    if (!lock.isLocked(s)) continue;
    if (lock.switchOn) SetSetting(s, lock.switchOn, 1);
    for (const LockValue& v : lock.values) {
      if (!v.valueName) break;
      uint32_t value = 0;
      if (!GetPrinterDataValue(printer, &value, sizeof value, v.valueName)) return 0;
      for (uint32_t id : v.settings)
        if (id) SetSetting(s, id, value);
    }
  }
  if (IsResolutionLocked(s) && !ApplyResolutionLock(s)) return 0;
  SendModuleCommand(s, ModuleCommand::InitLockInfo);
  return 1;
}

void KeepOwnLockedValues(SettingsSession* s, SettingsRecord* own, SettingsRecord* to) {
  if (!s || !s->record || !own || !to || !IsAnyAdminLockSet(s)) return;
  for (const AdminLock& lock : kLocks) {
    if (lock.printerWide || !lock.isLocked(s)) continue;
    CopySettingValue(FindSettingById(s, lock.switchOn), own, to);
    for (const LockValue& v : lock.values)
      for (uint32_t id : v.settings) CopySettingValue(FindSettingById(s, id), own, to);
  }
  KeepOwnResolution(s, own, to);
  // The public media type and duplex follow the private settings, as a DEVMODE handed back has them; the duplex as
  // the page of `to` lies.
  const bool media = IsMediaLocked(s), duplex = IsDuplexLocked(s);
  SettingsRecord* current = s->record;
  s->record = to;
  if (media) SyncMediaTypeFromSettings(s, to);
  if (duplex) SyncDuplexFromSettings(s, to);
  s->record = current;
}

void KeepOwnResolution(SettingsSession* s, SettingsRecord* own, SettingsRecord* to) {
  if (!s || !s->record || !own || !to || !IsResolutionLocked(s)) return;
  for (uint32_t id : kResolutionSettings) CopySettingValue(FindSettingById(s, id), own, to);
}

void SyncLockedDuplex(SettingsSession* s) {
  if (s && s->record && IsDuplexLocked(s)) SyncDuplexFromSettings(s, s->record);
}

int ReapplyAdminLocks(SettingsSession* s) {
  if (!s || !s->record || !IsAnyAdminLockSet(s)) return 1;
  const int loaded = LoadAdminLocks(s, s->printer);
  if (IsDuplexLocked(s)) SyncDuplexFromSettings(s, s->record);
  return loaded;
}

}  // namespace hlcs::core
