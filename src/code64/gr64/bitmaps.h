// Bitmap helpers of the transfer hooks and the brush realisation: locked temporary bitmaps, row strides, the
// raster-operation tables and pattern scaling.
#pragma once

#include <cstdint>

#include "commands.h"
#include "pdev.h"
#include "win/ddi.h"

namespace hlcs::gr {

// GetBitmapStride - bytes of one row, rounded up to 4 (any unknown format as 1 bit a pixel).
uint32_t GetBitmapStride(ULONG format, LONG width);
// CreateLockedBitmap - a top-down, not zero-filled bitmap associated with the device and locked; its handle
// through `bitmap`; none when any step fails (nothing is left behind).
SURFOBJ* CreateLockedBitmap(GraphicsPdev* dev, HSURF* bitmap, LONG width, LONG height, ULONG format);
// DeleteLockedBitmap - unlocks and deletes a bitmap of CreateLockedBitmap (none: nothing).
void DeleteLockedBitmap(SURFOBJ* so, HSURF bitmap);
// ExtractRop3 - the ROP3 byte of a ROP (SRCCOPY: 0xCC).
constexpr uint8_t ExtractRop3(uint32_t rop) { return uint8_t((rop >> 16) & 0xFF); }
// Rop3ToRop2 - the binary operation (1-16) of a ROP3 that does not use the source, else 0.
uint8_t Rop3ToRop2(uint8_t rop3);
// LookupRop3Pair - a mix of the two ROP3 bytes of a ROP4: low byte from the low ROP3, high from the high.
uint32_t LookupRop3Pair(uint32_t rop4);
// ScaleBrushBitmap - a pattern of other than 8 x 8 pixels stretched to a square of 4, 8, 16 or 32 pixels
// and tiled to 32 x 32 pixels of 3 bytes (blue, green, red, top row first) into `out` (3,072 bytes); 0 for an
// 8 x 8 pattern or when the engine cannot stretch it.
int ScaleBrushBitmap(GraphicsPdev* dev, SURFOBJ* pattern, XLATEOBJ* xlate, uint8_t* out);

// What an image of a source format is sent as (image_formats.def).
struct SourceFormat {
  uint32_t code;      // ImageFormat pixel code
  ULONG tempFormat;   // the format of a temporary bitmap
  bool alwaysConvert; // the printer does not take the format
};
SourceFormat SourceFormatOf(ULONG bitmapFormat);
// IsGrayRamp - a translation whose table is the grey ramp of the format (2, 16 or 256 entries).
bool IsGrayRamp(const XLATEOBJ* xlate, ULONG bitmapFormat);
// ImagePalette - the palette an image carries: the translation's table unless the image is 24-bit or the table
// is a grey ramp; `flags` the no-palette and host-matched bits of the format word.
struct ImagePalette {
  const uint32_t* entries;
  uint32_t count;
  uint32_t flags;
};
ImagePalette PaletteOf(const XLATEOBJ* xlate, ULONG bitmapFormat, uint32_t code);
// SendImage - the rows of a bitmap as an image command: in row groups, else row by row; false when neither
// form could be built (nothing of it stays in the buffer).
bool SendImage(GraphicsPdev* dev, const ImagePlacement& at, uint32_t format, SURFOBJ* image,
               const ImagePalette& palette);
// IsMaskedRop - the two ROP4s of a transfer through a mask.
constexpr bool IsMaskedRop(uint32_t rop4) { return rop4 == 0xAACC || rop4 == 0xCCAA; }
// SendMaskImage - the mask of a masked transfer as a 1-bit image under ROP 0xEE at `at` (its source size
// `size`, read from the mask at `maskPoint`, inverted for 0xCCAA), then ROP 0x88 for the image that follows.
bool SendMaskImage(GraphicsPdev* dev, SURFOBJ* mask, const POINTL* maskPoint, uint32_t rop4, SIZEL size,
                   const ImagePlacement& at);

}  // namespace hlcs::gr
