// One value of a print server's printer data copied into the local printer's, through the server's settings
// library.
#include "storage/server_settings.h"

#include <cstring>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "storage/printer_data.h"

namespace hlcs::core {

// Asks the server for the value's size first and goes on only when it equals expectedSize. The
// bytes then go into a block of its own and on to the local printer, and only after both calls
// succeed are type, data and size filled. A failure on the way returns 0 with those three outputs
// untouched, though the record's two scratch names may be overwritten.
int CopyServerPrinterData(HANDLE printer, const char16_t* valueName, DWORD* type, void* data, uint32_t expectedSize,
                          DWORD* size, DWORD valueType, ServerSettingsRecord* record) {
  if (!valueName || !data || !record || !record->getPrinterDataSize || !record->getPrinterData) return 0;
  WideToAnsi(u"PrinterDriverData", record->keyName, kServerNameBytes);
  WideToAnsi(valueName, record->valueName, kServerNameBytes);
  // Ends the name at the last byte, so that a full array is not read past its end.
  record->serverPrinterName[kServerNameBytes - 1] = 0;
  DWORD serverSize = 0;
  if (record->getPrinterDataSize(record->connection, record->serverType, record->serverPrinterName, record->keyName,
                                 record->valueName, &serverSize) != 0 ||
      serverSize != expectedSize)
    return 0;
  // Asks for at least one byte, so an expected size of 0 still gets a block.
  auto* bytes = static_cast<uint8_t*>(AllocZero(expectedSize ? expectedSize : 1));
  if (!bytes) return 0;
  int copied = 0;
  if (record->getPrinterData(record->connection, record->serverType, record->serverPrinterName, record->keyName,
                             record->valueName, expectedSize, bytes) == 0 &&
      SetPrinterDataValue(printer, bytes, expectedSize, valueType, valueName)) {
    if (type) *type = valueType;
    std::memcpy(data, bytes, expectedSize);
    if (size) *size = expectedSize;
    copied = 1;
  }
  FreeMem(bytes);
  return copied;
}

}  // namespace hlcs::core
