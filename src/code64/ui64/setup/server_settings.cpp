// The print server's settings for its connections.
#include "setup/server_settings.h"

namespace hlcs::ui {

// TODO: the server-settings library's download and merge come with the settings download from the print server;
// until then no printer takes settings from a server.
int SyncServerSettings(SettingsSession*) { return 0; }
int SyncServerSettingsOnEntry(SettingsSession*) { return 0; }
void DownloadServerSettingsIni(SettingsSession*, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) {}
int DownloadServerDevmodeBlock(SettingsSession*, uint8_t*, uint8_t* serverType) {
  if (serverType) *serverType = 0;
  return 0;
}

}  // namespace hlcs::ui
