// Device contexts and the GDI objects applications hold: the handle table, object kinds, the DC's state
// and transforms, and the device (a printer's graphics library, or a surface the engine draws itself).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi/dc/doc_events.h"
#include "gdi/driver/host.h"
#include "gdi/engine/engine.h"
#include "gdi/engine/font_object.h"
#include "win/ddi.h"
#include "win/kernel.h"

namespace hlcs::gdi {

// --- objects ---

struct GdiObject {
  virtual ~GdiObject() = default;
  DWORD type = 0;       // OBJ_PEN, OBJ_BRUSH, ...
  bool stock = false;   // never deleted
};

struct PenObj : GdiObject {
  DWORD style = PS_SOLID;  // with the type, cap and join bits
  DWORD width = 0;         // logical units; 0 and 1 cosmetic unless geometric
  COLORREF color = 0;
  std::vector<DWORD> userStyle;
  bool ext = false;
};

struct BitmapObj;
struct BrushObj : GdiObject {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  ULONG hatch = 0;
  std::vector<BYTE> dib;  // packed DIB of a pattern brush
  UINT usage = DIB_RGB_COLORS;
  std::shared_ptr<BitmapObj> bitmap;  // the bitmap of a BS_PATTERN brush
  bool mono = false;  // a monochrome pattern: 0 bits take the text colour, 1 bits the background
};

struct FontObj : GdiObject {
  LOGFONTW lf{};
};

struct RegionObj : GdiObject {
  Region rgn;
};

struct BitmapObj : GdiObject {
  LONG width = 0;
  LONG height = 0;
  WORD bitsPixel = 0;
  std::shared_ptr<EngSurface> surf;  // its pixels; an indexed one carries its colours
  bool dib = false;                  // a DIB section: the application holds its bits
  BITMAPINFOHEADER header{};         // a DIB section's header
};

struct PaletteObj : GdiObject {
  std::vector<PALETTEENTRY> entries;
};

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj);
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h);
template <class T>
std::shared_ptr<T> Find(HGDIOBJ h) {
  return std::dynamic_pointer_cast<T>(FindObject(h));
}
bool RemoveObject(HGDIOBJ h);

// --- transforms ---

// An affine map: (x, y) -> (x * m11 + y * m21 + dx, x * m12 + y * m22 + dy), as XFORM.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  // This map, then o.
  Matrix Then(const Matrix& o) const;
  void Apply(double x, double y, double& ox, double& oy) const {
    ox = x * m11 + y * m21 + dx;
    oy = x * m12 + y * m22 + dy;
  }
  bool Invert(Matrix& out) const;
  bool Finite() const;
};

// --- the device of a DC ---

struct Device {
  std::unique_ptr<Pdev> pdev;            // a printer's graphics library, or null
  std::shared_ptr<EngSurface> surface;   // what is drawn on (the PDEV's surface, or a bitmap)
  std::shared_ptr<EngPalette> palette;
  int logPixelsX = 96, logPixelsY = 96;
  HANDLE printer = nullptr;              // the spooler handle of a printer DC (the PDEV's)
  std::shared_ptr<DocumentEvents> events;  // the printer's document events, or none
  std::u16string printerName;
  SIZEL page{0, 0};                      // a banding printer's page (its surface is one band)
  // The bitmap a memory DC draws on.
  std::shared_ptr<BitmapObj> bitmap;
  HGDIOBJ hbitmap = nullptr;

  SURFOBJ* so() { return surface ? &surface->so : nullptr; }
  SIZEL Size() const { return page.cx > 0 ? page : surface ? surface->so.sizlBitmap : SIZEL{0, 0}; }
};

// --- the DC ---

struct DcState {
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
  SIZE windowExt{1, 1}, viewportExt{1, 1};
  int graphicsMode = GM_COMPATIBLE;
  Matrix world;
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  HGDIOBJ hpen = nullptr, hbrush = nullptr, hfont = nullptr;
  HGDIOBJ hpalette = nullptr;  // the selected logical palette; none is the default palette
  COLORREF textColor = 0, bkColor = 0xFFFFFF;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, polyFillMode = ALTERNATE, stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT cur{0, 0};
  POINT brushOrg{0, 0};
  FLOAT miterLimit = 10;
  std::optional<Region> clip;  // device pixels; none: the whole surface
  ULONG clipUniq = 0;
  Matrix playBase;             // the mapping of a metafile being played, after the page transform
  std::optional<Region> metaClip;
};

struct DcObj : GdiObject {
  std::shared_ptr<Device> device;
  DcState st;
  std::vector<DcState> saved;
  // The path being recorded (logical coordinates are transformed when added) and its state.
  std::unique_ptr<EngPath> path;
  bool inPath = false, pathDone = false;
  // Document state of a printer DC.
  DWORD jobId = 0;
  std::u16string docName;  // the running document's name, given again to a device made by ResetDCW
  // Colour management: the mode (ICM_OFF 1, ICM_ON 2), the output profile's file and the device's transform.
  int icmMode = 1;
  std::u16string icmProfile;
  HANDLE icmTransform = nullptr;
  bool inDoc = false, inPage = false, failed = false;
  bool infoOnly = false;  // an information context: no drawing, no documents
  // Bounds accumulation (SetBoundsRect): whether it is on, and the box of what was drawn since it was last reset, in
  // device pixels (empty: nothing). Kept through SaveDC and RestoreDC, as the DC's, not its state's.
  bool boundsOn = false;
  RECTL bounds{0, 0, 0, 0};
  // The realised font of the current font object.
  std::shared_ptr<EngFont> realized;
  const FontObj* realizedFor = nullptr;
  LOGFONTW realizedLf{};  // what it was realised from (a new object may take a deleted one's address)
  Matrix realizedWith;
  // Fonts realised before, newest first, with what they were realised from: drawing that changes between a few
  // fonts keeps their glyphs.
  struct RealizedFont {
    LOGFONTW lf;
    double m11, m12, m21, m22;
    LONG dpi;  // the device's pixels an inch (y)
    std::shared_ptr<EngFont> font;
  };
  std::vector<RealizedFont> recentFonts;

  Pdev* pdev() { return device ? device->pdev.get() : nullptr; }
  // Logical to device.
  Matrix Xform() const;
  void ToDevice(double x, double y, double& ox, double& oy) const { Xform().Apply(x, y, ox, oy); }
  POINTFIX ToFix(double x, double y) const;
  RECTL ToDeviceRect(LONG l, LONG t, LONG r, LONG b) const;
};

// A 64-bit sum or product back into a LONG, saturated.
inline LONG Sat(int64_t v) { return LONG(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

std::shared_ptr<DcObj> FindDc(HDC hdc);  // sets ERROR_INVALID_HANDLE when it is not a DC
// DeleteDeviceTransform - the colour transform the DC's device made for it deleted (icm_mode.cpp).
void DeleteDeviceTransform(DcObj& dc);

// WithDc - runs the body of a DC call on the DC a handle names: `failure` when it names none
// (ERROR_INVALID_HANDLE), or when the body runs out of memory (ERROR_NOT_ENOUGH_MEMORY).
template <class T, class F>
T WithDc(HDC hdc, T failure, F body) {
  auto dc = FindDc(hdc);
  if (!dc) return failure;
  try {
    return body(*dc);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
  }
}
// A DC drawing on a surface the engine draws itself (no driver), for memory and window DCs.
HDC NewSurfaceDc(std::shared_ptr<EngSurface> surface, int logPixels);
// Frames a DC of NewSurfaceDc as a window's: logical (0, 0) lies at `origin` on the surface, and nothing is
// drawn outside `visible` (surface pixels) whatever clip the caller selects; SaveDC, RestoreDC and resets
// keep both, and no bitmap can be selected into it. False when hdc is not a surface DC.
bool FrameSurfaceDc(HDC hdc, POINT origin, const Region& visible);
// A solid brush DeleteObject leaves alone, as the system colour brushes are.
HBRUSH NewStockBrush(COLORREF color);
// Whether the machine's display shows 256 colours through a palette (the machine fact display.bits 8).
bool IsPaletteDisplayMachine();
// Selects a bitmap into a memory DC; false when it is not a memory DC or not a bitmap with pixels.
bool SelectBitmapInto(DcObj& dc, HGDIOBJ h, HGDIOBJ& old);
// The default state of a DC (stock pen, brush and font selected).
void ResetState(DcState& st);
void NewClipUniq(DcState& st);

// Drawing helpers shared by the drawing, text and bitmap files.
ULONG DeviceColorOf(DcObj& dc, COLORREF c);
// A brush object for one drawing call; false when the brush draws nothing (NULL_BRUSH).
bool PrepareBrush(DcObj& dc, const BrushObj* b, EngBrush& out);
// PrepareClip - the clip of a drawing call whose device pixels lie within `bounds`; with bounds accumulation on, the
// part of what it marks (`marked`, within `bounds`; an empty box: nothing) that the DC's clip lets through is added to
// the DC's bounds.
void PrepareClip(DcObj& dc, EngClip& out, const RECTL& bounds, const RECTL& marked);
inline void PrepareClip(DcObj& dc, EngClip& out, const RECTL& bounds) { PrepareClip(dc, out, bounds, bounds); }
// LeavesPaper - whether a call on a printer's page that paints with the DC's pen (`pen`), a brush (`brush`, or none)
// and its mix leaves no mark: it paints white, the paper's colour, or keeps what is there. Never on other devices,
// whose pixels white changes.
bool LeavesPaper(const DcObj& dc, bool pen, const BrushObj* brush);
// BackgroundLeavesPaper - LeavesPaper of text's background, painted in the DC's background colour.
bool BackgroundLeavesPaper(const DcObj& dc);
// LeavesPaperRop3 - LeavesPaper of a fill of a box with a brush through a ROP3.
bool LeavesPaperRop3(const DcObj& dc, const BrushObj* brush, ULONG rop3);
MIX DcMix(const DcObj& dc);
bool CanDraw(DcObj& dc);
// CurrentFont - the DC's font realised for its transform; null with the last error set: ERROR_NOT_ENOUGH_MEMORY when
// its face could not be had for lack of memory, else ERROR_INVALID_HANDLE (no font, or none it can be drawn with).
EngFont* CurrentFont(DcObj& dc);

}  // namespace hlcs::gdi
