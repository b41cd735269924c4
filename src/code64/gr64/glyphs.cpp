// Glyph download: glyph bitmaps sent once a page through the printer's glyph cache (mirrored here), as a glyph
// run or glyph by glyph, and the run-length code that compresses them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "commands.h"
#include "drawing.h"
#include "text.h"

namespace hlcs::gr {
namespace {

constexpr uint8_t kGlyphFlagIndices = 0x04, kGlyphFlagCharacters = 0x08, kGlyphFlagCached = 0x40;
constexpr uint8_t kEncodingRaw = 0, kEncodingRle = 2;
constexpr uint32_t kMaxGlyphBytes = 1u << 24;  // a glyph bitmap larger than this is not sent
constexpr char kEudc[] = "EUDC";

// A glyph of the string: its handle, position and code.
struct Glyph {
  HGLYPH hg;
  POINTL pos;
  uint16_t code;
};

// Glyphs - the string's glyphs in enumeration order; a fixed-pitch batch places its glyphs from its first one.
std::vector<Glyph> Glyphs(STROBJ* str) {
  std::vector<Glyph> out;
  bool fixed = (str->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && str->ulCharInc;
  STROBJ_vEnumStart(str);
  bool more = true;
  while (more) {
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(str, &n, &gp) != FALSE;
    for (ULONG i = 0; gp && i < n; ++i) {
      POINTL at = gp[i].ptl;
      if (fixed) {
        LONG step = LONG(i * str->ulCharInc);
        at = gp[0].ptl;
        if (str->flAccel & SO_HORIZONTAL) at.x += step;
        else at.y += step;
      }
      size_t k = out.size();
      uint16_t code = str->pwszOrg && k < str->cGlyphs ? uint16_t(str->pwszOrg[k]) : uint16_t(gp[i].hg);
      out.push_back(Glyph{gp[i].hg, at, code});
    }
  }
  return out;
}

// Bits - the glyph's bitmap and its raw size, or none (no bits, or a size that is not sane).
GLYPHBITS* Bits(FONTOBJ* font, HGLYPH hg, uint32_t* raw) {
  void* def = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &def) == 0 || !def) return nullptr;
  GLYPHBITS* gb = static_cast<GLYPHDATA*>(def)->gdf.pgb;
  if (!gb) return nullptr;
  LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0) return nullptr;
  uint64_t n = uint64_t((cx + 7) / 8) * uint64_t(cy);
  if (n > kMaxGlyphBytes) return nullptr;
  *raw = uint32_t(n);
  return gb;
}

// Packed - a glyph's bits ready to send: compressed when the code fits its raw size rounded up to 4.
struct Packed {
  uint8_t* buffer = nullptr;
  uint32_t bytes = 0;
  uint8_t encoding = kEncodingRaw;
};

bool Pack(GraphicsPdev* dev, const GLYPHBITS* gb, uint32_t raw, bool retry, Packed* p) {
  uint32_t room = (raw + 3) & ~3u;
  p->buffer = static_cast<uint8_t*>(PoolAllocZero(dev->pool, room));
  if (!p->buffer && retry) {
    ClearGlyphCache(dev);
    p->buffer = static_cast<uint8_t*>(PoolAllocZero(dev->pool, room));
  }
  if (!p->buffer) return false;
  int32_t n = CompressGlyphRle(gb->aj, raw, p->buffer, room);
  if (n > 0) {
    p->bytes = uint32_t(n);
    p->encoding = kEncodingRle;
  } else {
    std::memset(p->buffer, 0, room);
    std::memcpy(p->buffer, gb->aj, raw);
    p->bytes = raw;
    p->encoding = kEncodingRaw;
  }
  return true;
}

uint8_t FlagsOf(const STROBJ* str) {
  return (str->flAccel & SO_GLYPHINDEX_TEXTOUT) ? kGlyphFlagIndices : kGlyphFlagCharacters;
}

int DownloadGlyphBitmaps(GraphicsPdev* dev, FONTOBJ* font, STROBJ* str, const TextSizes& sizes, bool cached,
                         const FontSelectRecord& r) {
  uint8_t flags = FlagsOf(str);
  int32_t s = SineOfDegrees(r.escapement), c = CosineOfDegrees(r.escapement);
  for (const Glyph& g : Glyphs(str)) {
    uint32_t raw = 0;
    GLYPHBITS* gb = Bits(font, g.hg, &raw);
    if (!gb) continue;
    RECTL box{g.pos.x + gb->ptlOrigin.x, g.pos.y + gb->ptlOrigin.y, 0, 0};
    box.right = box.left + gb->sizlBitmap.cx;
    box.bottom = box.top + gb->sizlBitmap.cy;
    int32_t x = g.pos.x - int32_t((int64_t(sizes.a) * s) >> 14), y = g.pos.y - int32_t((int64_t(sizes.a) * c) >> 14);
    uint16_t gen = dev->glyphGeneration;
    uint32_t slot = cached ? GlyphCacheSlot(dev, r.fontId, gen, g.code) : 0;
    if (cached && FindGlyphCacheEntry(dev, slot, r.fontId, gen, g.code, r.codeKind)) {
      if (!CmdGlyphBitmap(&dev->stream, true, box, uint8_t(flags | kGlyphFlagCached), g.code, x, y, gb->ptlOrigin,
                          gb->sizlBitmap, nullptr, 0, kEncodingRaw))
        return 0;
      continue;
    }
    Packed p;
    if (!Pack(dev, gb, raw, true, &p)) return 0;
    uint8_t* cmd = CmdGlyphBitmap(&dev->stream, cached, box, flags, g.code, x, y, gb->ptlOrigin, gb->sizlBitmap,
                                  p.buffer, p.bytes, p.encoding);
    PoolFree(dev->pool, p.buffer);
    // A glyph that did not reach the printer is not entered in its cache, and the text fails.
    if (!cmd) return 0;
    if (cached && !AddGlyphCacheEntry(dev, slot, r.fontId, gen, g.code, r.codeKind)) ClearGlyphCache(dev);
  }
  return 1;
}

int EmitGlyphRunWithCache(GraphicsPdev* dev, FONTOBJ* font, STROBJ* str, const TextSizes& sizes,
                          const FontSelectRecord& r) {
  uint8_t flags = FlagsOf(str);
  std::vector<Glyph> glyphs = Glyphs(str);
  bool failed = glyphs.size() > 0xFFFF;
  for (const Glyph& g : glyphs) {
    if (failed) break;
    uint32_t raw = 0;
    GLYPHBITS* gb = Bits(font, g.hg, &raw);
    uint16_t gen = dev->glyphGeneration;
    uint32_t slot = GlyphCacheSlot(dev, r.fontId, gen, g.code);
    if (!gb || FindGlyphCacheEntry(dev, slot, r.fontId, gen, g.code, r.codeKind)) continue;
    Packed p;
    if (!Pack(dev, gb, raw, false, &p)) {
      failed = true;
      break;
    }
    uint8_t* cmd = CmdGlyphBitmapRef(&dev->stream, flags, g.code, gb->sizlBitmap, p.buffer, p.bytes, p.encoding);
    PoolFree(dev->pool, p.buffer);
    failed = !cmd || !AddGlyphCacheEntry(dev, slot, r.fontId, gen, g.code, r.codeKind);
  }
  // A string the run cannot carry goes glyph by glyph, uncached.
  auto glyphByGlyph = [&] {
    ClearGlyphCache(dev);
    return DownloadGlyphBitmaps(dev, font, str, sizes, false, r);
  };
  if (failed) return glyphByGlyph();
  if (glyphs.empty()) return 1;
  // The run: each glyph's bitmap origin as the step from the previous glyph, in an entry array of the pool
  // (6 bytes a glyph, rounded up to 4 as the command holds them).
  static_assert(sizeof(GlyphRunEntry) == 6);
  const size_t bytes = (sizeof(GlyphRunEntry) * glyphs.size() + 3) & ~size_t(3);
  auto* entries = static_cast<GlyphRunEntry*>(PoolAllocZero(dev->pool, bytes));
  if (!entries) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  POINTL start{str->rclBkGround.left, str->rclBkGround.top}, prev = start;
  bool first = true;
  for (size_t i = 0; i < glyphs.size() && !failed; ++i) {
    uint32_t raw = 0;
    GLYPHBITS* gb = Bits(font, glyphs[i].hg, &raw);
    entries[i] = GlyphRunEntry{0, 0, glyphs[i].code};
    if (!gb) continue;
    POINTL p{glyphs[i].pos.x + gb->ptlOrigin.x, glyphs[i].pos.y + gb->ptlOrigin.y};
    if (first && i == 0) {
      start = prev = p;
    } else {
      int64_t dx = int64_t(p.x) - prev.x, dy = int64_t(p.y) - prev.y;
      // Steps beyond 16 bits cannot be carried by a run.
      if (dx < -0x8000 || dx > 0x7FFF || dy < -0x8000 || dy > 0x7FFF) failed = true;
      entries[i].dx = int16_t(dx);
      entries[i].dy = int16_t(dy);
      prev = p;
    }
    first = false;
  }
  if (failed) {
    PoolFree(dev->pool, entries);
    return glyphByGlyph();
  }
  const bool sent =
      CmdGlyphRun(&dev->stream, str->rclBkGround, flags, start.x, start.y, entries, uint16_t(glyphs.size())) != nullptr;
  PoolFree(dev->pool, entries);
  return sent ? 1 : 0;
}

// PutExtension - the extension bytes of a count above its field: 0xFF bytes of 255, then the rest.
bool PutExtension(uint32_t v, uint8_t* out, uint32_t capacity, uint32_t* o) {
  for (;;) {
    if (*o >= capacity) return false;
    if (v >= 255) {
      out[(*o)++] = 0xFF;
      v -= 255;
    } else {
      out[(*o)++] = uint8_t(v);
      return true;
    }
  }
}

}  // namespace

uint32_t GlyphCacheSlot(const GraphicsPdev*, uint32_t fontId, uint16_t generation, uint16_t code) {
  return (fontId + uint32_t(generation) + uint32_t(code)) & (kGlyphBuckets - 1);
}

int FindGlyphCacheEntry(const GraphicsPdev* dev, uint32_t slot, uint32_t fontId, uint16_t generation, uint16_t code,
                        uint8_t codeKind) {
  if (slot >= kGlyphBuckets) return 0;
  for (const GlyphCacheEntry* e = dev->glyphBuckets[slot]; e; e = e->next)
    if (e->fontId == fontId && e->generation == generation && e->code == code && e->codeKind == codeKind) return 1;
  return 0;
}

void* AddGlyphCacheEntry(GraphicsPdev* dev, uint32_t slot, uint32_t fontId, uint16_t generation, uint16_t code,
                         uint8_t codeKind) {
  if (slot >= kGlyphBuckets) return nullptr;
  auto* e = static_cast<GlyphCacheEntry*>(PoolAllocZero(dev->pool, sizeof(GlyphCacheEntry)));
  if (!e) return nullptr;
  *e = GlyphCacheEntry{fontId, generation, code, nullptr, codeKind};
  GlyphCacheEntry** at = &dev->glyphBuckets[slot];
  while (*at) at = &(*at)->next;
  *at = e;
  return e;
}

int ClearGlyphCache(GraphicsPdev* dev) {
  for (GlyphCacheEntry*& head : dev->glyphBuckets) {
    for (GlyphCacheEntry* e = head; e;) {
      GlyphCacheEntry* next = e->next;
      PoolFree(dev->pool, e);
      e = next;
    }
    head = nullptr;
  }
  ++dev->glyphGeneration;
  return 1;
}

int32_t CompressGlyphRle(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity) {
  uint32_t i = 0, o = 0;
  auto put = [&](uint8_t b) {
    if (o >= capacity) return false;
    out[o++] = b;
    return true;
  };
  auto token = [&](bool repeat, uint32_t zeros, uint32_t count) {
    uint8_t header = uint8_t((repeat ? 0x80 : 0) | (std::min<uint32_t>(zeros, 15) << 3) | std::min<uint32_t>(count, 7));
    return put(header) && (zeros < 15 || PutExtension(zeros - 15, out, capacity, &o)) &&
           (count < 7 || PutExtension(count - 7, out, capacity, &o));
  };
  while (i < length) {
    uint32_t zeros = 0;
    while (i < length && in[i] == 0) ++zeros, ++i;
    if (i >= length) break;
    uint8_t b = in[i];
    uint32_t run = 1;
    while (i + run < length && in[i + run] == b) ++run;
    if (run >= 3) {
      if (!token(true, zeros, run - 2) || !put(b)) return -1;
      i += run;
      continue;
    }
    // A literal ends at the input's end, a zero byte, four equal bytes, or three equal bytes before a zero.
    uint32_t j = i + 1;
    for (; j < length && in[j] != 0; ++j) {
      bool three = j + 2 < length && in[j] == in[j + 1] && in[j] == in[j + 2];
      if (three && ((j + 3 < length && in[j + 3] == in[j]) || (j + 3 < length && in[j + 3] == 0))) break;
    }
    if (!token(false, zeros, j - i - 1)) return -1;
    for (; i < j; ++i)
      if (!put(in[i])) return -1;
  }
  return int32_t(o);
}

int DownloadGlyphText(GraphicsPdev* dev, FONTOBJ* font, STROBJ* str, const TextSizes& sizes, const XFORML& m,
                      const FontSelectRecord& record) {
  bool cacheable = std::strcmp(record.familyName, kEudc) != 0 && std::strcmp(record.faceName, kEudc) != 0 &&
                   !IsMirrored(m);
  if (!cacheable) return DownloadGlyphBitmaps(dev, font, str, sizes, false, record);
  if (record.escapement != 0 || (str->flAccel & SO_VERTICAL))
    return DownloadGlyphBitmaps(dev, font, str, sizes, true, record);
  return EmitGlyphRunWithCache(dev, font, str, sizes, record);
}

}  // namespace hlcs::gr
