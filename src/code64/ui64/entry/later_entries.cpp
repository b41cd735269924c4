// The document-event, upgrade and printer-event workers (the job check is in job_check.cpp).
#include "entry/later_entries.h"

#include "entry/entry_steps.h"
#include "entry/ui_strings.h"

namespace hlcs::ui {

namespace {
constexpr int kEventCreateDc = 1, kEventCreateDcPost = 2, kEventStartDoc = 5, kEventStartPage = 6,
              kEventStartDocPost = 13;
constexpr INT kUnsupported = 0, kSuccess = 1;
}  // namespace

// Document events, judged by the low 16 bits of the code: the start of a document and of a page run the entry
// and exit steps (the document goes on whatever the first-use check answers); the start of a document also
// hands the graphics library its job texts. The job-code credential update that could follow is switched off
// by a library option that nothing sets, so it is left out.
INT DoDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG, void*, ULONG, void*) {
  switch (event & 0xffff) {
    case kEventCreateDc:
    case kEventCreateDcPost:
    case kEventStartDocPost: return kSuccess;
    case kEventStartDoc: {
      EntrySteps entry(printer);
      entry.EnsureInitialized(1);
      SendUiStringsToGraphics(printer, dc);
      return kSuccess;
    }
    case kEventStartPage: {
      EntrySteps entry(printer);
      entry.EnsureInitialized(1);
      return kSuccess;
    }
    default: return kUnsupported;
  }
}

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
