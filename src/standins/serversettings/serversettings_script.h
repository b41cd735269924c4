// The script of the server-settings stand-in: which emulated print server feeds a printer, and what
// that server's printer holds (printer data, DEVMODE, files).
//
//   C:\ProgramData\TALVO\ServerSettings\Printers\<local printer>.ini
//     [Server]
//       Type=<n>           what TMGetServerType answers (missing: 0, no server)
//       Server=<name>      the emulated print server (without backslashes)
//       Printer=<name>     the printer's name on that server (missing: the local name)
//     [OS]                 the server's operating system for TMClientOSType
//       Major=10 Minor=0 Build=19045 Platform=2 CSD=<text>
//     [Quirks]             answers a broken server product gives
//       NameBytes=<hex>    the bytes TMGetServerType puts in the name buffer (cut, no zero added)
//       DevmodeSize=<n>    what TMDevmodeSize answers in place of the DEVMODE's size
//       FileSize=<n>       what TMRegFileGetSize answers for a file the server has
//   C:\ProgramData\TALVO\ServerSettings\Servers\<server>\<server printer>.ini
//     [<printer-data key>] <value name>=<hex bytes>
//     [Devmode]            Bytes=<hex bytes of the whole DEVMODE>
//   C:\ProgramData\TALVO\ServerSettings\Servers\<server>\Files\<source path, lower case>.ini
//                          the bytes of the server file that source path names
//   C:\ProgramData\TALVO\ServerSettings\library.ini
//     [Errors]
//       <export>=<code>    the export answers code instead of working (not TMGetServerType)
#pragma once

#include <string>
#include <string_view>

#include "standin_common.h"

namespace hlcs::standin::serversettings {

inline constexpr char16_t kLibrary[] = u"ServerSettings";
inline constexpr char16_t kPrinters[] = u"Printers";
inline constexpr char16_t kServers[] = u"Servers";
inline constexpr char16_t kFiles[] = u"Files";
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
inline constexpr char kQuirksSection[] = "Quirks";
inline constexpr char kNameBytesKey[] = "NameBytes";
inline constexpr char kDevmodeSizeKey[] = "DevmodeSize";
inline constexpr char kFileSizeKey[] = "FileSize";
inline constexpr char kDevmodeSection[] = "Devmode";
inline constexpr char kBytesKey[] = "Bytes";
inline constexpr char kErrorsSection[] = "Errors";

// The group (folder below the library's) of a server's printers, and of its files.
inline std::u16string ServerGroup(std::u16string_view server) {
  return std::u16string(kServers) + u"\\" + FileNameOf(server);
}
inline std::u16string ServerFilesGroup(std::u16string_view server) {
  return ServerGroup(server) + u"\\" + kFiles;
}
// The name a server file is kept under: its source path in ASCII lower case.
inline std::u16string ServerFileKey(std::u16string_view sourcePath) {
  std::u16string key(sourcePath);
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return key;
}

}  // namespace hlcs::standin::serversettings
