// Test interface of the print-notification stand-in: writes and removes a printer's script.
#include "standin_test/notification.h"

#include <string_view>

#include "standin_test/call_log.h"
#include "notification/notification_script.h"
#include "standin_common.h"

namespace hlcs::standin::test {

// Keeps one key file per printer: scripting writes its flags and errors, forgetting removes the
// file. Both build the path from the same folder, group and printer name, so they must change
// together.
static_assert(std::u16string_view(kNotificationLibrary) == notification::kLibrary, "one folder name");

bool ScriptNotificationPrinter(std::u16string_view printer, const NotificationPrinter& answers) {
  using namespace notification;
  KeyFileWriter w;
  w.Section(kFlagsSection).Number(kCapabilityKey, answers.capability).Number(kValueKey, answers.value);
  // The same two keys serve both sections; only the section tells an error from flags.
  w.Section(kErrorsSection).Number(kCapabilityKey, answers.capabilityError).Number(kValueKey, answers.valueError);
  return WriteWholeFile(EntryFilePath(kLibrary, kPrinters, printer), w.Text());
}

bool ForgetNotificationPrinter(std::u16string_view printer) {
  return RemoveFile(EntryFilePath(notification::kLibrary, notification::kPrinters, printer));
}

}  // namespace hlcs::standin::test
