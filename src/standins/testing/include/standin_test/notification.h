// Test interface of the print-notification stand-in (TMPNInf.dll): what it answers for a printer.
#pragma once

#include <string_view>

#include "win/types.h"

namespace hlcs::standin::test {

// A printer the library serves: the flag words of its two calls (kPrintNotification... bits),
// or the error code a call answers instead (0: none).
struct NotificationPrinter {
  DWORD capability = 0;
  DWORD value = 0;
  DWORD capabilityError = 0;
  DWORD valueError = 0;
};

// ScriptNotificationPrinter - the library serves the printer with these answers from now on.
bool ScriptNotificationPrinter(std::u16string_view printer, const NotificationPrinter& answers);
// ForgetNotificationPrinter - the library no longer serves the printer (both calls fail).
bool ForgetNotificationPrinter(std::u16string_view printer);

}  // namespace hlcs::standin::test
