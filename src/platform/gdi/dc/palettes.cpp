// Logical palettes on a true-colour screen: made, selected and realised without changing a colour.
#include "gdi/dc/dc.h"
#include "win/kernel.h"

using namespace hlcs::gdi;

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

// Every colour of a true-colour screen is shown as it is: no entry needs mapping.
HLCSAPI UINT WINAPI RealizePalette(HDC hdc) {
  return WithDc(hdc, UINT(GDI_ERROR), [](DcObj&) -> UINT { return 0; });
}

HLCSAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color) {
  return WithDc(hdc, COLORREF(CLR_INVALID), [&](DcObj&) -> COLORREF { return color & 0x00FFFFFF; });
}
