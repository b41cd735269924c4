// The test page hlcs print draws: every kind of drawing a printer's graphics library takes.
#include "test_page.h"

#include <algorithm>
#include <vector>

namespace hlcs::tool {
namespace {

// The test page's picture: a colour ramp of kPicture x kPicture pixels, 24 bits a pixel.
constexpr int kPicture = 64;

// DrawPictures - the picture at its own size, stretched, stretched and combined with a brush, and blended at half
// strength over the page (which reads the page back from the device), in a row from (left, top); then a triangle
// filled without an outline. Each step `side` wide.
bool DrawPictures(HDC dc, int left, int top, int side) {
  std::vector<BYTE> bits(size_t(kPicture) * kPicture * 3);
  for (int y = 0; y < kPicture; ++y)
    for (int x = 0; x < kPicture; ++x) {
      BYTE* p = &bits[(size_t(y) * kPicture + x) * 3];
      p[0] = BYTE(x * 4), p[1] = BYTE(y * 4), p[2] = BYTE(255 - x * 2 - y * 2);
    }
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof bi.bmiHeader, kPicture, -kPicture, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  int step = side + side / 4;
  bool ok = SetDIBitsToDevice(dc, left, top, kPicture, kPicture, 0, 0, 0, kPicture, bits.data(), &bi,
                              DIB_RGB_COLORS) > 0;
  ok = StretchDIBits(dc, left + step, top, side, side, 0, 0, kPicture, kPicture, bits.data(), &bi, DIB_RGB_COLORS,
                     SRCCOPY) > 0 && ok;
  HBRUSH tint = CreateSolidBrush(RGB(255, 192, 0));
  HGDIOBJ old = SelectObject(dc, tint);
  ok = StretchDIBits(dc, left + 2 * step, top, side, side, 0, 0, kPicture, kPicture, bits.data(), &bi,
                     DIB_RGB_COLORS, MERGECOPY) > 0 && ok;
  HDC memory = CreateCompatibleDC(dc);
  void* dibBits = nullptr;
  HBITMAP dib = memory ? CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &dibBits, nullptr, 0) : nullptr;
  if (dib && dibBits) {
    std::copy(bits.begin(), bits.end(), static_cast<BYTE*>(dibBits));
    HGDIOBJ oldBitmap = SelectObject(memory, dib);
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ok = AlphaBlend(dc, left + 3 * step, top, side, side, memory, 0, 0, kPicture, kPicture, half) && ok;
    SelectObject(memory, oldBitmap);
  } else {
    ok = false;
  }
  if (dib) DeleteObject(dib);
  if (memory) DeleteDC(memory);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  POINT triangle[3] = {{left + 4 * step, top + side}, {left + 4 * step + side / 2, top}, {left + 4 * step + side, top + side}};
  ok = Polygon(dc, triangle, 3) && ok;
  SelectObject(dc, oldPen);
  SelectObject(dc, old);
  DeleteObject(tint);
  return ok;
}

}  // namespace

bool DrawTestPage(HDC dc, const std::u16string& printer) {
  int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES), dpi = GetDeviceCaps(dc, LOGPIXELSY);
  int margin = dpi / 4;
  bool ok = true;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HPEN frame = CreatePen(PS_SOLID, dpi / 100 + 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, frame);
  ok = Rectangle(dc, margin, margin, w - margin, h - margin) && ok;
  HFONT title = CreateFontW(-dpi / 3, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
  HFONT body = CreateFontW(-dpi / 7, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Times New Roman");
  HGDIOBJ oldFont = SelectObject(dc, title);
  SetBkMode(dc, TRANSPARENT);
  std::u16string heading = u"HLCS test page";
  ok = TextOutW(dc, 2 * margin, 2 * margin, heading.c_str(), int(heading.size())) && ok;
  SelectObject(dc, body);
  std::u16string line = u"Printer: " + printer;
  ok = TextOutW(dc, 2 * margin, 2 * margin + dpi / 2, line.c_str(), int(line.size())) && ok;
  // Colour bars.
  const COLORREF bars[] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0),
                           RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255)};
  int barW = (w - 4 * margin) / int(sizeof bars / sizeof bars[0]), barTop = 2 * margin + dpi;
  for (size_t i = 0; i < sizeof bars / sizeof bars[0]; ++i) {
    HBRUSH b = CreateSolidBrush(bars[i]);
    RECT rc{LONG(2 * margin + int(i) * barW), barTop, LONG(2 * margin + int(i + 1) * barW), barTop + dpi / 2};
    ok = FillRect(dc, &rc, b) && ok;
    DeleteObject(b);
  }
  // A picture as it is, stretched, and stretched through a brush; a filled triangle without an outline.
  int picTop = barTop + dpi * 5 / 8, picSide = dpi / 2, left = 2 * margin;
  ok = DrawPictures(dc, left, picTop, picSide) && ok;
  // A grid of lines, a circle and a hatched box.
  int top = picTop + picSide + dpi / 4, size = std::min(w - 4 * margin, h - top - 2 * margin);
  for (int k = 0; k <= 8 && size > 0; ++k) {
    int at = k * size / 8;
    ok = MoveToEx(dc, 2 * margin + at, top, nullptr) && LineTo(dc, 2 * margin + at, top + size) && ok;
    ok = MoveToEx(dc, 2 * margin, top + at, nullptr) && LineTo(dc, 2 * margin + size, top + at) && ok;
  }
  if (size > 0) {
    ok = Ellipse(dc, 2 * margin, top, 2 * margin + size, top + size) && ok;
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 128));
    SelectObject(dc, hatch);
    ok = Rectangle(dc, 2 * margin + size / 4, top + size / 4, 2 * margin + 3 * size / 4, top + 3 * size / 4) && ok;
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteObject(hatch);
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(title);
  DeleteObject(body);
  DeleteObject(frame);
  return ok;
}

}  // namespace hlcs::tool
