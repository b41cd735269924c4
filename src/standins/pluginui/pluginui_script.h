// The script of the authentication plug-in's user-interface stand-in, read at each call:
//   C:\ProgramData\TALVO\PluginUI\library.ini
//     [Errors]
//       TBUIGetInterface=<code>  the interface is refused with that answer
//       CreateInstance=<code>    slot 1 answers code and makes no instance
//       CreatePage=<code>        slot 3 answers code and makes no page
//       NoPage=1                 slot 3 answers 0 without a page
// Its calls are logged; slot 3's line holds the page record's 40 bytes in hexadecimal, the printer name's pointer
// as zeros, and the name itself.
#pragma once

namespace hlcs::standin::pluginui {

inline constexpr char16_t kLibrary[] = u"PluginUI";
inline constexpr char kErrorsSection[] = "Errors";
inline constexpr char kCreateInstanceKey[] = "CreateInstance";
inline constexpr char kCreatePageKey[] = "CreatePage";
inline constexpr char kNoPageKey[] = "NoPage";

}  // namespace hlcs::standin::pluginui
