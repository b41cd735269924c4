// Installing a printer of this driver into the emulated machine, as an administrator's setup program does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

namespace hlcs::install {

// The largest file the installer copies from the host.
constexpr unsigned long long kMaxInstalledFileBytes = 256ull << 20;

// InstallPrinter - installs a printer of this driver into the current root through the spooler:
//   printerName  UTF-8 printer name (1..220 characters, no backslash or comma)
//   modelFile    host path of the model description; it becomes the driver's data file
//   port         the printer's port, a file the job stream goes to: a Windows path is kept as given, a
//                host path inside the root becomes its Windows path, any other host path is kept as an
//                absolute host path; NULL or "" gives C:\ProgramData\HLCS\Ports\<printer name>.prn
//   moduleDir    host folder of the built modules; NULL or "" takes $HLCS_MODULE_DIR
// Copies the model file and the driver's files (driver_files.def, with every other *.dll of the module
// folder as a stand-in) into the driver file folder of GetPrinterDriverDirectoryW, each written aside and
// renamed into place so that a process still using the old file keeps it whole, and the *.dll files of the
// module folder's System32 subfolder into the system directory; registers the driver
// "HLCS <model file name without extension>" with AddPrinterDriverExW and adds the printer with AddPrinterW.
// A model file already installed under the same name with the same bytes is left as it is.
// server, when given, names the emulated print server the printer is added on (the printer is then known as
// "\\server\name"); ERROR_INVALID_NAME for a server name the spooler cannot hold.
// ERROR_SUCCESS, or: ERROR_PATH_NOT_FOUND (no root or module folder), ERROR_FILE_NOT_FOUND (model file
// missing), ERROR_MOD_NOT_FOUND (a module missing), ERROR_INVALID_PRINTER_NAME, ERROR_INVALID_NAME (a
// model or port path that is not UTF-8), ERROR_PRINTER_ALREADY_EXISTS, ERROR_ACCESS_DENIED (the machine's
// user is no administrator), ERROR_FILE_EXISTS (another printer's driver uses a different model file of
// that name: *detail names the printer), ERROR_FILE_TOO_LARGE (a file past kMaxInstalledFileBytes:
// *detail names it), ERROR_WRITE_FAULT (a copy failed), ERROR_FILE_CORRUPT (the printer store is damaged).
DWORD InstallPrinter(const char* printerName, const char* modelFile, const char* port, const char* moduleDir,
                     std::string* detail = nullptr, const char* server = nullptr);

// EnumPrinterInfo2 - the PRINTER_INFO_2W records of EnumPrintersW for the flags, in buf (8-byte aligned), and
// their count; false with the last error set.
bool EnumPrinterInfo2(DWORD flags, std::vector<uint64_t>* buf, DWORD* count);

}  // namespace hlcs::install
