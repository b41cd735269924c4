// Text output: the font-select record, text by name, glyph outlines and glyph bitmaps, and the integer text
// arithmetic (angles, sines, hypotenuses) they share.
#pragma once

#include <cstdint>
#include <string>

#include "device_text.h"
#include "pdev.h"
#include "win/ddi.h"

namespace hlcs::gr {

// ScaleFloat - f x n in single precision, truncated toward zero (saturated to 32 bits).
int32_t ScaleFloat(float f, int32_t n);
// IntegerHypot - the smallest r with r * r >= a * a + b * b (|a| or |b| when the other is 0).
int32_t IntegerHypot(int32_t a, int32_t b);
// AngleOfVector - whole degrees from -180 to 180 of a vector.
int32_t AngleOfVector(int16_t x, int16_t y);
// AngleFromTangent - the tenth of a degree in [lo, hi) whose tangent x 32767 is the last not above t.
int32_t AngleFromTangent(int32_t lo, int32_t hi, int32_t t);
// SineOfDegrees, CosineOfDegrees - x 16384, for n >= 0.
int32_t SineOfDegrees(int32_t n);
int32_t CosineOfDegrees(int32_t n);
// TextMixToRop3 - the ROP3 of a text mix (as MixToRop3).
uint8_t TextMixToRop3(uint32_t mix);

// The sizes of a text call in device pixels: em width and height, ascender, descender and internal leading.
struct TextSizes {
  int32_t w, h, a, d, l;
};
// IsMirrored - a font transform whose x and y scales have opposite signs.
bool IsMirrored(const XFORML& m);

// AppendFontId - "_" and the font id in hexadecimal after the converted name in its 260-byte field, the name
// (`name`, its UTF-16 form) cut by whole characters to make room.
void AppendFontId(char* field, const std::u16string& name, uint32_t fontId);

// DownloadGlyphText - the glyphs of a string in bitmap-download mode: through the device's glyph cache as one
// glyph run, glyph by glyph (rotated or vertical text), or uncached; 1 or 0.
int DownloadGlyphText(GraphicsPdev* dev, FONTOBJ* font, STROBJ* str, const TextSizes& sizes, const XFORML& m,
                      const FontSelectRecord& record);
// ClearGlyphCache - forgets every glyph the device holds and moves the generation on; 1.
int ClearGlyphCache(GraphicsPdev* dev);

// Glyph cache lookups (key: font id, generation, code and code kind).
uint32_t GlyphCacheSlot(const GraphicsPdev* dev, uint32_t fontId, uint16_t generation, uint16_t code);
int FindGlyphCacheEntry(const GraphicsPdev* dev, uint32_t slot, uint32_t fontId, uint16_t generation, uint16_t code,
                        uint8_t codeKind);
void* AddGlyphCacheEntry(GraphicsPdev* dev, uint32_t slot, uint32_t fontId, uint16_t generation, uint16_t code,
                         uint8_t codeKind);
// CompressGlyphRle - the run-length code of a glyph bitmap; the bytes written (0 for all zeros), or -1 when
// the code does not fit in `capacity`.
int32_t CompressGlyphRle(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity);

}  // namespace hlcs::gr
