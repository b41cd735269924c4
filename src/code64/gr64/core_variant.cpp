// hlcsgr's variant of the shared core: the template's page table and its own stored-settings load at open.
#include "record/variant.h"

namespace hlcs::gr {

using namespace hlcs::core;

// ReloadDeviceSettingsOnOpen - the stored device settings, then (open mode other than 1) the
// bidirectional state from its INI, never moved into printer data.
// TODO: the loads come with the stored-settings and bidirectional-state work; until then nothing is loaded.
int ReloadDeviceSettingsOnOpen(SettingsSession* s) { return s ? 1 : 0; }

extern const CoreVariant kCoreVariant;
const CoreVariant kCoreVariant = {Library::Graphics, true, nullptr, ReloadDeviceSettingsOnOpen, nullptr, nullptr};

}  // namespace hlcs::gr
