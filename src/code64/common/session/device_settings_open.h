// The printer's stored device settings brought into a new session.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// LoadDeviceSettingsOnOpen - every block of the stored settings and the font lists; then, for a printer that is not
// a server's connection and whose bidirectional state still sits in the INI, that state is restored and moved into
// printer data once the printer's data can be written (the INI section is then deleted). 1, or 0 when the stored
// settings could not be loaded (the global mutex could not be had).
int LoadDeviceSettingsOnOpen(SettingsSession* s);

}  // namespace hlcs::core
