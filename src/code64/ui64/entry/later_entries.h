// The workers of the entry points whose work comes with document events, job checks and printer events.
#pragma once

#include "win/windows.h"

namespace hlcs::ui {

INT DoDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inSize, void* in, ULONG outSize, void* out);
BOOL DoQueryPrintEx(void* info);
BOOL DoUpgradePrinter(DWORD level, void* info);
BOOL DoPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);

}  // namespace hlcs::ui
