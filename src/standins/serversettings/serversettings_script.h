// The script of the server-settings stand-in: which emulated print server feeds a printer.
//
//   C:\ProgramData\TALVO\ServerSettings\Printers\<local printer>.ini
//     [Server]
//       Type=<n>           what TMGetServerType answers (missing: 0, no server)
//       Server=<name>      the emulated print server (without backslashes) whose printer data
//                          and DEVMODE the library answers from
//       Printer=<name>     the printer's name on that server (missing: the local name)
//     [OS]                 the server's operating system for TMClientOSType
//       Major=10 Minor=0 Build=19045 Platform=2 CSD=<text>
//   C:\ProgramData\TALVO\ServerSettings\library.ini
//     [Errors]
//       <export>=<code>    the export answers code instead of working (not TMGetServerType)
#pragma once

namespace hlcs::standin::serversettings {

inline constexpr char16_t kLibrary[] = u"ServerSettings";
inline constexpr char16_t kPrinters[] = u"Printers";
inline constexpr char kServerSection[] = "Server";
inline constexpr char kTypeKey[] = "Type";
inline constexpr char kServerKey[] = "Server";
inline constexpr char kPrinterKey[] = "Printer";
inline constexpr char kOsSection[] = "OS";
inline constexpr char kMajorKey[] = "Major";
inline constexpr char kMinorKey[] = "Minor";
inline constexpr char kBuildKey[] = "Build";
inline constexpr char kPlatformKey[] = "Platform";
inline constexpr char kCsdKey[] = "CSD";
inline constexpr char kErrorsSection[] = "Errors";

}  // namespace hlcs::standin::serversettings
