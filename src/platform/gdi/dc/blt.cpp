// Bit-block transfers of a DC: pattern fills (PatBlt, FillRect) and DIBs (StretchDIBits, SetDIBitsToDevice).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
#include "win/kernel.h"
#include "win/user.h"

using namespace hlcs::gdi;

namespace {

// The largest DIB a drawing call takes: 2^28 pixels.
constexpr uint64_t kMaxDibPixels = uint64_t(1) << 28;

// A ROP3 uses the pattern when its result depends on the pattern bit.
bool UsesPattern(ULONG rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
bool UsesSource(ULONG rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }

BOOL FillBox(DcObj& dc, const RECTL& rc, const BrushObj* brush, ULONG rop3) {
  if (!CanDraw(dc)) return FALSE;
  if (rc.left >= rc.right || rc.top >= rc.bottom) return TRUE;
  EngBrush b;
  bool hasBrush = UsesPattern(rop3) ? PrepareBrush(dc, brush, b) : false;
  if (UsesPattern(rop3) && !hasBrush) return TRUE;  // a null brush paints nothing
  EngClip clip;
  PrepareClip(dc, clip, rc, LeavesPaperRop3(dc, brush, rop3) ? RECTL{} : rc);
  if (clip.empty) return TRUE;
  RECTL target = rc;
  POINTL org{dc.st.brushOrg.x, dc.st.brushOrg.y};
  return CallBitBlt(dc.pdev(), dc.device->so(), nullptr, nullptr, &clip.co, nullptr, &target, nullptr, nullptr,
                    hasBrush ? &b.bo : nullptr, &org, ROP4(rop3 | (rop3 << 8)));
}


}  // namespace

HLCSAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    ULONG rop3 = (rop >> 16) & 0xFF;
    if (UsesSource(rop3)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return FillBox(dc, dc.ToDeviceRect(x, y, Sat(int64_t(x) + w), Sat(int64_t(y) + h)), dc.st.brush.get(), rop3);
  });
}

HLCSAPI int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  // A system colour index plus one stands for that colour's brush.
  if (auto v = reinterpret_cast<uintptr_t>(brush); v >= 1 && v <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(int(v) - 1);
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    auto b = Find<BrushObj>(brush);
    if (!rc || !b) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return FillBox(dc, dc.ToDeviceRect(rc->left, rc->top, rc->right, rc->bottom), b.get(), 0xF0);
  });
}

namespace {

// Draws rows [srcY, srcY + srcH) of a DIB, counted from its bottom row for a bottom-up DIB.
int DrawDib(DcObj& dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
            const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  if (!bmi || !bits || usage > DIB_PAL_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biWidth <= 0 || rows <= 0 || uint64_t(h.biWidth) * uint64_t(rows) > kMaxDibPixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!CanDraw(dc)) return 0;
  ULONG rop3 = (rop >> 16) & 0xFF;
  DibSurface dib;
  if (!MakeDibSurface(dc, bmi, bits, usage, dib)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The source rectangle in the surface's rows (top row 0), clipped to the bitmap.
  LONG top = h.biHeight > 0 ? Sat(int64_t(rows) - ySrc - hSrc) : ySrc;
  RECTL src{xSrc, top, Sat(int64_t(xSrc) + wSrc), Sat(int64_t(top) + hSrc)};
  if (wSrc < 0) std::swap(src.left, src.right);
  if (hSrc < 0) std::swap(src.top, src.bottom);
  RECTL inside{std::max<LONG>(src.left, 0), std::max<LONG>(src.top, 0), std::min<LONG>(src.right, h.biWidth),
               std::min<LONG>(src.bottom, rows)};
  if (inside.left >= inside.right || inside.top >= inside.bottom) return int(rows);
  // The destination in device pixels; a negative extent (or a mirroring transform) inverts it.
  double x0, y0, x1, y1;
  dc.ToDevice(xDest, yDest, x0, y0);
  dc.ToDevice(double(xDest) + wDest, double(yDest) + hDest, x1, y1);
  auto px = [](double v) { return LONG(std::lround(std::clamp(v, -1.0e9, 1.0e9))); };
  RECTL dst{px(x0), px(y0), px(x1), px(y1)};
  if (wSrc < 0) std::swap(dst.left, dst.right);
  if (hSrc < 0) std::swap(dst.top, dst.bottom);
  if (dst.left == dst.right || dst.top == dst.bottom) return int(rows);
  // Keep only the part of the destination that the clipped source covers.
  if (src.right == src.left || src.bottom == src.top) return int(rows);
  double sx = (double(dst.right) - dst.left) / (double(src.right) - src.left);
  double sy = (double(dst.bottom) - dst.top) / (double(src.bottom) - src.top);
  RECTL d2{px(dst.left + (double(inside.left) - src.left) * sx), px(dst.top + (double(inside.top) - src.top) * sy),
           px(dst.left + (double(inside.right) - src.left) * sx), px(dst.top + (double(inside.bottom) - src.top) * sy)};
  RECTL bounds{std::min(d2.left, d2.right), std::min(d2.top, d2.bottom), std::max(d2.left, d2.right),
               std::max(d2.top, d2.bottom)};
  EngClip clip;
  PrepareClip(dc, clip, bounds);
  if (clip.empty) return int(rows);
  EngBrush brush;
  bool hasBrush = UsesPattern(rop3) && PrepareBrush(dc, dc.st.brush.get(), brush);
  COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  POINTL htOrg{dc.st.brushOrg.x, dc.st.brushOrg.y};
  ULONG mode = dc.st.stretchMode == STRETCH_HALFTONE ? HALFTONE : COLORONCOLOR;
  BOOL ok = CallStretchBlt(dc.pdev(), dc.device->so(), &dib.surf->so, &clip.co,
                           dib.xlate.table.empty() ? nullptr : &dib.xlate.xo, &ca, &htOrg, &d2, &inside, mode,
                           hasBrush ? &brush.bo : nullptr, ROP4(rop3 | (rop3 << 8)));
  return ok ? int(rows) : 0;
}

}  // namespace

HLCSAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                                 int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* bmi, UINT usage,
                                 DWORD rop) {
  auto dc = FindDc(hdc);
  if (!dc) return 0;
  try {
    if (srcWidth == 0 || srcHeight == 0 || srcWidth == INT32_MIN || srcHeight == INT32_MIN) return 0;
    // A negative source extent mirrors: it is carried over to the destination.
    if (srcWidth < 0) {
      xSrc = Sat(int64_t(xSrc) + srcWidth);
      srcWidth = -srcWidth;
      xDest = Sat(int64_t(xDest) + destWidth);
      destWidth = Sat(-int64_t(destWidth));
    }
    if (srcHeight < 0) {
      ySrc = Sat(int64_t(ySrc) + srcHeight);
      srcHeight = -srcHeight;
      yDest = Sat(int64_t(yDest) + destHeight);
      destHeight = Sat(-int64_t(destHeight));
    }
    return DrawDib(*dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, bmi, usage, rop);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

HLCSAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                     UINT startScan, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  auto dc = FindDc(hdc);
  if (!dc || !bmi || w > 0x10000 || h > 0x10000) return 0;
  try {
    // The bits hold `lines` rows from startScan: describe them as a DIB of that many rows.
    BITMAPINFOHEADER part = bmi->bmiHeader;
    LONG rows = part.biHeight < 0 ? -part.biHeight : part.biHeight;
    // Compressed bits are the whole image, whatever scans the call names.
    if (part.biCompression == BI_RLE8 || part.biCompression == BI_RLE4) {
      startScan = 0;
      lines = UINT(rows);
    }
    if (lines == 0 || startScan >= UINT(rows)) return 0;
    lines = std::min<UINT>(lines, UINT(rows) - startScan);
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12);
    // The colour table as the caller gave it: biClrUsed entries, or all of the depth.
    size_t colours = part.biBitCount <= 8 ? (part.biClrUsed && part.biClrUsed < (1u << part.biBitCount)
                                                 ? part.biClrUsed : (size_t(1) << part.biBitCount))
                                          : 0;
    size_t table = colours * (usage == DIB_PAL_COLORS ? 2 : 4) +
                   (part.biCompression == BI_BITFIELDS && bmi->bmiHeader.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
    part.biHeight = part.biHeight < 0 ? -LONG(lines) : LONG(lines);
    part.biSize = sizeof(BITMAPINFOHEADER);
    memcpy(info.data(), &part, sizeof part);
    memcpy(info.data() + sizeof part, reinterpret_cast<const BYTE*>(bmi) + bmi->bmiHeader.biSize,
           std::min(table, info.size() - sizeof part));
    int srcY = Sat(int64_t(ySrc) - startScan);
    return DrawDib(*dc, xDest, yDest, int(w), int(h), xSrc, srcY, int(w), int(h), bits,
                   reinterpret_cast<const BITMAPINFO*>(info.data()), usage, SRCCOPY)
               ? int(lines)
               : 0;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}
