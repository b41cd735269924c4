// User-settings bundles: the INI files that carry a printer's whole user collection beside a saved settings file,
// their names and time codes, their deletion, and their distribution into the preset and quality files at install.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

constexpr uint32_t kTimeCodeChars = 7;  // six base-36 digits and the terminator
// The most quality files a bundle names: 0-9, A-Z, then the further characters of BundleIndexChar.
constexpr int kMaxBundleQualityFiles = 52;

// TimeCodeSeconds - seconds since 1970 in a calendar of 31-day months and 372-day years, in 32 bits.
uint32_t TimeCodeSeconds(const SYSTEMTIME& t);
// FormatTimeCode - the six lowest base-36 digits of value, most significant first (buffer of 7 characters).
void FormatTimeCode(uint32_t value, char16_t* out);
// IncrementBackupCode / DecrementBackupCode - one up or down in base 36 over six characters, wrapping.
void IncrementBackupCode(char16_t* code);
void DecrementBackupCode(char16_t* code);
// BundleIndexChar - the character naming entry i of a bundle: 0-9, A-Z, then characters valid in file names that
// differ from those without regard to case; 0 beyond kMaxBundleQualityFiles.
char16_t BundleIndexChar(int i);

// WriteBundleHeader - DriverType, RstFileOSVersion, DriverVersion and DrvInst in [ScenarioInstallData].
int WriteBundleHeader(const char16_t* iniPath, SettingsSession* s);
// MakeBackupBundleName - makes the data folder, its "hlcs" folder and the bundle folder of a save of
// settingsPath now; the main file's path into out (kPathChars characters). 1 when the folders exist.
int MakeBackupBundleName(const char16_t* settingsPath, char16_t* out, SettingsSession* s);
// ExportSettingsBundle - the whole bundle beside mainPath and the list file beside settingsPath; 0 at the first
// failing step.
int ExportSettingsBundle(const char16_t* settingsPath, const char16_t* mainPath, SettingsSession* s);
// RemoveFileFolder - every file of the path's folder deleted, the folder removed when a file was handled.
int RemoveFileFolder(const char16_t* path);
// BundleOfSettingsFile - what the list file beside settingsPath names: 1 a bundle folder of the printer's data
// folder, in a list this driver wrote, that this settings file and the current user saved (its main file's path
// into main, kPathChars characters, when given); -1 such a bundle that another settings file or another user saved (or
// one saved without saying by whom); 0 none.
int BundleOfSettingsFile(const char16_t* settingsPath, SettingsSession* s, char16_t* main);
// DeleteBundle - the bundle the list file beside settingsPath names, and that list file, deleted when
// BundleOfSettingsFile finds it the caller's: only the bundle's own files go, the folder only once empty. 1 when a
// bundle was deleted, -1 when it is not the caller's (nothing is deleted), 0 when the list names none.
int DeleteBundle(const char16_t* settingsPath, SettingsSession* s);
// DistributeBundleSections - the condition, disable and language sections the model's default bundle keeps for
// each listed preset and quality file, written into those files; targets outside the data folder and the driver
// directory are passed over. 1 once it ran.
int DistributeBundleSections(SettingsSession* s);

// SaveSettingsFileWithBundle - a sheet's save: the bundle (removed again when its export fails), then the settings
// into path and, when they were saved, the settings snapshot; the result of the save into path.
int SaveSettingsFileWithBundle(SettingsSession* s, const char16_t* path);
// WriteSettingsSnapshot - the session's settings as section "HLCSRsdSection" of the snapshot text file of the data
// folder, after a settings file was saved; with no flag outside 0x8002 under the driver's name. The result of the
// write, 0 when the data folder cannot be named.
int WriteSettingsSnapshot(HANDLE printer, const char16_t* settingsFile, uint32_t flags, SettingsSession* s);
// SettingsSnapshotPath - the snapshot text file's path (kPathChars) into path; 0 when the data folder has none.
int SettingsSnapshotPath(SettingsSession* s, char16_t* path);
// DeleteSettingsFileWithBundle - a sheet's delete: the settings file, then, when it went, its bundle; nothing when its
// list names a bundle that is not the caller's.
int DeleteSettingsFileWithBundle(SettingsSession* s, const char16_t* path);

}  // namespace hlcs::ui
