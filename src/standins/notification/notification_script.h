// The script of the print-notification stand-in: one file per printer in the system root.
//
//   C:\ProgramData\TALVO\PrintNotification\Printers\<printer>.ini
//     [Notification]  Capability=<flags>  Value=<flags>   (kPrintNotification... bits; missing: 0)
//     [Errors]        Capability=<code>   Value=<code>    (that call answers the Win32 code)
//
// A printer without a file is one the library does not serve: both calls answer
// ERROR_INVALID_PRINTER_NAME.
#pragma once

namespace hlcs::standin::notification {

inline constexpr char16_t kLibrary[] = u"PrintNotification";
inline constexpr char16_t kPrinters[] = u"Printers";
inline constexpr char kFlagsSection[] = "Notification";
inline constexpr char kErrorsSection[] = "Errors";
inline constexpr char kCapabilityKey[] = "Capability";
inline constexpr char kValueKey[] = "Value";

}  // namespace hlcs::standin::notification
