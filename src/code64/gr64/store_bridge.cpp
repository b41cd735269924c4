// What the job start asks of the settings store.
#include "store_bridge.h"

#include "storage/printer_data.h"

namespace hlcs::gr {

int LoadStoredSettingsOfKind(HANDLE, core::SettingsSession* s, int32_t, int32_t) {
  return s ? 1 : 0;  // TODO: the stored settings come with the settings store's stored-settings work.
}

int IsIniBidiFlagSet(core::SettingsSession*) {
  return 0;  // TODO: the bidirectional-state INI comes with the settings store's stored-settings work.
}

int HasIniBidiFlag(core::SettingsSession*) {
  return 0;  // TODO: the bidirectional-state INI comes with the settings store's stored-settings work.
}

int IsPrinterBidiFlagBit0(HANDLE printer, core::SettingsSession*) {
  DWORD flag = 0;
  return core::GetPrinterDataValue(printer, &flag, sizeof flag, u"BidiFlag") && (flag & 1) ? 1 : 0;
}

void RestoreBidiStateFromIni(core::SettingsSession*) {
  // TODO: the bidirectional-state INI comes with the settings store's stored-settings work.
}

}  // namespace hlcs::gr
