// Installing a printer of this driver into the emulated machine, as an administrator's setup program does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hlcs/spooler_test.h"
#include "win/types.h"

namespace hlcs::install {

// The largest file the installer copies from the host.
constexpr unsigned long long kMaxInstalledFileBytes = 256ull << 20;

// InstallPrinter - installs a printer of this driver into the current root through the spooler:
//   printerName  UTF-8 printer name the spooler takes (HlcsPrinterNameFault)
//   modelFile    host path of the model description; it becomes the driver's data file, under its name as the
//                machine's file system keeps it (trailing dots and spaces dropped)
//   port         the printer's port, a file each job replaces or a device or pipe each job is written into: a
//                Windows path is kept as given, a
//                host path inside the root becomes its Windows path, any other host path is kept as an
//                absolute host path; NULL or "" gives C:\ProgramData\HLCS\Ports\<printer name>.prn (characters
//                outside ASCII letters, digits, blank, '-', '_' and '.' written as '_'), numbered " (2)", " (3)", ...
//                when another printer of the machine or of any of its print servers has that port file already (the
//                folder is made). A port given must be one the spooler writes jobs to (HlcsPortFault): in a folder
//                that is there, no folder itself, and a device, a pipe or a file outside the places whose files the
//                machine keeps (ERROR_BAD_PATHNAME, *detail says why)
//   moduleDir    host folder of the built modules; NULL or "" takes $HLCS_MODULE_DIR
// Copies the model file and the driver's files (driver_files.def, with every other *.dll of the module
// folder as a stand-in) into the driver file folder of GetPrinterDriverDirectoryW, each written aside and
// renamed into place so that a process still using the old file keeps it whole (a file holding the same bytes
// already is left), and the *.dll files of the module folder's System32 subfolder into the system directory;
// registers the driver "HLCS <model file name without extension>" with AddPrinterDriverExW and adds the printer
// with AddPrinterW. Another printer's driver must not change under it: a driver of the same name must use a model
// file of the same name and bytes, and a model file of the same name must hold the same bytes.
// server, when given, names the emulated print server the printer is added on (the printer is then known as
// "\\server\name"); ERROR_INVALID_NAME for a server name the spooler cannot hold.
// Installs and repairs run one at a time on a machine (a machine-wide lock), so that two never fail each other.
// ERROR_SUCCESS, or: ERROR_PATH_NOT_FOUND (no root or module folder), ERROR_FILE_NOT_FOUND (model file
// missing), ERROR_MOD_NOT_FOUND (a module missing: *detail names it), ERROR_INVALID_PRINTER_NAME,
// ERROR_INVALID_NAME (a model or port path that is not UTF-8), ERROR_PRINTER_ALREADY_EXISTS, ERROR_ACCESS_DENIED
// (the machine's user is no administrator), ERROR_FILE_EXISTS (another printer's driver uses that driver name or
// a model file of that name: *detail says which printer and what it uses), ERROR_FILE_TOO_LARGE (a file past
// kMaxInstalledFileBytes: *detail names it), ERROR_BAD_PATHNAME (a port that cannot be used: *detail says why), the
// error of the write or rename that failed a copy or the making of the default ports' folder
// (ERROR_WRITE_FAULT when it left none; *detail names the file), ERROR_FILE_CORRUPT (the printer store is damaged).
// How the driver's modules (its *.dll and *.exe files) reach the machine: copied, as a setup program does, or
// hard-linked to the module folder's files where the file system allows it (copied where not), for test machines
// made by the hundred from one build. Either way nothing writes a placed module in place: a later install writes
// aside and renames.
enum class ModulePlacement { kCopy, kLink };

DWORD InstallPrinter(const char* printerName, const char* modelFile, const char* port, const char* moduleDir,
                     std::string* detail = nullptr, const char* server = nullptr,
                     ModulePlacement placement = ModulePlacement::kCopy);

// HelpFileName - the help file installed with the driver; the two letters before its extension name the
// driver's language.
const char* HelpFileName();

// PortFaultText - what keeps jobs from a port, said of the port ("is a folder", "is in a folder that does not exist:
// C:\Jobs", "is in the machine's system folder C:\Windows, whose files it would replace"): the fault and place of
// HlcsPortFault; empty for HLCS_PORT_OK.
std::string PortFaultText(const std::u16string& port, HLCS_PORT_FAULT fault, const char* place);

// RepairPrinterDriver - installs the driver's files of an installed printer of this machine again from the module
// folder (as InstallPrinter copies them; its installed model file is kept) and registers its driver anew when a
// file changed or its record lacks one, so that a printer installed from an incomplete module folder gets what it
// lacked. *placed counts the files written. ERROR_SUCCESS, or: the errors of InstallPrinter's copies,
// ERROR_INVALID_PRINTER_NAME (no such printer), ERROR_NOT_SUPPORTED (a printer of a print server),
// ERROR_FILE_NOT_FOUND (its model file is gone: *detail names it), ERROR_UNKNOWN_PRINTER_DRIVER.
DWORD RepairPrinterDriver(const char* printerName, const char* moduleDir, std::string* detail = nullptr,
                          int* placed = nullptr);

// EnumPrinterInfo2 - the PRINTER_INFO_2W records of EnumPrintersW for the flags (and the server name, with
// PRINTER_ENUM_NAME), in buf (8-byte aligned), and their count; false with the last error set.
bool EnumPrinterInfo2(DWORD flags, std::vector<uint64_t>* buf, DWORD* count, LPWSTR name = nullptr);

}  // namespace hlcs::install
