// Least forms of set-up services other parts of printer set-up complete.
#include "setup/pending_init.h"

#include "base/wide_text.h"
#include "storage/ini.h"

namespace hlcs::ui {

int PrepareFoldersFromDriverIni(HANDLE, const char16_t*, SettingsSession*) { return 1; }     // TODO: installer_presets.cpp
int PrepareFoldersFromInstallerIni(HANDLE, const char16_t*, SettingsSession*) { return 1; }  // TODO: installer_presets.cpp
int HasInstallerPresets(SettingsSession*) { return 0; }                                      // TODO: installer_presets.cpp
int HasInstallerSection(HANDLE) { return 0; }                                                // TODO: installer_presets.cpp
int ApplyInstallerPresets(SettingsSession*) { return 0; }                                    // TODO: installer_presets.cpp
int ApplyDefaultRstFile(int, SettingsSession*, int) { return 0; }                            // TODO: installer_presets.cpp
int ApplyInstallerPresetsShared(int, int, SettingsSession*) { return 1; }                    // TODO: installer_presets.cpp
int SetBatchInstallDone(const char16_t* ini, const char16_t* section, int value) {          // TODO: installer_presets.cpp
  char16_t text[12] = {value != 0 ? u'1' : u'0', 0};
  return ini && section ? core::IniWriteString(section, u"BatchInstallDone", text, ini) : 0;
}
int ApplyBatchPresetsToUser(HANDLE, const PRINTER_INFO_2W*, const DRIVER_INFO_3W*) { return 0; }  // TODO: user_repairs.cpp
int CorrectLocalLowIni(HANDLE, const PRINTER_INFO_2W*) { return 1; }                              // TODO: user_repairs.cpp
int NeedsTsIniCorrection(HANDLE, const PRINTER_INFO_2W*) { return 0; }                            // TODO: user_repairs.cpp
int CorrectTsIniPresets(HANDLE, const PRINTER_INFO_2W*) { return 0; }                             // TODO: user_repairs.cpp
int NeedsCsrIniCorrection(HANDLE, const PRINTER_INFO_2W*, int) { return 0; }                      // TODO: csr_cleanup.cpp
int CorrectCsrFiles(HANDLE, const PRINTER_INFO_2W*, int, int) { return 0; }                       // TODO: csr_cleanup.cpp
int ClearJobInfoFields(SettingsSession*, uint32_t) { return 1; }                                  // TODO: job_info.cpp
int JobCodeWriteItems(SettingsSession*, uint32_t) { return 1; }                                   // TODO: job_info.cpp
int ClearServerSavedInformation(SettingsSession*) { return 0; }                                   // TODO: settings_download.cpp
int GetServerTypeOfPrinter(HANDLE, const char16_t*, uint8_t*) { return 0; }                      // TODO: server_settings.cpp

}  // namespace hlcs::ui
