// The bodies of the transfer hooks, which the band output and the stretching hooks share.
#pragma once

#include <cstdint>

#include "pdev.h"
#include "win/ddi.h"

namespace hlcs::gr {

// TransferState - the brush, colours (object kind bitmap), mix, ROP and clip of a source transfer; in the order
// of a stretch (mix, brush, colour, ROP, clip) when `stretch`, else brush, mix, ROP, colour, clip. False when any
// cannot be put in place.
bool TransferState(GraphicsPdev* dev, SURFOBJ* so, BRUSHOBJ* bo, POINTL* origin, uint32_t rop4, bool mask,
                   CLIPOBJ* clip, bool stretch);
// BitBltBody - the source of a transfer as an image, through a temporary bitmap when needed; 1 or 0.
int BitBltBody(GraphicsPdev* dev, XLATEOBJ* xlate, SURFOBJ* src, POINTL* origin, RECTL* rect, POINTL* srcPoint,
               SURFOBJ* mask, POINTL* maskPoint, uint32_t rop4);
// CopyBitsBody - a copied bitmap as an image; 1 or 0.
int CopyBitsBody(GraphicsPdev* dev, XLATEOBJ* xlate, SURFOBJ* src, POINTL* srcPoint, RECTL* rect);
// CopyBitsHelper - a 24-bit sub-rectangle cut straight from its source into an image command; none when it
// does not lie inside the source or cannot be reserved.
uint8_t* CopyBitsHelper(GraphicsPdev* dev, SURFOBJ* src, POINTL* srcPoint, RECTL* rect);
// StretchBody - a source rectangle stretched by the printer into the destination, prepared by the host where
// needed (mirrors, sub-rectangles, masks, reduction to the printed size); 1 or 0.
int StretchBody(GraphicsPdev* dev, XLATEOBJ* xlate, SURFOBJ* src, COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* dest,
                RECTL* srcRect, SURFOBJ* mask, POINTL* maskPoint, uint32_t rop4);
// EnumClipRectangles - the clip region as span lists of at most 2,000 spans, `bounds` the commands' bounds;
// the last command, or none when nothing was sent or a command failed.
uint8_t* EnumClipRectangles(CommandStream* cs, CLIPOBJ* clip, const RECTL& bounds);

}  // namespace hlcs::gr
