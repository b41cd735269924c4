// The two session caches of two slots and their 500 ms purge.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// TakeCachedSession - a cached session that fits the open, removed from its cache, or nullptr.
SettingsSession* TakeCachedSession(HANDLE printer, HANDLE second, uint32_t flags, uint32_t kind,
                                   uint32_t docPropsMode, const PRINTER_INFO_2W* info);
// ParkSession - nullptr when parked, else the session to free (the one given, or an evicted one).
SettingsSession* ParkSession(SettingsSession* s, int mode);

// PurgeSessionCache - destroys cached sessions older than 500 ms (all of them when all != 0); returns the count.
int PurgeSessionCache(int all);
// ResetSessionCaches - empties both caches and creates their locks (process attach).
void ResetSessionCaches();
// DeleteSessionCacheLocks - deletes the caches' locks (process detach, after PurgeSessionCache(1)).
void DeleteSessionCacheLocks();

}  // namespace hlcs::core
