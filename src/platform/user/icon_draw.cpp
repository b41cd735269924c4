// DrawIconEx: icons from their pixels through alpha blending, and the standard icons drawn as their shapes.
#include <algorithm>
#include <cstring>

#include "user/draw.h"
#include "user/icon.h"

namespace hlcs::user {
namespace {

constexpr COLORREF kErrorRed = RGB(0xD8, 0x20, 0x20), kInfoBlue = RGB(0x20, 0x60, 0xD0),
                   kWarningYellow = RGB(0xF8, 0xD0, 0x20), kWhite = RGB(0xFF, 0xFF, 0xFF), kBlack = 0;

// A letter centred in a box, bold, in a colour.
void Letter(HDC dc, const RECT& box, const char16_t* text, COLORREF color) {
  int h = box.bottom - box.top;
  HFONT f = CreateFontW(-(h * 3 / 4), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  {
    SavedDc keep(dc);
    SelectObject(dc, f);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    RECT r = box;
    DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  DeleteObject(f);
}

// Runs a drawing with a pen and a brush selected, then deletes them.
template <class F>
void WithPenAndBrush(HDC dc, HPEN pen, HBRUSH brush, F draw) {
  {
    SavedDc keep(dc);
    if (pen) SelectObject(dc, pen);
    if (brush) SelectObject(dc, brush);
    draw();
  }
  if (pen) DeleteObject(pen);
  if (brush) DeleteObject(brush);
}

void Disc(HDC dc, const RECT& box, COLORREF fill) {
  HPEN p = CreatePen(PS_SOLID, 1, RGB(GetRValue(fill) / 2, GetGValue(fill) / 2, GetBValue(fill) / 2));
  WithPenAndBrush(dc, p, CreateSolidBrush(fill), [&] { Ellipse(dc, box.left, box.top, box.right, box.bottom); });
}

// The standard icons as their shapes: a red disc with a cross, a blue one with "?" or "i", a
// yellow triangle with "!", a window for the application.
void SystemIcon(HDC dc, const RECT& box, WORD id) {
  int w = box.right - box.left, h = box.bottom - box.top;
  switch (id) {
    case 32513:  // IDI_HAND
      Disc(dc, box, kErrorRed);
      WithPenAndBrush(dc, CreatePen(PS_SOLID, std::max(2, w / 8), kWhite), nullptr, [&] {
        int m = w * 3 / 10;
        MoveToEx(dc, box.left + m, box.top + m, nullptr);
        LineTo(dc, box.right - m, box.bottom - m);
        MoveToEx(dc, box.right - m, box.top + m, nullptr);
        LineTo(dc, box.left + m, box.bottom - m);
      });
      break;
    case 32514:  // IDI_QUESTION
      Disc(dc, box, kInfoBlue);
      Letter(dc, box, u"?", kWhite);
      break;
    case 32515: {  // IDI_EXCLAMATION
      POINT tri[3] = {{box.left + w / 2, box.top + 1}, {box.right - 1, box.bottom - 2}, {box.left, box.bottom - 2}};
      WithPenAndBrush(dc, CreatePen(PS_SOLID, 1, RGB(0x80, 0x60, 0x00)), CreateSolidBrush(kWarningYellow),
                      [&] { Polygon(dc, tri, 3); });
      RECT lower{box.left, box.top + h / 6, box.right, box.bottom};
      Letter(dc, lower, u"!", kBlack);
      break;
    }
    case 32516:  // IDI_ASTERISK
      Disc(dc, box, kInfoBlue);
      Letter(dc, box, u"i", kWhite);
      break;
    default: {  // IDI_APPLICATION, IDI_WINLOGO
      RECT frame{box.left + w / 8, box.top + h / 6, box.right - w / 8, box.bottom - h / 6};
      FillColor(dc, frame, kWhite);
      FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
      FillSys(dc, RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.top + std::max(2, h / 6)}, COLOR_ACTIVECAPTION);
      break;
    }
  }
}

// Draws an icon's pixels: blended by their alpha (DI_NORMAL), the colours alone (DI_IMAGE) or the
// opaque part in black (DI_MASK).
BOOL DrawPixels(HDC dc, int x, int y, int cx, int cy, const IconPicture& p, UINT flags) {
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bm) return FALSE;
  auto* px = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    uint32_t v = p.pixels[i];
    if ((flags & DI_NORMAL) == DI_MASK) v = (v >> 24) ? 0xFF000000u : 0;  // opaque parts black
    else if ((flags & DI_NORMAL) == DI_IMAGE) v |= 0xFF000000u;
    px[i] = v;
  }
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bm);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  BOOL ok = AlphaBlend(dc, x, y, cx, cy, mem, 0, 0, p.width, p.height, blend);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  return ok;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH flicker, UINT flags) {
  IconPicture p;
  if (!IconPictureOf(icon, p)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(p.cursor ? SM_CXCURSOR : SM_CXICON) : p.width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(p.cursor ? SM_CYCURSOR : SM_CYICON) : p.height;
  if (cx <= 0 || cy <= 0) return TRUE;
  // With a brush the icon is drawn over the brush's colour.
  if (flicker) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(hdc, &r, flicker);
  }
  if (p.systemId) {
    if (!p.cursor) SystemIcon(hdc, RECT{x, y, x + cx, y + cy}, p.systemId);
    return TRUE;
  }
  return p.pixels.empty() ? TRUE : DrawPixels(hdc, x, y, cx, cy, p, flags);
}

HLCSAPI BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
