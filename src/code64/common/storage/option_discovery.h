// Installed-option discovery: the device's trays, options, memory, versions and custom media asked over the
// bidirectional library and written into the device-configuration settings.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Flags of RunBidiAutoConfiguration.
constexpr uint32_t kDiscoveryRecordForm = 1;   // run for a rule module's record event
constexpr uint32_t kDiscoveryVersionsOnly = 2; // only the version texts
constexpr uint32_t kDiscoveryAllow9x = 8;      // the Windows 9x library may be used

// The settings-INI switches (language section; on only when exactly 1, default 1; off without a drive-letter
// settings INI).
int IsBidiSupportEnabled(SettingsSession* s);
int IsBidiModelCheckEnabled(SettingsSession* s);

// AutoConfigureDevice - with stored device answers, UpdateBidiSupportFlag; without, the discovery when askNow is
// set, else pdmBiDirect 0 and 0.
int AutoConfigureDevice(SettingsSession* s, int askNow);
// UpdateBidiSupportFlag - pdmBiDirect 1 when discovery is built in and switched on, else 0; 1.
int UpdateBidiSupportFlag(SettingsSession* s);
// AutoConfigureDeviceNow, AutoConfigureDeviceRecord - the discovery for the application interface's device refresh
// and for a rule module's record event (the record is not read).
int AutoConfigureDeviceNow(SettingsSession* s);
int AutoConfigureDeviceRecord(SettingsSession* s, SettingsRecord* record);
// RunBidiAutoConfiguration - 1 on success or with nothing to do, 0 on failure (the device-configuration block as
// it was, the two version texts cleared, pdmBiDirect 0).
int RunBidiAutoConfiguration(SettingsSession* s, SettingsRecord* record, uint32_t flags);
// ProbeBidiLibrary - the library loads, binds and opens the printer ready; everything is closed again.
int ProbeBidiLibrary(SettingsSession* s, uint32_t flags);
// QueryDeviceOptions - 1 when the device's answers were read and stored.
int QueryDeviceOptions(SettingsSession* s, uint32_t flags);
// ApplyDefaultTrays - the device's default trays into the input-tray settings, unless a batch preset is installed.
void ApplyDefaultTrays(SettingsSession* s);
// MapBidiError - the application interface's error code of a bidirectional library's last error.
uint32_t MapBidiError(uint32_t libraryError);

}  // namespace hlcs::core
