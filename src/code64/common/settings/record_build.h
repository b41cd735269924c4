// Building a session's record from the model, merging an incoming DEVMODE into it, and the record validity tests.
#pragma once

#include <cstdint>

#include "settings/session.h"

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
void StampPrivateHeader(SettingsRecord* record, SettingsSession* s);
void AdoptPrinterDevmode(SettingsSession* s);
// The validity tests judge a record's header and block-1 facts against the template's model information;
// 0 for no record. Valid: mark, private size, version, machine id and driver type. Of the model: mark,
// machine id and driver type. Compatible: all but the version.
int IsSettingsRecordValid(const SettingsRecord* record);
int IsSettingsRecordOfModel(const SettingsRecord* record);
int IsSettingsRecordCompatible(const SettingsRecord* record);

}  // namespace hlcs::core
