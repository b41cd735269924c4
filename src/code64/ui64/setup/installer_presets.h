// Installer presets: the administrator's one-shot keys of the installer INI (default settings file, user code,
// IDs, authentication, folders) applied to a printer at initialisation and consumed, the default bundle of the
// model INI, the install-file lists, the done marks, and the working folders the presets name.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// Work-area authentication bits the installer's keys leave for the default settings file.
namespace InstallerAuth {
enum : uint8_t {
  ModeGiven = 0x1,
  SecureModeGiven = 0x2,
  NetworkKeyGiven = 0x4,
  NetworkKeyEmpty = 0x8,
  UserNameGiven = 0x10,
  UserNameEmpty = 0x20,
};
}  // namespace InstallerAuth

// Job-code item bits the presets hand to the job-code library.
namespace JobItem {
enum : uint32_t {
  UserCode = 0x1,
  OwnerName = 0x2,
  UserId = 0x8,
  AuthenticationUserName = 0x800,
  AuthenticationNetworkKey = 0x2000,
  InstallerFields = 0x389E,  // what an applied default settings file hands over
};
}  // namespace JobItem

// Flags of ImportQualityFiles (the preset import's own flags mean the same).
namespace QualityImport {
enum : uint32_t {
  AddToList = 0x1,
  CopyFiles = 0x2,
  RebuildConditions = 0x10,
  DeleteCopies = 0x20,
  Installer = 0x100,
  KeepConditions = 0x1000,
};
}  // namespace QualityImport

// The most user codes digits an installer may give.
constexpr int kUserCodeDigits = 8;

// Presence tests.
int IsInstallerSectionEmpty(const char16_t* iniPath, const char16_t* section);
int HasInstallerPresets(SettingsSession* s);
int HasInstallerPresetsForPrinter(const char16_t* printerName);
int HasDriverIniPresets(const char16_t* printerName, HANDLE printer);
int HasInstallerSection(HANDLE printer);
// GetInstallerDefaultRst - DefaultRst of the session printer's installer section (kPathChars characters); 1 when it
// holds a value and the installer INI path has a drive letter.
int GetInstallerDefaultRst(char16_t* buffer, SettingsSession* s);
int IsRsbBundle(const char16_t* fileName);
int IsExistingSettingsFile(const char16_t* fileName);

// The presets.
int ApplyInstallerPresets(SettingsSession* s);
int ApplyDefaultRstFile(uint32_t flags, SettingsSession* s, int perUserMark);
// The kind of ApplyInstallerPresetsShared that follows a rename, as opposed to the initialization kinds.
constexpr int kSharedPresetsAtRename = -1;
int ApplyInstallerPresetsShared(uint32_t flags, int kind, SettingsSession* s);
int ApplyPresetUserCode(const char16_t* iniPath, const char16_t* section, int* given, SettingsSession* s);
int ApplyPresetUserIds(const char16_t* iniPath, const char16_t* section, SettingsSession* s);

// Bundles and lists.
// ImportBundleLists - the bundle's printer items (from its language section, without the user codes) into the
// session, then its preset and quality lists; 1 when both lists were imported.
int ImportBundleLists(const char16_t* file, const char16_t* languageSection, uint32_t flags, SettingsSession* s);
int ImportQualityFiles(const char16_t* file, const char16_t* languageSection, uint32_t flags, SettingsSession* s);
// ApplyBundleSettings - the settings of the bundle's language section, then its printer items, into the session.
int ApplyBundleSettings(const char16_t* file, const char16_t* languageSection, SettingsSession* s);
int ApplyBundleFreeSizes(const char16_t* file, const char16_t* languageSection, SettingsSession* s);
int ApplyBundleStamps(const char16_t* file, const char16_t* languageSection, SettingsSession* s);
int ImportInstallFiles(SettingsSession* s, uint32_t flags);
int ImportInstallFileList(const char16_t* file, const char16_t* section, SettingsSession* s);

// Marks.
int SetBatchInstallDone(const char16_t* iniPath, const char16_t* section, int value);
int MarkBatchInstallDone(const char16_t* iniPath, const char16_t* section, int value, int alsoPrinterData,
                         SettingsSession* s);
int IsBatchInstallDone(HANDLE printer, int reserved);
int SetPrinterBatchInstallDone(HANDLE printer, uint32_t value);

// RefreshPresets - the installer presets imported again once per printer (PresetRefresh): mode 0 asks (message
// 7004, then the device options dialog, whose OK saves the stored settings first), 1 is silent, 2 informs with
// message 7004. On a terminal server only the silent mode runs; mode 2 ends at once after a package install
// (PackInstallDone), which also makes mode 0 silent, as does an answering printer (pdmBiDirect).
void RefreshPresets(SettingsSession* s, int mode);

// Working folders; 0 when the global mutex cannot be had (nothing is done).
int PrepareSpoolDirectory(const char16_t* iniPath, const char16_t* section, SettingsSession* s, int openRequired);
int PrepareHlcsDirectory(HANDLE printer, const char16_t* section, const char16_t* iniPath,
                         const PRINTER_INFO_2W* info2, int openRequired);
int PrepareFoldersFromDriverIni(HANDLE printer, const char16_t* section, const PRINTER_INFO_2W* info2);
int PrepareFoldersFromInstallerIni(HANDLE printer, const char16_t* section, const PRINTER_INFO_2W* info2);

}  // namespace hlcs::ui
