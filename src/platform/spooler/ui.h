// The spooler's part in a printer's configuration library: the default DEVMODE of a new printer.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace hlcs::spl {

// ApplyDriverDefaultDevMode - asks the printer's configuration library for its default DEVMODE
// (DrvConvertDevMode with CDM_DRIVER_DEFAULT) and stores it as the printer's DEVMODE. A library
// without the entry point, or one that fails, leaves the printer as it is.
void ApplyDriverDefaultDevMode(HANDLE printer);

// QueryPrintJob - asks the printer's configuration library (DevQueryPrintEx) whether a finished job with this
// DEVMODE may print; the library may write the DEVMODE's form fields. ERROR_SUCCESS when it prints (also for a library
// without the entry point, or a job without a DEVMODE), ERROR_PRINT_CANCELLED when the library refuses it, and
// ERROR_NOT_ENOUGH_MEMORY when the question could not be asked or answered for lack of memory (memory failed while
// the library loaded, or inside a refusal).
DWORD QueryPrintJob(HANDLE printer, std::vector<BYTE>& devMode);

// SendPrinterEvent - tells the printer's configuration library of an event (DrvPrinterEvent) with the name the
// printer is known by; a library without the entry point answers TRUE. A library that answers FALSE leaves its last
// error (ERROR_GEN_FAILURE when it set none); one that answers TRUE leaves the caller's.
BOOL SendPrinterEvent(HANDLE printer, int event);

// UpgradePrinter - tells the printer's configuration library that its driver was installed anew
// (DrvUpgradePrinter, level 1).
BOOL UpgradePrinter(HANDLE printer, const std::u16string& oldDriverDirectory);

}  // namespace hlcs::spl
