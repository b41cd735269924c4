// What the drawing hooks share: their first checks, the realised brush of a brush object, the colour request's
// mix fields, and the path, pen and outline writers.
#pragma once

#include <cstdint>

#include "brush.h"
#include "pdev.h"
#include "win/ddi.h"

namespace hlcs::gr {

// What a drawing hook does after its first checks: a damaged device (ERROR_INVALID_PARAMETER set), nothing
// (draw-nothing mode), fail (the output channel failed), or draw.
enum class Drawing { Damaged, Nothing, Fail, Draw };
Drawing BeginDrawing(SURFOBJ* so);
// The answer of a hook whose checks ended it: FALSE for a damaged device or a failed channel, TRUE in
// draw-nothing mode.
inline BOOL EndedAnswer(Drawing d) { return d == Drawing::Nothing ? TRUE : FALSE; }
// The DDI_ERROR answer of a BOOL hook.
inline BOOL DdiError() { return static_cast<BOOL>(DDI_ERROR); }

// --- brushes ---

// GetRealizedBrush - the realised pattern of a pattern brush (its origin from `origin`, 0, 0 without one) or
// the device's solid record filled with the brush's colour; none for a missing brush or an unrealisable
// pattern. The host-matched flag follows the brush's colour type.
RealizedBrush* GetRealizedBrush(GraphicsPdev* dev, SURFOBJ* so, BRUSHOBJ* bo, const POINTL* origin);
inline bool IsPatternBrush(const BRUSHOBJ* bo) { return bo && bo->iSolidColor == 0xFFFFFFFFu; }
inline uint32_t HostMatched(const BRUSHOBJ* bo) { return bo && (bo->flColorType & BR_HOST_ICM) ? 1 : 0; }
// SetRequestMix - the foreground ROP2 and background mode of a mix (transparent when its background ROP2 is
// R2_NOP); the third colour is used when `mode` is 1.
int SetRequestMix(GraphicsPdev* dev, uint32_t mix, ColorRequest* request, int mode);
// SwapRgbBytes - exchanges the lowest and third bytes and clears the highest.
constexpr uint32_t SwapRgbBytes(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
void SwapBrushColors(ColorRequest* request);

// --- paths and pens ---

// PenRecord - a realised pen: dash unit (pixels a pattern step), join (0 round, 1 bevel, 2 miter), cap (0 round,
// 1 butt, 2 square), width in pixels, dash phase (1/32 of the pattern), miter limit x 256, dash pattern (one bit
// a 1/32 step, first step in the highest bit; all ones solid) and colour.
struct PenRecord {
  int16_t reserved;
  int16_t dashUnit;
  int16_t join;
  int16_t cap;
  int16_t width;
  int16_t phase;
  uint32_t miterLimit;
  int32_t dashPattern;
  uint32_t color;
};

// GetTransformScale - -1 for the identity, 0 for a scale that differs between x and y, else the mean of the
// diagonal's magnitudes x 256.
int32_t GetTransformScale(XFORMOBJ* xform);
// RealizePen - the pen of line attributes at the device's resolution; 1 when it could be realised, 0 (with
// `geometric` set) when a geometric pen cannot be carried by the pen commands.
int RealizePen(GraphicsPdev* dev, const LINEATTRS* la, uint32_t color, XFORMOBJ* xform, PenRecord* pen,
               int* geometric);
// SetPenState - sends the pen commands that differ from what the device has; 0 when one cannot be reserved.
int SetPenState(GraphicsPdev* dev, const PenRecord& pen);

// Path modes (the low bits of a path command's byte 2).
enum PathMode : uint8_t { kPathStroke = 0, kPathFillAlternate = 1, kPathFillWinding = 2,
                          kPathStrokeFillAlternate = 3, kPathStrokeFillWinding = 4, kPathClip = 5 };

// IsPathWithinLimit - 0 when the device leaves paths over 5,000 curves to the engine and this is one.
int IsPathWithinLimit(const GraphicsPdev* dev, const PATHOBJ* path);
// PathToCommands - the path as one path command (a stroke of several subpaths with a closed figure: one command a
// subpath); the last command written, or none (nothing of a refused path stays in the buffer).
uint8_t* PathToCommands(GraphicsPdev* dev, PATHOBJ* path, uint8_t mode);
// EmitOutlinePath - the path's size estimate and subpaths into `buffer` (`capacity` bytes), every point moved
// by (dx, dy) in 28.4; the bytes written rounded up to 4, or 0 for a malformed path or one that does not fit.
uint32_t EmitOutlinePath(PATHOBJ* path, bool* closed, uint8_t* buffer, uint32_t capacity, FIX dx, FIX dy);
// The bytes a path command or an outline of `curves` curves may take.
constexpr uint64_t PathCommandBytes(uint64_t curves) { return 40 * (curves + 1); }
constexpr uint64_t OutlineBytes(uint64_t curves) { return 40 * curves + 16; }

}  // namespace hlcs::gr
