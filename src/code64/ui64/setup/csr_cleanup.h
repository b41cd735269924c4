// Clean-up of what client-side-rendering connections ("\\CSR|" printer names) leave behind: prefixed sections of
// the driver's INI and rsr files, and the job-code library's registry values stored under such names.
#pragma once

#include <cstdint>

#include "win/windows.h"

namespace hlcs::ui {

// The clean-up kinds of CleanupPrinterData.
constexpr int kCleanupInitialised = 0, kCleanupConnection = 1, kCleanupUpgrade = 2, kCleanupConversion = 3,
              kCleanupEntry = 4, kCleanupByName = 5;
// Locations of the settings INI.
constexpr int kCsrShared = 0, kCsrUser = 1;
// Files of StripCsrFromIni.
constexpr int kCsrPerUserIni = 0, kCsrInstallerIni = 1;

int IsCsrPrinter(HANDLE printer, const PRINTER_INFO_2W* info2);
// CleanupPrinterData - 0 done, 1 without printer or information.
int CleanupPrinterData(HANDLE printer, const PRINTER_INFO_2W* info2, int doneFlag, int kind);
// CleanupUnderGlobalMutex - CleanupPrinterData of the kind under the global mutex; CleanupOnEntry is it for
// kCleanupEntry, and CleanupByPrinterName runs kCleanupByName without the mutex. The workers end with them in destructors, also while an
// exception unwinds, so they never throw: memory they cannot have ends the clean-up where it stands (each file is
// replaced whole or not at all, and the next call cleans up again), the mutex let go. 0 done, 1 cut short.
int CleanupUnderGlobalMutex(HANDLE printer, const PRINTER_INFO_2W* info2, int kind) noexcept;
int CleanupOnEntry(HANDLE printer, const PRINTER_INFO_2W* info2) noexcept;
int CleanupByPrinterName(HANDLE printer, const PRINTER_INFO_2W* info2) noexcept;
// NeedsCsrIniCorrection - 0 nothing to do, 1 failure, 2 needed.
int NeedsCsrIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info2, int location);
// CorrectCsrFiles - the settings INI and its rsr files stripped, the done mark set (1) or deleted (0); 0 done,
// 1 failure.
int CorrectCsrFiles(HANDLE printer, const PRINTER_INFO_2W* info2, int location, int doneFlag);
int StripCsrFromIni(HANDLE printer, const PRINTER_INFO_2W* info2, int which);
// StripCsrPrefixInFile - every section whose name begins with "\\CSR|" dropped, the file replaced whole when one
// was; 1 when the file was read (and rewritten when needed), 0 otherwise.
int StripCsrPrefixInFile(const char16_t* path);
// StripCsrSections - the bytes kept of an INI text (lead bytes of the system code page); true when any dropped.
bool StripCsrSections(const uint8_t* data, size_t size, uint8_t* out, size_t* outSize);
int CleanJobCodeRegistry();
int CleanJobCodeDriverInfo();
int DeleteCsrRegistryValues(const char16_t* keyPath, HKEY hive);
int DeleteJobCodeValuesByName(const char16_t* printerName);
int DeleteJobCodeDriverValuesByName(const char16_t* printerName);
int DeleteRegistryValue(const char16_t* keyPath, HKEY hive, const char16_t* valueName);

}  // namespace hlcs::ui
