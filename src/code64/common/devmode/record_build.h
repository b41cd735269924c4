// Building a session's record: model defaults, the state bytes and the printer's stored DEVMODE.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// CreateSettingsRecord - a new record for the session (the caller installs it), or none.
SettingsRecord* CreateSettingsRecord(SettingsSession* s, uint32_t openMode);
void BuildDefaultSettings(SettingsSession* s);
void FillModelDefaults(SettingsSession* s);
void FillWorkDefaults(SettingsSession* s);
void InitPrivateStateBytes(SettingsSession* s);
void AdoptPrinterDevmode(SettingsSession* s);

}  // namespace hlcs::core
