// The printer-interface entry points of hlcsui: each passes its arguments to its worker.
#include "entry/capabilities.h"
#include "entry/convert.h"
#include "entry/later_entries.h"
#include "entry/sheets.h"
#include "win/windows.h"

using namespace hlcs::ui;

// Hands the calls of the print system and of applications to the workers of this library.
// Arguments go through in the same order and answers come back unchanged, with no checks and no
// state here, so null handling and size queries are up to the workers. The two sheet functions are
// also the callbacks that the property-sheet host is given when a worker shows a sheet.
HLCS_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return DoDevicePropertySheets(info, lParam);
}

// May be called without a host structure; the worker then takes lParam as the document header and
// merges without a window.
HLCS_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  return DoDocumentPropertySheets(info, lParam);
}

// Shows the device sheet by way of the host, which calls back into DrvDevicePropertySheets.
HLCS_EXPORT BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer) { return DoPrinterProperties(owner, printer); }

HLCS_EXPORT LONG WINAPI DrvDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                              PDEVMODEW in, DWORD mode) {
  return DoDocumentProperties(owner, printer, deviceName, out, in, mode);
}

// Has no mode argument: the worker supplies a fixed one that includes the prompt.
HLCS_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                                      PDEVMODEW in) {
  return DoAdvancedDocumentProperties(owner, printer, deviceName, out, in);
}

HLCS_EXPORT INT WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inSize, PVOID in, ULONG outSize,
                                        PVOID out) {
  return DoDocumentEvent(printer, dc, event, inSize, in, outSize, out);
}

HLCS_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode) {
  return DoConvertDevMode(printerName, in, out, size, mode);
}

HLCS_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) { return DoQueryPrintEx(info); }

HLCS_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) { return DoUpgradePrinter(level, info); }

HLCS_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam) {
  return DoPrinterEvent(printerName, event, flags, lParam);
}

HLCS_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                               PDEVMODEW devmode) {
  return DoDeviceCapabilities(printer, deviceName, capability, output, devmode);
}
