// Repairs of a user's copy of the printer's settings INI in per-user mode: preset and quality entries that still
// point into the shared data folder, files left in the old LocalAppDataLow folder, and the installer's batch presets.
#pragma once

#include "win/windows.h"

namespace hlcs::ui {

// Results of NeedsTsIniCorrection and CorrectTsIniPresets.
constexpr int kTsNothing = 0, kTsFailure = 1, kTsNeeded = 2, kTsFirstUse = 3;

int NeedsTsIniCorrection(HANDLE printer, const PRINTER_INFO_2W* info2);
int CorrectTsIniPresets(HANDLE printer, const PRINTER_INFO_2W* info2);
// ApplyBatchPresetsToUser - 0 done, 1 failure.
int ApplyBatchPresetsToUser(HANDLE printer, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
// CorrectLocalLowIni - 1 done, 0 failure.
int CorrectLocalLowIni(HANDLE printer, const PRINTER_INFO_2W* info2);

}  // namespace hlcs::ui
