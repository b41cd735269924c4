// The bidirectional state in the printer's data: "BidiFlag" (4 bytes, bit 0: the device's answers are stored)
// and "BidiFunc" (1 byte).
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::core {

// IsPrinterBidiFlagBit0 - "BidiFlag" reads as 4 bytes with bit 0 set.
int IsPrinterBidiFlagBit0(HANDLE printer, SettingsSession* s);
// WritePrinterBidiFlag - "BidiFlag" as 4 bytes; WritePrinterBidiFunc - "BidiFunc" as the value's low byte.
int WritePrinterBidiFlag(HANDLE printer, uint32_t value, SettingsSession* s);
int WritePrinterBidiFunc(HANDLE printer, uint32_t value, SettingsSession* s);
// RewriteBidiFlag - "BidiFlag" reads and the same value is written back: the caller may write the printer's data.
int RewriteBidiFlag(SettingsSession* s);

}  // namespace hlcs::core
