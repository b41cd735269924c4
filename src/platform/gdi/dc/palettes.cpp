// Logical palettes: made, selected and realised. A true-colour display shows every colour as it is; a 256-colour
// display (the machine fact display.bits 8) shows the twenty static colours and the realised palette's.
#include <climits>

#include "gdi/dc/dc.h"
#include "internal/machine.h"
#include "win/kernel.h"

using namespace hlcs::gdi;

namespace {

constexpr COLORREF kStaticColours[] = {
#define STATIC_COLOUR(r, g, b) RGB(r, g, b),
#include "gdi/dc/static_colours.def"
#undef STATIC_COLOUR
};
static_assert(std::size(kStaticColours) == 20, "the static colours of a palette display");

// A DC that draws on the display (not a printer's).
bool OnPaletteDisplay(const DcObj& dc) { return !dc.device->pdev && IsPaletteDisplayMachine(); }

long Distance(COLORREF a, COLORREF b) {
  const long dr = long(GetRValue(a)) - GetRValue(b), dg = long(GetGValue(a)) - GetGValue(b),
             db = long(GetBValue(a)) - GetBValue(b);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

namespace hlcs::gdi {
bool IsPaletteDisplayMachine() { return hlcs::MachineInt("display.bits") == 8; }
}  // namespace hlcs::gdi

HLCSAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PaletteObj>();
  p->type = OBJ_PAL;
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(AddObject(p));
}

HLCSAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  if (!Find<PaletteObj>(palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return WithDc(hdc, HPALETTE(nullptr), [&](DcObj& dc) -> HPALETTE {
    HGDIOBJ old = dc.st.hpalette;
    dc.st.hpalette = palette;
    // The first selection answers the default palette's handle as the old one.
    return static_cast<HPALETTE>(old ? old : GetStockObject(DEFAULT_PALETTE));
  });
}

// On a true-colour display no entry needs mapping; a 256-colour display maps every entry of the selected palette
// into the system palette (the colours are kept as they are).
HLCSAPI UINT WINAPI RealizePalette(HDC hdc) {
  return WithDc(hdc, UINT(GDI_ERROR), [](DcObj& dc) -> UINT {
    if (!OnPaletteDisplay(dc)) return 0;
    auto p = Find<PaletteObj>(dc.st.hpalette);
    return p ? UINT(p->entries.size()) : 0;
  });
}

HLCSAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, COLORREF(CLR_INVALID), [&](DcObj& dc) -> COLORREF {
    color &= 0x00FFFFFF;
    if (!OnPaletteDisplay(dc)) return color;
    // The nearest of the static colours and those of the selected palette.
    COLORREF best = kStaticColours[0];
    long bestDistance = LONG_MAX;
    auto consider = [&](COLORREF c) {
      const long d = Distance(c, color);
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    };
    for (COLORREF c : kStaticColours) consider(c);
    if (auto p = Find<PaletteObj>(dc.st.hpalette))
      for (const PALETTEENTRY& e : p->entries) consider(RGB(e.peRed, e.peGreen, e.peBlue));
    return best;
  });
}
