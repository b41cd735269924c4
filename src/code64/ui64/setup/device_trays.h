// The device's tray defaults copied once into the job settings, the device-data notification of the sheets, and
// the files a sheet writes when it closes: the device setup in the model's default settings file and the
// settings snapshot after a settings-file save.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;

// Where the flag telling that the device's tray defaults were applied is kept.
enum class BidiExPlace { Ini, PrinterData };
// BidiExFlagPlace - the bidirectional-state INI when the printer is not a connection to a server printer and its
// section has the key; printer data otherwise.
BidiExPlace BidiExFlagPlace(SettingsSession* s);

// IsBidiExApplied - 1 when the tray defaults were applied, or when the user may not write the printer's
// bidirectional flag (no copy is due then); else 0.
int IsBidiExApplied(SettingsSession* s);
// ApplyBidiExTrays - the device's tray defaults into the tray settings, unless applied already or the printer's
// section of the settings INI names a batch-install file; the chapter tray also into that INI.
void ApplyBidiExTrays(SettingsSession* s);
// SetBidiExTray - one tray setting (16 bits) unless the flag got set meanwhile; 1 when written.
int SetBidiExTray(uint32_t settingId, uint32_t value, SettingsSession* s);
// SetBidiExFlag - the flag set in its place.
void SetBidiExFlag(SettingsSession* s);

// NotifyBidiUpdate - the feature modules told that device data may have come (data: the record they read, the
// session's own when none); the answer the device-options module leaves.
int NotifyBidiUpdate(SettingsSession* s, void* data);
// UpdateBidiOnSheetOpen, QueryDeviceOnRequest - installed-option discovery is off in this build: the device is
// never asked and no window shows; 1.
int UpdateBidiOnSheetOpen(SettingsSession* s, HWND owner);
int QueryDeviceOnRequest(SettingsSession* s, HWND owner);

// SaveDeviceSetupToDefaultRst - when the model names a default settings file for the session's language, the
// file's header keys and the session's printer items (10004-10434, 1453-1543) into its language section; 1
// (0 without memory). A file that cannot be written is not reported.
int SaveDeviceSetupToDefaultRst(SettingsSession* s);
// SaveDeviceSetupIfAsked - with the machine's "SaveDeviceSetup" switch on, the device setup into the default
// settings file and the printer items into the data folder's printer-items file.
void SaveDeviceSetupIfAsked(SettingsSession* s);


}  // namespace hlcs::ui
