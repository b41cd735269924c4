// What every drawing call of a DC prepares for the device: colours, brushes, pens, clips and mixes.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <cstring>

#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
#include "gdi/engine/page_limits.h"
#include "gdi/engine/raster.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

// 8x8 hatch patterns, top row first, MSB leftmost; set bits are the hatch lines.
constexpr BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// The first 16 entries of the default palette, for DIB_PAL_COLORS colour tables.
constexpr COLORREF kDefaultPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                          0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                          0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Cosmetic style patterns in style units, and geometric ones in pen widths.
constexpr LONG kCosmeticDash[] = {6, 2}, kCosmeticDot[] = {1, 1}, kCosmeticDashDot[] = {3, 1, 1, 1},
               kCosmeticDashDotDot[] = {3, 1, 1, 1, 1, 1};

}  // namespace

ULONG DeviceColorOf(DcObj& dc, COLORREF c) { return DeviceColor(dc.device->palette.get(), c & 0xFFFFFF); }

MIX DcMix(const DcObj& dc) { return MIX(dc.st.rop2) | (MIX(dc.st.rop2) << 8); }

bool CanDraw(DcObj& dc) {
  if (dc.infoOnly || !dc.device->surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (dc.pdev() && !dc.inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

namespace {

// AddDrawnBounds - a drawing call's box (device pixels) cut to the DC's clip, added to the DC's bounds. A clip region
// is kept within the surface, so a side of its box on the surface's edge cuts nothing there: what the call draws
// past the surface (a printer's unprintable margin) counts, as drawing the device loses.
void AddDrawnBounds(DcObj& dc, const RECTL& bounds) {
  RECTL b = bounds;
  if (dc.st.clip) {
    if (dc.st.clip->Empty()) return;
    const RECTL c = dc.st.clip->Bounds();
    const SIZEL size = dc.device->Size();
    if (c.left > 0) b.left = std::max(b.left, c.left);
    if (c.top > 0) b.top = std::max(b.top, c.top);
    if (c.right < size.cx) b.right = std::min(b.right, c.right);
    if (c.bottom < size.cy) b.bottom = std::min(b.bottom, c.bottom);
  }
  dc.bounds = BoxUnion(dc.bounds, b);
}

// White - whether a colour of a pen or brush is plain white (not a palette index).
bool White(COLORREF c) { return c == RGB(0xFF, 0xFF, 0xFF); }
// PaperWhite - whether a brush paints plain white alone (a solid one).
bool PaperWhite(const BrushObj* b) { return b && b->style == BS_SOLID && White(b->color); }

// ROP3s that leave a page's paper as it is: the destination kept, or white.
constexpr ULONG kRop3Destination = 0xAA, kRop3Whiteness = 0xFF, kRop3PatCopy = 0xF0;

// Leaves - LeavesPaper of a call that paints with the pen when `pen`, and fills when `fill`, white when `whiteFill`.
bool Leaves(const DcObj& dc, bool pen, bool fill, bool whiteFill) {
  if (!dc.device->pdev) return false;
  const int rop2 = dc.st.rop2;
  if (rop2 == R2_NOP || rop2 == R2_WHITE) return true;
  // A pen with gaps may fill them with the background: only a whole white line counts as white.
  const DWORD penStyle = dc.st.pen ? dc.st.pen->style & PS_STYLE_MASK : PS_SOLID;
  const bool whitePen = dc.st.pen && White(dc.st.pen->color) && (penStyle == PS_SOLID || penStyle == PS_INSIDEFRAME);
  return rop2 == R2_COPYPEN && (!pen || whitePen) && (!fill || whiteFill);
}

}  // namespace

void PrepareClip(DcObj& dc, EngClip& out, const RECTL& bounds, const RECTL& marked) {
  if (dc.boundsOn && marked.left < marked.right && marked.top < marked.bottom) AddDrawnBounds(dc, marked);
  MakeClip(out, dc.st.clip ? &*dc.st.clip : nullptr, dc.st.clipUniq, dc.device->Size(), bounds);
}

bool LeavesPaper(const DcObj& dc, bool pen, const BrushObj* brush) {
  return Leaves(dc, pen, brush != nullptr, PaperWhite(brush));
}

bool BackgroundLeavesPaper(const DcObj& dc) { return Leaves(dc, false, true, White(dc.st.bkColor)); }

bool LeavesPaperRop3(const DcObj& dc, const BrushObj* brush, ULONG rop3) {
  if (!dc.device->pdev) return false;
  return rop3 == kRop3Destination || rop3 == kRop3Whiteness || (rop3 == kRop3PatCopy && PaperWhite(brush));
}

std::vector<ULONG> DibColours(const BITMAPINFO* bmi, UINT usage) {
  BITMAPINFOHEADER h;
  memcpy(&h, &bmi->bmiHeader, sizeof h);
  std::vector<ULONG> out;
  if (h.biBitCount > 8) return out;
  ULONG n = 1u << h.biBitCount;
  ULONG used = h.biClrUsed && h.biClrUsed < n ? h.biClrUsed : n;
  const BYTE* table = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
  out.assign(n, 0);
  for (ULONG i = 0; i < used; ++i) {
    if (usage == DIB_PAL_COLORS) {
      WORD idx;
      memcpy(&idx, table + 2 * i, 2);
      COLORREF c = kDefaultPalette[idx & 15];
      out[i] = ULONG(GetRValue(c)) << 16 | ULONG(GetGValue(c)) << 8 | GetBValue(c);
    } else {
      RGBQUAD q;
      memcpy(&q, table + 4 * i, 4);
      out[i] = ULONG(q.rgbRed) << 16 | ULONG(q.rgbGreen) << 8 | q.rgbBlue;
    }
  }
  return out;
}

bool MakeDibSurface(DcObj& dc, const BITMAPINFO* bmi, const void* bits, UINT usage, DibSurface& out) {
  if (!bmi || !bits) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, &bmi->bmiHeader, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > 0x10000 || h.biHeight > 0x10000 || h.biHeight < -0x10000)
    return false;
  ULONG format;
  switch (h.biBitCount) {
    case 1: format = BMF_1BPP; break;
    case 4: format = BMF_4BPP; break;
    case 8: format = BMF_8BPP; break;
    case 16: format = BMF_16BPP; break;
    case 24: format = BMF_24BPP; break;
    case 32: format = BMF_32BPP; break;
    default: return false;
  }
  bool bitfields = h.biCompression == BI_BITFIELDS;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  LONG stride = LONG(BitmapStride(format, h.biWidth));
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    // A compressed DIB runs bottom-up and holds biSizeImage bytes: decoded into a surface of its own.
    std::vector<uint8_t> rowsOut;
    if (h.biHeight < 0 || !h.biSizeImage ||
        !DecodeRleDib(static_cast<const uint8_t*>(bits), h.biSizeImage, h.biCompression, h.biBitCount, h.biWidth, rows,
                      rowsOut))
      return false;
    out.surf = NewBitmapSurface(SIZEL{h.biWidth, rows}, format, true);
    if (!out.surf) return false;
    for (LONG y = 0; y < rows; ++y)
      memcpy(static_cast<BYTE*>(out.surf->so.pvScan0) + int64_t(y) * out.surf->so.lDelta,
             rowsOut.data() + int64_t(rows - 1 - y) * stride, size_t(stride));
    bitfields = false;
  } else if (h.biCompression != BI_RGB && !(bitfields && (h.biBitCount == 16 || h.biBitCount == 32))) {
    return false;
  }
  const BYTE* table = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
  // Bit-field masks: the standard layouts are read as they are, others converted to 24 bpp.
  DWORD masks[3] = {0, 0, 0};
  if (bitfields) memcpy(masks, h.biSize == sizeof(BITMAPINFOHEADER) ? table : reinterpret_cast<const BYTE*>(bmi) + 40, 12);
  bool standard = !bitfields || (h.biBitCount == 16 && masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F) ||
                  (h.biBitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
  if (out.surf) {
    // a compressed DIB, decoded
  } else if (standard) {
    out.surf = NewBitmapSurface(SIZEL{h.biWidth, rows}, format, h.biHeight < 0, const_cast<void*>(bits),
                                h.biHeight < 0 ? stride : -stride);
  } else {
    out.surf = NewBitmapSurface(SIZEL{h.biWidth, rows}, BMF_24BPP, true);
    if (!out.surf) return false;
    auto shiftOf = [](DWORD m, int& shift, int& width) {
      shift = 0;
      width = 0;
      if (!m) return;
      while (!(m & 1)) { m >>= 1; ++shift; }
      while (m & 1) { m >>= 1; ++width; }
    };
    int s[3], w[3];
    for (int i = 0; i < 3; ++i) shiftOf(masks[i], s[i], w[i]);
    const BYTE* src = static_cast<const BYTE*>(bits);
    for (LONG y = 0; y < rows; ++y) {
      const BYTE* row = src + int64_t(h.biHeight < 0 ? y : rows - 1 - y) * stride;
      BYTE* dst = static_cast<BYTE*>(out.surf->so.pvScan0) + int64_t(y) * out.surf->so.lDelta;
      for (LONG x = 0; x < h.biWidth; ++x) {
        DWORD v = 0;
        memcpy(&v, row + x * (h.biBitCount / 8), h.biBitCount / 8);
        for (int c = 0; c < 3; ++c) {
          DWORD part = w[c] ? (v & masks[c]) >> s[c] : 0;
          DWORD max = w[c] ? (w[c] >= 32 ? 0xFFFFFFFFu : (1u << w[c]) - 1) : 1;
          dst[3 * x + (2 - c)] = BYTE(w[c] ? part * 255 / max : 0);
        }
      }
    }
  }
  if (!out.surf) return false;
  out.colours = DibColours(bmi, usage);
  std::vector<ULONG> t;
  for (ULONG c : out.colours) t.push_back(DeviceColorOf(dc, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)));
  out.xlate.SetTable(std::move(t));
  return true;
}

// A solid colour an indexed device does not have: when the device asks for halftoning
// (DrvDitherColor answers DCR_HALFTONE), an 8x8 ordered-dither pattern of black and white at the
// colour's lightness. True when the brush became that pattern.
bool HalftoneIfAsked(DcObj& dc, COLORREF color, EngBrush& out) {
  Pdev* dev = dc.pdev();
  const EngPalette* pal = dc.device->palette.get();
  if (!dev || !pal || pal->mode != PAL_INDEXED) return false;
  ULONG rgb = ULONG(GetRValue(color)) << 16 | ULONG(GetGValue(color)) << 8 | GetBValue(color);
  if (std::find(pal->colors.begin(), pal->colors.end(), rgb) != pal->colors.end()) return false;
  auto dither = dev->Hook<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
  ULONG cell[64] = {};
  if (!dither || dither(dev->dhpdev, 0, color & 0xFFFFFF, cell) != DCR_HALFTONE) return false;
  out.pattern = NewBitmapSurface(SIZEL{8, 8}, BMF_1BPP, true);
  if (!out.pattern) return false;
  ULONG luma = (GetRValue(color) * 306 + GetGValue(color) * 601 + GetBValue(color) * 117) >> 10;
  ULONG level = luma * 64 / 255;  // of 64 cells, this many are white
  for (int y = 0; y < 8; ++y) {
    BYTE row = 0;
    for (int x = 0; x < 8; ++x)
      if (ULONG(raster::DitherThreshold(x, y)) < level) row |= BYTE(0x80 >> x);
    static_cast<BYTE*>(out.pattern->so.pvScan0)[y * out.pattern->so.lDelta] = row;
  }
  out.hatch = HS_DDI_MAX;
  out.bo.iSolidColor = 0xFFFFFFFFu;
  out.xlate.SetTable({DeviceColorOf(dc, RGB(0, 0, 0)), DeviceColorOf(dc, RGB(255, 255, 255))});
  return true;
}

bool PrepareBrush(DcObj& dc, const BrushObj* b, EngBrush& out) {
  if (!b || b->style == BS_NULL) return false;
  out.pdev = dc.pdev();
  out.target = dc.device->so();
  out.bo.flColorType = 0;
  out.bo.pvRbrush = nullptr;
  if (b->style == BS_SOLID) {
    out.bo.iSolidColor = DeviceColorOf(dc, b->color);
    HalftoneIfAsked(dc, b->color, out);
    return true;
  }
  out.bo.iSolidColor = 0xFFFFFFFFu;
  if (b->style == BS_HATCHED) {
    out.hatch = b->hatch;
    out.pattern = NewBitmapSurface(SIZEL{8, 8}, BMF_1BPP, true);
    if (!out.pattern) return false;
    for (int y = 0; y < 8; ++y) static_cast<BYTE*>(out.pattern->so.pvScan0)[y * 4] = kHatch[b->hatch % 6][y];
    out.xlate.SetTable({DeviceColorOf(dc, dc.st.bkColor), DeviceColorOf(dc, b->color)});
    return true;
  }
  out.hatch = HS_DDI_MAX;
  if (b->style == BS_PATTERN) {
    // A bitmap's pattern: a monochrome one takes the text and background colours.
    if (!b->bitmap || !b->bitmap->surf) return false;
    const SURFOBJ& from = b->bitmap->surf->so;
    auto own = NewBitmapSurface(from.sizlBitmap, from.iBitmapFormat, true);
    if (!own) return false;
    for (LONG y = 0; y < from.sizlBitmap.cy; ++y)
      memcpy(static_cast<BYTE*>(own->so.pvScan0) + int64_t(y) * own->so.lDelta,
             static_cast<BYTE*>(from.pvScan0) + int64_t(y) * from.lDelta,
             size_t(BitmapStride(from.iBitmapFormat, from.sizlBitmap.cx)));
    own->palette = b->bitmap->surf->palette;
    out.pattern = own;
    if (b->mono) {
      out.xlate.SetTable({DeviceColorOf(dc, dc.st.textColor), DeviceColorOf(dc, dc.st.bkColor)});
    } else if (BitsPerPixel(from.iBitmapFormat) <= 8) {
      std::vector<ULONG> t;
      size_t n = size_t(1) << BitsPerPixel(from.iBitmapFormat);
      for (size_t i = 0; i < n; ++i) {
        ULONG rgb = own->palette && i < own->palette->colors.size() ? own->palette->colors[i] : 0;
        t.push_back(DeviceColorOf(dc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
      }
      out.xlate.SetTable(std::move(t));
    } else {
      out.xlate.SetTable({});
    }
    return true;
  }
  // A DIB pattern: its colour table comes first, then its pixels.
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(b->dib.data());
  uint64_t head = b->dib.size() >= sizeof(BITMAPINFOHEADER) ? bmi->bmiHeader.biSize : 0;
  if (!head) return false;
  WORD bpp = bmi->bmiHeader.biBitCount;
  uint64_t colours = bpp <= 8 ? (bmi->bmiHeader.biClrUsed && bmi->bmiHeader.biClrUsed < (1u << bpp)
                                     ? bmi->bmiHeader.biClrUsed : (1u << bpp)) : 0;
  uint64_t masks = bmi->bmiHeader.biCompression == BI_BITFIELDS && head == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  uint64_t off = head + masks + colours * (b->usage == DIB_PAL_COLORS ? 2 : 4);
  DibSurface dib;
  if (off > b->dib.size() || !MakeDibSurface(dc, bmi, b->dib.data() + off, b->usage, dib)) return false;
  // The brush must outlive the DIB bytes it borrows: the pattern keeps a copy of the surface bits.
  auto own = NewBitmapSurface(dib.surf->so.sizlBitmap, dib.surf->so.iBitmapFormat,
                              (dib.surf->so.fjBitmap & BMF_TOPDOWN) != 0);
  if (!own) return false;
  for (LONG y = 0; y < own->so.sizlBitmap.cy; ++y)
    memcpy(static_cast<BYTE*>(own->so.pvScan0) + int64_t(y) * own->so.lDelta,
           static_cast<BYTE*>(dib.surf->so.pvScan0) + int64_t(y) * dib.surf->so.lDelta,
           size_t(BitmapStride(own->so.iBitmapFormat, own->so.sizlBitmap.cx)));
  out.pattern = own;
  out.xlate = dib.xlate;
  if (b->mono && own->so.iBitmapFormat == BMF_1BPP)
    out.xlate.SetTable({DeviceColorOf(dc, dc.st.textColor), DeviceColorOf(dc, dc.st.bkColor)});
  return true;
}

bool PreparePen(DcObj& dc, PenState& out) {
  const PenObj* p = dc.st.pen.get();
  if (!p || (p->style & PS_STYLE_MASK) == PS_NULL) return false;
  DWORD kind = p->style & PS_STYLE_MASK;
  Matrix m = dc.Xform();
  double scale = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
  bool geometric = (p->style & PS_TYPE_MASK) == PS_GEOMETRIC || (!p->ext && p->width > 0 && p->width * scale > 1.5);
  LINEATTRS& la = out.la;
  la = LINEATTRS{};
  out.style.clear();
  out.xo.m = XFORML{FLOATL(m.m11), FLOATL(m.m12), FLOATL(m.m21), FLOATL(m.m22), FLOATL(m.dx), FLOATL(m.dy)};
  if (geometric) {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = FLOATL(std::max<DWORD>(p->width, 1));
    DWORD join = p->style & PS_JOIN_MASK, cap = p->style & PS_ENDCAP_MASK;
    la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.eMiterLimit = dc.st.miterLimit;
  } else {
    la.elWidth.l = 1;
    la.eMiterLimit = dc.st.miterLimit;
  }
  const LONG* pattern = nullptr;
  size_t n = 0;
  switch (kind) {
    case PS_DASH: pattern = kCosmeticDash; n = 2; break;
    case PS_DOT: pattern = kCosmeticDot; n = 2; break;
    case PS_DASHDOT: pattern = kCosmeticDashDot; n = 4; break;
    case PS_DASHDOTDOT: pattern = kCosmeticDashDotDot; n = 6; break;
    case PS_ALTERNATE: la.fl |= LA_ALTERNATE; break;
    default: break;
  }
  if (kind == PS_USERSTYLE) {
    for (DWORD v : p->userStyle) {
      FLOAT_LONG e{};
      if (geometric) e.e = FLOATL(v);
      else e.l = LONG(v);
      out.style.push_back(e);
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      FLOAT_LONG e{};
      if (geometric) e.e = FLOATL(pattern[i] * double(std::max<DWORD>(p->width, 1)));
      else e.l = pattern[i];
      out.style.push_back(e);
    }
  }
  if (!out.style.empty()) {
    la.fl |= LA_STYLED;
    la.cstyle = ULONG(out.style.size());
    la.pstyle = out.style.data();
  }
  out.brush.pdev = dc.pdev();
  out.brush.target = dc.device->so();
  out.brush.bo.iSolidColor = DeviceColorOf(dc, p->color);
  return true;
}

bool PathFits(DcObj& dc) { return PathFits(dc, PageLimit(kMaxPathBytes)); }

bool PathFits(DcObj& dc, uint64_t limit) {
  if (!dc.path || dc.path->Bytes() <= limit) return true;
  dc.path.reset();
  dc.inPath = dc.pathDone = false;
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return false;
}

// How many realised fonts a DC keeps.
constexpr size_t kRecentFonts = 8;

EngFont* CurrentFont(DcObj& dc) {
  const FontObj* f = dc.st.font.get();
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Matrix m = dc.Xform();
  if (dc.realized && dc.realizedFor == f && std::memcmp(&dc.realizedWith, &m, sizeof m) == 0 &&
      std::memcmp(&dc.realizedLf, &f->lf, sizeof f->lf) == 0)
    return dc.realized.get();
  const LOGFONTW& lf = f->lf;
  auto remember = [&] {
    dc.realizedFor = dc.realized ? f : nullptr;
    dc.realizedLf = f->lf;
    dc.realizedWith = m;
  };
  // A font realised before from the same LOGFONT under the same scale and rotation, for the same resolution.
  for (auto it = dc.recentFonts.begin(); it != dc.recentFonts.end(); ++it)
    if (std::memcmp(&it->lf, &lf, sizeof lf) == 0 && it->m11 == m.m11 && it->m12 == m.m12 && it->m21 == m.m21 &&
        it->m22 == m.m22 && it->dpi == LONG(dc.device->logPixelsY)) {
      std::rotate(dc.recentFonts.begin(), it, it + 1);
      dc.realized = dc.recentFonts.front().font;
      remember();
      return dc.realized.get();
    }
  std::u16string face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, 0));
  font::Match match = font::FindFont(face, lf.lfWeight, lf.lfItalic != 0, lf.lfPitchAndFamily);
  if (!match.face) {
    SetLastError(match.noMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Logical heights become device pixels through the y scale of the transform.
  double sy = std::hypot(m.m21, m.m22), sx = std::hypot(m.m11, m.m12);
  double em;
  LONG height = lf.lfHeight == 0 ? -MulDivScale(12, dc.device->logPixelsY, 72) : lf.lfHeight;
  if (height < 0) {
    em = -double(height) * sy;
  } else {
    TEXTMETRICW tm;
    std::lock_guard<std::mutex> hold(match.face->lock);
    font::ScaledMetrics(*match.face, 1000.0, tm);
    em = tm.tmHeight > 0 ? double(height) * sy * 1000.0 / tm.tmHeight : double(height) * sy;
  }
  if (!(em > 0) || !std::isfinite(em)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The escapement turns the baseline counter-clockwise in logical space; map both axes through
  // the transform's linear part.
  double a = lf.lfEscapement * 3.14159265358979323846 / 1800.0;
  double bx = std::cos(a), by = -std::sin(a);  // logical baseline (y down)
  double ux = by, uy = -bx;  // up is the baseline turned counter-clockwise by 90 degrees
  double ex = bx * m.m11 + by * m.m21, ey = bx * m.m12 + by * m.m22;
  double vx = ux * m.m11 + uy * m.m21, vy = ux * m.m12 + uy * m.m22;
  double el = std::hypot(ex, ey), vl = std::hypot(vx, vy);
  if (el == 0 || vl == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  double widthScale = 1.0;
  if (lf.lfWidth > 0) {
    TEXTMETRICW tm;
    {
      std::lock_guard<std::mutex> hold(match.face->lock);
      font::ScaledMetrics(*match.face, 1000.0, tm);
    }
    double avg = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth / 1000.0 : 0.5;
    widthScale = (lf.lfWidth * sx) / (avg * em);
  }
  (void)sx;
  dc.realized = RealizeFont(match, em, widthScale, ex / el, ey / el, vx / vl, vy / vl, lf.lfWeight, lf.lfItalic != 0,
                            ULONG(dc.device->logPixelsY));
  if (dc.realized) {
    dc.realized->self = dc.realized;
    if (dc.recentFonts.size() == kRecentFonts) dc.recentFonts.pop_back();
    dc.recentFonts.insert(dc.recentFonts.begin(), DcObj::RealizedFont{lf, m.m11, m.m12, m.m21, m.m22, LONG(dc.device->logPixelsY), dc.realized});
  }
  remember();
  if (!dc.realized) SetLastError(ERROR_INVALID_HANDLE);
  return dc.realized.get();
}

LONG MulDivScale(LONG a, LONG b, LONG c) { return c ? LONG((int64_t(a) * b + c / 2) / c) : 0; }

}  // namespace hlcs::gdi
