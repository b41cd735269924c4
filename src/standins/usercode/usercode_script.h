// The script of the user-code provider stand-in, read at each call:
//   C:\ProgramData\TALVO\UserCode\library.ini
//     [Provider]
//       Answer=<code>          what TUCGetClientUserCodeA answers (missing: 0; 232: no code)
//       Code=<text>            the code it gives with answer 0 (missing: empty)
//     [Errors]
//       TUCOpenUCDataA=<code>  the open answers code and gives no handle
#pragma once

namespace hlcs::standin::usercode {

inline constexpr char16_t kLibrary[] = u"UserCode";
inline constexpr char kProviderSection[] = "Provider";
inline constexpr char kAnswerKey[] = "Answer";
inline constexpr char kCodeKey[] = "Code";
inline constexpr char kErrorsSection[] = "Errors";

}  // namespace hlcs::standin::usercode
