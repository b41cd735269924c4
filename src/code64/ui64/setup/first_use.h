// The first-use check every entry point runs, the install stamps of the per-user settings copies, and following a
// renamed printer.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// The install stamp's locations: the shared settings INI, the user's, the shared one with the first-install time.
constexpr int kStampShared = 0, kStampUser = 1, kStampSharedFirst = 2;
// The install types of a stamp.
constexpr uint16_t kInstallNew = 1, kInstallMigrated = 2, kInstallPresets = 3;
// The states of a user's settings copy.
constexpr uint16_t kUserCopyCurrent = 0, kUserCopyMissing = 1, kUserCopyOutdated = 2, kUserCopyAdminChanged = 3;
// Flag of EnsurePrinterInitialized: connections are checked too.
constexpr uint32_t kEnsureConnections = 1;

// EnsurePrinterInitialized - the printer (and, per user, the user's copy) made ready for use; 1 when usable.
// Missing information blocks are fetched and freed again.
int EnsurePrinterInitialized(HANDLE printer, uint32_t flags, const PRINTER_INFO_2W* info2,
                             const DRIVER_INFO_3W* info3);
int EnsureClientInitialized(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
// InitializeClientSettings - a connection's data-folder INI brought to the model's record version; path and
// section are found when not given.
int InitializeClientSettings(HANDLE printer, const char16_t* iniPath, const char16_t* section,
                             const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
// CopyPresetFilesToUser - the companion files of the shared presets and quality sets into the user's folder.
int CopyPresetFilesToUser(HANDLE printer);
// UpgradeUserSettings - the user's copy rebuilt (state 1), or refreshed or re-imported by its record version.
int UpgradeUserSettings(HANDLE printer, uint16_t state, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
// WriteInstallStamp - per user only: the time, type and version of an installation into a settings INI.
int WriteInstallStamp(HANDLE printer, uint16_t installType, int location, const PRINTER_INFO_2W* info2,
                      const DRIVER_INFO_3W* info3);
// ReadInstallStamps - the state of the user's copy against the shared installation.
int ReadInstallStamps(HANDLE printer, uint16_t* state, const PRINTER_INFO_2W* info2);
int ReadInstallState(HANDLE printer, uint16_t* state, const PRINTER_INFO_2W* info2);
// IsPrinterRenamed - the printer's name is no longer the one it was initialised under.
int IsPrinterRenamed(HANDLE printer, const PRINTER_INFO_2W* info2);
// FollowPrinterRename - the printer's settings carried to its new name; 1 when it was renamed and followed.
int FollowPrinterRename(SettingsSession* s);

}  // namespace hlcs::ui
