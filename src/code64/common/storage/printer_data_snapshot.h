// A printer's driver data listed once for a walk over many settings, answering reads as the spooler would.
#pragma once

#include <cstdint>

#include "win/windows.h"

namespace hlcs::core {

// PrinterDataSnapshot - the printer's driver data read with one call for a walk over many rows: while it lives,
// ReadFieldFromPrinterData on this thread answers the printer's own values from it, as they stood when it was
// taken. Without it (or when the data cannot be listed) each row asks the spooler.
class PrinterDataSnapshot {
 public:
  explicit PrinterDataSnapshot(HANDLE printer);
  ~PrinterDataSnapshot();
  PrinterDataSnapshot(const PrinterDataSnapshot&) = delete;
  PrinterDataSnapshot& operator=(const PrinterDataSnapshot&) = delete;
  // Fetch - GetPrinterDataW's answer for the value: true with the bytes when it fits; false when missing or larger.
  bool Fetch(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size, DWORD* needed) const;
  // Read - GetPrinterDataW's answer with its code: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when missing, ERROR_MORE_DATA
  // when larger than the buffer (type and size given then); the thread's last error is set to the code.
  DWORD Read(HANDLE printer, const char16_t* name, DWORD* type, void* buffer, uint32_t size, DWORD* needed) const;
  static const PrinterDataSnapshot* Current();
  // Answers - the current snapshot answers this printer's reads from its listing (none written meanwhile).
  static bool Answers(HANDLE printer);
  // Changed - a value was written meanwhile: the rest of the walk asks the spooler.
  static void Changed();

 private:
  struct Impl;
  Impl* impl_;
  const PrinterDataSnapshot* outer_;
};

}  // namespace hlcs::core
