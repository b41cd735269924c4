// The engine's own drawing helpers shared by its Eng* services and the driver host's fallbacks.
#pragma once

#include "gdi/engine/coverage.h"
#include "gdi/engine/engine.h"

namespace hlcs::gdi {

// The ROP4 of a mix: the foreground ROP2 (low byte) and the background one (second byte, 0: the same).
ULONG MixToRop4(MIX mix);

// Paints covered pixels (device pixels) within a clip with a brush under a ROP4: into a bitmap by the
// engine, or on a device surface as one DrvBitBlt under a clip made of the pixels.
BOOL PaintRegion(SURFOBJ* so, Region covered, CLIPOBJ* co, BRUSHOBJ* bo, POINTL* org, ULONG rop4);

// Paints the union of spans and extra rectangles (device pixels) as PaintRegion does.
BOOL PaintSpans(SURFOBJ* so, const cover::Spans& spans, const std::vector<RECTL>& extra, CLIPOBJ* co, BRUSHOBJ* bo,
                POINTL* org, ULONG rop4);

// Fills polygons (device pixels) by a rule, as PaintRegion does.
BOOL FillPolys(SURFOBJ* so, const cover::Polys& polys, bool winding, CLIPOBJ* co, BRUSHOBJ* bo, POINTL* org,
               ULONG rop4);

// The widened outline of a path under line attributes and a world-to-device transform, as a path to
// fill by the winding rule. False when the pen cannot be used.
bool WidenPath(const EngPath& path, const LINEATTRS& la, XFORMOBJ* xo, const RECTL* keep, EngPath& out);

// The path with its curves cut into lines.
void FlattenPath(const EngPath& path, EngPath& out);

}  // namespace hlcs::gdi
