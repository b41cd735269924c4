// Building a session's record from the model, merging an incoming DEVMODE into it, and the record validity tests.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// CreateSettingsRecord - a new record for the session (the caller installs it), or none.
SettingsRecord* CreateSettingsRecord(SettingsSession* s, uint32_t openMode);
// MergeSettings - folds an incoming DEVMODE (or none) into the current record; 1, or 0 when memory runs out.
// incomingBytes, when not 0, bounds the incoming DEVMODE's extent (its dmSize + dmDriverExtra) further.
int MergeSettings(SettingsSession* s, const void* incoming, uint32_t incomingBytes, uint32_t flags);
void BuildDefaultSettings(SettingsSession* s);
void FillModelDefaults(SettingsSession* s);
void FillWorkDefaults(SettingsSession* s);
void InitPrivateStateBytes(SettingsSession* s);
void AdoptPrinterDevmode(SettingsSession* s);

}  // namespace hlcs::core
