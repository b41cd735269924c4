// The watermark and copy-guard previews drawn into the page picture being composed.
#pragma once

#include <cstdint>

#include "engine/page_tables.h"

namespace hlcs::ui {

// DrawWatermarkPreview - the chosen text or picture stamp on the small page, drawn into the composition DC of the
// session's picture state; 0 when nothing was drawn (no watermark settings, watermarks off, no paper scale).
int DrawWatermarkPreview(SettingsSession* s, UiControl* c, int width, int height, HDC dc, const RECT* rect);
// DrawCopyGuardPreview - the copy-guard colour (picture 2931) or text pattern (picture 2943); nothing for other
// controls, 0 when nothing was drawn.
int DrawCopyGuardPreview(SettingsSession* s, UiControl* c, int width, int height, HDC dc, const RECT* rect);

// The pieces of the previews, for their tests.
namespace preview {
// RotatePoint - a point turned by the index alpha (0-359) with the hundredths of the sine and cosine tables.
POINT RotatePoint(POINT p, int alpha);
// RotationIndex - (360 - degrees) mod 360 for any angle.
int RotationIndex(int degrees);
// StampColour - the colour of a colour number at tint t.
COLORREF StampColour(uint32_t number, int tint);
// BoxPosition - the top-left of a Wb x Hb box in a W x H bitmap for a position value.
POINT BoxPosition(uint32_t position, int w, int h, int wb, int hb);
// PaperInches - the shorter paper side in whole inches; 0 when it cannot be computed.
int PaperInches(SettingsSession* s);
}  // namespace preview

}  // namespace hlcs::ui
