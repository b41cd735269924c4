// The printer's stored device settings at session open, and the move of the bidirectional state into printer data.
#include "session/device_settings_open.h"

#include "devmode/stored_settings.h"
#include "record/fixed_fields.h"
#include "storage/bidi_flag.h"
#include "storage/bidi_state.h"

namespace hlcs::core {

int LoadDeviceSettingsOnOpen(SettingsSession* s) {
  if (!s || !s->record) return 1;
  if (!LoadStoredSettings(s, s->printer, kStoredAllBlocks)) return 0;
  if (GetPdmServerClientMode(s) != 1 && IsIniBidiFlagSet(s)) {
    RestoreBidiStateFromIni(s);
    if (RewriteBidiFlag(s)) {
      SaveStoredSettings(s, s->printer, 2, kSaveForce | kSavePrinterLevel);
      DeleteIniBidiSection(s);
    }
  }
  return 1;
}

}  // namespace hlcs::core
