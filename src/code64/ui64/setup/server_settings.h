// The settings of a print server: the settings INI and DEVMODE block a connection takes from its server.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

int SyncServerSettings(SettingsSession* s);
int SyncServerSettingsOnEntry(SettingsSession* s);
void DownloadServerSettingsIni(SettingsSession* s, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
// DownloadServerDevmodeBlock - true when the server delivered the printer's settings block into buffer (1,236
// bytes); *serverType receives the server's type.
int DownloadServerDevmodeBlock(SettingsSession* s, uint8_t* buffer, uint8_t* serverType);

}  // namespace hlcs::ui
