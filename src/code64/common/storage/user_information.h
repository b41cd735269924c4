// The special settings from the user-information file and the per-user switch, and the locked default record
// kept in printer data.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// LoadUserInformation - wdmSpecial1 ... wdmSpecial16: for each build feature k of 0-15 that is on, "Function" k + 1
// of the user-information file's chosen section; 0 for the others and for every one after a failure.
void LoadUserInformation(SettingsSession* s);
// LoadPerUserSwitch - wdmSpecial2 from the per-user switch, while build feature 1 is on.
void LoadPerUserSwitch(SettingsSession* s);
// ReadPerUserSwitch - the switch mapped to wdmSpecial2's values (1 gives 2, 0 gives 1, anything else 0);
// 1 when its registry key could be opened.
int ReadPerUserSwitch(uint32_t* value);

// LoadLockDefaultData, SaveLockDefaultData - the session's default copy of the record from or to printer data
// "LockDefaultData"; only a whole record is taken. 0 without a default copy or when the value does not transfer.
int LoadLockDefaultData(HANDLE printer, SettingsSession* s);
int SaveLockDefaultData(HANDLE printer, SettingsSession* s);

}  // namespace hlcs::core
