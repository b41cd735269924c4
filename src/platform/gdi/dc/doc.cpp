// Documents and pages of a printer DC: the spooler job and the document, page and escape hooks in the
// order Windows calls them.
#include <cstring>

#include "gdi/dc/dc.h"
#include "win/kernel.h"
#include "win/spooler.h"

using namespace hlcs::gdi;

namespace {

// DrvEndDoc flag of an aborted document.
constexpr FLONG kEndDocAbort = 1;

template <class F>
int WithPrinterDc(HDC hdc, F body) {
  auto dc = FindDc(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->pdev() || dc->infoOnly) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  try {
    return body(*dc, *dc->pdev());
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return SP_ERROR;
  }
}

// The DC's document event; its answer.
int Event(DcObj& dc, HDC hdc, int event, ULONG inSize = 0, void* in = nullptr) {
  return dc.device ? SendDocumentEvent(dc.device->events, hdc, event, inSize, in) : DOCUMENTEVENT_UNSUPPORTED;
}

// Ends the document at the device and drops the spooler job: the port keeps what it had.
void Abort(DcObj& dc, Pdev& dev) {
  if (auto end = dev.Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc)) end(dev.Surface(), kEndDocAbort);
  AbortPrinter(dev.printer);
  dev.journal.Clear();
  dc.inDoc = dc.inPage = false;
  dc.failed = false;
  dc.jobId = 0;
}

// A banding surface gets its page band by band: DrvStartBanding gives the first band's origin, the
// page's journal is played into the band, DrvNextBand takes it and gives the next origin, until
// (-1, -1). The device sends the page itself on its last band.
BOOL SendBands(Pdev& dev) {
  struct Replay {
    Pdev& dev;
    explicit Replay(Pdev& d) : dev(d) { dev.replaying = true; }
    ~Replay() {
      dev.replaying = false;
      dev.journal.Clear();
    }
  } replay(dev);
  auto start = dev.Hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
  auto next = dev.Hook<PFN_DrvNextBand>(INDEX_DrvNextBand);
  if (!start || !next) return FALSE;
  POINTL origin{0, 0};
  if (!start(dev.Surface(), &origin)) return FALSE;
  // A band loop that never ends is a device fault; the page has at most this many bands.
  for (int bands = 0; bands < 1 << 20; ++bands) {
    if (!dev.journal.Play(dev, dev.Surface(), origin)) return FALSE;
    if (!next(dev.Surface(), &origin)) return FALSE;
    if (origin.x == -1 && origin.y == -1) return TRUE;
  }
  return FALSE;
}

}  // namespace

HLCSAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* di) {
  return WithPrinterDc(hdc, [&](DcObj& dc, Pdev& dev) -> int {
    if (dc.inDoc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    // The configuration library hears of the document first; its escapes reach the device before DrvStartDoc.
    if (Event(dc, hdc, DOCUMENTEVENT_STARTDOC) == DOCUMENTEVENT_FAILURE) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    std::u16string name = di && di->lpszDocName ? di->lpszDocName : u"";
    std::u16string datatype = u"RAW";
    DOC_INFO_1W doc{name.data(), nullptr, datatype.data()};
    DWORD job = StartDocPrinterW(dev.printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job) return SP_ERROR;
    dc.jobId = job;
    dc.docName = name;
    dc.inDoc = true;
    dc.failed = false;
    auto start = dev.Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    SetLastError(ERROR_SUCCESS);
    if (start && !start(dev.Surface(), name.data(), job)) {
      DWORD err = GetLastError();
      AbortPrinter(dev.printer);
      dc.inDoc = false;
      dc.jobId = 0;
      SetLastError(err ? err : ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    Event(dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
    return int(job);
  });
}

HLCSAPI int WINAPI StartPage(HDC hdc) {
  return WithPrinterDc(hdc, [&](DcObj& dc, Pdev& dev) -> int {
    if (!dc.inDoc || dc.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    if (Event(dc, hdc, DOCUMENTEVENT_STARTPAGE) == DOCUMENTEVENT_FAILURE) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    if (!StartPagePrinter(dev.printer)) return SP_ERROR;
    // Each page starts from the DC's default state, as a printer DC is reset between pages.
    dc.st.cur = POINT{0, 0};
    dev.journal.Clear();
    auto start = dev.Hook<PFN_DrvStartPage>(INDEX_DrvStartPage);
    SetLastError(ERROR_SUCCESS);
    if (start && !start(dev.Surface())) {
      dc.failed = true;
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    dc.inPage = true;
    return 1;
  });
}

HLCSAPI int WINAPI EndPage(HDC hdc) {
  return WithPrinterDc(hdc, [&](DcObj& dc, Pdev& dev) -> int {
    if (!dc.inPage) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    Event(dc, hdc, DOCUMENTEVENT_ENDPAGE);
    dc.inPage = false;
    SetLastError(ERROR_SUCCESS);
    BOOL ok;
    if (dev.surface && dev.surface->banding) ok = SendBands(dev);
    else if (auto send = dev.Hook<PFN_DrvSendPage>(INDEX_DrvSendPage)) ok = send(dev.Surface());
    else ok = TRUE;
    if (!ok) {
      dc.failed = true;
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_PRINT_CANCELLED);
      EndPagePrinter(dev.printer);
      return SP_ERROR;
    }
    return EndPagePrinter(dev.printer) ? 1 : SP_ERROR;
  });
}

HLCSAPI int WINAPI EndDoc(HDC hdc) {
  return WithPrinterDc(hdc, [&](DcObj& dc, Pdev& dev) -> int {
    if (!dc.inDoc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    if (dc.inPage) EndPage(hdc);
    Event(dc, hdc, DOCUMENTEVENT_ENDDOC);
    // A document whose device failed is aborted: nothing of it reaches the port.
    if (dc.failed) {
      Abort(dc, dev);
      SetLastError(ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    auto end = dev.Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    SetLastError(ERROR_SUCCESS);
    if (end && !end(dev.Surface(), 0)) {
      DWORD err = GetLastError();
      AbortPrinter(dev.printer);
      dc.inDoc = false;
      dc.jobId = 0;
      SetLastError(err ? err : ERROR_PRINT_CANCELLED);
      return SP_ERROR;
    }
    dc.inDoc = false;
    dc.jobId = 0;
    int r = EndDocPrinter(dev.printer) ? 1 : SP_ERROR;
    if (r > 0) Event(dc, hdc, DOCUMENTEVENT_ENDDOCPOST);
    return r;
  });
}

HLCSAPI int WINAPI AbortDoc(HDC hdc) {
  return WithPrinterDc(hdc, [&](DcObj& dc, Pdev& dev) -> int {
    if (!dc.inDoc) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    Event(dc, hdc, DOCUMENTEVENT_ABORTDOC);
    Abort(dc, dev);
    return 1;
  });
}

HLCSAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  auto dc = FindDc(hdc);
  if (!dc) return 0;
  Pdev* dev = dc->pdev();
  if (!dev || cjInput < 0 || cjOutput < 0 || (cjInput && !lpInData) || (cjOutput && !lpOutData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto escape = dev->Hook<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!escape) return 0;
  ULONG r = escape(dev->Surface(), ULONG(iEscape), ULONG(cjInput), const_cast<LPSTR>(lpInData), ULONG(cjOutput),
                   lpOutData);
  return int(r);
}
