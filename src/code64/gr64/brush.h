// Brushes and colour requests: the realised brush the pattern command carries and the colour request the
// drawing hooks hand the colour cache.
#pragma once

#include <cstdint>

#include "win/ddi.h"

namespace hlcs::gr {

// Kinds of a realised brush.
enum BrushKind : uint16_t { kBrushSolid = 0, kBrushPattern1 = 2, kBrushPattern24 = 3 };
constexpr uint16_t kBrushPatternSize = 32;

// RealizedBrush - a solid colour or a 32 x 32 pattern of 1 or 24 bits a pixel (the 0x40 command's source).
struct RealizedBrush {
  uint16_t kind;
  uint16_t originX, originY;  // the low 8 bits of the engine's brush origin
  uint32_t colorA;            // set bits of a 1-bit pattern; the colour of a solid brush
  uint32_t colorB;            // clear bits; 0xFFFFFF for a solid brush and 24-bit patterns
  uint16_t bitsPerPixel;      // 1 or 24
  uint16_t size;              // pattern size in pixels (32)
  uint32_t hostMatched;       // the brush object's colours were matched by the host
  uint8_t pattern[1];         // 32 rows of 4 bytes (1 bpp) or of 96 bytes (24 bpp, blue green red)
};

// Object kinds of a colour request.
enum ColorObject : uint16_t { kObjectFill = 0, kObjectStroke = 1, kObjectText = 2, kObjectStrokeAndFill = 3,
                              kObjectBitmap = 4 };
// Background modes.
enum : uint16_t { kBackgroundTransparent = 1, kBackgroundOpaque = 2 };

// ColorRequest - what a drawing hook asks of the colour cache (SetColor).
struct ColorRequest {
  uint16_t foregroundRop2;
  uint16_t backgroundMode;  // kBackgroundTransparent or kBackgroundOpaque
  uint32_t background;
  uint32_t foreground;
  uint32_t fourth;          // 0xFFFFFF for a stroke and fill, else 0
  uint32_t third;           // the pen colour of a stroke and fill
  uint16_t hasThird;
  uint16_t object;          // ColorObject
  uint32_t hostMatched;
};

}  // namespace hlcs::gr
