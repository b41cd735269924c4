// Printer and driver information from the spooler, the session's printer facts and the platform tests.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/spooler.h"
#include "win/sysinfo.h"

namespace hlcs::core {

// GetDriverInfo - DRIVER_INFO of that level in a block from AllocZero (free with FreeMem), or none.
void* GetDriverInfo(HANDLE printer, DWORD level);
// GetPrinterInfo - PRINTER_INFO of that level in a block from AllocZero, or none.
void* GetPrinterInfo(HANDLE printer, DWORD level);
// GetPrinterNameCopy - a new copy (AllocZero) of the printer's pPrinterName, or none.
char16_t* GetPrinterNameCopy(HANDLE printer);

// SessionPrinterInfo / SessionDriverInfo - the session's own copies seen as the Win32 structures
// (their texts stay the session's); false when the session keeps none.
bool SessionPrinterInfo(const SettingsSession* s, PRINTER_INFO_2W* out);
bool SessionDriverInfo(const SettingsSession* s, DRIVER_INFO_3W* out);

// The driver's facts of one session open: fetched at the first OpenDriverInfo and freed with the holder.
struct OpenDriverFacts {
  HANDLE printer = nullptr;
  void* info = nullptr;  // DRIVER_INFO_3W from GetDriverInfo, owned
  bool fetched = false;
  explicit OpenDriverFacts(HANDLE p) : printer(p) {}
  ~OpenDriverFacts();
  OpenDriverFacts(const OpenDriverFacts&) = delete;
  OpenDriverFacts& operator=(const OpenDriverFacts&) = delete;
};
// OpenDriverInfo - while the session's open runs, the driver's facts asked of the spooler once for the whole open;
// nullptr outside an open or when the spooler has none (the caller then asks as it did).
const DRIVER_INFO_3W* OpenDriverInfo(const SettingsSession* s);

// Cached printer facts of a session.
DWORD HasPrinterAttribute(SettingsSession* s, DWORD mask);
int IsBidiEnabledPrinter(SettingsSession* s);
int IsConnectionPrinter(SettingsSession* s);
// The same without a session, asked each time, or on information already fetched (0 for none).
int IsConnectionPrinterOfHandle(HANDLE printer);
int IsConnectionByHandle(HANDLE printer);
int IsConnectionByInfo(const PRINTER_INFO_2W* info);
int HasServerName(const PRINTER_INFO_2W* info);

// Operating-system tests.
BOOL GetOsVersion(OSVERSIONINFOW* info);
int IsNt5OrLater();  // cached per process
int IsVistaOrLater();
int IsWin9x();
int IsWin98OrMe();
int IsServer2003OrVistaLater();

// Terminal-server tests: the probe library beside the driver on newer systems, else the suite.
int IsTerminalServerDriver(HANDLE printer);
int ProbeTerminalServerDriver(HANDLE printer, const DRIVER_INFO_3W* driverInfo);
// The same asked once per process; both forms share one answer.
int IsTerminalServerCached(HANDLE printer);
int IsTerminalServerDriverCached(HANDLE printer, const DRIVER_INFO_3W* driverInfo);

// IsUserAdmin - 1 when the calling user belongs to the local Administrators group.
int IsUserAdmin();
// CheckAdminIfNeeded - IsUserAdmin for no session or a session with the administrator check, else 1.
int CheckAdminIfNeeded(const SettingsSession* s);

// ForgetPlatformAnswers - clears the per-process answers (tests only; the driver never resets them).
void ForgetPlatformAnswers();

}  // namespace hlcs::core
