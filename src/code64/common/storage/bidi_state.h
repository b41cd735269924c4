// The bidirectional state kept between sessions: the printer-data flag and the per-printer section of the
// bidirectional-state INI, as session open moves the state from the INI into printer data.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// The flags of the settings-file transfer of the bidirectional state: the printer-level items.
constexpr uint32_t kBidiStateFileFlags = 0x100;

// IsIniBidiFlagSet - the printer's section of the bidirectional-state INI has a non-zero "BidiFlag".
int IsIniBidiFlagSet(SettingsSession* s);
// HasIniBidiFlag - that section has a "BidiFlag" key at all (a value of 7 counts as none).
int HasIniBidiFlag(SettingsSession* s);
// RestoreBidiStateFromIni - the printer-level items from that section (a settings file), then pdmBidiFunc from
// its "BidiFunc" (low byte, 0 when missing); the restore's answer.
int RestoreBidiStateFromIni(SettingsSession* s);
// RewriteBidiFlag - printer data "BidiFlag" reads and the same value is written back: the caller may write the
// printer's data.
int RewriteBidiFlag(SettingsSession* s);
// DeleteIniBidiSection - deletes the printer's section of the bidirectional-state INI; 1.
int DeleteIniBidiSection(SettingsSession* s);

}  // namespace hlcs::core
