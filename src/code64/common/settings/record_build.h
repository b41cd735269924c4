// Building a session's record from the model, merging an incoming DEVMODE into it, and the record validity tests.
#pragma once

#include <cstdint>

#include "settings/record.h"
#include "settings/session.h"

namespace hlcs::core {

// Merge flags kept in the work area.
constexpr uint32_t kMergeEnable = 0x2000008;
constexpr uint32_t kMergeWorkPrompt = 0x4;
constexpr uint32_t kMergeNoStored = 0x10000000;
constexpr uint32_t kMergeKeepNotify = 0x400000;
constexpr uint32_t kMergeIncomingLock = 0x10000;
constexpr uint32_t kMergeImageForm = 0x20000;
constexpr uint32_t kMergeLoadLocks = 0xc220004;
constexpr uint32_t kMergeAssignments = 0x1d220004;
constexpr uint32_t kMergeApplication = 0x40000000;
constexpr uint32_t kMergeKeepHidden = 0x80000;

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
