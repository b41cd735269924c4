// Device contexts: creation for a printer, capabilities, saved states, attributes and coordinate transforms.
#include "gdi/dc/dc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "win/kernel.h"
#include "win/spooler.h"

namespace hlcs::gdi {

// Holds the state of a device context and answers the GDI calls that create, query, save and
// change it, along with the matrix arithmetic behind its coordinates. A handle is looked up to a
// DcObj through WithDc or FindDc, and the setters write into its DcState, which SaveDC copies onto
// a stack and RestoreDC copies back. Coordinates run through Xform: world transform, then page
// transform, then playBase; the conversion calls build that matrix from the state each time, so a
// setter has nothing to recompute. Printer DCs and surface DCs share this state and differ in
// their Device: a printer's has a PDEV that supplies its capabilities, a surface's has none.
Matrix Matrix::Then(const Matrix& o) const {
  Matrix r;
  r.m11 = m11 * o.m11 + m12 * o.m21;
  r.m12 = m11 * o.m12 + m12 * o.m22;
  r.m21 = m21 * o.m11 + m22 * o.m21;
  r.m22 = m21 * o.m12 + m22 * o.m22;
  r.dx = dx * o.m11 + dy * o.m21 + o.dx;
  r.dy = dx * o.m12 + dy * o.m22 + o.dy;
  return r;
}

// Inverts the linear part by its determinant, then sends the negated offset through it: x * 2 + 10
// gives m11 0.5 and dx -5. Out must be another matrix than this one, as m11 is read again after
// out.m11 is written. On false, out is untouched.
bool Matrix::Invert(Matrix& out) const {
  double det = m11 * m22 - m12 * m21;
  if (det == 0 || !std::isfinite(det)) return false;
  out.m11 = m22 / det;
  out.m12 = -m12 / det;
  out.m21 = -m21 / det;
  out.m22 = m11 / det;
  out.dx = -(dx * out.m11 + dy * out.m21);
  out.dy = -(dx * out.m12 + dy * out.m22);
  return true;
}

bool Matrix::Finite() const {
  return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) && std::isfinite(dx) &&
         std::isfinite(dy);
}

// Builds the page map so that windowOrg lands on viewportOrg: with window origin 10, viewport
// origin 50 and a scale of 2, dx is 50 - 20 = 30, and logical 10 gives 50. The window extents must
// not be zero; the setters refuse that. In GM_COMPATIBLE the stored world matrix is skipped but
// kept.
Matrix DcObj::Xform() const {
  Matrix page;
  page.m11 = double(st.viewportExt.cx) / st.windowExt.cx;
  page.m22 = double(st.viewportExt.cy) / st.windowExt.cy;
  page.dx = st.viewportOrg.x - st.windowOrg.x * page.m11;
  page.dy = st.viewportOrg.y - st.windowOrg.y * page.m22;
  Matrix m = st.graphicsMode == GM_ADVANCED ? st.world.Then(page) : page;
  return m.Then(st.playBase);
}

// Device position in sixteenths of a pixel, so 10.5 becomes 168. The clamp comes after the
// multiplication and keeps the result inside 32 bits.
POINTFIX DcObj::ToFix(double x, double y) const {
  double ox, oy;
  ToDevice(x, y, ox, oy);
  auto fix = [](double v) { return FIX(std::lround(std::clamp(v * 16.0, -2.0e9, 2.0e9))); };
  return POINTFIX{fix(ox), fix(oy)};
}

RECTL DcObj::ToDeviceRect(LONG l, LONG t, LONG r, LONG b) const {
  double x0, y0, x1, y1;
  ToDevice(l, t, x0, y0);
  ToDevice(r, b, x1, y1);
  auto px = [](double v) { return LONG(std::lround(std::clamp(v, -1.0e9, 1.0e9))); };
  // A negative extent flips an axis, so the mapped corners can arrive in either order; min and max
  // put them back as left-top and right-bottom.
  return RECTL{px(std::min(x0, x1)), px(std::min(y0, y1)), px(std::max(x0, x1)), px(std::max(y0, y1))};
}

void NewClipUniq(DcState& st) {
  // One counter serves the DCs of the whole process, and it is atomic because threads may work on
  // different DCs at once. It starts at 1, which sets a numbered clip apart from the 0 of a fresh
  // DcState.
  static std::atomic<ULONG> next{1};
  st.clipUniq = next++;
}

void ResetState(DcState& st) {
  // The base mapping and the fixed clip are copied out first, because assigning a fresh DcState
  // wipes them. Both survive the reset, and the clip starts again as the fixed one.
  Matrix base = st.playBase;
  std::optional<Region> meta = st.metaClip;
  st = DcState{};
  st.playBase = base;
  st.metaClip = meta;
  st.clip = meta;
  st.hpen = GetStockObject(BLACK_PEN);
  st.hbrush = GetStockObject(WHITE_BRUSH);
  st.hfont = GetStockObject(DEVICE_DEFAULT_FONT);
  // Each handle and its object pointer are set as a pair: the handle is what the application gets
  // back, the pointer is what keeps the object alive.
  st.pen = Find<PenObj>(st.hpen);
  st.brush = Find<BrushObj>(st.hbrush);
  st.font = Find<FontObj>(st.hfont);
  NewClipUniq(st);
}

std::shared_ptr<DcObj> FindDc(HDC hdc) {
  // The lookup casts to DcObj, so a valid handle of another kind, such as a pen's, fails just as
  // an unknown one does.
  auto dc = Find<DcObj>(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// Makes a memory DC without a PDEV, which is how the rest of the code tells it from a printer's. A
// null surface gives a null handle and sets no last error.
HDC NewSurfaceDc(std::shared_ptr<EngSurface> surface, int logPixels) {
  if (!surface) return nullptr;
  auto dc = std::make_shared<DcObj>();
  dc->type = OBJ_MEMDC;
  dc->device = std::make_shared<Device>();
  dc->device->surface = std::move(surface);
  dc->device->logPixelsX = dc->device->logPixelsY = logPixels;
  ResetState(dc->st);
  return static_cast<HDC>(AddObject(dc));
}

bool FrameSurfaceDc(HDC hdc, POINT origin, const Region& visible) {
  auto dc = Find<DcObj>(hdc);
  // A printer DC or one without a surface is refused before anything is changed.
  if (!dc || dc->pdev() || !dc->device->surface) return false;
  // The frame is the base every playback and reset starts from: a translation and a clip that stays.
  dc->type = OBJ_DC;
  dc->st.playBase = Matrix{1, 0, 0, 1, double(origin.x), double(origin.y)};
  dc->st.metaClip = visible;
  // The clip is replaced at once, since metaClip on its own reaches st.clip at the next
  // ResetState. States saved from here on carry both copies.
  dc->st.clip = visible;
  NewClipUniq(dc->st);
  return true;
}

HBRUSH NewStockBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->type = OBJ_BRUSH;
  // Keeps the 24 colour bits and drops the flag byte of the COLORREF.
  b->color = color & 0xFFFFFF;
  b->stock = true;
  return static_cast<HBRUSH>(AddObject(b));
}

namespace {

// The printer's answer at a level through the two-call size pattern, 8-byte aligned.
std::vector<uint64_t> PrinterInfo(HANDLE h, DWORD level, bool driver) {
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail; its one useful result is the size in
  // needed. A size still 0 means the query itself failed, and the caller sees an empty vector.
  if (driver) GetPrinterDriverW(h, nullptr, level, nullptr, 0, &needed);
  else GetPrinterW(h, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  // Rounds up to whole 8-byte words: 100 bytes take 13 words. The strings and DEVMODE the
  // structure points to lie in this same buffer, so it must outlive every pointer read from it.
  std::vector<uint64_t> buf((needed + 7) / 8);
  BOOL ok = driver ? GetPrinterDriverW(h, nullptr, level, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed)
                   : GetPrinterW(h, level, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed);
  if (!ok) return {};
  return buf;
}

// A 256-colour display: its hardware palette and the static colours the system keeps in it.
constexpr int kPaletteDisplayEntries = 256;
constexpr int kPaletteDisplayStaticColours = 20;
// The smallest DEVMODEW an application may hand in: the fields up to and with dmFields.
constexpr WORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
// How many states a DC keeps saved, and how much memory they may hold with their clip regions: a save beyond
// either fails with ERROR_NOT_ENOUGH_QUOTA.
constexpr size_t kMaxSavedStates = 1024;
constexpr size_t kMaxSavedBytes = size_t(256) << 20;

// The memory a saved state holds.
size_t StateBytes(const DcState& st) {
  constexpr size_t kRectBytes = sizeof(RECTL);
  // A region is counted by its rectangles, 16 bytes each, so a clip of 1000 adds 16,000 bytes.
  // Pens, brushes and fonts are shared with the DC and are not counted.
  return sizeof st + kRectBytes * ((st.clip ? st.clip->RectCount() : 0) + (st.metaClip ? st.metaClip->RectCount() : 0));
}

// Opens the printer, reads its settings and driver, announces the DC to the document events, loads
// and enables the graphics library, and only then builds the DC. Until EnablePdev succeeds the
// spooler handle belongs to this function, so failures after OpenPrinterW leave through fail.
HDC CreatePrinterDc(LPCWSTR device, const DEVMODEW* pdm, bool infoOnly) {
  if (!device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The declared size bounds the copy made below: it must reach through dmFields and may not
  // exceed the structure this code is built with.
  if (pdm && (pdm->dmSize < kMinDevmodeSize || pdm->dmSize > sizeof(DEVMODEW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE h = nullptr;
  // OpenPrinterW takes a writable string, so it gets a copy instead of the caller's constant one.
  std::u16string name(device);
  // The application's DEVMODE goes with the handle: the spooler's jobs of this DC carry it.
  PRINTER_DEFAULTSW defaults{nullptr, const_cast<DEVMODEW*>(pdm), PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &h, &defaults)) return nullptr;
  // The error is set after the handle is closed, so closing cannot overwrite it. An err of 0 means
  // the step that failed has already left its own last error.
  auto fail = [&](DWORD err) -> HDC {
    if (h) ClosePrinter(h);
    if (err) SetLastError(err);
    return nullptr;
  };
  auto info2 = PrinterInfo(h, 2, false);
  auto driver2 = PrinterInfo(h, 2, true);
  if (info2.empty() || driver2.empty()) return fail(0);
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info2.data());
  auto* di = reinterpret_cast<DRIVER_INFO_2W*>(driver2.data());
  // The DEVMODE handed to the library: the caller's within its declared extent, else the user's default settings
  // where the user has set them, else the printer's.
  auto info9 = pdm ? std::vector<uint64_t>() : PrinterInfo(h, 9, false);
  // The level 9 structure can be there with a null pDevMode, in which case the printer's own
  // default is taken.
  const DEVMODEW* user = info9.empty() ? nullptr : reinterpret_cast<PRINTER_INFO_9W*>(info9.data())->pDevMode;
  std::vector<BYTE> devmode;
  const DEVMODEW* from = pdm ? pdm : user ? user : pi->pDevMode;
  if (from) {
    const BYTE* b = reinterpret_cast<const BYTE*>(from);
    // The driver's private data follows the public part, so both lengths are copied: a dmSize of
    // 220 with a dmDriverExtra of 1000 makes 1220 bytes. Without any source the vector stays
    // empty.
    devmode.assign(b, b + size_t(from->dmSize) + from->dmDriverExtra);
  }
  if (!di->pDriverPath || !*di->pDriverPath) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  auto events = DocumentEvents::Open(pi->pPrinterName ? std::u16string_view(pi->pPrinterName) : std::u16string_view(name),
                                     di->pConfigFile ? std::u16string_view(di->pConfigFile) : std::u16string_view());
  // Sent before the library is loaded and with a null DC, as none exists yet.
  // DOCUMENTEVENT_FAILURE is the one answer that stops the creation.
  if (SendDocumentEvent(events, nullptr, DOCUMENTEVENT_CREATEDCPRE) == DOCUMENTEVENT_FAILURE)
    return fail(ERROR_PRINT_CANCELLED);
  auto lib = LoadDriverLib(di->pDriverPath);
  if (!lib) return fail(0);
  std::u16string port = pi->pPortName ? pi->pPortName : u"";
  std::u16string printerName = pi->pPrinterName ? pi->pPrinterName : name;
  auto pdev = EnablePdev(std::move(lib), printerName, port, h, std::move(devmode));
  // The handle has not changed owner when enabling fails, so fail still closes it.
  if (!pdev) return fail(0);
  h = nullptr;  // the device owns it now
  auto dc = std::make_shared<DcObj>();
  dc->type = OBJ_DC;
  dc->infoOnly = infoOnly;
  dc->device = std::make_shared<Device>();
  Device& d = *dc->device;
  d.surface = pdev->surface;
  d.palette = pdev->palette;
  // The resolution is read as signed: zero or a negative value falls back to 600 across, and down
  // the page to whatever was settled for across. This keeps later divisions by it valid.
  d.logPixelsX = LONG(pdev->gdi.ulLogPixelsX) > 0 ? int(pdev->gdi.ulLogPixelsX) : 600;
  d.logPixelsY = LONG(pdev->gdi.ulLogPixelsY) > 0 ? int(pdev->gdi.ulLogPixelsY) : d.logPixelsX;
  // A banding device draws its page band by band: the DC's space is the whole printable page.
  if (d.surface->banding && LONG(pdev->gdi.ulHorzRes) > 0 && LONG(pdev->gdi.ulVertRes) > 0)
    d.page = SIZEL{LONG(pdev->gdi.ulHorzRes), LONG(pdev->gdi.ulVertRes)};
  // Everything needed from pdev is read before it is moved into the device; after the move the
  // local pointer is null.
  d.printer = pdev->printer;
  d.printerName = printerName;
  d.pdev = std::move(pdev);
  d.events = events;
  ResetState(dc->st);
  HDC hdc = static_cast<HDC>(AddObject(dc));
  // Comes after AddObject because the event carries the new handle. Its result does not affect the
  // DC.
  SendDocumentEvent(events, hdc, DOCUMENTEVENT_CREATEDCPOST);
  return hdc;
}


// The page transform's extents of a fixed mapping mode, from the device's resolution.
void FixedExtents(DcObj& dc) {
  // Logical units in one inch: a tenth of a millimetre gives 254, a hundredth gives 2540, a twip
  // 1440.
  int unitsPerInch = 0;
  bool yUp = true;
  switch (dc.st.mapMode) {
    case MM_LOMETRIC: unitsPerInch = 254; break;
    case MM_HIMETRIC: unitsPerInch = 2540; break;
    case MM_LOENGLISH: unitsPerInch = 100; break;
    case MM_HIENGLISH: unitsPerInch = 1000; break;
    case MM_TWIPS: unitsPerInch = 1440; break;
    default: yUp = false;
  }
  // MM_ISOTROPIC and MM_ANISOTROPIC fall through here with their extents untouched, so they start
  // from those of the mode before. MM_TEXT goes back to one unit per pixel.
  if (dc.st.mapMode == MM_TEXT || unitsPerInch == 0) {
    if (dc.st.mapMode == MM_TEXT) {
      dc.st.windowExt = SIZE{1, 1};
      dc.st.viewportExt = SIZE{1, 1};
    }
    return;
  }
  dc.st.windowExt = SIZE{unitsPerInch, unitsPerInch};
  // One inch of units maps to one inch of pixels, with y negated because these modes count
  // upwards. MM_LOENGLISH at 600 dpi has window 100 by 100 and viewport 600 by -600, so y = 100
  // lies 600 pixels above the origin.
  dc.st.viewportExt = SIZE{dc.device->logPixelsX, yUp ? -dc.device->logPixelsY : dc.device->logPixelsY};
}

// Keeps the two scales of MM_ISOTROPIC equal, shrinking the larger viewport extent.
void Isotropic(DcObj& dc) {
  if (dc.st.mapMode != MM_ISOTROPIC) return;
  SIZE& v = dc.st.viewportExt;
  const SIZE& w = dc.st.windowExt;
  // Compares the scales without their signs, so an axis that runs backwards is measured like any
  // other.
  double sx = std::fabs(double(v.cx) / w.cx), sy = std::fabs(double(v.cy) / w.cy);
  auto round = [](double d) { return LONG(std::lround(std::clamp(d, -2.0e9, 2.0e9))); };
  // With a window of 100 by 100 and a viewport of 300 by 200 the scales are 3 and 2, so cx becomes
  // 200. The sign test keeps the direction of the axis: a viewport cx of -300 would become -200.
  if (sx > sy) v.cx = round((v.cx < 0) == (w.cx < 0) ? sy * w.cx : -sy * w.cx);
  else if (sy > sx) v.cy = round((v.cy < 0) == (w.cy < 0) ? sx * w.cy : -sx * w.cy);
  // Rounding can bring an extent to 0: a window of 1 by 1000 with a viewport of 100 by 1 makes cx
  // 0.001. An extent of 0 would leave a transform that cannot be inverted, so 1 takes its place.
  if (v.cx == 0) v.cx = 1;
  if (v.cy == 0) v.cy = 1;
}

Matrix FromXform(const XFORM& x) { return Matrix{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }

}  // namespace
}  // namespace hlcs::gdi

using namespace hlcs::gdi;

// The driver and port arguments are ignored; the device name alone picks the printer. Exceptions
// are caught here so that none crosses the API boundary.
HLCSAPI HDC WINAPI CreateDCW(LPCWSTR, LPCWSTR lpszDevice, LPCWSTR, const DEVMODEW* pdm) {
  try {
    return CreatePrinterDc(lpszDevice, pdm, false);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Takes the same path as CreateDCW, including opening the printer and enabling its library; the DC
// is merely marked infoOnly.
HLCSAPI HDC WINAPI CreateICW(LPCWSTR, LPCWSTR lpszDevice, LPCWSTR, const DEVMODEW* pdm) {
  try {
    return CreatePrinterDc(lpszDevice, pdm, true);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI BOOL WINAPI DeleteDC(HDC hdc) {
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  // The handle is removed last because AbortDoc and the delete event both still use it. The local
  // shared pointer keeps the object valid until the function returns.
  if (dc->inDoc) AbortDoc(hdc);
  DeleteDeviceTransform(*dc);
  if (dc->device) SendDocumentEvent(dc->device->events, hdc, DOCUMENTEVENT_DELETEDC);
  RemoveObject(hdc);
  return TRUE;
}

HLCSAPI int WINAPI GetDeviceCaps(HDC hdc, int index) {
  return WithDc(hdc, 0, [&](DcObj& dc) -> int {
    Device& d = *dc.device;
    // Without a PDEV the answers come from the surface size and the resolution stored in the
    // device, and an index not listed gives 0.
    if (!d.pdev) {
      SIZEL s = d.Size();
      switch (index) {
        case TECHNOLOGY: return DT_RASDISPLAY;
        case HORZRES: return s.cx;
        case VERTRES: return s.cy;
        // Pixels to millimetres: 960 pixels at 96 dpi are 10 inches, so 254.
        case HORZSIZE: return int(std::lround(s.cx * 25.4 / d.logPixelsX));
        case VERTSIZE: return int(std::lround(s.cy * 25.4 / d.logPixelsY));
        case BITSPIXEL: return IsPaletteDisplayMachine() ? 8 : int(BitsPerPixel(d.surface->so.iBitmapFormat));
        case PLANES: return 1;
        case NUMCOLORS: return IsPaletteDisplayMachine() ? kPaletteDisplayStaticColours : -1;
        case SIZEPALETTE: return IsPaletteDisplayMachine() ? kPaletteDisplayEntries : 0;
        case LOGPIXELSX: return d.logPixelsX;
        case LOGPIXELSY: return d.logPixelsY;
        case RASTERCAPS:
          return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                 (IsPaletteDisplayMachine() ? RC_PALETTE : 0);
        case CURVECAPS: return 0x1FF;
        case LINECAPS: return 0xFE;
        case POLYGONALCAPS: return 0xFF;
        case CLIPCAPS: return CP_RECTANGLE;
        case ASPECTX: case ASPECTY: return 36;
        case ASPECTXY: return 51;
        default: return 0;
      }
    }
    const GDIINFO& g = d.pdev->gdi;
    // A size that is negative when read as signed is in micrometres, a positive one in
    // millimetres: -210000 gives 210. Negating in 64 bits keeps the lowest LONG from overflowing.
    auto size = [](ULONG v) { return LONG(v) < 0 ? int(-int64_t(LONG(v)) / 1000) : int(std::min<ULONG>(v, INT32_MAX)); };
    switch (index) {
      case DRIVERVERSION: return int(g.ulVersion);
      case TECHNOLOGY: return int(g.ulTechnology);
      case HORZSIZE: return size(g.ulHorzSize);
      case VERTSIZE: return size(g.ulVertSize);
      case HORZRES: return int(g.ulHorzRes);
      case VERTRES: return int(g.ulVertRes);
      case BITSPIXEL: return int(g.cBitsPixel);
      case PLANES: return int(g.cPlanes);
      case NUMBRUSHES: case NUMPENS: return -1;
      case NUMFONTS: return int(d.pdev->dev.cFonts);
      // Above 8 bits a pixel, the colour count is reported as -1 instead of the driver's number.
      case NUMCOLORS: return g.cBitsPixel * g.cPlanes > 8 ? -1 : int(g.ulNumColors);
      case CURVECAPS: return 0x1FF;
      case LINECAPS: return 0xFE;
      case POLYGONALCAPS: return 0xFF;
      case TEXTCAPS: return int(g.flTextCaps);
      case CLIPCAPS: return CP_RECTANGLE;
      case RASTERCAPS:
        return RC_BITBLT | RC_SCALING | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               (d.surface && d.surface->banding ? RC_BANDING : 0);
      case ASPECTX: return int(g.ulAspectX);
      case ASPECTY: return int(g.ulAspectY);
      case ASPECTXY: return int(g.ulAspectXY);
      case LOGPIXELSX: return int(g.ulLogPixelsX);
      case LOGPIXELSY: return int(g.ulLogPixelsY);
      case SIZEPALETTE: return d.palette && d.palette->mode == PAL_INDEXED ? int(g.ulNumPalReg) : 0;
      // A 32-bit pixel still reports 24.
      case COLORRES: return g.cBitsPixel >= 24 ? 24 : int(g.cBitsPixel);
      case PHYSICALWIDTH: return g.szlPhysSize.cx;
      case PHYSICALHEIGHT: return g.szlPhysSize.cy;
      case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
      case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
      case BLTALIGNMENT: return int(g.ulBltAlignment);
      default: return 0;
    }
  });
}

HLCSAPI int WINAPI SaveDC(HDC hdc) {
  return WithDc(hdc, 0, [&](DcObj& dc) {
    // The limit is checked on the total as it would be after the save, the current state counted
    // with those already stored. A refused save leaves the stack as it was.
    size_t bytes = StateBytes(dc.st);
    for (const DcState& st : dc.saved) bytes += StateBytes(st);
    if (dc.saved.size() >= kMaxSavedStates || bytes > kMaxSavedBytes) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return 0;
    }
    dc.saved.push_back(dc.st);
    // The level returned is the stack's new size, so the first save gives 1 and 0 is left to mean
    // failure.
    return int(dc.saved.size());
  });
}

HLCSAPI BOOL WINAPI RestoreDC(HDC hdc, int n) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    int count = int(dc.saved.size());
    // A negative n counts back from the newest: with three saved states -1 gives level 3 and -3
    // gives level 1, while -4 gives 0 and is refused.
    int target = n < 0 ? count + n + 1 : n;  // the level to restore: 1 is the first saved
    if (n == 0 || target < 1 || target > count) return FALSE;
    // Copied out before the resize destroys it. The restored level goes too, along with those
    // above: restoring level 2 of 3 leaves one saved state.
    dc.st = dc.saved[size_t(target - 1)];
    dc.saved.resize(size_t(target - 1));
    // The copied state brings back the number its clip had when saved; a fresh one marks the clip
    // as changed.
    NewClipUniq(dc.st);
    return TRUE;
  });
}

// Defines a setter and getter pair for one DcState field. The check is an expression over value,
// evaluated before anything is written; when it fails the field keeps its value and 0 is returned.
#define HLCS_DC_ATTR(Set, Get, T, field, check)                      \
  HLCSAPI T WINAPI Set(HDC hdc, T value) {                            \
    return WithDc(hdc, T(0), [&](DcObj& dc) -> T {                    \
      if (!(check)) {                                                 \
        SetLastError(ERROR_INVALID_PARAMETER);                        \
        return T(0);                                                  \
      }                                                               \
      T old = T(dc.st.field);                                         \
      dc.st.field = value;                                            \
      return old;                                                     \
    });                                                               \
  }                                                                   \
  HLCSAPI T WINAPI Get(HDC hdc) {                                     \
    return WithDc(hdc, T(0), [&](DcObj& dc) { return T(dc.st.field); }); \
  }

// SetTextAlign accepts any bits, and as TA_LEFT with TA_TOP is 0, a return of 0 there can also be
// the old alignment. Going back to GM_COMPATIBLE does not clear the world matrix, so it applies
// again once GM_ADVANCED is set.
HLCS_DC_ATTR(SetBkMode, GetBkMode, int, bkMode, value == TRANSPARENT || value == OPAQUE)
HLCS_DC_ATTR(SetROP2, GetROP2, int, rop2, value >= R2_BLACK && value <= R2_WHITE)
HLCS_DC_ATTR(SetPolyFillMode, GetPolyFillMode, int, polyFillMode, value == ALTERNATE || value == WINDING)
HLCS_DC_ATTR(SetTextAlign, GetTextAlign, UINT, textAlign, true)
HLCS_DC_ATTR(SetGraphicsMode, GetGraphicsMode, int, graphicsMode, value == GM_COMPATIBLE || value == GM_ADVANCED)
#undef HLCS_DC_ATTR

HLCSAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF c) {
  return WithDc(hdc, CLR_INVALID, [&](DcObj& dc) {
    COLORREF old = dc.st.textColor;
    // Dropping the top byte also means a stored colour cannot equal CLR_INVALID, so that return
    // stays a clear sign of failure.
    dc.st.textColor = c & 0x00FFFFFF;
    return old;
  });
}
HLCSAPI COLORREF WINAPI GetTextColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [&](DcObj& dc) { return dc.st.textColor; });
}
HLCSAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF c) {
  return WithDc(hdc, CLR_INVALID, [&](DcObj& dc) {
    COLORREF old = dc.st.bkColor;
    dc.st.bkColor = c & 0x00FFFFFF;
    return old;
  });
}
HLCSAPI COLORREF WINAPI GetBkColor(HDC hdc) {
  return WithDc(hdc, CLR_INVALID, [&](DcObj& dc) { return dc.st.bkColor; });
}

HLCSAPI int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  return WithDc(hdc, 0, [&](DcObj& dc) {
    // The valid modes start at 1, so 0 cannot be mistaken for an old mode. No last error is set.
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int old = dc.st.stretchMode;
    dc.st.stretchMode = mode;
    return old;
  });
}

HLCSAPI BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with limits below 1.
    if (!(limit >= 1)) return FALSE;
    if (old) *old = dc.st.miterLimit;
    dc.st.miterLimit = limit;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.brushOrg;
    dc.st.brushOrg = POINT{x, y};
    return TRUE;
  });
}

HLCSAPI int WINAPI SetMapMode(HDC hdc, int mode) {
  return WithDc(hdc, 0, [&](DcObj& dc) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    int old = dc.st.mapMode;
    dc.st.mapMode = mode;
    // Must follow the assignment above, since FixedExtents reads the new mode from the state. The
    // origins stay as they are.
    FixedExtents(dc);
    return old;
  });
}
HLCSAPI int WINAPI GetMapMode(HDC hdc) { return WithDc(hdc, 0, [&](DcObj& dc) { return dc.st.mapMode; }); }

namespace {
// The two modes whose extents the application may choose; the extent calls below succeed in the
// others without changing anything.
bool Scalable(const DcObj& dc) { return dc.st.mapMode == MM_ISOTROPIC || dc.st.mapMode == MM_ANISOTROPIC; }
}  // namespace

HLCSAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    // The old extent is stored before the checks, so the caller gets it even when the call then
    // returns FALSE or changes nothing.
    if (old) *old = dc.st.windowExt;
    if (!Scalable(dc)) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    dc.st.windowExt = SIZE{x, y};
    // A new window extent can shrink the viewport of MM_ISOTROPIC, and a later window change does
    // not bring the earlier viewport back. Setting the window first and the viewport second gives
    // the requested fit.
    Isotropic(dc);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.viewportExt;
    if (!Scalable(dc)) return TRUE;
    if (x == 0 || y == 0) return FALSE;
    dc.st.viewportExt = SIZE{x, y};
    // What is kept may be smaller than what was asked for, and later calls report the adjusted
    // extent as the old one.
    Isotropic(dc);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.viewportExt;
    if (!Scalable(dc)) return TRUE;
    if (xd == 0 || yd == 0) return FALSE;
    // Multiplies in 64 bits before dividing, so no precision is lost early, and the quotient is
    // cut towards zero: 7 * 1 / 2 gives 3.
    int64_t x = int64_t(dc.st.viewportExt.cx) * xn / xd, y = int64_t(dc.st.viewportExt.cy) * yn / yd;
    // Refuses a result that was cut to 0, such as 1 * 1 / 2, or that does not fit a LONG. The
    // extents are then unchanged.
    if (x == 0 || y == 0 || x != LONG(x) || y != LONG(y)) return FALSE;
    dc.st.viewportExt = SIZE{LONG(x), LONG(y)};
    Isotropic(dc);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.windowExt;
    if (!Scalable(dc)) return TRUE;
    if (xd == 0 || yd == 0) return FALSE;
    // The same arithmetic on the window side works the other way round: doubling the window extent
    // halves the scale.
    int64_t x = int64_t(dc.st.windowExt.cx) * xn / xd, y = int64_t(dc.st.windowExt.cy) * yn / yd;
    if (x == 0 || y == 0 || x != LONG(x) || y != LONG(y)) return FALSE;
    dc.st.windowExt = SIZE{LONG(x), LONG(y)};
    Isotropic(dc);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.windowOrg;
    dc.st.windowOrg = POINT{x, y};
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.viewportOrg;
    dc.st.viewportOrg = POINT{x, y};
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.viewportOrg;
    // Added in 64 bits and saturated, so an origin near the LONG limit stops there instead of
    // wrapping to the other sign.
    dc.st.viewportOrg.x = Sat(int64_t(dc.st.viewportOrg.x) + x);
    dc.st.viewportOrg.y = Sat(int64_t(dc.st.viewportOrg.y) + y);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (old) *old = dc.st.windowOrg;
    dc.st.windowOrg.x = Sat(int64_t(dc.st.windowOrg.x) + x);
    dc.st.windowOrg.y = Sat(int64_t(dc.st.windowOrg.y) + y);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xf) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    Matrix m = xf ? FromXform(*xf) : Matrix{};
    Matrix inv;
    // The inverse is computed just to prove that one exists and is then dropped; DPtoLP depends on
    // being able to invert the whole transform.
    if (!xf || dc.st.graphicsMode != GM_ADVANCED || !m.Finite() || !m.Invert(inv)) return FALSE;
    dc.st.world = m;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* xf, DWORD mode) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (dc.st.graphicsMode != GM_ADVANCED) return FALSE;
    Matrix m = xf ? FromXform(*xf) : Matrix{};
    Matrix result;
    switch (mode) {
      case MWT_IDENTITY: result = Matrix{}; break;
      // Left puts the new matrix before the current one, right puts it after. With a world that
      // adds 10 and a matrix that doubles, x = 1 gives 2 + 10 = 12 from the left and 11 * 2 = 22
      // from the right.
      case MWT_LEFTMULTIPLY: result = m.Then(dc.st.world); break;
      case MWT_RIGHTMULTIPLY: result = dc.st.world.Then(m); break;
      default: return FALSE;
    }
    Matrix inv;
    // The product is what gets checked, as two usable matrices can still overflow or collapse when
    // combined. MWT_IDENTITY ignores xf, which may then be null.
    if (mode != MWT_IDENTITY && (!xf || !result.Finite() || !result.Invert(inv))) return FALSE;
    dc.st.world = result;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM xf) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (!xf) return FALSE;
    const Matrix& m = dc.st.world;
    *xf = XFORM{FLOAT(m.m11), FLOAT(m.m12), FLOAT(m.m21), FLOAT(m.m22), FLOAT(m.dx), FLOAT(m.dy)};
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int count) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    if (!pts || count < 0) return FALSE;
    // Built once for the whole array, since the state does not change during the loop.
    Matrix m = dc.Xform();
    for (int i = 0; i < count; ++i) {
      double x, y;
      m.Apply(pts[i].x, pts[i].y, x, y);
      // Rounds to the nearest pixel, halves away from zero, and clamps first so that the value
      // fits a LONG.
      pts[i] = POINT{LONG(std::lround(std::clamp(x, -2.0e9, 2.0e9))), LONG(std::lround(std::clamp(y, -2.0e9, 2.0e9)))};
    }
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int count) {
  return WithDc(hdc, FALSE, [&](DcObj& dc) -> BOOL {
    Matrix inv;
    // The transform is inverted before the loop, so a failure leaves the caller's points
    // unchanged.
    if (!pts || count < 0 || !dc.Xform().Invert(inv)) return FALSE;
    for (int i = 0; i < count; ++i) {
      double x, y;
      inv.Apply(pts[i].x, pts[i].y, x, y);
      pts[i] = POINT{LONG(std::lround(std::clamp(x, -2.0e9, 2.0e9))), LONG(std::lround(std::clamp(y, -2.0e9, 2.0e9)))};
    }
    return TRUE;
  });
}

HLCSAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  return WithDc(hdc, HGDIOBJ(nullptr), [&](DcObj& dc) -> HGDIOBJ {
    // The object's real class decides where it goes, not its type field. For pens, brushes and
    // fonts the handle and the pointer change together, and the old handle is returned so the
    // caller can select it back.
    auto o = FindObject(h);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HGDIOBJ old = nullptr;
    if (auto p = std::dynamic_pointer_cast<PenObj>(o)) {
      old = dc.st.hpen;
      dc.st.pen = p;
      dc.st.hpen = h;
    } else if (auto b = std::dynamic_pointer_cast<BrushObj>(o)) {
      old = dc.st.hbrush;
      dc.st.brush = b;
      dc.st.hbrush = h;
    } else if (auto f = std::dynamic_pointer_cast<FontObj>(o)) {
      old = dc.st.hfont;
      dc.st.font = f;
      dc.st.hfont = h;
    } else if (std::dynamic_pointer_cast<BitmapObj>(o)) {
      // The bitmap belongs to the device and not to DcState, so SaveDC does not record it.
      if (!SelectBitmapInto(dc, h, old)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    } else if (std::dynamic_pointer_cast<RegionObj>(o)) {
      // A region has no previous handle to give back; the integer result of SelectClipRgn is
      // returned in its place.
      return reinterpret_cast<HGDIOBJ>(LONG_PTR(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    return old;
  });
}

HLCSAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  return WithDc(hdc, HGDIOBJ(nullptr), [&](DcObj& dc) -> HGDIOBJ {
    switch (type) {
      case OBJ_PEN: return dc.st.hpen;
      case OBJ_BRUSH: return dc.st.hbrush;
      case OBJ_FONT: return dc.st.hfont;
      // Read from the device, unlike the other three, and null when no bitmap is selected.
      case OBJ_BITMAP: return dc.device->hbitmap;
      default: return nullptr;
    }
  });
}
