// Enhanced metafiles: loading through the bounded reader, enumeration, and playback into a DC through its API.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
#include "gdi/emf/reader.h"
#include "hlcs/host.h"
#include "internal/sysroot.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

using emf::I16;
using emf::I32;
using emf::U32;

// The largest metafile loaded: 1 GiB.
constexpr uint64_t kMaxFile = uint64_t(1) << 30;

// Load is what makes one of these, after emf::CheckFile has accepted the bytes, and nothing here
// changes the bytes afterwards. That is why playback and the two getters read header and record
// fields at fixed offsets without testing the size again.
struct MetaFileObj : GdiObject {
  std::vector<BYTE> bytes;  // checked: records tile [0, nBytes) and end in EMR_EOF
  // Counts slot 0 of the handle table too, so records can create objects at indexes 1 to handles -
  // 1.
  uint32_t handles = 1;
};

// The calling thread's last load that refused its bytes, as HlcsGetMetafileFault answers it: fixed-size, so that
// keeping it allocates nothing.
struct LoadFault {
  HLCS_METAFILE_FAULT fault = HLCS_METAFILE_OK;
  // Offset of the offending record from the start of the loaded bytes. HlcsGetMetafileFault adds
  // the caller's base to it.
  uint64_t at = 0;
  char kind[32] = {};
  char what[224] = {};
};
// Each thread has its own, so a load on one thread cannot replace the reason another thread is
// about to read.
thread_local LoadFault t_loadFault;

// Clears the old fault first, so a good load leaves HLCS_METAFILE_OK and empty texts. Longer texts
// are cut to the arrays by snprintf, which always ends them with a zero.
void KeepLoadFault(const emf::FileFault& f) {
  t_loadFault = LoadFault{};
  if (f.Good()) return;
  t_loadFault.fault = f.metafile ? HLCS_METAFILE_DAMAGED : HLCS_METAFILE_NOT_ONE;
  t_loadFault.at = f.at;
  snprintf(t_loadFault.kind, sizeof t_loadFault.kind, "%s", f.kind);
  snprintf(t_loadFault.what, sizeof t_loadFault.what, "%s", f.what.c_str());
}

// Takes the bytes by value so that they can be cut and moved into the object without a second
// copy. The check comes before any field is read, since the code below indexes the header
// directly.
HENHMETAFILE Load(std::vector<BYTE> bytes) {
  uint32_t records = 0;
  const emf::FileFault fault = emf::CheckFile(bytes.data(), bytes.size(), records);
  KeepLoadFault(fault);
  if (!fault.Good()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto m = std::make_shared<MetaFileObj>();
  m->type = OBJ_ENHMETAFILE;
  // Offset 48 of the header is the metafile's own byte count. Whatever follows it in the buffer is
  // dropped, so the loop in Play can take the vector's size as the end of the records.
  bytes.resize(U32(bytes.data(), 48));
  m->handles = uint16_t(bytes[56] | bytes[57] << 8);
  m->bytes = std::move(bytes);
  return static_cast<HENHMETAFILE>(AddObject(m));
}

// --- playback ---

struct Player {
  HDC hdc;
  DcObj* dc;  // null when enumerating without a DC
  // Slot 0 holds the metafile's own handle during Play, and the other slots hold what its records
  // created. A non-null entry there is owned by the table: it is deleted when replaced, when its
  // delete record plays, or at the end of Play.
  HANDLETABLE* table;
  uint32_t handles;
  size_t savedBase = 0;  // the DC's saved states from before the playback

  // Takes ownership of h. An index outside 1 to handles - 1 has no slot, so the new object is
  // deleted at once and does not leak. A null h just empties the slot, which is how
  // EMR_DELETEOBJECT is played.
  void Store(uint32_t index, HGDIOBJ h) {
    if (index == 0 || index >= handles) {
      if (h) DeleteObject(h);
      return;
    }
    if (table->objectHandle[index]) DeleteObject(table->objectHandle[index]);
    table->objectHandle[index] = h;
  }
  // The high flag bit marks a stock object, whose number is what remains once the flag is removed.
  // An index past the table gives null, and the callers then leave the DC's current object
  // selected.
  HGDIOBJ Object(uint32_t index) {
    if (index & ENHMETA_STOCK_OBJECT) return GetStockObject(int(index & ~ENHMETA_STOCK_OBJECT));
    return index < handles ? table->objectHandle[index] : nullptr;
  }
};

// The count is not tested here: the record must already have passed the reader's check, or the
// reads would run past its end. Each point takes 8 bytes, so point 2 of an array at 28 is read
// from bytes 44 and 48.
std::vector<POINT> Points32(const BYTE* r, size_t at, uint32_t n) {
  std::vector<POINT> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = POINT{I32(r, at + 8 * i), I32(r, at + 8 * i + 4)};
  return v;
}

// The packed form has 4 bytes a point. The coordinates are read as signed 16-bit values, so
// negative ones stay negative when widened to LONG.
std::vector<POINT> Points16(const BYTE* r, size_t at, uint32_t n) {
  std::vector<POINT> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = POINT{I16(r, at + 4 * i), I16(r, at + 4 * i + 2)};
  return v;
}

// Copied bytewise, so the place in the record need not be aligned for floats.
XFORM XformAt(const BYTE* r, size_t at) {
  XFORM x;
  memcpy(&x, r + at, sizeof x);
  return x;
}

// Plays one text of an EMRTEXT at `at` (wide or single-byte characters).
void PlayText(HDC hdc, const BYTE* r, uint32_t at, bool wide) {
  POINT ref{I32(r, at), I32(r, at + 4)};
  // The string and spacing offsets count from the start of the record, not from `at`. In a
  // poly-text record the second text's fields lie at 80, yet its offString is still added to r.
  uint32_t n = U32(r, at + 8), offString = U32(r, at + 12), options = U32(r, at + 16), offDx = U32(r, at + 36);
  RECT rc{I32(r, at + 20), I32(r, at + 24), I32(r, at + 28), I32(r, at + 32)};
  std::u16string text(n, 0);
  for (uint32_t i = 0; i < n; ++i)
    text[i] = wide ? char16_t(r[offString + 2 * i] | r[offString + 2 * i + 1] << 8) : char16_t(r[offString + i]);
  std::vector<INT> dx;
  if (offDx) {
    // With ETO_PDY each character has a horizontal and a vertical advance, so 5 characters take 10
    // entries. Without an advance array dx stays empty, and ExtTextOutW gets null and spaces the
    // text by the font.
    uint32_t entries = (options & ETO_PDY) ? 2 * n : n;
    dx.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) dx[i] = I32(r, offDx + 4 * i);
  }
  ExtTextOutW(hdc, ref.x, ref.y, options & ~0x100u, &rc, text.data(), n, dx.empty() ? nullptr : dx.data());
}

// A DIB of a record as the source of a transfer into the DC.
bool DibSource(DcObj& dc, const BYTE* r, uint32_t at, BlitSource& out) {
  // The four fields lie together in every record that uses this: colour usage, header offset,
  // header size, pixel offset. A header size of zero means the record carries no bitmap, and `out`
  // is then left untouched.
  uint32_t usage = U32(r, at), offBmi = U32(r, at + 4), cbBmi = U32(r, at + 8), offBits = U32(r, at + 12);
  if (!cbBmi) return false;
  DibSurface dib;
  if (!MakeDibSurface(dc, reinterpret_cast<const BITMAPINFO*>(r + offBmi), r + offBits, usage, dib)) return false;
  out.surf = dib.surf;
  out.xlate = dib.xlate;
  return true;
}

// The source rectangle of a record: (x, y, cx, cy) through the source's transform, in its pixels.
RECTL SourceRect(const BYTE* r, size_t xform, LONG x, LONG y, LONG cx, LONG cy) {
  // Only the two opposite corners are mapped. With eM11 = 2, eDx = 5 and no shear, x = 10 and cx =
  // 20 give 25 and 65. A mirroring transform gives left greater than right, and the corners are
  // not put in order here.
  XFORM t = XformAt(r, xform);
  auto map = [&](double px, double py, double& ox, double& oy) {
    ox = px * t.eM11 + py * t.eM21 + t.eDx;
    oy = px * t.eM12 + py * t.eM22 + t.eDy;
  };
  double x0, y0, x1, y1;
  map(x, y, x0, y0);
  map(double(x) + cx, double(y) + cy, x1, y1);
  // Rounding to a LONG is defined only for values that fit, so the result is held within a
  // thousand million either way, and an infinity or NaN becomes 0.
  auto px = [](double v) { return LONG(std::lround(std::isfinite(v) ? std::clamp(v, -1.0e9, 1.0e9) : 0.0)); };
  return RECTL{px(x0), px(y0), px(x1), px(y1)};
}

// Plays one checked record. Records whose objects are missing are passed over, as GDI does.
void PlayRecord(Player& p, const BYTE* r) {
  // The results of the drawing calls are not looked at here. A call that fails leaves its last
  // error, and PlayChecked decides from that whether the playback can go on.
  HDC hdc = p.hdc;
  uint32_t type = U32(r, 0), size = U32(r, 4);
  switch (type) {
    case EMR_POLYBEZIER: {
      auto v = Points32(r, 28, U32(r, 24));
      PolyBezier(hdc, v.data(), DWORD(v.size()));
      break;
    }
    case EMR_POLYGON: {
      auto v = Points32(r, 28, U32(r, 24));
      Polygon(hdc, v.data(), int(v.size()));
      break;
    }
    case EMR_POLYLINE: {
      auto v = Points32(r, 28, U32(r, 24));
      Polyline(hdc, v.data(), int(v.size()));
      break;
    }
    case EMR_POLYBEZIERTO: {
      auto v = Points32(r, 28, U32(r, 24));
      PolyBezierTo(hdc, v.data(), DWORD(v.size()));
      break;
    }
    case EMR_POLYLINETO: {
      auto v = Points32(r, 28, U32(r, 24));
      PolylineTo(hdc, v.data(), DWORD(v.size()));
      break;
    }
    case EMR_POLYBEZIER16: {
      auto v = Points16(r, 28, U32(r, 24));
      PolyBezier(hdc, v.data(), DWORD(v.size()));
      break;
    }
    case EMR_POLYGON16: {
      auto v = Points16(r, 28, U32(r, 24));
      Polygon(hdc, v.data(), int(v.size()));
      break;
    }
    case EMR_POLYLINE16: {
      auto v = Points16(r, 28, U32(r, 24));
      Polyline(hdc, v.data(), int(v.size()));
      break;
    }
    case EMR_POLYBEZIERTO16: {
      auto v = Points16(r, 28, U32(r, 24));
      PolyBezierTo(hdc, v.data(), DWORD(v.size()));
      break;
    }
    case EMR_POLYLINETO16: {
      auto v = Points16(r, 28, U32(r, 24));
      PolylineTo(hdc, v.data(), DWORD(v.size()));
      break;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
      uint32_t polys = U32(r, 24), points = U32(r, 28);
      bool wide = type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON;
      std::vector<INT> counts(polys);
      // The counts are unsigned in the record but INT for PolyPolygon. The cap keeps a huge count
      // from turning negative.
      for (uint32_t i = 0; i < polys; ++i) counts[i] = INT(std::min<uint32_t>(U32(r, 32 + 4 * i), 0x7FFFFFFF));
      // The points follow the array of counts, so 3 polygons put the first point at 32 + 12 = 44.
      size_t at = 32 + size_t(polys) * 4;
      auto v = wide ? Points32(r, at, points) : Points16(r, at, points);
      if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16) {
        PolyPolygon(hdc, v.data(), counts.data(), int(polys));
      } else {
        // PolyPolyline takes its counts as DWORD where PolyPolygon takes INT, hence the second
        // array.
        std::vector<DWORD> dcounts(counts.begin(), counts.end());
        PolyPolyline(hdc, v.data(), dcounts.data(), polys);
      }
      break;
    }
    case EMR_SETWINDOWEXTEX: SetWindowExtEx(hdc, I32(r, 8), I32(r, 12), nullptr); break;
    case EMR_SETWINDOWORGEX: SetWindowOrgEx(hdc, I32(r, 8), I32(r, 12), nullptr); break;
    case EMR_SETVIEWPORTEXTEX: SetViewportExtEx(hdc, I32(r, 8), I32(r, 12), nullptr); break;
    case EMR_SETVIEWPORTORGEX: SetViewportOrgEx(hdc, I32(r, 8), I32(r, 12), nullptr); break;
    case EMR_SETBRUSHORGEX: SetBrushOrgEx(hdc, I32(r, 8), I32(r, 12), nullptr); break;
    case EMR_SETMAPMODE: SetMapMode(hdc, I32(r, 8)); break;
    case EMR_SETBKMODE: SetBkMode(hdc, I32(r, 8)); break;
    case EMR_SETPOLYFILLMODE: SetPolyFillMode(hdc, I32(r, 8)); break;
    case EMR_SETROP2: SetROP2(hdc, I32(r, 8)); break;
    case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(hdc, I32(r, 8)); break;
    case EMR_SETTEXTALIGN: SetTextAlign(hdc, U32(r, 8)); break;
    case EMR_SETTEXTCOLOR: SetTextColor(hdc, U32(r, 8)); break;
    case EMR_SETBKCOLOR: SetBkColor(hdc, U32(r, 8)); break;
    case EMR_OFFSETCLIPRGN: OffsetClipRgn(hdc, I32(r, 8), I32(r, 12)); break;
    case EMR_MOVETOEX: MoveToEx(hdc, I32(r, 8), I32(r, 12), nullptr); break;
    case EMR_EXCLUDECLIPRECT: ExcludeClipRect(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20)); break;
    case EMR_INTERSECTCLIPRECT: IntersectClipRect(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20)); break;
    case EMR_SCALEVIEWPORTEXTEX: ScaleViewportExtEx(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20), nullptr); break;
    case EMR_SCALEWINDOWEXTEX: ScaleWindowExtEx(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20), nullptr); break;
    case EMR_SAVEDC: SaveDC(hdc); break;
    case EMR_RESTOREDC: {
      // A metafile restores only the states it saved itself.
      int n = I32(r, 8);
      // A relative restore of n states is played only if it stays at or above savedBase. With 2
      // states saved before the playback and 1 by the metafile, -1 leaves 2 and is played; -2
      // would leave 1 and is passed over. Zero and positive numbers are passed over too, and so is
      // any restore without a DC. The sum is made in 64 bits so that an extreme n cannot wrap.
      if (p.dc && n < 0 && int64_t(p.dc->saved.size()) + n >= int64_t(p.savedBase)) RestoreDC(hdc, n);
      break;
    }
    case EMR_SETWORLDTRANSFORM: {
      XFORM x = XformAt(r, 8);
      // A DC in the compatible graphics mode refuses world transforms, so the mode has to be set
      // first.
      SetGraphicsMode(hdc, GM_ADVANCED);
      SetWorldTransform(hdc, &x);
      break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      XFORM x = XformAt(r, 8);
      SetGraphicsMode(hdc, GM_ADVANCED);
      ModifyWorldTransform(hdc, &x, U32(r, 32));
      break;
    }
    case EMR_SELECTOBJECT: {
      if (HGDIOBJ h = p.Object(U32(r, 8))) SelectObject(hdc, h);
      break;
    }
    case EMR_DELETEOBJECT: p.Store(U32(r, 8), nullptr); break;
    case EMR_CREATEPEN: {
      // LOGPEN keeps its width as a POINT, of which GDI uses only x, so the colour follows at 24.
      LOGPEN lp{U32(r, 12), POINT{I32(r, 16), I32(r, 20)}, U32(r, 24)};
      p.Store(U32(r, 8), CreatePenIndirect(&lp));
      break;
    }
    case EMR_EXTCREATEPEN: {
      LOGBRUSH lb{U32(r, 36), U32(r, 40), U32(r, 44)};
      // A pattern style would need a bitmap, which lbHatch cannot name here, so such a pen is
      // drawn in its plain colour.
      if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) lb.lbStyle = BS_SOLID;
      uint32_t n = U32(r, 48);
      std::vector<DWORD> styles(n);
      for (uint32_t i = 0; i < n; ++i) styles[i] = U32(r, 52 + 4 * i);
      DWORD style = U32(r, 28);
      // ExtCreatePen accepts a style array only together with PS_USERSTYLE and fails when another
      // style brings one.
      if ((style & PS_STYLE_MASK) != PS_USERSTYLE) styles.clear();
      DWORD width = U32(r, 32);
      // A cosmetic pen must have width 1, or ExtCreatePen fails.
      if ((style & PS_TYPE_MASK) != PS_GEOMETRIC) width = 1;
      HPEN pen = ExtCreatePen(style, width, &lb, DWORD(styles.size()), styles.empty() ? nullptr : styles.data());
      // A pen that still cannot be made becomes a thin solid one of the same colour, so the
      // figures that select it keep their outline.
      if (!pen) pen = CreatePen(PS_SOLID, 0, lb.lbColor);
      p.Store(U32(r, 8), pen);
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      LOGBRUSH lb{U32(r, 12), U32(r, 16), U32(r, 20)};
      // For these styles lbHatch would be a pointer or a bitmap handle of the recording process,
      // which means nothing here. The brush becomes a solid one.
      if (lb.lbStyle == BS_DIBPATTERNPT || lb.lbStyle == BS_PATTERN) lb.lbStyle = BS_SOLID;
      HBRUSH b = CreateBrushIndirect(&lb);
      p.Store(U32(r, 8), b ? b : CreateSolidBrush(lb.lbColor));
      break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_CREATEMONOBRUSH: {
      // The packed DIB: header and colour table, then pixels, made contiguous.
      uint32_t offBmi = U32(r, 16), cbBmi = U32(r, 20), offBits = U32(r, 24), cbBits = U32(r, 28);
      // The sizes are added as size_t, since two 32-bit sizes could wrap and leave the buffer too
      // small for the copies below.
      std::vector<BYTE> dib(size_t(cbBmi) + cbBits);
      memcpy(dib.data(), r + offBmi, cbBmi);
      memcpy(dib.data() + cbBmi, r + offBits, cbBits);
      auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
      // A packed DIB has no pixel offset: its pixels are found by counting the colour table's
      // entries. The count is therefore held to what was really copied. An 8-bit header of 40
      // bytes with cbBmi = 104 and biClrUsed = 0 would imply 256 colours, but (104 - 40) / 4 = 16
      // are there, so 16 is written. With DIB_PAL_COLORS an entry is a 2-byte index, not a 4-byte
      // colour.
      h->biClrUsed = h->biBitCount <= 8 ? std::min<DWORD>(h->biClrUsed ? h->biClrUsed : (1u << h->biBitCount),
                                                          DWORD((cbBmi - h->biSize) / (U32(r, 12) == DIB_PAL_COLORS ? 2 : 4)))
                                        : h->biClrUsed;
      HBRUSH b = CreateDIBPatternBrushPt(dib.data(), U32(r, 12));
      // A monochrome brush draws in the text and background colours in force when it is used.
      if (b && type == EMR_CREATEMONOBRUSH)
        if (auto o = Find<BrushObj>(b)) o->mono = true;
      p.Store(U32(r, 8), b ? b : CreateSolidBrush(0));
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      LOGFONTW lf;
      memcpy(&lf, r + 12, sizeof lf);
      p.Store(U32(r, 8), CreateFontIndirectW(&lf));
      break;
    }
    case EMR_RECTANGLE: Rectangle(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20)); break;
    case EMR_ELLIPSE: Ellipse(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20)); break;
    case EMR_ROUNDRECT:
      RoundRect(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20), I32(r, 24), I32(r, 28));
      break;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
      auto f = type == EMR_ARC ? Arc : type == EMR_CHORD ? Chord : type == EMR_PIE ? Pie : ArcTo;
      f(hdc, I32(r, 8), I32(r, 12), I32(r, 16), I32(r, 20), I32(r, 24), I32(r, 28), I32(r, 32), I32(r, 36));
      break;
    }
    case EMR_LINETO: LineTo(hdc, I32(r, 8), I32(r, 12)); break;
    case EMR_SETMITERLIMIT: {
      FLOAT f;
      // A limit of 10 stored as a float reads back as 10 and is kept. Stored as an integer, the
      // same bits read as a float far below 1, so they are taken again as the number 10. The
      // negated test also catches a NaN.
      memcpy(&f, r + 8, 4);
      // Some writers store the limit as an integer.
      if (!(f >= 1) || !std::isfinite(f)) f = FLOAT(U32(r, 8));
      SetMiterLimit(hdc, f, nullptr);
      break;
    }
    case EMR_BEGINPATH: BeginPath(hdc); break;
    case EMR_ENDPATH: EndPath(hdc); break;
    case EMR_CLOSEFIGURE: CloseFigure(hdc); break;
    case EMR_FILLPATH: FillPath(hdc); break;
    case EMR_STROKEANDFILLPATH: StrokeAndFillPath(hdc); break;
    case EMR_STROKEPATH: StrokePath(hdc); break;
    case EMR_FLATTENPATH: FlattenPath(hdc); break;
    case EMR_SELECTCLIPPATH: SelectClipPath(hdc, I32(r, 8)); break;
    case EMR_ABORTPATH: AbortPath(hdc); break;
    case EMR_EXTSELECTCLIPRGN: {
      uint32_t cb = U32(r, 8), mode = U32(r, 12);
      // No region data means a null region. With RGN_COPY this removes the clip selected so far.
      if (cb == 0) {
        ExtSelectClipRgn(hdc, nullptr, int(mode));
        break;
      }
      HRGN rgn = ExtCreateRegion(nullptr, cb, reinterpret_cast<const RGNDATA*>(r + 16));
      if (rgn) {
        ExtSelectClipRgn(hdc, rgn, int(mode));
        // The DC keeps a copy of the region, so the handle is deleted here.
        DeleteObject(rgn);
      }
      break;
    }
    case EMR_FILLRGN: case EMR_PAINTRGN: {
      HRGN rgn = ExtCreateRegion(nullptr, U32(r, 24), reinterpret_cast<const RGNDATA*>(r + (type == EMR_FILLRGN ? 32 : 28)));
      if (!rgn) break;
      // A region fill is a fill through the region as the clip.
      SaveDC(hdc);
      // The SaveDC above and the RestoreDC below bracket the clip, the brush, the transform and
      // the graphics mode changed in between, so the following records see the DC as it was.
      // RGN_AND keeps the fill inside the clip already in force.
      ExtSelectClipRgn(hdc, rgn, RGN_AND);
      // EMR_PAINTRGN names no brush and fills with the one selected in the DC. So does EMR_FILLRGN
      // when its object is missing.
      HGDIOBJ brush = type == EMR_FILLRGN ? p.Object(U32(r, 28)) : nullptr;
      if (brush) SelectObject(hdc, brush);
      RECT box;
      GetRgnBox(rgn, &box);
      if (p.dc) {
        // The region is in device units of the reference device: fill its box in device space.
        RECTL dev = RECTL{box.left, box.top, box.right, box.bottom};
        double x0, y0, x1, y1;
        p.dc->st.playBase.Apply(dev.left, dev.top, x0, y0);
        p.dc->st.playBase.Apply(dev.right, dev.bottom, x1, y1);
        int mode = GetMapMode(hdc);
        XFORM id{1, 0, 0, 1, 0, 0};
        SetGraphicsMode(hdc, GM_ADVANCED);
        SetWorldTransform(hdc, &id);
        SetMapMode(hdc, MM_TEXT);
        // The box has already been taken through playBase, so an identity stands in for it while
        // PatBlt runs; otherwise the placement and scale of the playback would be applied twice.
        Matrix base = p.dc->st.playBase;
        p.dc->st.playBase = Matrix{};
        // The corners may have changed places under a mirroring base, so the lesser one is the
        // origin and the extents are taken as absolute values.
        PatBlt(hdc, LONG(std::lround(std::min(x0, x1))), LONG(std::lround(std::min(y0, y1))),
               LONG(std::lround(std::fabs(x1 - x0))), LONG(std::lround(std::fabs(y1 - y0))), PATCOPY);
        p.dc->st.playBase = base;
        SetMapMode(hdc, mode);
      }
      RestoreDC(hdc, -1);
      DeleteObject(rgn);
      break;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: {
      LONG x = I32(r, 24), y = I32(r, 28), cx = I32(r, 32), cy = I32(r, 36);
      DWORD rop = U32(r, 40);
      uint32_t cbBmi = U32(r, 88);
      // Without a bitmap the operation can use only the brush and the destination, which is what
      // PatBlt does.
      if (cbBmi == 0) {
        PatBlt(hdc, x, y, cx, cy, rop);
        break;
      }
      const auto* bmi = reinterpret_cast<const BITMAPINFO*>(r + U32(r, 84));
      LONG w = bmi->bmiHeader.biWidth, h = std::abs(bmi->bmiHeader.biHeight);
      StretchDIBits(hdc, x, y, cx, cy, 0, 0, w, h, r + U32(r, 92), bmi, U32(r, 80), rop);
      break;
    }
    case EMR_STRETCHDIBITS: {
      const auto* bmi = reinterpret_cast<const BITMAPINFO*>(r + U32(r, 48));
      StretchDIBits(hdc, I32(r, 24), I32(r, 28), I32(r, 72), I32(r, 76), I32(r, 32), I32(r, 36), I32(r, 40),
                    I32(r, 44), r + U32(r, 56), bmi, U32(r, 64), U32(r, 68));
      break;
    }
    case EMR_SETDIBITSTODEVICE: {
      const auto* bmi = reinterpret_cast<const BITMAPINFO*>(r + U32(r, 48));
      SetDIBitsToDevice(hdc, I32(r, 24), I32(r, 28), U32(r, 40), U32(r, 44), I32(r, 32), I32(r, 36), U32(r, 68),
                        U32(r, 72), r + U32(r, 56), bmi, U32(r, 64));
      break;
    }
    case EMR_MASKBLT: {
      if (!p.dc) break;
      DWORD rop = U32(r, 40);
      // The operation for pixels where the mask is 1 is in bits 16 to 23, and the one for where it
      // is 0 is in bits 24 to 31.
      ULONG fore = (rop >> 16) & 0xFF, back = (rop >> 24) & 0xFF;
      BlitSource src, mask;
      bool hasSrc = DibSource(*p.dc, r, 80, src), hasMask = DibSource(*p.dc, r, 108, mask);
      RECTL d = DeviceBox(*p.dc, I32(r, 24), I32(r, 28), I32(r, 32), I32(r, 36));
      // The record has no source extents of its own, so the destination's width and height serve
      // for both.
      RECTL s = SourceRect(r, 52, I32(r, 44), I32(r, 48), I32(r, 32), I32(r, 36));
      bool monoMask = hasMask && mask.surf->so.iBitmapFormat == BMF_1BPP;
      // The test asks whether the foreground operation depends on the source: its result bits for
      // source 1, shifted onto those for source 0, must match if it does not. For 0xCC the two
      // sides are 0x33 and 0, so a source is needed and the record is passed over without one. For
      // 0xF0 both are 0x30, so it can be drawn.
      if (((fore >> 2) & 0x33) != (fore & 0x33) && !hasSrc) break;
      // A mask that is missing or not one bit deep is ignored, and the foreground operation then
      // goes into both bytes, so it applies everywhere.
      TransferTo(*p.dc, d, hasSrc ? &src : nullptr, s, monoMask ? mask.surf.get() : nullptr,
                 POINTL{I32(r, 100), I32(r, 104)}, monoMask ? fore | (back << 8) : fore | (fore << 8));
      break;
    }
    case EMR_PLGBLT: {
      BlitSource src, mask;
      if (!p.dc || !DibSource(*p.dc, r, 92, src)) break;
      bool monoMask = DibSource(*p.dc, r, 120, mask) && mask.surf->so.iBitmapFormat == BMF_1BPP;
      POINT pts[3];
      // Three corners define the parallelogram.
      for (int i = 0; i < 3; ++i) pts[i] = POINT{I32(r, 24 + 8 * i), I32(r, 28 + 8 * i)};
      PlgBltFrom(*p.dc, pts, src, SourceRect(r, 64, I32(r, 48), I32(r, 52), I32(r, 56), I32(r, 60)),
                 monoMask ? mask.surf.get() : nullptr, POINTL{I32(r, 112), I32(r, 116)});
      break;
    }
    case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT: {
      BlitSource src;
      if (!p.dc || !DibSource(*p.dc, r, 80, src)) break;
      // Unlike EMR_MASKBLT, these records carry source extents of their own, at 100 and 104, so
      // the image may be scaled. A negative extent on either side passes the record over.
      LONG cx = I32(r, 32), cy = I32(r, 36), sx = I32(r, 100), sy = I32(r, 104);
      if (cx < 0 || cy < 0 || sx < 0 || sy < 0) break;
      RECTL d = DeviceBox(*p.dc, I32(r, 24), I32(r, 28), cx, cy);
      RECTL s = SourceRect(r, 52, I32(r, 44), I32(r, 48), sx, sy);
      if (type == EMR_ALPHABLEND) {
        BLENDFUNCTION bf;
        // The field at 40 has two readings: a BLENDFUNCTION in an alpha blend, and the transparent
        // colour in the other record.
        memcpy(&bf, r + 40, 4);
        if (bf.BlendOp == AC_SRC_OVER) AlphaBlendFrom(*p.dc, d, src, s, bf);
      } else {
        TransparentFrom(*p.dc, d, src, s, U32(r, 40));
      }
      break;
    }
    case EMR_GRADIENTFILL: {
      uint32_t nv = U32(r, 24), nm = U32(r, 28), mode = U32(r, 32);
      std::vector<TRIVERTEX> v(nv);
      if (nv) memcpy(v.data(), r + 36, size_t(nv) * sizeof(TRIVERTEX));
      // A triangle takes three 4-byte vertex indexes and a rectangle two. With 4 vertices and 2
      // triangles the vertices fill bytes 36 to 99 and the mesh the 24 bytes from 100. The one
      // extra element in the vector leaves it non-empty even without a mesh.
      size_t meshBytes = size_t(nm) * (mode == GRADIENT_FILL_TRIANGLE ? 12 : 8);
      std::vector<ULONG> mesh(meshBytes / 4 + 1);
      if (meshBytes) memcpy(mesh.data(), r + 36 + size_t(nv) * 16, meshBytes);
      if (nv && nm) GradientFill(hdc, v.data(), nv, mesh.data(), nm, mode);
      break;
    }
    case EMR_POLYDRAW: case EMR_POLYDRAW16: {
      uint32_t n = U32(r, 24);
      bool wide = type == EMR_POLYDRAW;
      auto v = wide ? Points32(r, 28, n) : Points16(r, 28, n);
      // One type byte per point follows the points: with 5 points they start at 68 in the wide
      // form and at 48 in the 16-bit form.
      const BYTE* types = r + 28 + size_t(n) * (wide ? 8 : 4);
      PolyDraw(hdc, v.data(), types, int(std::min<uint32_t>(n, 0x7FFFFFFF)));
      break;
    }
    case EMR_ANGLEARC: {
      FLOAT start, sweep;
      memcpy(&start, r + 20, 4);
      memcpy(&sweep, r + 24, 4);
      AngleArc(hdc, I32(r, 8), I32(r, 12), U32(r, 16), start, sweep);
      break;
    }
    case EMR_SETPIXELV: SetPixel(hdc, I32(r, 8), I32(r, 12), U32(r, 16)); break;
    case EMR_WIDENPATH: WidenPath(hdc); break;
    case EMR_EXTTEXTOUTW: PlayText(hdc, r, 36, true); break;
    case EMR_EXTTEXTOUTA: PlayText(hdc, r, 36, false); break;
    case EMR_POLYTEXTOUTW: case EMR_POLYTEXTOUTA: {
      uint32_t n = U32(r, 36);
      // The text descriptions are 40 bytes each and lie one after another from byte 40.
      for (uint32_t i = 0; i < n; ++i) PlayText(hdc, r, 40 + 40 * i, type == EMR_POLYTEXTOUTW);
      break;
    }
    case EMR_SMALLTEXTOUT: {
      uint32_t n = U32(r, 16), options = U32(r, 20);
      // Bit 0x100 says that the record has no rectangle, so the characters start at 36 and not
      // after its 16 bytes at 52. Bit 0x200 says that they take one byte each. Both describe the
      // record's layout and are removed before the options reach ExtTextOutW.
      size_t at = (options & 0x100) ? 36 : 52;
      RECT rc{};
      if (!(options & 0x100)) rc = RECT{I32(r, 36), I32(r, 40), I32(r, 44), I32(r, 48)};
      std::u16string text(n, 0);
      for (uint32_t i = 0; i < n; ++i)
        text[i] = (options & 0x200) ? char16_t(r[at + i]) : char16_t(r[at + 2 * i] | r[at + 2 * i + 1] << 8);
      ExtTextOutW(hdc, I32(r, 8), I32(r, 12), options & ~0x300u, (options & 0x100) ? nullptr : &rc, text.data(), n,
                  nullptr);
      break;
    }
    default:
      // Comments (EMF+ included), palettes, colour management and the rest draw nothing here.
      (void)size;
      break;
  }
}

// Sets a DC up to play a metafile into rc (logical units): the frame maps onto rc, the records start
// from the DC's defaults, and the clip in force bounds everything they do.
void BeginPlay(DcObj& dc, const MetaFileObj& m, const RECT& rc) {
  const BYTE* h = m.bytes.data();
  double fl = I32(h, 24), ft = I32(h, 28), fr = I32(h, 32), fb = I32(h, 36);
  double devX = I32(h, 72), devY = I32(h, 76), mmX = I32(h, 80), mmY = I32(h, 84);
  // The frame in .01 mm, in device units of the reference device.
  double kx = mmX > 0 && devX > 0 ? devX / (mmX * 100) : 1, ky = mmY > 0 && devY > 0 ? devY / (mmY * 100) : 1;
  // A reference device 1000 units and 250 mm wide gives kx = 1000 / 25000 = 0.04, so a frame from
  // 0 to 10000 (100 mm) spans 0 to 400 units. Played into a rectangle from 0 to 800, it gets m11 =
  // 2.
  double l = fl * kx, t = ft * ky, r = fr * kx, b = fb * ky;
  // A frame without width or height would make the divisions below divide by zero.
  if (r - l == 0 || b - t == 0) {
    r = l + 1;
    b = t + 1;
  }
  Matrix map;
  map.m11 = (rc.right - rc.left) / (r - l);
  map.m22 = (rc.bottom - rc.top) / (b - t);
  map.dx = rc.left - l * map.m11;
  map.dy = rc.top - t * map.m22;
  // The records' device units go first into rc and then through the DC's own transform. Should the
  // product overflow, the DC's transform is used alone.
  Matrix base = map.Then(dc.Xform());
  if (!base.Finite()) base = dc.Xform();
  dc.st.playBase = base;
  // The base and the bounding clip are taken from the caller's state, so both must be set before
  // ResetState brings in the defaults.
  dc.st.metaClip = dc.st.clip;
  ResetState(dc.st);
}

// Whether an error leaves the page unable to be drawn whole: memory that could not be had, or more than one page
// may take.
bool PageCannotFinish(DWORD error) { return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_NOT_ENOUGH_QUOTA; }

// PlayChecked - plays one record; false, with the error left, when the page cannot be drawn whole after it (its
// drawing ran out of memory here, in the engine or in the device), so that the playback stops there.
bool PlayChecked(Player& p, const BYTE* rec) {
  // The last error is cleared first, so that a memory or quota error left by an earlier call is
  // not taken for this record's. Other errors, such as a bad parameter, do not stop the playback:
  // the record is passed over and the next one is played.
  SetLastError(ERROR_SUCCESS);
  try {
    PlayRecord(p, rec);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return !PageCannotFinish(GetLastError());
}

BOOL Play(HDC hdc, HENHMETAFILE emf, ENHMFENUMPROC proc, LPVOID data, const RECT* rc) {
  auto m = Find<MetaFileObj>(emf);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::shared_ptr<DcObj> dc;
  // Without a callback a DC is required. With one it is optional, and rc is needed only when a DC
  // is given.
  if (hdc || !proc) {
    dc = FindDc(hdc);
    if (!dc || !rc) {
      if (dc) SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  // There is at least one slot, so that writing slot 0 is valid even when the header declares no
  // handles.
  std::vector<HGDIOBJ> slots(std::max<uint32_t>(m->handles, 1));
  slots[0] = emf;
  auto* table = reinterpret_cast<HANDLETABLE*>(slots.data());
  Player p{hdc, dc.get(), table, m->handles, 0};
  DcState keepState;
  std::vector<DcState> keepSaved;
  bool keepPath = false;
  if (dc) {
    // The whole state and the stack of saved states are copied, not pushed with SaveDC, so they
    // can be put back however many saves the metafile leaves open.
    keepState = dc->st;
    keepSaved = dc->saved;
    keepPath = dc->inPath;
    BeginPlay(*dc, *m, *rc);
    // Must be set before the first record plays, since EMR_RESTOREDC is measured against it.
    p.savedBase = dc->saved.size();
  }
  BOOL ok = TRUE;
  const BYTE* bytes = m->bytes.data();
  size_t at = 0, end = m->bytes.size();
  while (at < end) {
    const BYTE* rec = bytes + at;
    // The check made at load ensures that the records follow each other exactly to the end, so
    // each step lands on the start of a record and the loop ends.
    uint32_t size = U32(rec, 4);
    if (proc) {
      // The callback is given every record, the header and the end record included, and draws only
      // by its own calls, for example to PlayEnhMetaFileRecord with this table. A zero result
      // stops the enumeration and makes it return FALSE.
      if (!proc(hdc, table, reinterpret_cast<const ENHMETARECORD*>(rec), int(m->handles), LPARAM(data))) {
        ok = FALSE;
        break;
      }
    } else if (at > 0 && !PlayChecked(p, rec)) {
      ok = FALSE;
      break;
    }
    at += size;
  }
  // Read before the clean-up, whose own calls may change the last error.
  const DWORD error = GetLastError();
  // Deletes what the metafile created and never deleted itself. Slot 0 is left out because it is
  // the caller's metafile.
  for (uint32_t i = 1; i < slots.size(); ++i)
    if (slots[i]) DeleteObject(slots[i]);
  if (dc) {
    dc->st = keepState;
    dc->saved = keepSaved;
    // A path begun by the metafile and still open is dropped, so the caller's later drawing does
    // not go into it. If the caller was already building a path, it stays open.
    if (!keepPath && dc->inPath) {
      dc->inPath = false;
      dc->path.reset();
    }
    NewClipUniq(dc->st);
  }
  // Playback reports the error that stopped it. When a callback ended the enumeration, the error
  // is not put back.
  if (!ok && !proc) SetLastError(error);
  return ok;
}

}  // namespace
}  // namespace hlcs::gdi

using namespace hlcs::gdi;

HLCSAPI HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT size, const BYTE* data) {
  // Cleared before the arguments are tested, so that a call refused for its arguments does not
  // leave an earlier load's fault to be read.
  t_loadFault = LoadFault{};
  if (!data || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    // The caller's data is copied, so the buffer may be released or changed once the call returns.
    return Load(std::vector<BYTE>(data, data + size));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI HENHMETAFILE WINAPI GetEnhMetaFileW(LPCWSTR fileName) {
  t_loadFault = LoadFault{};
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    std::string host;
    if (!hlcs::MapPath(fileName, host)) return nullptr;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    // Tested before the buffer is made, so an oversized file costs no memory.
    if (uint64_t(st.st_size) > kMaxFile) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    std::ifstream in(host, std::ios::binary);
    std::vector<BYTE> bytes(size_t(st.st_size));
    // Fails when the file could not be opened as well as when it turns out shorter than stat
    // reported.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
      SetLastError(ERROR_READ_FAULT);
      return nullptr;
    }
    return Load(std::move(bytes));
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HLCSAPI UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, LPBYTE data) {
  auto m = Find<MetaFileObj>(emf);
  if (!m) return 0;
  // A null buffer asks for the size. A buffer too small for the whole metafile gets nothing, and
  // the result is 0.
  if (!data) return UINT(m->bytes.size());
  if (size < m->bytes.size()) return 0;
  memcpy(data, m->bytes.data(), m->bytes.size());
  return UINT(m->bytes.size());
}

HLCSAPI UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, LPENHMETAHEADER header) {
  auto m = Find<MetaFileObj>(emf);
  if (!m) return 0;
  UINT headerSize = std::min<UINT>(U32(m->bytes.data(), 4), sizeof(ENHMETAHEADER));
  if (!header) return headerSize;
  UINT n = std::min(size, headerSize);
  // The caller's structure is zeroed up to its full known size before the copy, so the fields an
  // older, shorter header lacks read as 0. An 88-byte header read into a larger structure returns
  // 88, with the rest zero.
  memset(header, 0, std::min<UINT>(size, sizeof(ENHMETAHEADER)));
  memcpy(header, m->bytes.data(), n);
  return n;
}

HLCSAPI BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE emf) {
  // The lookup is by type, so a handle that does not name a metafile is refused here and
  // RemoveObject is not called on it.
  if (!Find<MetaFileObj>(emf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return RemoveObject(emf);
}

// Exceptions stop at these entry points: callers of the C API get FALSE and a last error.
HLCSAPI BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rc) {
  try {
    return Play(hdc, emf, nullptr, nullptr, rc);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI BOOL WINAPI EnumEnhMetaFile(HDC hdc, HENHMETAFILE emf, ENHMFENUMPROC proc, LPVOID data, const RECT* rc) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    return Play(hdc, emf, proc, data, rc);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI BOOL WINAPI PlayEnhMetaFileRecord(HDC hdc, LPHANDLETABLE table, const ENHMETARECORD* record, UINT objects) {
  if (!record || !table || objects == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto dc = FindDc(hdc);
  if (!dc) return FALSE;
  try {
    const BYTE* r = reinterpret_cast<const BYTE*>(record);
    uint32_t size = record->nSize;
    if (record->iType == EMR_HEADER || record->iType == EMR_EOF) return TRUE;
    // The record comes from the caller and may have been built or changed by it, so it is checked
    // here against its own size and the table's count before PlayRecord reads it. The header and
    // end records have nothing to draw and succeed before that.
    if (!hlcs::gdi::emf::CheckRecord(r, size, objects).empty()) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    // The table is the caller's, so objects the record creates stay in it after the call. With
    // savedBase at 0, a restore record may go back to any state the DC has saved.
    Player p{hdc, dc.get(), table, objects, 0};
    return PlayChecked(p, r) ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HLCSAPI HLCS_METAFILE_FAULT HlcsGetMetafileFault(unsigned long long base, char* why, size_t size) {
  const LoadFault& f = t_loadFault;
  // The text is optional, and the fault code is returned either way. With base 1000, a fault at 88
  // reads "record at byte 1088", followed by the kind in brackets when there is one, and the
  // reason. Without a fault the text is empty.
  if (why && size) {
    if (f.fault == HLCS_METAFILE_DAMAGED)
      snprintf(why, size, "record at byte %llu%s%s%s: %s", base + f.at, f.kind[0] ? " (" : "", f.kind,
               f.kind[0] ? ")" : "", f.what);
    else
      snprintf(why, size, "%s", f.fault == HLCS_METAFILE_NOT_ONE ? f.what : "");
  }
  return f.fault;
}
