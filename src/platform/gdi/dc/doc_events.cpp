// The document events of a printer DC, sent to the printer's configuration library.
#include "gdi/dc/doc_events.h"

#include <string>

#include "win/windows.h"

namespace hlcs::gdi {

// Loads a printer's configuration library, looks up its DrvDocumentEvent and opens a printer
// handle, then passes events to that entry point while the object lives. Open yields an object
// only when both the entry and the handle were obtained, so Send uses them unchecked;
// SendDocumentEvent covers a printer without events.
std::shared_ptr<DocumentEvents> DocumentEvents::Open(std::u16string_view printerName,
                                                     std::u16string_view configFile) {
  if (printerName.empty() || configFile.empty()) return nullptr;
  std::shared_ptr<DocumentEvents> events(new DocumentEvents);
  std::u16string path(configFile), name(printerName);
  DWORD err = GetLastError();
  events->module_ = LoadLibraryW(path.c_str());
  if (events->module_)
    events->entry_ = reinterpret_cast<void*>(GetProcAddress(events->module_, "DrvDocumentEvent"));
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (events->entry_ && !OpenPrinterW(name.data(), &events->printer_, &defaults)) events->printer_ = nullptr;
  // A printer without events prints as well: the caller's last error stays as it was.
  SetLastError(err);
  // Returning null drops the last reference, so the destructor releases whichever of the printer
  // handle and the module was obtained.
  if (!events->entry_ || !events->printer_) return nullptr;
  return events;
}

DocumentEvents::~DocumentEvents() {
  if (printer_) ClosePrinter(printer_);
  if (module_) FreeLibrary(module_);
}

int DocumentEvents::Send(HDC dc, int event, ULONG inSize, void* in, ULONG outSize, void* out) {
  auto fn = reinterpret_cast<PFN_DrvDocumentEvent>(entry_);
  // The library may change the last error during the call, so it is saved here and put back even
  // after an exception.
  DWORD err = GetLastError();
  int r = DOCUMENTEVENT_UNSUPPORTED;
  try {
    r = fn(printer_, dc, event, inSize, in, outSize, out);
  } catch (...) {
    r = DOCUMENTEVENT_UNSUPPORTED;
  }
  SetLastError(err);
  return r == DOCUMENTEVENT_SUCCESS || r == DOCUMENTEVENT_FAILURE ? r : DOCUMENTEVENT_UNSUPPORTED;
}

int SendDocumentEvent(const std::shared_ptr<DocumentEvents>& events, HDC dc, int event, ULONG inSize, void* in) {
  return events ? events->Send(dc, event, inSize, in) : DOCUMENTEVENT_UNSUPPORTED;
}

}  // namespace hlcs::gdi
