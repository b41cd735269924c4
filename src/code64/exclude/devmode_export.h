// The job settings record handed to applications, and the quality data a session saves and restores.
#pragma once

#include <cstdint>

#include "item_api.h"

namespace hlcs::exc {

// Flags of HLCSDrvGetDevmode(Ex).
namespace DevmodeFlag {
enum : uint32_t {
  Defaults = 0x1,        // the printer's default job settings as a new application gets them
  Recreated = 0x2,       // rebuilt from the model defaults and the stored device settings
  Current = 0x4,         // the current settings, normalised
  MergeCaller = 0x8,     // (Ex, alone) the caller's record merged first
  RefreshDevice = 0x10,  // with 1 or 2: the installed device options refreshed
  Notification = 0x20,   // from version 10: the print-notification support loaded
  Presets = 0x40,        // from version 11: the installation presets imported
};
}  // namespace DevmodeFlag

// GetDevmodeForApi / GetDevmodeExForApi - 1,236 with the record copied to out when given; -1 on failure.
int32_t GetDevmodeForApi(SettingsSession* s, uint32_t flags, void* out);
int32_t GetDevmodeExForApi(SettingsSession* s, uint32_t flags, void* out, const void* in);
int32_t SaveQualityData(SettingsSession* s);
int32_t RestoreQualityData(SettingsSession* s);

// Helpers the status items share.
void ResetShiftIfUnsupported(SettingsSession* s);
// ReevaluateResolutionNode - the assignments of the model item of pdmDstResolutionBoth run with the work prompt on.
void ReevaluateResolutionNode(SettingsSession* s);
void ReapplyKeepingFinishing(SettingsSession* s, const void* record);
void ApplyRecordKeepingCustomSize(SettingsSession* s, const void* record);
void ResetModesForGetDevmode(SettingsSession* s, uint32_t flags);
bool CheckMachineOptionCombination(SettingsSession* s);
bool CheckPaperDotLimits(SettingsSession* s);

}  // namespace hlcs::exc
