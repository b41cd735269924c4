// Stand-in of the print-notification library: answers per printer from its script in the system root.
#include <cstring>
#include <string>
#include <type_traits>

#include "notification_abi.h"
#include "notification_script.h"
#include "standin_common.h"

namespace hlcs::standin::notification {
namespace {

// MAX_PATH counts the closing zero, so 259 bytes remain for the name.
constexpr size_t kMaxNameBytes = MAX_PATH - 1;

// Answer - one of the two calls: the flags of key from the printer's script.
DWORD Answer(const char* call, LPCSTR printerName, LPDWORD flags, const char* key) {
  // Bad arguments return here and below without a log line; calls that get as far as the script
  // are logged.
  if (!flags) return ERROR_INVALID_PARAMETER;
  *flags = 0;
  // Looks at no more than 260 bytes: a name of 259 passes, while 260 means too long or without a
  // zero. A null name counts as empty.
  size_t length = printerName ? strnlen(printerName, kMaxNameBytes + 1) : 0;
  if (length == 0 || length > kMaxNameBytes) return ERROR_INVALID_PARAMETER;
  std::u16string printer = AnsiToWide(std::string_view(printerName, length));
  KeyFile script;
  DWORD rc = ERROR_SUCCESS;
  if (printer.empty() || !script.Load(EntryFilePath(kLibrary, kPrinters, printer)))
    rc = ERROR_INVALID_PRINTER_NAME;
  else if (uint32_t code = script.Number(kErrorsSection, key, 0))
    rc = code;
  else
    *flags = script.Number(kFlagsSection, key, 0);
  LogCall(kLibrary, std::string(call) + " " + WideToUtf8(printer) + " -> " + std::to_string(rc));
  return rc;
}

}  // namespace
}  // namespace hlcs::standin::notification

using namespace hlcs::standin;

HLCS_EXPORT DWORD WINAPI TMGetPrintNotificationCapability(LPCSTR printerName, LPDWORD flags) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&] {
    // The key picks the entry in both the flags and the errors section, so the two exports can be
    // scripted to fail independently.
    return notification::Answer(kPrintNotificationCapabilityExport, printerName, flags, notification::kCapabilityKey);
  });
}

HLCS_EXPORT DWORD WINAPI TMGetPrintNotificationValue(LPCSTR printerName, LPDWORD flags) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&] {
    return notification::Answer(kPrintNotificationValueExport, printerName, flags, notification::kValueKey);
  });
}

// Ties each export to the pointer type its callers use, so a mismatch fails at build time.
static_assert(std::is_same_v<decltype(&TMGetPrintNotificationCapability), PFN_TMGetPrintNotificationCapability>);
static_assert(std::is_same_v<decltype(&TMGetPrintNotificationValue), PFN_TMGetPrintNotificationValue>);
