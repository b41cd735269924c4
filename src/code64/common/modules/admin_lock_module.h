// The administrator-lock rule module: resets locked settings and carries the locks into preset and quality files.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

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
