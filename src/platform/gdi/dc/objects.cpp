// Creating pens, brushes, fonts and regions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/dc/dc.h"
#include "win/kernel.h"

using namespace hlcs::gdi;

namespace {

// Builds the GDI objects behind pen, brush, font and region handles, and does the region
// arithmetic on them. Creators check their arguments, fill a shared object and pass it through
// Add, which stamps the type and hands it to AddObject for a handle; the indirect forms unpack a
// structure and call the direct ones. Little is resolved here: PreparePen, PrepareBrush and
// CurrentFont read the stored fields at drawing time, so device colours, widths and font sizes
// follow the DC. Region calls look their handles up again with Find and change or read the stored
// Region.
template <class T>
HGDIOBJ Add(std::shared_ptr<T> o, DWORD type) {
  o->type = type;
  return AddObject(std::move(o));
}

// The size of a packed DIB's header and colour table, or 0 when the header is not one the
// engine reads. The pixel bytes are not known here.
uint64_t DibHeaderBytes(const BITMAPINFOHEADER* h, UINT usage) {
  // Every later size is computed from these fields, so they are bounded first; the limits on width
  // and height also keep the 64-bit products in PackedDibBytes from overflowing.
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > 1024 || h->biPlanes != 1) return 0;
  WORD bpp = h->biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  if (h->biWidth <= 0 || h->biWidth > 0x10000 || h->biHeight == 0 || h->biHeight < -0x10000 || h->biHeight > 0x10000)
    return 0;
  // A zero or too large biClrUsed means a full table: 8 bpp with a 40-byte header gives 40 + 256 *
  // 4 = 1064 bytes, or 552 with two-byte palette indices. PrepareBrush repeats this sum to find
  // the pixels, so the two must change together.
  uint64_t colours = bpp <= 8 ? (h->biClrUsed && h->biClrUsed < (1u << bpp) ? h->biClrUsed : (1u << bpp)) : 0;
  uint64_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
  // Only the 40-byte header has its three masks after it; longer headers hold them inside biSize.
  uint64_t masks = h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  return h->biSize + masks + colours * entry;
}

}  // namespace

namespace hlcs::gdi {

// The bytes of a packed DIB: header, colour table and pixels (bottom-up or top-down); 0 when bad.
uint64_t PackedDibBytes(const BITMAPINFOHEADER* h, UINT usage) {
  // Run-length compression yields 0, because its pixel size does not follow from the dimensions.
  uint64_t head = DibHeaderBytes(h, usage);
  if (!head || (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS)) return 0;
  // Widened before negation; a negative height marks a top-down DIB and counts by its magnitude.
  uint64_t rows = uint64_t(h->biHeight < 0 ? -int64_t(h->biHeight) : h->biHeight);
  // Rows are padded to four bytes: 10 pixels at 24 bpp are 240 bits, (240 + 31) / 32 = 8 DWORDs,
  // so 32 bytes.
  return head + ((uint64_t(h->biWidth) * h->biBitCount + 31) / 32) * 4 * rows;
}

}  // namespace hlcs::gdi

HLCSAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = DWORD(style);
  // A negative width becomes 0. PreparePen never turns a width of 0 geometric, so such a pen stays
  // one pixel wide at any scale, while a width of 1 under a scale of 2 passes its 1.5 limit.
  p->width = DWORD(std::max(width, 0));
  // A wide pen draws solid, as a geometric pen of round caps and joins.
  if (p->width > 1 && style != PS_NULL && style != PS_INSIDEFRAME) p->style = PS_SOLID;
  // The high byte of a COLORREF is a palette flag, not colour; without it the value compares
  // directly with plain RGB ones.
  p->color = color & 0xFFFFFF;
  return static_cast<HPEN>(Add(p, OBJ_PEN));
}

HLCSAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HLCSAPI HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles) {
  DWORD kind = style & PS_STYLE_MASK;
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // A style array must come with PS_USERSTYLE and with no other style, in at most 16 entries; a
  // cosmetic pen must have width 1.
  if (!lb || kind > PS_ALTERNATE || (kind == PS_USERSTYLE) != (styleCount > 0) || styleCount > 16 ||
      (styleCount && !styles) || (!geometric && width != 1)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = style;
  p->width = width;
  p->color = lb->lbColor & 0xFFFFFF;
  // Makes PreparePen choose cosmetic or geometric by the type bits alone, not by the scaled width.
  p->ext = true;
  p->userStyle.assign(styles, styles + styleCount);
  // A null brush turns into a null pen, for which PreparePen returns false; the type, cap and join
  // bits stay.
  if (lb->lbStyle == BS_NULL) p->style = (style & ~PS_STYLE_MASK) | PS_NULL;
  return static_cast<HPEN>(Add(p, OBJ_EXTPEN));
}

HLCSAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  // The style keeps BrushObj's default, which has to be BS_SOLID for PrepareBrush to take the
  // solid path.
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(Add(b, OBJ_BRUSH));
}

HLCSAPI HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  // The background colour is not stored: PrepareBrush takes it from the DC at each use.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = ULONG(hatch);
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(Add(b, OBJ_BRUSH));
}

HLCSAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  const auto* h = static_cast<const BITMAPINFOHEADER*>(packedDib);
  uint64_t bytes = h ? PackedDibBytes(h, usage) : 0;
  // The cap of 64 MiB covers header, table and pixels, and is tested before anything is copied.
  if (!bytes || bytes > (64u << 20) || usage > DIB_PAL_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->style = BS_DIBPATTERNPT;
  b->usage = usage;
  const BYTE* p = static_cast<const BYTE*>(packedDib);
  // The brush owns a copy, so the caller may free its DIB afterwards. The caller's block must
  // really hold the size its header declares.
  b->dib.assign(p, p + bytes);
  return static_cast<HBRUSH>(Add(b, OBJ_BRUSH));
}

HLCSAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The style decides what lbHatch carries: a hatch index, a pointer to a packed DIB or a bitmap
  // handle. For a DIB, lbColor is the table's usage instead of a colour.
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HLCSAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FontObj>();
  f->lf = *lf;
  // A caller's name may fill all 32 characters; the last is given up so that the name always ends.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Add(f, OBJ_FONT));
}

HLCSAPI HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
  // Zeroed first because CurrentFont compares whole LOGFONTs with memcmp; stray bytes after the
  // name would make equal fonts differ.
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// --- regions ---

namespace {
HRGN AddRegion(Region r) {
  auto o = std::make_shared<RegionObj>();
  o->rgn = std::move(r);
  return static_cast<HRGN>(Add(o, OBJ_REGION));
}
}  // namespace

HLCSAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  return AddRegion(Region(RECTL{left, top, right, bottom}));
}

HLCSAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HLCSAPI HRGN WINAPI CreatePolygonRgn(const POINT* pts, int count, int mode) {
  if (!pts || count < 2 || (mode != ALTERNATE && mode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // One outline in a list of polygons; ALTERNATE passes false for the winding flag.
  std::vector<std::vector<std::pair<double, double>>> polys(1);
  for (int i = 0; i < count; ++i) polys[0].emplace_back(pts[i].x, pts[i].y);
  return AddRegion(Region::FromPolygons(polys, mode == WINDING));
}

HLCSAPI HRGN WINAPI ExtCreateRegion(const XFORM* xf, DWORD count, const RGNDATA* data) {
  // The sum is 64-bit so that a huge nCount cannot wrap. Three rectangles after a 32-byte header
  // need a count of at least 80.
  if (!data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      data->rdh.iType != RDH_RECTANGLES || uint64_t(data->rdh.dwSize) + uint64_t(data->rdh.nCount) * sizeof(RECT) > count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<RECTL> all;
  all.reserve(data->rdh.nCount);
  const auto* rects = reinterpret_cast<const RECT*>(reinterpret_cast<const BYTE*>(data) + data->rdh.dwSize);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    RECT rc;
    // Copied bytewise, since dwSize may place the rectangles at an unaligned offset.
    memcpy(&rc, rects + i, sizeof rc);
    if (xf) {
      double x0 = rc.left * xf->eM11 + rc.top * xf->eM21 + xf->eDx, y0 = rc.left * xf->eM12 + rc.top * xf->eM22 + xf->eDy;
      double x1 = rc.right * xf->eM11 + rc.bottom * xf->eM21 + xf->eDx,
             y1 = rc.right * xf->eM12 + rc.bottom * xf->eM22 + xf->eDy;
      // Clamped before rounding, so the result fits a LONG.
      auto px = [](double v) { return LONG(std::lround(std::clamp(v, -1.0e8, 1.0e8))); };
      // A mirroring transform swaps sides, so they are sorted again: left 10 and right 30 under
      // eM11 = -1 become -30 and -10.
      rc = RECT{px(std::min(x0, x1)), px(std::min(y0, y1)), px(std::max(x0, x1)), px(std::max(y0, y1))};
    }
    all.push_back(RECTL{rc.left, rc.top, rc.right, rc.bottom});
  }
  // All the rectangles into one region at once.
  return AddRegion(Region::FromRects(all));
}

HLCSAPI int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  auto d = Find<RegionObj>(dst), a = Find<RegionObj>(src1);
  // RGN_COPY ignores src2, which may then be null.
  auto b = mode == RGN_COPY ? a : Find<RegionObj>(src2);
  if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // Works on a copy, so dst may be the same region as either source.
  Region r = a->rgn;
  if (mode != RGN_COPY) r.Combine(b->rgn, mode);
  d->rgn = std::move(r);
  return d->rgn.Kind();
}

HLCSAPI int WINAPI OffsetRgn(HRGN rgn, int x, int y) {
  auto r = Find<RegionObj>(rgn);
  if (!r) return ERROR;
  r->rgn.Offset(x, y);
  return r->rgn.Kind();
}

HLCSAPI int WINAPI GetRgnBox(HRGN rgn, LPRECT rc) {
  auto r = Find<RegionObj>(rgn);
  if (!r || !rc) return ERROR;
  RECTL b = r->rgn.Bounds();
  *rc = RECT{b.left, b.top, b.right, b.bottom};
  return r->rgn.Kind();
}

HLCSAPI BOOL WINAPI PtInRegion(HRGN rgn, int x, int y) {
  auto r = Find<RegionObj>(rgn);
  return r && r->rgn.ContainsPoint(x, y);
}

HLCSAPI DWORD WINAPI GetRegionData(HRGN rgn, DWORD count, LPRGNDATA data) {
  auto r = Find<RegionObj>(rgn);
  if (!r) return 0;
  auto rects = r->rgn.Rects();
  uint64_t need = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
  if (need > 0xFFFFFFFFu) return 0;
  // Callers ask for the size with null data, then call again with a buffer; one that is too small
  // gets 0 and stays untouched.
  if (!data) return DWORD(need);
  if (count < need) return 0;
  // These header fields satisfy the checks of ExtCreateRegion, so the block can be passed back to
  // it.
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = DWORD(rects.size());
  data->rdh.nRgnSize = DWORD(rects.size() * sizeof(RECT));
  RECTL b = r->rgn.Bounds();
  data->rdh.rcBound = RECT{b.left, b.top, b.right, b.bottom};
  if (!rects.empty()) memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return DWORD(need);
}
