// The script of the control plug-in stand-in: one file per plug-in file name, so that copies of the
// plug-in under other names answer apart.
//
//   C:\ProgramData\TALVO\UIControl\Plugins\<plug-in file name>.ini
//     [UIControl]  CopyGuard=<0|1>  WaterMark=<0|1>   the values of query items 1 and 2 (missing: 0)
//     [Errors]     GetInterface, Open, Close, Query, Query:<item> = <code>
//                  the call fails (FALSE) with that last error
//
// A plug-in without a file takes over nothing. Calls are logged with the plug-in's file name first.
#pragma once

namespace hlcs::standin::uictrl {

inline constexpr char16_t kLibrary[] = u"UIControl";
inline constexpr char16_t kPlugins[] = u"Plugins";
inline constexpr char kAnswersSection[] = "UIControl";
inline constexpr char kCopyGuardKey[] = "CopyGuard";
inline constexpr char kWaterMarkKey[] = "WaterMark";
inline constexpr char kErrorsSection[] = "Errors";

}  // namespace hlcs::standin::uictrl
