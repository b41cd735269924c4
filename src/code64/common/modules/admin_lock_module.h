// The administrator-lock rule module: resets locked settings and carries the locks into preset and quality files.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "record/setting_ids.h"

namespace hlcs::core {

// The preset files' lock groups: each setting with the lock bit of its group, in the order they are processed.
struct PresetLockGroup {
  uint32_t settingId;
  uint32_t lockBit;
};
inline constexpr PresetLockGroup kPresetLockGroups[] = {
    {13, Setting::pdmLock000InfoBitTray},    {54, Setting::pdmLock000InfoBitMedia},
    {56, Setting::pdmLock000InfoBitNupKind}, {91, Setting::pdmLock000InfoBitNupKind},
    {92, Setting::pdmLock000InfoBitNupKind}, {58, Setting::pdmLock000InfoBitDuplex},
    {94, Setting::pdmLock000InfoBitDuplex},  {209, Setting::pdmLock000InfoBitPrintType},
    {15, Setting::pdmLock001InfoBitColor},
};

// ResetSettingToDefaultCopy - puts the setting paired with an after-change command back to its
// administrator default; 1 when the command has a pair, 0 otherwise.
int ResetSettingToDefaultCopy(SettingsSession* s, uint16_t command);
// WriteLockEntriesToPresets - applies the tray, media, N-up, duplex, print-type and colour locks to every
// preset file; 1.
int WriteLockEntriesToPresets(SettingsSession* s);
// WriteResolutionLockToQualities - applies the resolution lock to every user-quality file; 0 when a file
// without a resolution code ended the code pass (the width and height passes then ran), else 1.
int WriteResolutionLockToQualities(SettingsSession* s);

// The module's handlers in the rule-module table.
int AdminLockModuleCommand(SettingsSession* s, uint16_t command, void* data);
int AdminLockModuleEvent(SettingsSession* s, int event, void* parameter, void* data);

}  // namespace hlcs::core
