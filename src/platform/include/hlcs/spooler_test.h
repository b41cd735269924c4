// Host and test interface of the spooler: installing this driver's printers and locating their store files.
#pragma once

#include "win/types.h"

// HlcsInstallPrinter - installs a printer of this driver into the current root.
//   printerName  UTF-8 printer name (1..220 characters, no backslash or comma)
//   modelFile    host path of the model description; it becomes the driver's data file
//   port         the printer's port, a file the job stream goes to: a Windows path is kept
//                as given, a host path inside the root becomes its Windows path, any other
//                host path is kept as an absolute host path; NULL or "" gives
//                C:\ProgramData\HLCS\Ports\<printer name>.prn
//   moduleDir    host folder of the built modules; NULL takes $HLCS_MODULE_DIR
// Copies the model file, hlcsui.dll (configuration file), hlcsgr.dll (driver file), hlcsexc.dll,
// lumdat64.dll, every other *.dll of the module folder (the stand-ins) and the help file
// HLCSus.chm into C:\Windows\System32\spool\drivers\x64\3, the *.dll files of the module
// folder's System32 subfolder (the stand-ins loaded from the system directory) into
// C:\Windows\System32, registers the driver "HLCS <model file name without extension>" and adds
// the printer.
// FALSE with the last error: ERROR_PATH_NOT_FOUND (no root or module folder), ERROR_FILE_NOT_FOUND
// (model file missing), ERROR_MOD_NOT_FOUND (a module missing), ERROR_INVALID_PRINTER_NAME,
// ERROR_PRINTER_ALREADY_EXISTS, ERROR_ACCESS_DENIED (the machine's user is no administrator),
// ERROR_WRITE_FAULT (a copy failed), ERROR_FILE_CORRUPT (the store is damaged).
HLCSAPI BOOL HlcsInstallPrinter(const char* printerName, const char* modelFile, const char* port,
                                const char* moduleDir);

// The host path of a printer's store file (whether or not it exists) into out; its length,
// or -1 when there is no root or the name cannot be stored. server is NULL for this machine.
HLCSAPI int HlcsGetPrinterStoreFile(const char* server, const char* printerName, char* out, size_t size);
