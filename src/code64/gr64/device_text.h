// Text in the stream's byte encoding: UTF-16 converted for the device, and the font-select record the text
// output fills for the font-select commands.
#pragma once

#include <cstdint>

namespace hlcs::gr {

// The mode every caller of UnicodeToDeviceBytes passes: characters up to 0x80 go as single bytes.
constexpr uint32_t kDeviceBytesMode = 0x80;

// UnicodeToDeviceBytes - converts srcBytes / 2 UTF-16 characters: each character not above `mode` as its
// own byte, every other one through the system ANSI code page (at most 2 bytes). The bytes written; the
// destination holds 2 bytes a character and is not terminated.
uint32_t UnicodeToDeviceBytes(char* dst, const char16_t* src, uint32_t srcBytes, uint32_t mode);
// CountWideChars - the 16-bit units before the terminating zero.
uint32_t CountWideChars(const char16_t* text);

// Methods of a font selection.
enum FontMethod : uint8_t { kFontByName = 2, kFontOutlines = 4, kFontBitmaps = 5 };
// Code kinds of a string.
enum : uint8_t { kCodesCharacters = 2, kCodesGlyphIndices = 3 };
constexpr uint32_t kFontNameBytes = 260;

// FontSelectRecord - one text call's font, as the font-select commands (0x50, 0x56) carry it.
struct FontSelectRecord {
  uint8_t italic;
  uint8_t bold;
  uint8_t method;  // FontMethod
  uint8_t vertical;
  uint8_t charSet;
  uint8_t pitchAndFamily;
  uint8_t boldAgain;
  int16_t weight;
  int16_t escapement;  // degrees counter-clockwise, 0-359
  int16_t emHeight;
  int16_t emWidth;
  char familyName[kFontNameBytes];  // device bytes, zero-terminated
  char faceName[kFontNameBytes];
  int16_t internalLeading;
  uint16_t defaultChar;
  uint32_t fontId;
  uint16_t cacheGeneration;
  uint8_t codeKind;
};

}  // namespace hlcs::gr
