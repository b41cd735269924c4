// Test interface shared by the stand-ins: their call logs, and removing a library from the machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hlcs::standin::test {

// The libraries' folder names, as the call-log functions take them.
inline constexpr char16_t kNotificationLibrary[] = u"PrintNotification";
inline constexpr char16_t kJobCodeLibrary[] = u"JobCode";
inline constexpr char16_t kBidiLibrary[] = u"Bidi";
inline constexpr char16_t kUiControlLibrary[] = u"UIControl";
inline constexpr char16_t kServerSettingsLibrary[] = u"ServerSettings";
inline constexpr char16_t kUserCodeLibrary[] = u"UserCode";
inline constexpr char16_t kPluginUiLibrary[] = u"PluginUI";

// StartCallLog - from now on the library appends one line per call to its log (an empty log
// replaces an earlier one). Lines name the call and its numbers and sizes, never secret values.
bool StartCallLog(std::u16string_view library);
// CallLog - the lines logged since StartCallLog (none before it).
std::vector<std::string> CallLog(std::u16string_view library);
// The lines of the log that begin with prefix.
std::vector<std::string> CallLogLines(std::u16string_view library, std::string_view prefix);

// RemoveSystemLibrary - deletes a library file from the system directory (C:\Windows\System32),
// as a machine without the maker's software; true when it is gone.
bool RemoveSystemLibrary(std::u16string_view fileName);

}  // namespace hlcs::standin::test
