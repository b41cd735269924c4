// The drawing hooks: every one checks its device, draws nothing in draw-nothing mode and fails once the output
// channel has failed; in image-print mode the engine draws the band itself.
#include "drawing.h"
#include "hooks.h"
#include "pdev.h"

namespace hlcs::gr {

Drawing BeginDrawing(SURFOBJ* so) {
  GraphicsPdev* dev = CheckedPdev(so);
  if (!dev) return Drawing::Damaged;
  if (dev->drawNothing) return Drawing::Nothing;
  if (ChannelFailed(dev)) return Drawing::Fail;
  return Drawing::Draw;
}

namespace {

Drawing Begin(SURFOBJ* so) { return BeginDrawing(so); }

bool InBand(SURFOBJ* so) { return PdevOf(so)->imagePrint != 0; }

// The answer of a hook that succeeds without output.
// TODO: the commands of each drawing hook come with the drawing work (brushes, paths and pens, text, bit-block
// transfers and stretched bitmaps).
BOOL DrawnLater(Drawing d) { return d == Drawing::Damaged || d == Drawing::Fail ? FALSE : TRUE; }

}  // namespace

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  Drawing d = Begin(psoDest);
  if (d == Drawing::Draw && InBand(psoDest))
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  return DrawnLater(d);
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                      RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD) {
  return DrawnLater(Begin(psoDest));
}

}  // namespace hlcs::gr
