// GDIINFO and DEVINFO of the device, the halftone pattern code and the character-set map.
#include "device_caps.h"

#include <algorithm>
#include <cstring>

#include "pdev.h"

namespace hlcs::gr {
namespace {

constexpr uint32_t kGdiInfoVersion = 0x500;
constexpr ULONG kTextCaps = TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_CR_ANY | TC_UA_ABLE |
                            TC_SO_ABLE | TC_VA_ABLE;
static_assert(kTextCaps == 0x581F, "the device's text capabilities");
constexpr ULONG kPrimaryOrder = 4;
constexpr ULONG kTrueColors = 0xFFFFFF;

// The device's colours (CIE x, y and Y in units of 1/10,000), gammas and dye mixing.
constexpr COLORINFO kColorInfo = {
    {6380, 3350, 0},  // red
    {2345, 6075, 0},  // green
    {1410, 932, 0},   // blue
    {2000, 2450, 0},  // cyan
    {5210, 2100, 0},  // magenta
    {4750, 5100, 0},  // yellow
    {3127, 3290, 0},  // alignment white
    12500, 12500, 12500,
    585, 120, 0, 0, 0, 10000,
};

// The face of the default device font of a Japanese vector job.
constexpr char16_t kDefaultDeviceFace[] = u"\u660E\u671D";

bool IsImagePrint(const GraphicsPdev* dev) { return dev->imagePrint != 0; }
bool IsMonoJob(const GraphicsPdev* dev) { return dev->colorProcess == 1 && dev->color == DMCOLOR_MONOCHROME; }

}  // namespace

uint32_t GetHalftonePatternSize(uint32_t xDpi, uint32_t yDpi, int smaller) {
  uint32_t r = std::min(xDpi, yDpi), code;
  if (r >= 2400) code = 15;
  else if (r >= 1800) code = 13;
  else if (r >= 1200) code = 11;
  else if (r >= 900) code = 9;
  else if (r >= 400) code = 7;
  else if (r >= 180) code = 5;
  else code = 3;
  return smaller ? code - 2 : code;
}

bool MapCharsetCodePage(uint32_t value, int direction, uint32_t* out) {
  static constexpr struct { uint32_t charset, codePage; } kRows[] = {
#define CHARSET_CODEPAGE(charset, codePage) {charset, codePage},
#include "charset_codepages.def"
#undef CHARSET_CODEPAGE
  };
  for (const auto& row : kRows) {
    if (direction == kCharsetToCodePage && row.charset == value) {
      if (out) *out = row.codePage;
      return true;
    }
    if (direction == kCodePageToCharset && row.codePage == value) {
      if (out) *out = row.charset;
      return true;
    }
  }
  return false;
}

bool IsMonochromeOutput(const GraphicsPdev* dev) {
  return IsMonoJob(dev) && (IsImagePrint(dev) || dev->oneBitSurface);
}

void FillGdiInfo(GraphicsPdev* dev, ULONG size, ULONG* caps) {
  GDIINFO g{};
  uint32_t res = dev->resolution;
  g.ulVersion = kGdiInfoVersion;
  g.ulTechnology = DT_RASPRINTER;
  if (dev->printArea == 2) {
    g.ulHorzSize = ULONG(dev->printableWidthMm10 / 10);
    g.ulVertSize = ULONG(dev->printableLengthMm10 / 10);
  } else {  // negative: micrometres
    g.ulHorzSize = ULONG(-100 * dev->printableWidthMm10);
    g.ulVertSize = ULONG(-100 * dev->printableLengthMm10);
  }
  g.ulHorzRes = ULONG(dev->printableWidth);
  g.ulVertRes = ULONG(dev->printableLength);
  if (IsImagePrint(dev) && IsMonoJob(dev)) {
    g.cBitsPixel = 1, g.cPlanes = 1, g.ulNumColors = 2, g.ulNumPalReg = 2;
  } else if (IsImagePrint(dev)) {
    g.cBitsPixel = 8, g.cPlanes = 3, g.ulNumColors = kTrueColors, g.ulNumPalReg = kTrueColors;
  } else if (dev->colorProcess == 1) {
    bool color = dev->color == DMCOLOR_COLOR;
    g.cBitsPixel = 1, g.cPlanes = 1, g.ulNumColors = color ? 8 : 2, g.ulNumPalReg = color ? 20 : 2;
  } else if (dev->colorProcess == 2) {
    g.cBitsPixel = 24, g.cPlanes = 1, g.ulNumColors = kTrueColors, g.ulNumPalReg = kTrueColors;
  } else {
    g.cBitsPixel = 8, g.cPlanes = 3, g.ulNumColors = kTrueColors, g.ulNumPalReg = kTrueColors;
  }
  g.ulLogPixelsX = g.ulLogPixelsY = res;
  g.flTextCaps = kTextCaps;
  g.ulAspectX = g.ulAspectY = res;
  g.ulAspectXY = res * 1414 / 1000;
  g.xStyleStep = g.yStyleStep = 1;
  g.denStyleStep = LONG(res / 25);
  g.ptlPhysOffset = POINTL{dev->offsetX, dev->offsetY};
  g.szlPhysSize = SIZEL{LONG(dev->paperWidth), LONG(dev->paperLength)};
  g.ciDevice = kColorInfo;
  g.ulPrimaryOrder = kPrimaryOrder;
  g.ulHTPatternSize = GetHalftonePatternSize(res, res, 0);
  g.ulHTOutputFormat = IsMonochromeOutput(dev) ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
  g.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  if (caps) std::memcpy(caps, &g, std::min<size_t>(size, sizeof g));
  dev->bandWidth = dev->printableWidth;
  dev->bandHeight = dev->printableLength;
}

bool FillDevInfo(GraphicsPdev* dev, ULONG size, DEVINFO* info) {
  DEVINFO d{};
  uint32_t res = dev->resolution;
  d.flGraphicsCaps = IsImagePrint(dev) ? GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER
                                       : GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                                             GCAPS_WINDINGFILL | GCAPS_HALFTONE;
  if (!(dev->emfSpool && !dev->forcesRaw)) d.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  if (dev->color == DMCOLOR_COLOR && dev->colorMatching == 1 && dev->icmType == 1) d.flGraphicsCaps |= GCAPS_ICM;

  // The default font: a device font of 10 points in a Japanese vector job that asks for it, else none.
  LOGFONTW font{};
  if (!IsImagePrint(dev) && dev->languageId == 0 && dev->hiddenFunc4) {
    font.lfHeight = LONG((res * 10 + res / 2) / 72);
    font.lfWidth = font.lfHeight / 2;
    font.lfWeight = FW_NORMAL;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfPitchAndFamily = FIXED_PITCH | FF_ROMAN;
    std::memcpy(font.lfFaceName, kDefaultDeviceFace, sizeof kDefaultDeviceFace);
  }
  d.lfDefaultFont = d.lfAnsiVarFont = d.lfAnsiFixFont = font;
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  uint32_t charset = 0;
  d.lfDefaultFont.lfCharSet = MapCharsetCodePage(ansi, kCodePageToCharset, &charset) ? BYTE(charset) : 0;
  d.lfAnsiVarFont.lfCharSet = d.lfAnsiFixFont.lfCharSet = 0;
  d.cFonts = 0;

  // Dithering and the default palette.
  if (dev->palette) EngDeletePalette(dev->palette);
  dev->palette = nullptr;
  if (IsImagePrint(dev) && IsMonoJob(dev)) {
    USHORT cell = USHORT(2 * (GetHalftonePatternSize(res, res, 0) / 2 + 1));
    d.cxDither = d.cyDither = cell;
    d.iDitherFormat = BMF_1BPP;
    ULONG blackWhite[2] = {0x000000, 0xFFFFFF};
    dev->palette = EngCreatePalette(PAL_INDEXED, 2, blackWhite, 0, 0, 0);
    d.flGraphicsCaps |= GCAPS_FORCEDITHER;
  } else {
    d.iDitherFormat = BMF_24BPP;
    dev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  }
  if (!dev->palette) return false;
  d.hpalDefault = dev->palette;
  // The caller's DEVINFO takes at most the 312 bytes there are.
  if (info) std::memcpy(info, &d, std::min<size_t>(size, sizeof d));
  return true;
}

}  // namespace hlcs::gr
