// The connection to a print server's settings library that hlcsui's settings download builds, as far as the
// settings storage reads it: the two printer-data calls and the server-side names they take.
#pragma once

#include <cstdint>

#include "serversettings_abi.h"

namespace hlcs::core {

constexpr uint32_t kServerNameBytes = 260;

struct ServerSettingsRecord {
  PFN_TMGetPrinterDataSize getPrinterDataSize;
  PFN_TMGetPrinterData getPrinterData;
  TM_CONNECTION connection;
  uint8_t serverType;
  char serverPrinterName[kServerNameBytes];  // ANSI, zero-ended
  char keyName[kServerNameBytes];            // scratch: the printer-data key of a request
  char valueName[kServerNameBytes];          // scratch: the value name of a request
};

}  // namespace hlcs::core
