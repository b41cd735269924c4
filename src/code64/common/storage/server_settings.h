// The connection to a print server's settings library that hlcsui's settings download builds, as far as the
// settings storage reads it: the two printer-data calls and the server-side names they take, and the copy of one
// value of the server printer's data.
#pragma once

#include <cstdint>

#include "serversettings_abi.h"
#include "win/windows.h"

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

// CopyServerPrinterData - one printer-data value of the server's printer, when its size is the expected size:
// written to the local printer with valueType, and reported (type, data, size); 1, else 0.
int CopyServerPrinterData(HANDLE printer, const char16_t* valueName, DWORD* type, void* data, uint32_t expectedSize,
                          DWORD* size, DWORD valueType, ServerSettingsRecord* record);

}  // namespace hlcs::core
