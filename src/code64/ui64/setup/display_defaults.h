// The first-run display defaults of a printer and user (language, paper, unit, country) and the per-printer keys
// of the settings INI.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// The modes of WritePrinterIniDefaults.
constexpr int kIniNewPrinter = 0, kIniSetDefaultRst = 1, kIniRefresh = 2, kIniSetDefaultAndBatchRst = 3,
              kIniSetBatchRst = 4;

int TakeInstallerDisplayValues(SettingsSession* s);
int DefaultsFromLocale(SettingsSession* s);
// InitDisplayDefaults - settles the first-run values (installer's or the locale's) and writes them into the
// settings; the printer name is the session's.
void InitDisplayDefaults(const char16_t* printerName, SettingsSession* s);
int RewriteDisplayDefaults(SettingsSession* s);
int WritePrinterIniDefaults(SettingsSession* s, int mode, const char16_t* value);
// The modes of WriteUserCodeIni.
constexpr int kUserCodeClear = 0, kUserCodeSave = 1, kUserCodeReset = 2;
int WriteUserCodeIni(const char16_t* printerName, int mode, SettingsSession* s);
int SetPerUserDefaultFolders(HANDLE printer);
int IsIniFlagSet(const char16_t* iniPath, const char16_t* section, const char16_t* key);
char16_t* MakeDriverRelativePath(char16_t* path, uint32_t capacity, SettingsSession* s);
char16_t* MakeDriverRelativePathEx(char16_t* path, uint32_t capacity, SettingsSession* s, const DRIVER_INFO_3W* info3);
int ExpandDriverPathDefault(char16_t* path, uint32_t capacity, SettingsSession* s);

}  // namespace hlcs::ui
