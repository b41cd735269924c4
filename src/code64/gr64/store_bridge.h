// What the job start asks of the settings store: the stored settings and the bidirectional state.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::gr {

// Every store kind.
constexpr int32_t kAllStoreKinds = -1;

// LoadStoredSettingsOfKind - loads the stored settings of one store kind (kAllStoreKinds: all) into the session.
int LoadStoredSettingsOfKind(HANDLE printer, core::SettingsSession* s, int32_t kind, int32_t mode);
// IsIniBidiFlagSet - 1 when "BidiFlag" of the printer's section of the bidirectional-state INI is not 0.
int IsIniBidiFlagSet(core::SettingsSession* s);
// HasIniBidiFlag - 1 when the printer's section of the bidirectional-state INI holds "BidiFlag".
int HasIniBidiFlag(core::SettingsSession* s);
// IsPrinterBidiFlagBit0 - 1 when the printer-data value "BidiFlag" reads and has bit 0 set.
int IsPrinterBidiFlagBit0(HANDLE printer, core::SettingsSession* s);
// RestoreBidiStateFromIni - reads the bidirectional-state INI into the session as a settings file.
void RestoreBidiStateFromIni(core::SettingsSession* s);

}  // namespace hlcs::gr
