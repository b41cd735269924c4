// What the device tells the graphics engine about itself: GDIINFO and DEVINFO, and the tables they use.
#pragma once

#include <cstdint>

#include "win/ddi.h"

namespace hlcs::gr {

struct GraphicsPdev;

// GetHalftonePatternSize - the engine's halftone pattern code (HT_PATSIZE) for a resolution: by the smaller of
// the two, 15 from 2,400 dpi down to 3 below 180; 2 less when `smaller` is set.
uint32_t GetHalftonePatternSize(uint32_t xDpi, uint32_t yDpi, int smaller);
// MapCharsetCodePage - direction 1 maps a character set to its code page, 2 a code page to its character set;
// false for an unknown value or direction.
enum : int { kCharsetToCodePage = 1, kCodePageToCharset = 2 };
bool MapCharsetCodePage(uint32_t value, int direction, uint32_t* out);
// FillGdiInfo - the device's GDIINFO into the caller's (at most 320 bytes); sets the band surface size.
void FillGdiInfo(GraphicsPdev* dev, ULONG size, ULONG* caps);
// FillDevInfo - the device's DEVINFO into the caller's (at most 312 bytes) with a new default palette; false
// when the palette cannot be made.
bool FillDevInfo(GraphicsPdev* dev, ULONG size, DEVINFO* info);
// IsMonochromeOutput - the device reports one bit a pixel: image-print (or vector with pdmHiddenFunc30) with
// colour process 1 and a monochrome job.
bool IsMonochromeOutput(const GraphicsPdev* dev);

}  // namespace hlcs::gr
