// Print notification support from the print-notification library, loaded and freed within one call.
#include "storage/print_notification.h"

#include "base/ansi_text.h"
#include "base/memory.h"
#include "notification_abi.h"
#include "record/access.h"
#include "storage/identity.h"
#include "storage/loaded_library.h"
#include "storage/paths.h"
#include "win/windows.h"

namespace hlcs::core {

void LoadPrintNotificationSupport(SettingsSession* s, uint32_t flags) {
  if (!s || !s->record) return;
  // Clears only the two support settings; the on/off settings keep their values on this path.
  auto unsupported = [s] {
    SetSetting(s, Setting::pdmSupportFunc2SelectJobComplete, 0);
    SetSetting(s, Setting::pdmSupportFunc2SelectJobErr, 0);
  };
  auto* name = static_cast<char*>(AllocZero(kPathChars));
  if (!name) return unsupported();
  char16_t path[kPathChars];
  SystemDirFile(path, kPathChars, kPrintNotificationLibraryFile);
  // The library stays loaded until this object leaves scope at the return, so both entry points
  // are valid for the calls below and must not be kept longer.
  LoadedLibrary library(path);
  auto capability = library.Entry<PFN_TMGetPrintNotificationCapability>(kPrintNotificationCapabilityExport);
  auto value = library.Entry<PFN_TMGetPrintNotificationValue>(kPrintNotificationValueExport);
  // One byte less than the zero-filled block is offered, so its last byte remains as the
  // terminator.
  WideToAnsi(GetPrinterName(s), name, static_cast<int>(kPathChars) - 1);
  DWORD supported = 0;
  // Both entries are required, even when only support is asked for. They are tested before the
  // call, and an answer other than 0 counts as failure.
  if (!capability || !value || capability(name, &supported) != 0) {
    FreeMem(name);
    return unsupported();
  }
  SetSetting(s, Setting::pdmSupportFunc2SelectJobComplete, (supported & kPrintNotificationJobComplete) ? 1 : 0);
  SetSetting(s, Setting::pdmSupportFunc2SelectJobErr, (supported & kPrintNotificationJobError) ? 1 : 0);
  DWORD on = 0;
  // A failure here leaves the support settings just written in place.
  if (!(flags & kNotificationSupportOnly) && value(name, &on) == 0) {
    SetSetting(s, Setting::pdmFunc2SelectJobComplete, (on & kPrintNotificationJobComplete) ? 1 : 0);
    SetSetting(s, Setting::pdmFunc2SelectJobErr, (on & kPrintNotificationJobError) ? 1 : 0);
  }
  FreeMem(name);
}

}  // namespace hlcs::core
