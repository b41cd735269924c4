// The workers of the document-event, job-check, driver-upgrade and printer-event entry points.
#pragma once

#include "win/windows.h"

namespace hlcs::ui {

INT DoDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inSize, void* in, ULONG outSize, void* out);
BOOL DoQueryPrintEx(void* info);
BOOL DoUpgradePrinter(DWORD level, void* info);
BOOL DoPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);

// BeginPrinterSelf - the thread goes on as the spooler's own account; the client's token, for EndPrinterSelf.
HANDLE BeginPrinterSelf();
void EndPrinterSelf(HANDLE token);
// PrinterSelf - while alive the thread runs as the spooler's own account; the client's identity comes back after.
class PrinterSelf {
 public:
  PrinterSelf();
  ~PrinterSelf();
  PrinterSelf(const PrinterSelf&) = delete;
  PrinterSelf& operator=(const PrinterSelf&) = delete;

 private:
  HANDLE token_;
};

}  // namespace hlcs::ui
