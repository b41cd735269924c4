// The job's settings at document start, and the later work they hand on to (custom output sizes, credentials).
#pragma once

#include <cstdint>

#include "record/merge_flags.h"
#include "record/session.h"
#include "record/variant.h"
#include "win/devmode.h"

namespace hlcs::gr {

// The merges of a job's DEVMODE: when its device is enabled, and when its document starts.
constexpr uint32_t kEnableMergeFlags = core::kMergeIncomingLock | core::kMergeDevmode;
static_assert(kEnableMergeFlags == 0x10008);
constexpr uint32_t kDocumentMergeFlags = core::kMergeImageForm | core::kMergeDevmode;
static_assert(kDocumentMergeFlags == 0x20008);

// hlcsgr's variant of the core (core_variant.cpp), attached by its DllMain.
extern const core::CoreVariant kCoreVariant;

// OpenDeviceSettings - the settings session a device is enabled on: opened for the printer with the job's DEVMODE
// (bytes long, none for the printer's own settings) merged; none when either fails.
core::SettingsSession* OpenDeviceSettings(HANDLE printer, const DEVMODEW* devmode, uint32_t bytes);
// IsPrinterWidePrintMethod - whether the session's print method is the one the settings INI holds for the printer.
bool IsPrinterWidePrintMethod(core::SettingsSession* s);
// CheckPrintMethod - a print method other than the one the settings INI holds for the printer merges the session
// again; false when that merge fails. Then a print method that needs a password the job does not have
// (core::IsJobPasswordMissing) becomes the normal one.
bool CheckPrintMethod(core::SettingsSession* s);
// OpenJobSettings - the settings a document printed on this DEVMODE starts with, for no job: the device's session
// (OpenDeviceSettings), then the document start's settings (JobStartSettings) and its print-method check, as the
// device and document hooks apply them. Closed with core::CloseSettingsSession; none when a step fails. Without
// `credentials` the job-code library is not asked for the job's credentials: the settings they fill
// (JobCredentialsSetting) keep what the steps before left, and the print-method check judges the password on them.
core::SettingsSession* OpenJobSettings(HANDLE printer, const DEVMODEW* devmode, uint32_t bytes,
                                       bool credentials = true);

// JobStartSettings - the job's settings as the document starts: the stored settings and bidirectional state
// loaded, the job's DEVMODE (bytes long) merged with `flags`, the output-size fix-ups, the bidirectional mode,
// the texts the job set itself put back, the credentials encoded (unless not asked for). 0 when the merge fails.
// `credentialsTaken`, when given, tells whether the job-code library gave the job a credential.
int JobStartSettings(core::SettingsSession* s, const DEVMODEW* devmode, uint32_t bytes, uint32_t flags,
                     HANDLE printer, DWORD jobId, bool credentials = true, bool* credentialsTaken = nullptr);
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
// stay as they are. `taken`, when given, tells whether any setting took a value of the library. Always 1.
int EncodeJobCredentials(core::SettingsSession* s, HANDLE printer, DWORD jobId, bool* taken = nullptr);
// JobCredentialsSetting - whether EncodeJobCredentials may write the setting.
bool JobCredentialsSetting(uint32_t id);

}  // namespace hlcs::gr
