// Device fonts and colour transforms: the printer offers the engine no fonts of its own, and a colour transform
// to the destination profile the engine hands over when device colour matching is on.
#include "hooks.h"
#include "pdev.h"
#include "win/icm.h"
#include "win/kernel.h"

namespace hlcs::gr {
namespace {

// The answer to a kerning-pair query: the terminating pair alone.
const FD_KERNINGPAIR kNoKerningPairs[1] = {{0, 0, 0}};

// The device's colour transform and profile released, and its handles emptied.
void ReleaseColorHandles(GraphicsPdev* dev) {
  if (dev->colorTransform) DeleteColorTransform(dev->colorTransform);
  if (dev->colorProfile) CloseColorProfile(dev->colorProfile);
  dev->colorTransform = nullptr;
  dev->colorProfile = nullptr;
}

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

// The device-font table is always empty: every face the engine asks for is unknown.
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  if (CheckedPdev(dhpdev)) SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return LONG(FD_ERROR);
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG iMode, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  if (!CheckedPdev(dhpdev)) return nullptr;
  switch (iMode) {
    case QFT_KERNPAIRS: return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
    case QFT_GLYPHSET: return nullptr;
    default: Refuse(); return nullptr;
  }
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG iMode, HGLYPH*, PVOID, ULONG cGlyphs) {
  if (!CheckedPdev(dhpdev)) return FALSE;
  if (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS) return Refuse();
  if (cGlyphs == 0) return TRUE;
  return Refuse();  // no face is a device font
}

// A transform from the document's colour space to the destination profile; what the device held before is
// released first. Null when the profile or the transform cannot be had.
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID, ULONG, PVOID pvDestProfile,
                                  ULONG cjDestProfile, PVOID, ULONG, DWORD) {
  GraphicsPdev* dev = CheckedPdev(dhpdev);
  if (!dev) return nullptr;
  ReleaseColorHandles(dev);
  PROFILE dest{PROFILE_MEMBUFFER, pvDestProfile, cjDestProfile};
  DWORD err = GetLastError();
  dev->colorProfile = OpenColorProfileW(&dest, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  if (dev->colorProfile)
    dev->colorTransform =
        CreateColorTransformW(static_cast<LPLOGCOLORSPACEW>(pLogColorSpace), dev->colorProfile, nullptr, BEST_MODE);
  SetLastError(err);  // a missing transform is no error of the engine's call
  return dev->colorTransform;
}

// What the device holds is deleted, whatever transform the engine names; the handles are emptied.
BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE) {
  GraphicsPdev* dev = CheckedPdev(dhpdev);
  if (!dev) return FALSE;
  ReleaseColorHandles(dev);
  return TRUE;
}

}  // namespace hlcs::gr
