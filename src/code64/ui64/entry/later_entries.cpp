// The document-event, job-check, upgrade and printer-event workers, as far as the sheets need them now.
#include "entry/later_entries.h"

#include "entry/entry_steps.h"

namespace hlcs::ui {

namespace {
constexpr int kEventCreateDc = 1, kEventCreateDcPost = 2, kEventStartDoc = 5, kEventStartPage = 6,
              kEventStartDocPost = 13;
constexpr INT kUnsupported = 0;
}  // namespace

// Document events: the start of a document and of a page run the entry and exit steps.
// TODO: the job texts for the graphics library (escape 122) come with the document events.
INT DoDocumentEvent(HANDLE printer, HDC, INT event, ULONG, void*, ULONG, void*) {
  switch (event & 0xffff) {
    case kEventCreateDc:
    case kEventCreateDcPost:
    case kEventStartDocPost: return 1;
    case kEventStartDoc:
    case kEventStartPage: {
      EntrySteps entry(printer);
      entry.EnsureInitialized(1);
      return 1;
    }
    default: return kUnsupported;
  }
}

// TODO: the job check and the form matching come with the job check and forms; every job is accepted.
BOOL DoQueryPrintEx(void*) { return TRUE; }

// TODO: the driver upgrade's printer-data values come with the printer upgrade and printer events.
BOOL DoUpgradePrinter(DWORD level, void*) {
  if (level != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// TODO: connections and printer initialisation and deletion come with the printer upgrade and printer events.
BOOL DoPrinterEvent(LPWSTR, INT, DWORD, LPARAM) { return TRUE; }

}  // namespace hlcs::ui
