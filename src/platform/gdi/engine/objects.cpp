// Clip, brush, transform and colour-translation objects and their DDI services.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/driver/host.h"
#include "gdi/engine/engine.h"

namespace hlcs::gdi {

// Fills in the engine's clip, brush, transform and colour-translation objects and answers a
// driver's calls on them. Each service casts the public DDI pointer back to the engine object that
// holds it, so it works only on objects this engine made. MakeClip sorts a clip into trivial,
// single-rectangle or complex, and the CLIPOBJ calls then enumerate its rectangles through a
// cursor kept in the clip, or turn them into a path. Brush realisations are made on first request
// and kept in the brush.
EngPath* NewDeletablePath();

void MakeClip(EngClip& out, const Region* region, ULONG uniq, SIZEL size, const RECTL& bounds) {
  Region clip(RECTL{0, 0, size.cx, size.cy});
  if (region) clip.Intersect(*region);
  out.next = 0;
  out.co.iMode = TC_RECTANGLES;
  out.co.fjOptions = 0;
  out.co.iUniq = 0;
  // Emptiness is judged against the drawing bounds, while the stored region stays the whole clip:
  // a clip that misses the bounds is marked empty yet keeps its rectangles.
  Region inside(bounds);
  inside.Intersect(clip);
  out.empty = inside.Empty();
  out.region = clip;
  // Trivial means that nothing inside the bounds is cut off, so no rectangles are kept. With a
  // 100x100 surface, no region and bounds 10..20, the clip is trivial and rclBounds is still
  // 0..100.
  if (clip.Contains(bounds)) {
    out.co.iDComplexity = DC_TRIVIAL;
    out.co.iFComplexity = FC_RECT;
    out.co.rclBounds = clip.Bounds();
    out.rects.clear();
    return;
  }
  out.rects = clip.Rects();
  out.co.rclBounds = clip.Bounds();
  if (out.rects.size() <= 1) {
    out.co.iDComplexity = DC_RECT;
    out.co.iFComplexity = FC_RECT;
    if (out.rects.empty()) out.co.rclBounds = RECTL{0, 0, 0, 0};
  } else {
    out.co.iDComplexity = DC_COMPLEX;
    out.co.iFComplexity = out.rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    // Only a complex clip carries the caller's identifier; the other two kinds keep iUniq at 0.
    out.co.iUniq = uniq;
  }
}

void EngXlate::SetTable(std::vector<ULONG> t) {
  table = std::move(t);
  xo.flXlate = table.empty() ? XO_TRIVIAL : XO_TABLE;
  xo.cEntries = ULONG(table.size());
  // pulXlate points into the vector's own storage, so the table has to be replaced through this
  // function; resizing it elsewhere could leave the pointer dangling.
  xo.pulXlate = table.empty() ? nullptr : table.data();
}

}  // namespace hlcs::gdi

using namespace hlcs::gdi;

HLCSAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG, ULONG cLimit) {
  if (!pco) return 0;
  auto* c = reinterpret_cast<EngClip*>(pco);
  c->next = 0;
  // A one-rectangle clip may carry its rectangle in rclBounds alone. It is added to the list here
  // so that CLIPOBJ_bEnum has something to return; empty bounds add nothing.
  if (c->co.iDComplexity == DC_RECT && c->rects.empty() && c->co.rclBounds.left < c->co.rclBounds.right)
    c->rects.push_back(c->co.rclBounds);
  ULONG n = ULONG(c->rects.size());
  // A limit of 0 means no limit. With 10 rectangles and a limit of 5 the answer is 0xFFFFFFFF, not
  // 5.
  return cLimit && n > cLimit ? 0xFFFFFFFFu : n;
}

HLCSAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (!pco || !pul || cj < sizeof(ENUMRECTS)) return FALSE;
  auto* c = reinterpret_cast<EngClip*>(pco);
  // The buffer starts with a count, and the rest is room for rectangles: 516 bytes hold 4 + 32 *
  // 16, so 32 of them.
  ULONG room = ULONG((cj - sizeof(ULONG)) / sizeof(RECTL));
  ULONG n = 0;
  auto* out = reinterpret_cast<RECTL*>(pul + 1);
  while (n < room && c->next < c->rects.size()) out[n++] = c->rects[c->next++];
  pul[0] = n;
  // FALSE can come with a filled last batch, so a caller must use pul[0] before it looks at the
  // result.
  return c->next < c->rects.size();
}

HLCSAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (!pco) return nullptr;
  auto* c = reinterpret_cast<EngClip*>(pco);
  try {
    EngPath* p = NewDeletablePath();
    std::vector<RECTL> rects = c->rects;
    if (rects.empty() && c->co.iDComplexity != DC_TRIVIAL) rects.push_back(c->co.rclBounds);
    // Each rectangle of the region is one closed figure; they do not overlap.
    for (const auto& r : rects) {
      // Path coordinates are 28.4 fixed point, so pixel 10 becomes 160.
      p->MoveTo(POINTFIX{r.left * 16, r.top * 16});
      p->LineTo(POINTFIX{r.right * 16, r.top * 16});
      p->LineTo(POINTFIX{r.right * 16, r.bottom * 16});
      p->LineTo(POINTFIX{r.left * 16, r.bottom * 16});
      p->CloseFigure();
    }
    p->Finish();
    return p->Obj();
  } catch (...) {
    return nullptr;
  }
}

HLCSAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  if (!pbo || cj == 0 || cj > (1u << 26)) return nullptr;
  auto* b = reinterpret_cast<EngBrush*>(pbo);
  try {
    b->rbrush.assign((cj + 7) / 8, 0);
  } catch (...) {
    return nullptr;
  }
  return b->rbrush.data();
}

HLCSAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  auto* b = reinterpret_cast<EngBrush*>(pbo);
  if (pbo->pvRbrush) return pbo->pvRbrush;
  if (b->tried || !b->pdev) return nullptr;
  // Set before the attempt, so that a brush that failed once is not realised again on every call.
  b->tried = true;
  if (!RealizeBrush(*b->pdev, *b) || b->rbrush.empty()) {
    b->rbrush.clear();
    return nullptr;
  }
  pbo->pvRbrush = b->rbrush.data();
  return pbo->pvRbrush;
}

HLCSAPI ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFFu; }

HLCSAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (!pxo) return DDI_ERROR;
  const XFORML& m = reinterpret_cast<EngXform*>(pxo)->m;
  if (pxform) *pxform = m;
  // The tests run from the most general matrix to the plainest, so a scale that also moves is
  // reported as GX_SCALE.
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

HLCSAPI ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo || !(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate) return iColor;
  // An index past the table gives 0xFFFFFFFF, whereas a translation without a table returns the
  // colour unchanged.
  return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0xFFFFFFFFu;
}

HLCSAPI ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (!pxlo || iPal != XO_SRCPALETTE) return 0;
  if (!pPal) return pxlo->cEntries;
  ULONG n = std::min(cPal, pxlo->cEntries);
  if (pxlo->pulXlate) memcpy(pPal, pxlo->pulXlate, n * sizeof(ULONG));
  return n;
}
