// Builders of the drawing commands, and the drawing-state cache.
//
// Layouts (offset: field) of the fixed and state commands; the variable ones are described at their builder.
//   0x10 rectangle  2: mode; 4: u32 length (40, 24 in clip mode); 8: RECTL; 24: the second RECTL (not in clip mode)
//   0x30 colour     1: length (8, 12, 16); 2: flags (0x01, 0x08 background, 0x10 third colour, 0x40 text,
//                   0x80 matched by the host); 4: foreground, [background], [third colour], 3 bytes each
//   0x31 ROP3 1: rop   0x32 background mode 1: mode   0x34 dash phase 1: phase   0x35 line cap 1: cap
//   0x33 pen        1: dash unit; 2: u16 width; 4: u32 dash pattern
//   0x36 line join  1: join; 4: u32 miter limit x 256
//   0x37 clip reset   0x61 page end
//   0x60 page start 4: u32 width; 8: u32 height; 12: u16 x resolution; 14: u16 y resolution
#include "commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pdev.h"

namespace hlcs::gr {
namespace {

constexpr uint32_t kRectFillLength = 40, kRectClipLength = 24;
constexpr uint32_t kGlyphOutlineLength = 36, kTextStringHeader = 36, kGlyphBitmapHeader = 64,
                   kGlyphDownloadHeader = 28, kGlyphRunHeader = 36, kFontSelectHeader = 28, kFontSelectExHeader = 36;
constexpr uint32_t kImageHeader = 56;
constexpr uint32_t kImageGroupBytes = 1048576;  // a group of image rows holds about this many bytes
constexpr uint8_t kRopPatCopy = 0xF0, kRopSrcCopy = 0xCC;

void Put16(uint8_t* p, uint32_t off, uint16_t v) { std::memcpy(p + off, &v, 2); }
void Put32(uint8_t* p, uint32_t off, uint32_t v) { std::memcpy(p + off, &v, 4); }
void PutRect(uint8_t* p, uint32_t off, const RECTL& r) {
  Put32(p, off, uint32_t(r.left));
  Put32(p, off + 4, uint32_t(r.top));
  Put32(p, off + 8, uint32_t(r.right));
  Put32(p, off + 12, uint32_t(r.bottom));
}
void PutColor(uint8_t* p, uint32_t off, uint32_t color) {
  p[off] = uint8_t(color);
  p[off + 1] = uint8_t(color >> 8);
  p[off + 2] = uint8_t(color >> 16);
}
constexpr uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// A command of a fixed length with its opcode and three zero bytes.
uint8_t* Fixed(CommandStream* cs, uint8_t opcode, uint32_t length) {
  uint8_t* p = ReserveCommand(cs, length);
  if (p) {
    std::memset(p, 0, length);
    p[0] = opcode;
  }
  return p;
}

uint8_t* ByteCommand(CommandStream* cs, uint8_t opcode, uint8_t value) {
  uint8_t* p = Fixed(cs, opcode, 4);
  if (p) p[1] = value;
  return p;
}

// The style flags of a font-select command.
uint16_t FontStyle(const FontSelectRecord& f) {
  uint16_t style = 0;
  if (f.italic) style |= 0x0001;
  if (f.bold) style |= 0x0002 | 0x0020;
  switch (f.method) {
    case 1: style |= 0x0004; break;
    case kFontByName: style |= 0x0008; break;
    case 3: style |= 0x0010; break;
    case kFontOutlines: style |= 0x0200; break;
    default: break;
  }
  if (f.codeKind == kCodesGlyphIndices) style |= 0x0010;
  if (f.vertical) style |= 0x0080;
  if (f.method != kFontByName) style |= 0x2000;
  return style;
}

// The face name's 16-bit units up to the first zero unit: the bytes they hold.
uint32_t FaceNameBytes(const FontSelectRecord& f) {
  uint32_t n = 0;
  while (n + 1 < kFontNameBytes && (f.faceName[n] || f.faceName[n + 1])) n += 2;
  return n;
}

// The font-select commands: the fields both layouts share (at 4-23), then the face name at `nameAt`.
uint8_t* FontSelect(CommandStream* cs, const FontSelectRecord& f, bool second) {
  uint32_t copied = FaceNameBytes(f);
  uint32_t header = second ? kFontSelectExHeader : kFontSelectHeader;
  uint32_t nameAt = header - 4;
  uint32_t length = (copied + header) & ~3u;
  uint8_t* p = ReserveCommand(cs, length);
  if (!p) return nullptr;
  std::memset(p, 0, length);
  p[0] = second ? kOpFontSelectEx : kOpFontSelect;
  if (second) {
    p[1] = f.charSet;
    p[2] = f.pitchAndFamily;
  } else {
    p[2] = f.charSet;
    p[3] = f.pitchAndFamily;
  }
  Put16(p, 4, FontStyle(f));
  Put16(p, 6, uint16_t(f.weight));
  Put16(p, 8, uint16_t(f.escapement));
  Put16(p, 10, uint16_t(f.emWidth));
  Put16(p, 12, uint16_t(f.emHeight));
  Put16(p, 14, uint16_t(length));
  Put16(p, 20, uint16_t(f.internalLeading));
  Put16(p, 22, f.defaultChar);
  std::memcpy(p + nameAt, f.faceName, copied);  // and the zero byte after it (the command is zero-filled)
  return p;
}

// The geometry of an image command.
struct ImageLayout {
  uint32_t bitsPerPixel = 0;
  uint32_t paletteEntries = 0;
  uint32_t header = 0;   // header and palette, rounded up to 4
  uint32_t rowsAt = 0;   // where the rows start: right after the palette
  uint64_t rowBytes = 0;
  uint64_t total = 0;
};

bool LayoutOf(uint32_t format, uint32_t width, uint32_t rows, ImageLayout* l) {
  switch (format & 0xF) {
    case kImage1: l->bitsPerPixel = 1; break;
    case kImage4: l->bitsPerPixel = 4; break;
    case kImage8: l->bitsPerPixel = 8; break;
    case kImage24: l->bitsPerPixel = 24; break;
    default: return false;
  }
  l->paletteEntries = (format & kImageNoPalette) || l->bitsPerPixel == 24 ? 0 : 1u << l->bitsPerPixel;
  l->rowsAt = kImageHeader + 3 * l->paletteEntries;
  l->header = uint32_t(RoundUp4(l->rowsAt));
  l->rowBytes = (uint64_t(width) * l->bitsPerPixel + 31) / 32 * 4;
  l->total = l->header + uint64_t(rows) * l->rowBytes;
  return l->total <= UINT32_MAX;
}

void FillImageHeader(uint8_t* p, const GraphicsPdev* dev, const ImagePlacement& at, uint32_t format,
                     const ImageLayout& l, const ImageSource& src) {
  std::memset(p, 0, l.header);
  p[0] = kOpImage;
  p[1] = uint8_t(format >> 16);
  p[2] = uint8_t(format);
  p[3] = uint8_t(format >> 8) | (dev && dev->imagePrint ? uint8_t(kImageBand >> 8) : 0);
  Put32(p, 4, uint32_t(l.total));
  PutRect(p, 8, RECTL{at.destX, at.destY, at.destX + at.destWidth, at.destY + at.destHeight});
  Put32(p, 24, uint32_t(at.srcX));
  Put32(p, 28, uint32_t(at.srcY));
  Put32(p, 32, at.srcWidth);
  Put32(p, 36, at.rows);
  Put32(p, 40, uint32_t(at.destX));
  Put32(p, 44, uint32_t(at.destY));
  Put32(p, 48, uint32_t(at.destWidth));
  Put32(p, 52, uint32_t(at.destHeight));
  uint32_t given = src.palette ? std::min(src.paletteEntries, l.paletteEntries) : 0;
  for (uint32_t i = 0; i < given; ++i) PutColor(p, kImageHeader + 3 * i, src.palette[i]);
}

// Rows into the command: the rows form one run of bytes from `rowsAt`, so each row's slot (rowBytes long,
// `shift` bytes after the row's place) takes the row's bytes after the first `shift` and the first `shift`
// bytes of the next row (zeros after the last).
struct RowWriter {
  const ImageSource& src;
  uint32_t shift;
  bool gray;
  uint32_t width;
  std::vector<uint8_t> grayRow;

  std::vector<uint8_t> cutRow;

  const uint8_t* Row(uint32_t i) {
    const uint8_t* row = src.makeRow ? src.makeRow(src.context, i) : src.firstRow + intptr_t(i) * src.stride;
    if (!row) return nullptr;
    if (!src.makeRow && src.rowBytes && src.rowBytes < cutRow.size()) {
      // A row cut from a wider bitmap: only its own bytes are read.
      std::memcpy(cutRow.data(), row, src.rowBytes);
      row = cutRow.data();
    }
    if (!gray) return row;
    // Y = (306 R + 601 G + 117 B) >> 10 of blue, green, red source pixels; the padding stays 0.
    for (uint32_t x = 0; x < width; ++x)
      grayRow[x] = uint8_t((306 * row[3 * x + 2] + 601 * row[3 * x + 1] + 117 * row[3 * x]) >> 10);
    return grayRow.data();
  }
  bool Slot(uint8_t* dst, uint32_t i, uint32_t rows, uint64_t bytes) {
    const uint8_t* row = Row(i);
    if (!row) return false;
    std::memcpy(dst, row + shift, bytes - shift);
    if (!shift) return true;
    const uint8_t* next = i + 1 < rows ? Row(i + 1) : nullptr;
    if (i + 1 < rows && !next) return false;
    if (next) std::memcpy(dst + bytes - shift, next, shift);
    else std::memset(dst + bytes - shift, 0, shift);
    return true;
  }
};

// ImageCommand - the image in one reservation, or with its rows reserved in groups.
uint8_t* ImageCommand(CommandStream* cs, const ImagePlacement& at, uint32_t format, const ImageSource& src,
                      bool grouped, bool gray, bool rowByRow = false) {
  if (!cs || (!src.firstRow && !src.makeRow)) return nullptr;
  const uint32_t sourceFormat = format;
  if (gray) format = (format & ~0xFFu) | kImage8 | kImageGray | kImageNoPalette;
  ImageLayout l, source;
  if (!LayoutOf(format, at.srcWidth, at.rows, &l) || !LayoutOf(sourceFormat, at.srcWidth, at.rows, &source))
    return nullptr;
  GraphicsPdev* dev = cs->pdev;
  RowWriter rows{src, l.header - l.rowsAt, gray, at.srcWidth, {}, {}};
  if (gray) rows.grayRow.assign(size_t(l.rowBytes), 0);
  if (src.rowBytes && src.rowBytes < source.rowBytes) rows.cutRow.assign(size_t(source.rowBytes), 0);
  if (!grouped) {
    uint8_t* p = ReserveCommand(cs, uint32_t(l.total));
    if (!p) return nullptr;
    FillImageHeader(p, dev, at, format, l, src);
    if (src.makeRow) return nullptr;  // made rows go in groups, so that a failed row can be taken back
    if (at.rows && rows.shift) std::memcpy(p + l.rowsAt, rows.Row(0), rows.shift);
    for (uint32_t i = 0; i < at.rows; ++i) rows.Slot(p + l.header + i * l.rowBytes, i, at.rows, l.rowBytes);
    return p;
  }
  // Grouped: a group that cannot be reserved takes the whole command back out of the buffer.
  CommandMark mark = MarkCommands(cs);
  uint8_t* p = ReserveCommand(cs, l.header);
  if (!p) return nullptr;
  FillImageHeader(p, dev, at, format, l, src);
  if (at.rows && rows.shift) {
    const uint8_t* top = rows.Row(0);
    if (!top) {
      RewindCommands(cs, mark);
      return nullptr;
    }
    std::memcpy(p + l.rowsAt, top, rows.shift);
  }
  uint64_t perGroup = rowByRow ? 1 : std::max<uint64_t>(1, kImageGroupBytes / l.rowBytes);
  for (uint32_t first = 0; first < at.rows;) {
    uint32_t n = uint32_t(std::min<uint64_t>(perGroup, at.rows - first));
    uint8_t* g = ReserveCommand(cs, uint32_t(n * l.rowBytes));
    bool made = g != nullptr;
    for (uint32_t i = 0; made && i < n; ++i) made = rows.Slot(g + i * l.rowBytes, first + i, at.rows, l.rowBytes);
    if (!made) {
      RewindCommands(cs, mark);
      return nullptr;
    }
    first += n;
  }
  return p;
}

}  // namespace

uint8_t* CmdRectangle(CommandStream* cs, const RECTL& rect, const RECTL& second, uint8_t mode) {
  uint32_t length = mode == kRectClip ? kRectClipLength : kRectFillLength;
  uint8_t* p = Fixed(cs, kOpRectangle, length);
  if (!p) return nullptr;
  p[2] = mode;
  Put32(p, 4, length);
  PutRect(p, 8, rect);
  if (mode != kRectClip) PutRect(p, 24, second);
  return p;
}

uint8_t* CmdClipRectangle(CommandStream* cs, const RECTL& rect) { return CmdRectangle(cs, rect, rect, kRectClip); }

// 0x20 image: 1: format bits 16-23; 2: format bits 0-7; 3: format bits 8-15 (| 0x04 in image-print mode);
// 4: u32 length; 8: RECTL destination; 24: source x, y, width, rows; 40: destination x, y, width, height;
// 56: the palette (3 bytes an entry); then the rows, top first, from right after the palette.
uint8_t* CmdImage(CommandStream* cs, const ImagePlacement& at, uint32_t format, const ImageSource& src) {
  return ImageCommand(cs, at, format, src, false, false);
}

uint8_t* CmdImageGray(CommandStream* cs, const ImagePlacement& at, uint32_t format, const ImageSource& src) {
  const GraphicsPdev* dev = cs ? cs->pdev : nullptr;
  if (!dev || dev->printMethod == 5 || dev->printMethod == 7 || dev->applicationUse || dev->settingsRecord)
    return CmdImage(cs, at, format, src);
  bool gray = format == kImage24 && (dev->colorMachine == 0 || dev->color == DMCOLOR_MONOCHROME);
  return ImageCommand(cs, at, format, src, true, gray);
}

uint8_t* CmdImageRows(CommandStream* cs, const ImagePlacement& at, uint32_t format, const ImageSource& src) {
  return ImageCommand(cs, at, format, src, true, false, true);
}

// 0x13 span list: 2: flags; 4: u32 length; 8: RECTL bounds; 24: the entries.
uint8_t* CmdRectangleList(CommandStream* cs, uint32_t dataBytes, uint8_t flags, const RECTL& bounds,
                          const void* entries) {
  constexpr uint32_t kSpanHeader = 24;
  if (!dataBytes || !entries || dataBytes > UINT32_MAX - kSpanHeader - 3) return nullptr;
  uint32_t length = uint32_t(RoundUp4(kSpanHeader + uint64_t(dataBytes)));
  uint8_t* p = Fixed(cs, kOpSpans, length);
  if (!p) return nullptr;
  p[2] = flags;
  Put32(p, 4, length);
  PutRect(p, 8, bounds);
  std::memcpy(p + kSpanHeader, entries, dataBytes);
  return p;
}

uint8_t* CmdColor(CommandStream* cs, const ColorRequest& request) {
  bool background = request.backgroundMode == kBackgroundOpaque, third = request.hasThird != 0;
  uint32_t length = uint32_t(RoundUp4(7 + (background ? 3 : 0) + (third ? 3 : 0)));
  uint8_t* p = Fixed(cs, kOpColor, length);
  if (!p) return nullptr;
  p[1] = uint8_t(length);
  p[2] = 0x01 | (background ? 0x08 : 0) | (third ? 0x10 : 0) | (request.object == kObjectText ? 0x40 : 0) |
         (request.hostMatched ? 0x80 : 0);
  uint32_t at = 4;
  PutColor(p, at, request.foreground);
  if (background) PutColor(p, at += 3, request.background);
  if (third) PutColor(p, at += 3, request.third);
  return p;
}

uint8_t* CmdRop3(CommandStream* cs, uint8_t rop) {
  return ByteCommand(cs, kOpRop3, rop == kRopPatCopy ? kRopSrcCopy : rop);
}
uint8_t* CmdMix(CommandStream* cs, uint8_t mode) { return ByteCommand(cs, kOpMix, mode); }
uint8_t* CmdDashPhase(CommandStream* cs, uint8_t phase) { return ByteCommand(cs, kOpDashPhase, phase); }
uint8_t* CmdLineCap(CommandStream* cs, uint8_t cap) { return ByteCommand(cs, kOpLineCap, cap); }
uint8_t* CmdClipReset(CommandStream* cs) { return Fixed(cs, kOpClipReset, 4); }
uint8_t* CmdPageEnd(CommandStream* cs) { return Fixed(cs, kOpPageEnd, 4); }

uint8_t* CmdPenWidth(CommandStream* cs, uint16_t width, uint32_t dashPattern, uint8_t dashUnit) {
  uint8_t* p = Fixed(cs, kOpPen, 8);
  if (!p) return nullptr;
  p[1] = dashUnit;
  Put16(p, 2, width);
  Put32(p, 4, dashPattern);
  return p;
}

uint8_t* CmdLineJoin(CommandStream* cs, uint8_t join, uint32_t miterLimit256) {
  uint8_t* p = Fixed(cs, kOpLineJoin, 8);
  if (!p) return nullptr;
  p[1] = join;
  Put32(p, 4, miterLimit256);
  return p;
}

uint8_t* CmdPageStart(CommandStream* cs, uint32_t width, uint32_t height, uint16_t xResolution,
                      uint16_t yResolution) {
  uint8_t* p = Fixed(cs, kOpPageStart, 16);
  if (!p) return nullptr;
  Put32(p, 4, width);
  Put32(p, 8, height);
  Put16(p, 12, xResolution);
  Put16(p, 14, yResolution);
  return p;
}

// 0x40 pattern brush: 1: flags (0x01 24 bpp, 0x80 a pattern follows, 0x40 matched by the host); 2: size
// (16, 32, 64, else 0); 3: 1; 4: u16 data length; 6: the pattern bits. Length: 6 + data, rounded up to 4.
uint8_t* CmdPatternBrush(CommandStream* cs, const RealizedBrush& brush) {
  uint32_t data = 0, size = brush.size;
  if (brush.kind == kBrushPattern1 || (brush.kind == kBrushPattern24 && brush.bitsPerPixel == 1)) {
    data = size * size / 8;
  } else if (brush.kind == kBrushPattern24 && brush.bitsPerPixel == 24) {
    data = size * size * 3;
  } else if (brush.kind != kBrushSolid) {
    return nullptr;
  }
  if (data > UINT16_MAX) return nullptr;
  uint32_t length = uint32_t(RoundUp4(6 + data));
  uint8_t* p = Fixed(cs, kOpPatternBrush, length);
  if (!p) return nullptr;
  p[1] = (brush.bitsPerPixel == 24 && brush.kind == kBrushPattern24 ? 0x01 : 0) |
         (brush.kind != kBrushSolid ? 0x80 : 0) | (brush.hostMatched ? 0x40 : 0);
  p[2] = size == 16 || size == 32 || size == 64 ? uint8_t(size) : 0;
  p[3] = 1;
  Put16(p, 4, uint16_t(data));
  if (data) std::memcpy(p + 6, brush.pattern, data);
  return p;
}

// 0x50 font select: 2: character set; 3: pitch and family; 4: u16 style; 6: u16 weight; 8: u16 escapement;
// 10: u16 em width; 12: u16 em height; 14: u16 length; 16: u32 0; 20: u16 internal leading; 22: u16 default
// character; 24: the face name's 16-bit units up to the first zero unit, and a zero byte. Length: name
// bytes + 28, rounded down to 4. 0x56 has the character set at 1 and pitch and family at 2, a 32-byte
// header and the name at 32; its length is name bytes + 36, rounded down to 4.
uint8_t* CmdFontSelect(CommandStream* cs, const FontSelectRecord& font) { return FontSelect(cs, font, false); }
uint8_t* CmdFontSelectEx(CommandStream* cs, const FontSelectRecord& font) { return FontSelect(cs, font, true); }

// 0x51 character placement: 4: u32 36; 8: RECTL cell; 24: x; 28: y (reference point); 32: u16 code.
uint8_t* CmdGlyphOutline(CommandStream* cs, const RECTL& cell, int32_t x, int32_t y, uint16_t code) {
  uint8_t* p = Fixed(cs, kOpGlyphOutline, kGlyphOutlineLength);
  if (!p) return nullptr;
  Put32(p, 4, kGlyphOutlineLength);
  PutRect(p, 8, cell);
  Put32(p, 24, uint32_t(x));
  Put32(p, 28, uint32_t(y));
  Put16(p, 32, code);
  return p;
}

// 0x51 with an outline: byte 2 is 1, the outline (a size estimate and subpaths, relative to the cell)
// follows at 36; length: outline bytes + 39, rounded down to 4.
uint8_t* CmdGlyphPath(CommandStream* cs, const RECTL& cell, int32_t x, int32_t y, uint16_t code,
                      const uint8_t* outline, uint32_t outlineBytes) {
  if (!outline || outlineBytes > UINT32_MAX - 64) return nullptr;
  uint32_t length = (outlineBytes + 39) & ~3u;
  uint8_t* p = Fixed(cs, kOpGlyphOutline, length);
  if (!p) return nullptr;
  p[2] = 1;
  Put32(p, 4, length);
  PutRect(p, 8, cell);
  Put32(p, 24, uint32_t(x));
  Put32(p, 28, uint32_t(y));
  Put16(p, 32, code);
  std::memcpy(p + kGlyphOutlineLength, outline, outlineBytes);
  return p;
}

// 0x52 text string: 2: 0x80 with one advance per character; 4: u32 length; 8: RECTL background box; 24: x;
// 28: y; 32: u16 count; 36: the advances (i16), then the codes (u16).
uint8_t* CmdTextString(CommandStream* cs, const RECTL& box, int32_t x, int32_t y, const uint16_t* codes,
                       const int16_t* advances, uint16_t count, uint16_t advanceCount) {
  if ((count && !codes) || (advanceCount && !advances)) return nullptr;
  uint32_t length = kTextStringHeader + uint32_t(RoundUp4(2u * advanceCount + 2u * count));
  uint8_t* p = Fixed(cs, kOpTextString, length);
  if (!p) return nullptr;
  p[2] = advanceCount == count ? 0x80 : 0;
  Put32(p, 4, length);
  PutRect(p, 8, box);
  Put32(p, 24, uint32_t(x));
  Put32(p, 28, uint32_t(y));
  Put16(p, 32, count);
  std::memcpy(p + kTextStringHeader, advances, 2u * advanceCount);
  std::memcpy(p + kTextStringHeader + 2u * advanceCount, codes, 2u * count);
  return p;
}

// 0x53 / 0x57 glyph bitmap: 2: flags; 4: u32 length; 8: RECTL glyph box; 24: x; 28: y; 32: u32 offset of
// the bits (64, 0 without); 36: bitmap left, top, width, height; 52: u32 data bytes; 56: u32 0; 60: u16
// code; 62: encoding; 64: the bits.
uint8_t* CmdGlyphBitmap(CommandStream* cs, bool cached, const RECTL& box, uint8_t flags, uint16_t code, int32_t x,
                        int32_t y, POINTL origin, SIZEL size, const uint8_t* bits, uint32_t dataBytes,
                        uint8_t encoding) {
  if (dataBytes && !bits) return nullptr;
  uint64_t length = kGlyphBitmapHeader + RoundUp4(dataBytes);
  if (length > UINT32_MAX) return nullptr;
  uint8_t* p = Fixed(cs, cached ? kOpCachedGlyph : kOpGlyphBitmap, uint32_t(length));
  if (!p) return nullptr;
  p[2] = flags;
  Put32(p, 4, uint32_t(length));
  PutRect(p, 8, box);
  Put32(p, 24, uint32_t(x));
  Put32(p, 28, uint32_t(y));
  Put32(p, 32, dataBytes ? kGlyphBitmapHeader : 0);
  Put32(p, 36, uint32_t(origin.x));
  Put32(p, 40, uint32_t(origin.y));
  Put32(p, 44, uint32_t(size.cx));
  Put32(p, 48, uint32_t(size.cy));
  Put32(p, 52, dataBytes);
  Put16(p, 60, code);
  p[62] = encoding;
  if (dataBytes) std::memcpy(p + kGlyphBitmapHeader, bits, dataBytes);
  return p;
}

// 0x54 glyph download: 2: flags; 4: u32 length; 8: u32 data bytes; 12: width; 16: height; 20: u32 0;
// 24: u16 code; 26: encoding; 28: the bits.
uint8_t* CmdGlyphBitmapRef(CommandStream* cs, uint8_t flags, uint16_t code, SIZEL size, const uint8_t* bits,
                           uint32_t dataBytes, uint8_t encoding) {
  if (!bits || !dataBytes) return nullptr;
  uint64_t length = kGlyphDownloadHeader + RoundUp4(dataBytes);
  if (length > UINT32_MAX) return nullptr;
  uint8_t* p = Fixed(cs, kOpGlyphDownload, uint32_t(length));
  if (!p) return nullptr;
  p[2] = flags;
  Put32(p, 4, uint32_t(length));
  Put32(p, 8, dataBytes);
  Put32(p, 12, uint32_t(size.cx));
  Put32(p, 16, uint32_t(size.cy));
  Put16(p, 24, code);
  p[26] = encoding;
  std::memcpy(p + kGlyphDownloadHeader, bits, dataBytes);
  return p;
}

// 0x55 glyph run: 2: flags; 4: u32 length; 8: RECTL background box; 24: x; 28: y; 32: u16 count; 36: the
// entries {i16 dx, i16 dy, u16 code}.
uint8_t* CmdGlyphRun(CommandStream* cs, const RECTL& box, uint8_t flags, int32_t x, int32_t y,
                     const GlyphRunEntry* entries, uint16_t count) {
  if (count && !entries) return nullptr;
  uint32_t length = kGlyphRunHeader + uint32_t(RoundUp4(6u * count));
  uint8_t* p = Fixed(cs, kOpGlyphRun, length);
  if (!p) return nullptr;
  p[2] = flags;
  Put32(p, 4, length);
  PutRect(p, 8, box);
  Put32(p, 24, uint32_t(x));
  Put32(p, 28, uint32_t(y));
  Put16(p, 32, count);
  for (uint16_t i = 0; i < count; ++i) {
    Put16(p, kGlyphRunHeader + 6u * i, uint16_t(entries[i].dx));
    Put16(p, kGlyphRunHeader + 6u * i + 2, uint16_t(entries[i].dy));
    Put16(p, kGlyphRunHeader + 6u * i + 4, entries[i].code);
  }
  return p;
}

uint8_t MixToRop3(uint32_t mix) {
  static constexpr uint8_t kTable[] = {
#define MIX_ROP3(mix, rop3) rop3,
#include "mix_rop3.def"
#undef MIX_ROP3
  };
  uint32_t index = mix & 0xFF;
  return index < sizeof kTable ? kTable[index] : kRopSrcCopy;
}

void ResetDrawingState(DrawingState* state) {
  if (!state) return;
  state->ropSent = state->mixSent = state->patternSent = state->colorSent = false;
}

int SetRop(GraphicsPdev* dev, uint8_t rop) {
  DrawingState& st = dev->state;
  uint8_t sent = rop == kRopPatCopy ? kRopSrcCopy : rop;
  if (st.ropSent && st.rop == sent) return 1;
  if (!CmdRop3(&dev->stream, sent)) return 0;
  st.ropSent = true;
  st.rop = sent;
  return 1;
}

int SetMix(GraphicsPdev* dev, uint8_t mode) {
  DrawingState& st = dev->state;
  if (st.mixSent && st.mix == mode) return 1;
  if (!CmdMix(&dev->stream, mode)) return 0;
  st.mixSent = true;
  st.mix = mode;
  return 1;
}

int SetPatternBrush(GraphicsPdev* dev, const RealizedBrush* brush) {
  if (!brush) return 0;
  DrawingState& st = dev->state;
  if (st.patternSent && brush->kind == kBrushSolid && st.patternKind == kBrushSolid) return 1;
  if (!CmdPatternBrush(&dev->stream, *brush)) return 0;
  st.patternSent = true;
  st.patternKind = brush->kind;
  return 1;
}

int SetColor(GraphicsPdev* dev, const ColorRequest* request) {
  if (!request) return 0;
  DrawingState& st = dev->state;
  const ColorRequest& r = *request;
  const ColorRequest& last = st.color;
  bool same = st.colorSent && r.object == last.object && r.backgroundMode == last.backgroundMode &&
              r.hasThird == last.hasThird && r.background == last.background && r.foreground == last.foreground &&
              (!r.hasThird || r.third == last.third);
  if (same) return 1;
  if (!CmdColor(&dev->stream, r)) return 0;
  st.colorSent = true;
  st.color = r;
  return 1;
}

}  // namespace hlcs::gr
