// The job's settings at document start, and the later work they hand on to (custom output sizes, credentials).
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/devmode.h"

namespace hlcs::gr {

// JobStartSettings - the job's settings as the document starts: the stored settings and bidirectional state
// loaded, the job's DEVMODE (bytes long) merged with `flags`, the output-size fix-ups, the bidirectional mode,
// the texts the job set itself put back, the credentials encoded. 0 when the merge fails.
int JobStartSettings(core::SettingsSession* s, const DEVMODEW* devmode, uint32_t bytes, uint32_t flags,
                     HANDLE printer, DWORD jobId);
// IsSettingAvailableInCore - 1 when the model offers the setting and the option of that value is not hidden.
int IsSettingAvailableInCore(core::SettingsSession* s, uint32_t id, uint32_t value);

// The custom output-size substitution of the job start, and its undoing and redoing around the settings
// record (output_size.cpp).
void ApplyJobStartFixups(core::SettingsSession* s);
void UndoSizeFixupsForRecord(core::SettingsSession* s);
void RedoSizeFixupsAfterRecord(core::SettingsSession* s);
// The device reset's DEVMODE merge (output_size.cpp). A DEVMODE copy: its bytes and how many there are; every
// field is read and written only where it lies within them.
struct DevmodeBytes {
  uint8_t* bytes;
  uint32_t size;
};
BOOL IsSameColorAndResolution(core::SettingsSession* s, DevmodeBytes a, DevmodeBytes b);
void CopyPageLevelFields(core::SettingsSession* s, DevmodeBytes merged, DevmodeBytes from);
BOOL MergeResetDevmode(core::SettingsSession* s, DevmodeBytes old, DevmodeBytes dm);
void CarryCredentialSettings(core::SettingsSession* to, core::SettingsSession* from);
// EncodeJobCredentials - the job's credentials encoded through the job-code library (credentials.cpp): each kind
// the library holds is written into its setting; without the library, its interfaces or a job user the settings
// stay as they are. Always 1.
int EncodeJobCredentials(core::SettingsSession* s, HANDLE printer, DWORD jobId);

}  // namespace hlcs::gr
