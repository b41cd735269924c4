// hlcsgr's variant of the shared core: the template's page table, its own stored-settings load at open, papers
// that lie as the page does, and the defaults and merge steps of the graphics library.
#include "devmode/stored_settings.h"
#include "record/variant.h"
#include "storage/bidi_state.h"

namespace hlcs::gr {

using namespace hlcs::core;

// ReloadDeviceSettingsOnOpen - the stored device settings, then (open mode other than 1) the
// bidirectional state from its INI when the INI holds it, never moved into printer data; 0 when the stored settings
// could not be loaded.
int ReloadDeviceSettingsOnOpen(SettingsSession* s) {
  if (!s || !s->work) return 0;
  if (!s->record) return 1;
  if (!LoadStoredSettings(s, s->printer, kStoredAllBlocks)) return 0;
  if (s->work->openMode != OpenMode::Refresh && HasIniBidiFlag(s)) RestoreBidiStateFromIni(s);
  return 1;
}

extern const CoreVariant kCoreVariant;
const CoreVariant kCoreVariant = {
    .loadDeviceSettingsOnOpen = ReloadDeviceSettingsOnOpen,
    .keepWorkBlockOfStoredDevmode = true,
    .defaultsOverrideLocks = true,
    .keepIncomingCompanionState = true,
    .applicationQualityIsStored = true,
    .skipStoredQualityName = true,
    .paperInPageOrientation = true,
    .publicPaperKeepsTurn = true,
    .sameSizeOutputCopiesSourceDots = true,
    .outputExtentTurnsWithEntry = true,
    .customSizeNamesFromUser = true,
    .restoreKeepsAdjustMode = true,
    .chapterValidationSkipsKind = true,
    .customMediumNameWhole = true,
    .sheetEventsOff = true,
};

}  // namespace hlcs::gr
