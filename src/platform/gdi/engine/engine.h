// The graphics engine's own objects behind the DDI structures: surfaces, palettes, paths, clips, brushes,
// transforms, colour translations, fonts and strings.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gdi/engine/region.h"
#include "win/ddi.h"

namespace hlcs::gdi {

struct Pdev;
struct EngPalette;

// --- surfaces ---

// An engine surface: a device surface (no bits) or a bitmap whose bits the engine owns or borrows.
// The SURFOBJ comes first so that a SURFOBJ* handed to a driver leads back to it.
struct EngSurface {
  SURFOBJ so{};
  std::vector<uint32_t> owned;  // engine-owned bits, 4-byte aligned rows
  FLONG hooks = 0;
  bool banding = false;
  Pdev* pdev = nullptr;  // the device it is associated with
  std::shared_ptr<EngPalette> palette;  // the colours of an indexed surface, when known
};
static_assert(offsetof(EngSurface, so) == 0, "SURFOBJ first");

// Creates a bitmap surface of a format with engine-owned (zeroed) bits, or borrowing `bits`
// (rows of |stride| bytes; a negative stride is a bottom-up bitmap). Null on a bad size or format.
std::shared_ptr<EngSurface> NewBitmapSurface(SIZEL size, ULONG format, bool topDown, void* bits = nullptr,
                                             LONG stride = 0);
HSURF RegisterSurface(std::shared_ptr<EngSurface> s);
std::shared_ptr<EngSurface> LookupSurface(HSURF h);
void UnregisterSurface(HSURF h);
inline EngSurface* AsSurface(SURFOBJ* so) { return reinterpret_cast<EngSurface*>(so); }
// Bytes per row of a bitmap format, rows aligned to 4 bytes; 0 for an unknown format or width.
uint64_t BitmapStride(ULONG format, LONG width);
ULONG BitsPerPixel(ULONG format);

// --- palettes ---

struct EngPalette {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colors;  // PAL_INDEXED entries, 0x00RRGGBB
  FLONG masks[3] = {};
};
std::shared_ptr<EngPalette> LookupPalette(HPALETTE h);
// The device colour of a COLORREF under a palette (nearest entry of an indexed one).
ULONG DeviceColor(const EngPalette* pal, COLORREF c);

// --- paths ---

// A path in 28.4 device coordinates, built subpath by subpath; the PATHOBJ a driver is handed is the path itself.
struct EngPath : PATHOBJ {
  EngPath() : PATHOBJ{} {}
  PATHOBJ* Obj() { return this; }
  struct Record {
    FLONG flags = 0;
    std::vector<POINTFIX> pts;
  };
  std::vector<Record> recs;
  size_t next = 0;        // enumeration position
  bool deletable = false; // made by CLIPOBJ_ppoGetPath: the driver frees it with EngDeletePath

  void MoveTo(POINTFIX p);
  void LineTo(POINTFIX p);
  void BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX p);
  void CloseFigure();
  // Ends the open subpath (a lone start point leaves no subpath) and sets cCurves and fl.
  void Finish();
  bool Empty() const { return recs.empty() && !open_; }
  // Moves every point by (dx, dy) in 28.4.
  void Offset(FIX dx, FIX dy);
  RECTFX Bounds() const;
  // The memory its records and points hold.
  uint64_t Bytes() const { return recs.size() * sizeof(Record) + points_ * sizeof(POINTFIX); }
  // Every subpath as flattened polygons (device pixels), Béziers cut into lines.
  std::vector<std::vector<std::pair<double, double>>> Flatten() const;

 private:
  bool open_ = false;
  bool inFigure_ = false;  // a segment follows the start point
  POINTFIX start_{}, cur_{};
  size_t points_ = 0;  // the points of every record
  void BeginRecord(FLONG kind);
};
inline EngPath* AsPath(PATHOBJ* po) { return static_cast<EngPath*>(po); }

// --- clipping ---

struct EngClip {
  CLIPOBJ co{};
  std::vector<RECTL> rects;  // what enumeration gives
  size_t next = 0;
  bool empty = false;        // nothing of the drawing's bounds is left: draw nothing
  Region region;             // the clip within the surface
};
static_assert(offsetof(EngClip, co) == 0, "CLIPOBJ first");
// A clip object for drawing within `bounds` (device pixels) on a surface of `size`, clipped to
// `region` (null: the surface only); `uniq` names the region for DC_COMPLEX.
void MakeClip(EngClip& out, const Region* region, ULONG uniq, SIZEL size, const RECTL& bounds);
// BoxUnion - the smallest box holding both; an empty box adds nothing.
inline RECTL BoxUnion(const RECTL& a, const RECTL& b) {
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

// --- colour translation and transforms ---

struct EngXlate {
  XLATEOBJ xo{};
  std::vector<ULONG> table;
  void SetTable(std::vector<ULONG> t);
  EngXlate() = default;
  // A copy translates through its own table.
  EngXlate(const EngXlate& o) : xo(o.xo) { SetTable(o.table); }
  EngXlate& operator=(const EngXlate& o) {
    if (this != &o) {
      xo = o.xo;
      SetTable(o.table);
    }
    return *this;
  }
};
static_assert(offsetof(EngXlate, xo) == 0, "XLATEOBJ first");

struct EngXform {
  XFORMOBJ xo{};
  XFORML m{1, 0, 0, 1, 0, 0};
};
static_assert(offsetof(EngXform, xo) == 0, "XFORMOBJ first");

// --- brushes ---

// A brush as one drawing call sees it; a pattern brush is realised by the device on demand.
struct EngBrush {
  BRUSHOBJ bo{};
  Pdev* pdev = nullptr;
  SURFOBJ* target = nullptr;
  std::shared_ptr<EngSurface> pattern;
  EngXlate xlate;
  ULONG hatch = HS_DDI_MAX;
  std::vector<uint64_t> rbrush;  // the device's realisation
  bool tried = false;
  EngBrush() = default;
  // A copy keeps the realisation as its own.
  EngBrush(const EngBrush& o)
      : bo(o.bo), pdev(o.pdev), target(o.target), pattern(o.pattern), xlate(o.xlate), hatch(o.hatch), rbrush(o.rbrush),
        tried(o.tried) {
    if (o.bo.pvRbrush) bo.pvRbrush = rbrush.empty() ? nullptr : rbrush.data();
  }
  EngBrush& operator=(const EngBrush&) = delete;
};
static_assert(offsetof(EngBrush, bo) == 0, "BRUSHOBJ first");

// --- fonts and strings ---

struct EngFont;  // defined in gdi/engine/font_object.h
struct EngStr {
  STROBJ so{};
  std::vector<GLYPHPOS> pos;
  std::u16string text;
  EngFont* font = nullptr;
  bool wantBits = false;  // the device keeps glyph bitmaps: enumeration fills pgdf
  bool enumerated = false;
  EngStr() = default;
  // A copy enumerates its own positions and text.
  EngStr(const EngStr& o) : so(o.so), pos(o.pos), text(o.text), font(o.font), wantBits(o.wantBits) {
    so.pgp = pos.empty() ? nullptr : pos.data();
    so.pwszOrg = text.data();
  }
  EngStr& operator=(const EngStr&) = delete;
};
static_assert(offsetof(EngStr, so) == 0, "STROBJ first");

}  // namespace hlcs::gdi
