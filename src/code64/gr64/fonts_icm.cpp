// Device fonts and colour transforms: the printer offers the engine no fonts of its own and no colour
// transform yet.
#include "hooks.h"
#include "pdev.h"

namespace hlcs::gr {

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
  CheckedPdev(dhpdev);
  return nullptr;  // TODO: the device fonts are answered with the device-font work.
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  CheckedPdev(dhpdev);
  return LONG(FD_ERROR);  // TODO: the device fonts are answered with the device-font work.
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
  CheckedPdev(dhpdev);
  return nullptr;  // TODO: the kerning pairs of the device fonts come with the device-font work.
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG cGlyphs) {
  if (!CheckedPdev(dhpdev)) return FALSE;
  return cGlyphs == 0 ? TRUE : FALSE;  // TODO: the advance widths come with the device-font work.
}

HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, void*, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD) {
  CheckedPdev(dhpdev);
  return nullptr;  // TODO: colour transforms come with the device colour-matching work.
}

BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE) { return CheckedPdev(dhpdev) ? TRUE : FALSE; }

}  // namespace hlcs::gr
