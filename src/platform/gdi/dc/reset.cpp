// ResetDCW on a printer DC: the DC's device made again from a new DEVMODE between pages, the running job carried
// from the old device to the new one by the library's DrvResetPDEV.
#include <string>
#include <vector>

#include "gdi/dc/dc.h"
#include "win/kernel.h"
#include "win/reset_dc.h"
#include "win/spooler.h"

using namespace hlcs::gdi;

namespace {

// The smallest DEVMODEW an application may hand in: the fields up to and with dmFields.
constexpr WORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The port of the printer a handle names, as the device was enabled with it.
std::u16string PortOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return u"";
  std::vector<uint64_t> buf((needed + 7) / 8);
  if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)) return u"";
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  return pi->pPortName ? pi->pPortName : u"";
}

HDC Reset(HDC hdc, const DEVMODEW* pdm) {
  auto dc = FindDc(hdc);
  if (!dc) return nullptr;
  Pdev* old = dc->pdev();
  if (!old) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A new DEVMODE takes effect between pages only.
  if (!pdm || pdm->dmSize < kMinDevmodeSize || pdm->dmSize > sizeof(DEVMODEW) || dc->inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Device& d = *dc->device;
  if (SendDocumentEvent(d.events, hdc, DOCUMENTEVENT_RESETDCPRE) == DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return nullptr;
  }
  const BYTE* b = reinterpret_cast<const BYTE*>(pdm);
  std::vector<BYTE> devmode(b, b + size_t(pdm->dmSize) + pdm->dmDriverExtra);
  // The new device works on the same printer handle: the spooler job of the document stays on it.
  auto fresh = EnablePdev(old->lib, old->deviceName, PortOf(old->printer), old->printer, std::move(devmode));
  if (!fresh) return nullptr;  // the old device stays
  auto reset = old->Hook<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  if (reset && !reset(old->dhpdev, fresh->dhpdev)) {
    fresh->printer = nullptr;  // the handle stays the old device's
    fresh.reset();
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  old->printer = nullptr;  // the new device owns the handle now
  d.pdev = std::move(fresh);  // the old device is disabled here
  Pdev& dev = *d.pdev;
  d.surface = dev.surface;
  d.palette = dev.palette;
  d.logPixelsX = LONG(dev.gdi.ulLogPixelsX) > 0 ? int(dev.gdi.ulLogPixelsX) : 600;
  d.logPixelsY = LONG(dev.gdi.ulLogPixelsY) > 0 ? int(dev.gdi.ulLogPixelsY) : d.logPixelsX;
  d.page = SIZEL{0, 0};
  if (d.surface->banding && LONG(dev.gdi.ulHorzRes) > 0 && LONG(dev.gdi.ulVertRes) > 0)
    d.page = SIZEL{LONG(dev.gdi.ulHorzRes), LONG(dev.gdi.ulVertRes)};
  d.printer = dev.printer;
  // Fonts realised for the old device are realised again for the new one.
  dc->realized.reset();
  dc->realizedFor = nullptr;
  dc->recentFonts.clear();
  // Within a document the new device's surface starts the running job again: the library knows the job by its
  // id and takes it over as carried by DrvResetPDEV. A refusal fails the document's later pages.
  if (dc->inDoc) {
    auto start = dev.Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    std::u16string name = dc->docName;
    if (start && !start(dev.Surface(), name.data(), dc->jobId)) dc->failed = true;
  }
  SendDocumentEvent(d.events, hdc, DOCUMENTEVENT_RESETDCPOST);
  return hdc;
}

}  // namespace

HLCSAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm) {
  try {
    return Reset(hdc, pdm);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}
