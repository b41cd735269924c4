// The document events of a printer DC: the printer's configuration library loaded in the application's
// process and its DrvDocumentEvent called around the DC's life, as the DC API does before and after each call.
#pragma once

#include <memory>
#include <string_view>

#include "win/types.h"
#include "win/winddiui.h"

namespace hlcs::gdi {

class DocumentEvents {
 public:
  // The events of a printer: its configuration library (DRIVER_INFO_2's pConfigFile) and a printer handle of
  // their own. Null when the library or its DrvDocumentEvent cannot be had: the DC then sends no events.
  static std::shared_ptr<DocumentEvents> Open(std::u16string_view printerName, std::u16string_view configFile);
  ~DocumentEvents();
  DocumentEvents(const DocumentEvents&) = delete;
  DocumentEvents& operator=(const DocumentEvents&) = delete;

  // Send - the library's answer to one event (DOCUMENTEVENT_SUCCESS, _UNSUPPORTED or _FAILURE); a
  // library that throws or answers something else counts as unsupported.
  int Send(HDC dc, int event, ULONG inSize = 0, void* in = nullptr, ULONG outSize = 0, void* out = nullptr);

 private:
  DocumentEvents() = default;
  HMODULE module_ = nullptr;
  HANDLE printer_ = nullptr;
  void* entry_ = nullptr;
};

// SendDocumentEvent - the event to the DC's printer, when it has events; DOCUMENTEVENT_UNSUPPORTED when not.
int SendDocumentEvent(const std::shared_ptr<DocumentEvents>& events, HDC dc, int event, ULONG inSize = 0,
                      void* in = nullptr);

}  // namespace hlcs::gdi
