// Set-up services other parts of printer set-up complete; printer initialisation and first use call them here.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// Installer presets and working folders.
int PrepareFoldersFromDriverIni(HANDLE printer, const char16_t* section, SettingsSession* s);
int PrepareFoldersFromInstallerIni(HANDLE printer, const char16_t* section, SettingsSession* s);
int HasInstallerPresets(SettingsSession* s);
int HasInstallerSection(HANDLE printer);
int ApplyInstallerPresets(SettingsSession* s);
int ApplyDefaultRstFile(int flags, SettingsSession* s, int perUserMark);
int ApplyInstallerPresetsShared(int flags, int kind, SettingsSession* s);
int SetBatchInstallDone(const char16_t* iniPath, const char16_t* section, int value);
// Per-user repairs.
int ApplyBatchPresetsToUser(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
int CorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* info2);
int NeedsTsIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info2);
int CorrectTsIniPresets(HANDLE printer, const PRINTER_INFO_2W* info2);
// Client-side-rendering repairs.
int NeedsCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info2, int location);
int CorrectCsrFiles(HANDLE printer, const PRINTER_INFO_2W* info2, int location, int done);
// Job information and the job-code library.
int ClearJobInfoFields(SettingsSession* s, uint32_t mask);
int JobCodeWriteItems(SettingsSession* s, uint32_t mask);
// Server settings.
int ClearServerSavedInformation(SettingsSession* s);
int GetServerTypeOfPrinter(HANDLE printer, const char16_t* printerName, uint8_t* type);

}  // namespace hlcs::ui
