// Custom output sizes at job start (a custom output paper replaced by a standard one with scaling), their
// undoing for the settings record, and the device reset that carries a running job to a new device.
#include "hooks.h"
#include "job_settings.h"
#include "pdev.h"

namespace hlcs::gr {

void ApplyJobStartFixups(core::SettingsSession*) {
  // TODO: collation, the custom output-size substitution and module event 37 come with the device-reset work.
}

void UndoSizeFixupsForRecord(core::SettingsSession*) {
  // TODO: the saved output-size values go back into the record with the device-reset work.
}

void RedoSizeFixupsAfterRecord(core::SettingsSession*) {
  // TODO: the output-size substitution runs again after the record with the device-reset work.
}

// DrvResetPDEV - a device without a started document carries nothing and succeeds; a running job is not
// carried yet, so the engine keeps the old device.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  GraphicsPdev* old = CheckedPdev(dhpdevOld);
  if (!old || !CheckedPdev(dhpdevNew)) return FALSE;
  if (!(old->flags & kStateDocStarted)) return TRUE;
  return FALSE;  // TODO: carrying the job over (channel, page number, job name) comes with the device-reset work.
}

}  // namespace hlcs::gr
