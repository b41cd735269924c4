// The settings a printer fed by a print server takes from it: downloaded once when the printer is initialised,
// merged into the user's settings when a document sheet or document properties open a session.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "setup/server_settings.h"

namespace hlcs::ui {

// Bounds of the lists a downloaded INI names: counts beyond them are taken as these.
constexpr int kServerPresetLimit = 16;
constexpr int kServerQualityLimit = 0xfffe;
constexpr int kServerFreeSizeLimit = 10;
constexpr int kServerStampLimit = 255;

// SyncServerSettings - 0 when the printer is not served, 1 when it is connected already, else the download's answer
// (on success "TascomConnection" and "TascomIni" become 1).
int SyncServerSettings(SettingsSession* s);
// DownloadServerDevmode - the download: the bidirectional-state INI, the server's settings INI and the files it
// names, the device settings, and the library told this library's DEVMODE conversion; 1 on success.
int DownloadServerDevmode(SettingsSession* s);
int DownloadServerPresetFiles(ServerSettingsLibrary* lib, SettingsSession* s);
// MergeServerSettingsOnOpen - takes a downloaded, not yet merged settings INI into the user's settings; 1 when
// merged.
int MergeServerSettingsOnOpen(SettingsSession* s, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
int MergeServerSettingsIni(ServerSettingsLibrary* lib, SettingsSession* s);
int ApplyDownloadedFileTableOfPrinter(ServerSettingsLibrary* lib, SettingsSession* s);
// GetOwnLibraryPath - the driver directory and the file name of this library, as the server product is told it.
int GetOwnLibraryPath(SettingsSession* s, char16_t* buffer, uint32_t capacity);

}  // namespace hlcs::ui
