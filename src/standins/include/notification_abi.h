// Interface of the print-notification library: which job notifications a printer supports and has on.
#pragma once

#include "win/types.h"

// The library file, loaded from the system directory, and its two entry points (taken by name).
inline constexpr char16_t kPrintNotificationLibraryFile[] = u"TMPNInf.dll";
inline constexpr char kPrintNotificationCapabilityExport[] = "TMGetPrintNotificationCapability";
inline constexpr char kPrintNotificationValueExport[] = "TMGetPrintNotificationValue";

// Bits of the flag words both entry points fill.
inline constexpr DWORD kPrintNotificationJobComplete = 0x1;  // a notification when a job completes
inline constexpr DWORD kPrintNotificationJobError = 0x2;     // a notification when a job fails

// TMGetPrintNotificationCapability - the notifications the printer supports.
//   printerName  the printer's name in the system ANSI code page, at most 259 bytes and a zero
//   flags        receives the supported notifications (the bits above); 0 on failure
// Answers 0 on success, else a Win32 error code: ERROR_INVALID_PARAMETER for a missing argument,
// ERROR_INVALID_PRINTER_NAME for a printer the library does not serve.
typedef DWORD(WINAPI* PFN_TMGetPrintNotificationCapability)(LPCSTR printerName, LPDWORD flags);

// TMGetPrintNotificationValue - the notifications switched on for the printer, with the same
// arguments and answers as the capability entry.
typedef DWORD(WINAPI* PFN_TMGetPrintNotificationValue)(LPCSTR printerName, LPDWORD flags);
