// hlcsgr's variant of the shared core: the template's page table, its own stored-settings load at open, papers
// that lie as the page does, and the defaults and merge steps of the graphics library.
#include "record/variant.h"

namespace hlcs::gr {

using namespace hlcs::core;

// ReloadDeviceSettingsOnOpen - the stored device settings, then (open mode other than 1) the
// bidirectional state from its INI, never moved into printer data.
// TODO: the loads come with the stored-settings and bidirectional-state work; until then nothing is loaded.
int ReloadDeviceSettingsOnOpen(SettingsSession* s) { return s ? 1 : 0; }

extern const CoreVariant kCoreVariant;
const CoreVariant kCoreVariant = {
    .keepTemplatePages = true,
    .loadDeviceSettingsOnOpen = ReloadDeviceSettingsOnOpen,
    .keepWorkBlockOfStoredDevmode = true,
    .defaultsOverrideLocks = true,
    .keepIncomingCompanionState = true,
    .applicationQualityIsStored = true,
    .skipStoredQualityName = true,
    .paperInPageOrientation = true,
    .publicPaperKeepsTurn = true,
    .sameSizeOutputCopiesSourceDots = true,
    .customSizeNamesFromUser = true,
    .chapterValidationSkipsKind = true,
    .customMediumNameWhole = true,
    .sheetEventsOff = true,
};

}  // namespace hlcs::gr
