// Printer handles: what an OpenPrinterW handle names and which rights it was granted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/export_guard.h"
#include "internal/handle.h"
#include "spooler/store.h"
#include "win/kernel.h"

namespace hlcs::spl {

// The Windows folder of version-3 x64 driver files, and its parent that
// GetPrinterDriverDirectoryW answers.
inline constexpr char16_t kDriverDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64";
inline constexpr char16_t kDriverFileDirectory[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr char16_t kEnvironment[] = u"Windows x64";

// Rights that only an administrator of the machine is granted.
inline constexpr ACCESS_MASK kAdminRights =
    SERVER_ACCESS_ADMINISTER | PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;

// A handle to a printer, or to a print server (name empty) for forms and enumeration.
struct PrinterObject : KernelObject {
  std::u16string server;  // "" = this machine
  std::u16string name;    // "" = the server itself
  ACCESS_MASK granted = 0;
  std::vector<BYTE> devMode;  // the DEVMODE the handle was opened with (its jobs' DEVMODE), or none
  bool IsServer() const { return name.empty(); }
};

// The printer object of a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<PrinterObject> LookupPrinter(HANDLE h);

// Loads the printer a handle names. Answers ERROR_INVALID_HANDLE for a server handle,
// ERROR_INVALID_PRINTER_NAME when the printer is gone, ERROR_FILE_CORRUPT for a damaged store.
DWORD LoadHandlePrinter(const PrinterObject& h, Printer& out);
// The same for a reader: the decoded printer shared, not copied.
DWORD LoadHandlePrinterShared(const PrinterObject& h, std::shared_ptr<const Printer>& out);

// UserDevMode - the calling user's default DEVMODE of a printer (SetPrinterW level 9), or null when the user has
// set none.
const std::vector<BYTE>* UserDevMode(const Printer& p);

// The name a printer is known by: "name" here, "\\server\name" through a connection.
std::u16string FullPrinterName(const Printer& p);

// True when the current user of the machine is an administrator.
bool UserIsAdmin();

// A printer name the store can hold: HlcsPrinterNameFault finds no fault in it.
bool ValidPrinterName(std::u16string_view name);

// Splits "\\server" or "\\server\printer"; false when the text does not start with two backslashes.
bool SplitUncName(std::u16string_view full, std::u16string& server, std::u16string& printer);

// Drops the print job a printer handle has open, if any (jobs.cpp).
void AbortJobOfHandle(HANDLE h);
// CountQueuedJobs - the jobs in a printer's queue (by the name jobs know it by, FullPrinterName), after dropping
// those left behind by processes that ended (jobs.cpp).
DWORD CountQueuedJobs(const std::u16string& printer);

// The Windows path of a driver file: bare names are taken from the driver file folder.
std::u16string DriverFilePath(std::u16string_view file);
// InstallDriverFilesOnServer - puts a driver's files into an emulated print server's tree, as that server's own
// installation of the driver: a file that is missing there, or differs in size or is older, is copied (aside,
// then renamed into place). A file this machine lacks is skipped.
DWORD InstallDriverFilesOnServer(std::u16string_view server, std::u16string_view driver);

}  // namespace hlcs::spl

namespace hlcs::spl {

// The spooler's exported functions run their bodies so that no exception leaves the layer.
using hlcs::Guarded;

}  // namespace hlcs::spl
