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
// EncodeJobCredentials - the job's credentials encoded through the job-code library (credentials.cpp).
void EncodeJobCredentials(core::SettingsSession* s, HANDLE printer, DWORD jobId);

}  // namespace hlcs::gr
