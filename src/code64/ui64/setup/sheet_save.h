// Saving a sheet's settings at apply and close: the caller's output DEVMODE, printer data and the job-code store.
#pragma once

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// ApplyDeviceSheet - the Apply of a sheet: the job information saved, the snapshots renewed, the host told.
int ApplyDeviceSheet(SettingsSession* s);
int SaveJobInfoOnApply(SettingsSession* s);
int SaveDocumentSettings(SettingsSession* s, int mode);
int SaveDeviceSettings(SettingsSession* s, int mode);
inline int SaveDocumentSettingsOnClose(SettingsSession* s) { return SaveDocumentSettings(s, 3); }
inline int SaveDeviceSettingsOnClose(SettingsSession* s) { return SaveDeviceSettings(s, 3); }
int WriteBackDevmodeAndSavePrinterData(SettingsSession* s);
// SaveAuthenticationSwitches - the printer's authentication switches as a document sheet's set-up dialog left them
// (secure mode off with authentication), stored in printer data where the sheet changed them.
void SaveAuthenticationSwitches(SettingsSession* s);
// WriteBackDevmodeOnClose - with DM_UPDATE or DM_COPY in the caller's mode, the settings into the caller's output
// DEVMODE (no more than the caller's output size) and the collate fields by the sort setting.
int WriteBackDevmodeOnClose(SettingsSession* s);

}  // namespace hlcs::ui
