// The drawing commands of the job stream and the drawing-state cache that keeps state commands from repeating
// what the device already has.
//
// A command starts on a 4-byte boundary: byte 0 its opcode, its length a multiple of 4, fields
// little-endian, coordinates signed device pixels. Bytes the layouts leave unwritten are undefined.
#pragma once

#include <cstdint>

#include "brush.h"
#include "device_text.h"
#include "stream.h"

namespace hlcs::gr {

// Opcodes (commands.def: the opcode, its name and its fixed length, 0 for a variable one).
enum Opcode : uint8_t {
#define COMMAND(opcode, ident, length) kOp##ident = opcode,
#include "commands.def"
#undef COMMAND
};

// Rectangle modes: fill with the current colour, pattern and ROP; or set the clip.
enum : uint8_t { kRectFill = 1, kRectClip = 5 };

// Image format word: bits 0-7 go to byte 2, 8-15 to byte 3, 16-23 to byte 1 of the image command.
enum ImageFormat : uint32_t {
  kImage1 = 0x0, kImage4 = 0x1, kImage8 = 0x2, kImage24 = 0x4,  // pixel formats (low nibble)
  kImageGray = 0x10, kImageNoPalette = 0x20, kImageBitBlt = 0x80,
  kImageHostMatched = 0x0800, kImageBand = 0x0400, kImageReduced = 0x020000,
};

// The source of an image: its first row as walked (the top row; for a bottom-up bitmap the last in memory)
// and the step to the next row; a palette of 0x00RRGGBB entries (copied and padded to 2, 16 or 256 entries).
// `rowBytes`, when not 0, is how many bytes of each source row may be read (the rest of the image's row is 0).
// A source whose rows are made one at a time instead gives `makeRow`: row i as a whole image row (valid until
// the next call), or none when it cannot be made, which fails the command.
struct ImageSource {
  const uint8_t* firstRow = nullptr;
  intptr_t stride = 0;
  const uint32_t* palette = nullptr;
  uint32_t paletteEntries = 0;
  uint32_t rowBytes = 0;
  const uint8_t* (*makeRow)(void* context, uint32_t row) = nullptr;
  void* context = nullptr;
};

// An image command's placement: destination x, y, width, height; source x, y, width and rows.
struct ImagePlacement {
  int32_t destX, destY, destWidth, destHeight;
  int32_t srcX, srcY;
  uint32_t srcWidth, rows;
};

// One entry of a glyph run: the step from the previous glyph and its code.
struct GlyphRunEntry {
  int16_t dx, dy;
  uint16_t code;
};

// Builders: each reserves its command in the buffer and returns it, or none when the reservation failed or
// the input was refused.
uint8_t* CmdRectangle(CommandStream* cs, const RECTL& rect, const RECTL& second, uint8_t mode);
uint8_t* CmdClipRectangle(CommandStream* cs, const RECTL& rect);
uint8_t* CmdImage(CommandStream* cs, const ImagePlacement& at, uint32_t format, const ImageSource& src);
// CmdImageGray - the image with its rows reserved in groups of about 1 MiB, a 24-bit image of a monochrome
// device or job converted to 8-bit grey; the single-reservation form where the job needs it. An image that
// cannot be finished is taken out of the buffer whole.
uint8_t* CmdImageGray(CommandStream* cs, const ImagePlacement& at, uint32_t format, const ImageSource& src);
// CmdImageRows - the image with every row reserved by itself and no grey conversion (the form an image that
// cannot be reserved in groups takes).
uint8_t* CmdImageRows(CommandStream* cs, const ImagePlacement& at, uint32_t format, const ImageSource& src);
// Span-list flags.
enum : uint8_t { kSpansFirst = 0x02, kSpansMore = 0x04, kSpansLast = 0x08, kSpansWide = 0x10 };
// CmdRectangleList - a span list of `dataBytes` of entries {y, left, right} (i16, or i32 with kSpansWide);
// none for no data.
uint8_t* CmdRectangleList(CommandStream* cs, uint32_t dataBytes, uint8_t flags, const RECTL& bounds,
                          const void* entries);
uint8_t* CmdColor(CommandStream* cs, const ColorRequest& request);
uint8_t* CmdRop3(CommandStream* cs, uint8_t rop);
uint8_t* CmdMix(CommandStream* cs, uint8_t mode);
uint8_t* CmdPenWidth(CommandStream* cs, uint16_t width, uint32_t dashPattern, uint8_t dashUnit);
uint8_t* CmdDashPhase(CommandStream* cs, uint8_t phase);
uint8_t* CmdLineCap(CommandStream* cs, uint8_t cap);
uint8_t* CmdLineJoin(CommandStream* cs, uint8_t join, uint32_t miterLimit256);
uint8_t* CmdClipReset(CommandStream* cs);
uint8_t* CmdPatternBrush(CommandStream* cs, const RealizedBrush& brush);
uint8_t* CmdFontSelect(CommandStream* cs, const FontSelectRecord& font);
uint8_t* CmdFontSelectEx(CommandStream* cs, const FontSelectRecord& font);
uint8_t* CmdGlyphOutline(CommandStream* cs, const RECTL& cell, int32_t x, int32_t y, uint16_t code);
uint8_t* CmdGlyphPath(CommandStream* cs, const RECTL& cell, int32_t x, int32_t y, uint16_t code,
                      const uint8_t* outline, uint32_t outlineBytes);
uint8_t* CmdTextString(CommandStream* cs, const RECTL& box, int32_t x, int32_t y, const uint16_t* codes,
                       const int16_t* advances, uint16_t count, uint16_t advanceCount);
// CmdGlyphBitmap - 0x53 (cached) or 0x57; `origin` the bitmap's left and top, `size` its width and height;
// no bits (dataBytes 0) draws the glyph the device holds.
uint8_t* CmdGlyphBitmap(CommandStream* cs, bool cached, const RECTL& box, uint8_t flags, uint16_t code, int32_t x,
                        int32_t y, POINTL origin, SIZEL size, const uint8_t* bits, uint32_t dataBytes,
                        uint8_t encoding);
// CmdGlyphBitmapRef - a glyph downloaded without drawing; none without data.
uint8_t* CmdGlyphBitmapRef(CommandStream* cs, uint8_t flags, uint16_t code, SIZEL size, const uint8_t* bits,
                           uint32_t dataBytes, uint8_t encoding);
uint8_t* CmdGlyphRun(CommandStream* cs, const RECTL& box, uint8_t flags, int32_t x, int32_t y,
                     const GlyphRunEntry* entries, uint16_t count);
uint8_t* CmdPageStart(CommandStream* cs, uint32_t width, uint32_t height, uint16_t xResolution,
                      uint16_t yResolution);
uint8_t* CmdPageEnd(CommandStream* cs);

// The drawing-state cache: per state, whether it was sent since the page started and the last value sent.
struct DrawingState {
  bool ropSent;
  uint8_t rop;
  bool mixSent;
  uint8_t mix;
  bool patternSent;
  uint16_t patternKind;
  bool colorSent;
  ColorRequest color;
};

// State setters: 1 when the state is in place (sent, or already the device's), 0 when its command could not
// be reserved (the cache then keeps what it had).
int SetRop(GraphicsPdev* dev, uint8_t rop);
int SetMix(GraphicsPdev* dev, uint8_t mode);
// SetPatternBrush - a pattern goes out at every call, a solid brush only after a pattern; none fails.
int SetPatternBrush(GraphicsPdev* dev, const RealizedBrush* brush);
int SetColor(GraphicsPdev* dev, const ColorRequest* request);
// ResetDrawingState - every state is sent again (each page starts with full state).
void ResetDrawingState(DrawingState* state);
// MixToRop3 - the ROP3 of an engine mix's low byte (mix_rop3.def); 0xCC above 16.
uint8_t MixToRop3(uint32_t mix);

}  // namespace hlcs::gr
