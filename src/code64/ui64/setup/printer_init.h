// Printer initialisation: bringing a printer's printer data, data folder and settings INIs into a usable state when
// the spooler installs it, a connection is added, or a user first needs a copy of its settings.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// The initialisation kinds.
constexpr int kInitDriverDefault = 0, kInitPrinter = 1, kInitConnection = 2, kInitPresetConversion = 5,
              kInitUserCopy = 6, kInitFirstUse = 7;

// InitializePrinterSettings - the printer's stores brought up for a kind; 0 only when no set-up session opens.
// Kind 0 with a buffer gives the public and private DEVMODE (1,236 bytes) there.
int InitializePrinterSettings(HANDLE printer, DEVMODEW* out, int kind, const PRINTER_INFO_2W* info2,
                              const DRIVER_INFO_3W* info3);
// WritePrinterInformation - the model INI's lists (or, refresh only, its RstVersion) and printer information into
// the user's settings INI (userIni 1) or the shared one.
void WritePrinterInformation(HANDLE printer, int reserved, int refreshOnly, SettingsSession* s,
                             const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3, int userIni);
void WritePrinterInformationIfNeeded(HANDLE printer, int reserved, int refreshOnly, SettingsSession* s,
                                     const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);

// The driver version text of the model ("9.00").
const char16_t* DriverVersionText();

// InstallInProgress - while alive, the calling thread's sessions use no per-user settings INI. The flag is the
// thread's own: other threads' sessions meanwhile keep their users' INIs.
class InstallInProgress {
 public:
  InstallInProgress();
  ~InstallInProgress() { End(); }
  InstallInProgress(const InstallInProgress&) = delete;
  InstallInProgress& operator=(const InstallInProgress&) = delete;
  void End();
};

}  // namespace hlcs::ui
