// Text output: the text hook, font selection (by name, as outlines or as glyph bitmaps), strings by name and
// glyph outlines, and the integer text arithmetic.
#include "text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clip_cache.h"
#include "commands.h"
#include "drawing.h"
#include "hooks.h"

namespace hlcs::gr {
namespace {

// Finer than the whole degrees AngleOfVector returns, so that it can round. Angles from 45 degrees
// up need no entries because AngleOfVector folds them back below the diagonal.
constexpr int32_t kTangents = 450;  // tenths of a degree, 0 to 44.9
// Two to the 14th, which is why products with these sines are shifted right by 14 in
// EmitDeviceGlyphRun.
constexpr int32_t kSineScale = 16384;
constexpr uint32_t kNameChars = 128;
constexpr float kAngleScale = 5000;
constexpr char kEudc[] = "EUDC";
constexpr uint8_t kFullWidthDfg[] = {0x82, 0x63, 0x82, 0x65, 0x82, 0x66};
constexpr char16_t kGaiji[] = u"\u5916\u5B57";
// Face names the printer holds in bitmap-download mode: two families, with or without a leading 0x40.
constexpr const char* kResidentNames[] = {"\x96\xBE\x92\xA9", "\xBA\xDE\xBC\xAF\xB8", "\x40\x96\xBE\x92\xA9",
                                          "\x40\xBA\xDE\xBC\xAF\xB8"};
// EmitGlyphOutlines passes the addresses of a single handle and a single result pointer, so a
// larger batch would need arrays there.
constexpr ULONG kGlyphBatch = 1;

// Built on first use. The entries rise from 0 to 32653 (44.9 degrees), and the search in
// AngleFromTangent depends on that order.
const std::array<int16_t, kTangents>& Tangents() {
  static const std::array<int16_t, kTangents> t = [] {
    std::array<int16_t, kTangents> a{};
    for (int32_t i = 0; i < kTangents; ++i) a[size_t(i)] = int16_t(std::lround(std::tan(i / 10.0 * M_PI / 180) * 32767));
    return a;
  }();
  return t;
}

const std::array<int32_t, 91>& Sines() {
  static const std::array<int32_t, 91> s = [] {
    std::array<int32_t, 91> a{};
    for (int32_t i = 0; i <= 90; ++i) a[size_t(i)] = int32_t(std::lround(std::sin(i * M_PI / 180) * kSineScale));
    // The sine of 21 degrees times 16384 is about 5871.5005, which lround takes up to 5872; the
    // table holds 5871 instead.
    a[21] = 5871;
    return a;
  }();
  return s;
}

// Sine of n degrees, started q quadrants on. Bit 0 of the quadrant mirrors the index and bit 1
// flips the sign: n = 200, q = 0 gives quadrant 2 and remainder 20, so minus entry 20. A negative
// n counts as 0; Escapement delivers 0 to 359.
int32_t SineFrom(int32_t n, int32_t q) {
  if (n < 0) n = 0;
  q += n / 90;
  n %= 90;
  // The mirrored index reaches 90 when n is 0, hence the 91 entries of the table.
  int32_t v = Sines()[size_t(q & 1 ? 90 - n : n)];
  return q & 2 ? -v : v;
}

// Name - a UTF-16 name of the IFIMETRICS, read no further than the structure (at most 128 characters).
std::u16string IfiName(const IFIMETRICS* ifi, PTRDIFF offset) {
  std::u16string out;
  if (offset <= 0 || ULONG(offset) >= ifi->cjThis) return out;
  auto* p = reinterpret_cast<const uint8_t*>(ifi) + offset;
  // Whole characters left in the structure; a name without a terminator ends here or at the
  // character limit.
  size_t room = (ifi->cjThis - ULONG(offset)) / 2;
  for (size_t i = 0; i < room && out.size() < kNameChars; ++i) {
    char16_t c;
    // Copied bytewise because the offset is not checked for alignment.
    std::memcpy(&c, p + 2 * i, 2);
    if (!c) break;
    out.push_back(c);
  }
  return out;
}

// Convert - a name into its zeroed 260-byte field; the bytes written.
uint32_t Convert(char* field, const std::u16string& name) {
  // AppendFontId converts ever shorter names into the same field, so the tail of a longer one must
  // not survive.
  std::memset(field, 0, kFontNameBytes);
  // The length goes in as bytes, two for each UTF-16 unit.
  return UnicodeToDeviceBytes(field, name.data(), uint32_t(name.size() * 2), kDeviceBytesMode);
}

bool Contains(const char* s, const char* what) { return std::strstr(s, what) != nullptr; }
// Matches anywhere in the name, not just at its end, but not in mixed case such as ".Tmp".
bool IsTemporary(const char* s) { return Contains(s, ".tmp") || Contains(s, ".TMP"); }
// An empty name does not count as digits, so a font without a family name is not sent to outlines
// by this test.
bool AllDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// NameRules - the EUDC, full-width D F G and gaiji rules of one name.
void NameRules(const GraphicsPdev* dev, const char* converted, const std::u16string& name, uint8_t* method) {
  // Without dev->eudc this name takes back even an outline choice made earlier, such as the one
  // for a mirrored matrix. SelectFont therefore applies its glyph-index rule after both calls.
  if (std::strcmp(converted, kEudc) == 0) {
    if (dev->eudc) *method = kFontOutlines;
    else if (*method == kFontOutlines) *method = kFontByName;
  }
  // A prefix test: only the first bytes of the name have to match. The field is larger than the
  // pattern and zeroed, so a short name is compared against zeros.
  if (*method != kFontOutlines && std::memcmp(converted, kFullWidthDfg, sizeof kFullWidthDfg) == 0) *method = kFontOutlines;
  if (dev->eudc && name.find(kGaiji) != std::u16string::npos) *method = kFontOutlines;
}

// The private use area of the Unicode basic plane, where user-defined characters are placed.
bool IsPrivateUse(char16_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// CommonFields - the fields both selections fill the same way.
void CommonFields(FONTOBJ* font, STROBJ* str, const IFIMETRICS* ifi, const TextSizes& sizes, FontSelectRecord* r) {
  // These flags say that the engine simulates the style. A face that is bold by design leaves the
  // bold fields at 0 and shows only in the weight.
  r->italic = (font->flFontType & FO_SIM_ITALIC) ? 1 : 0;
  r->bold = (font->flFontType & FO_SIM_BOLD) ? 1 : 0;
  r->boldAgain = r->bold;
  r->vertical = (str->flAccel & SO_VERTICAL) ? 1 : 0;
  r->weight = int16_t(ifi->usWinWeight);
  r->emHeight = int16_t(sizes.h);
  r->emWidth = int16_t(sizes.w);
  r->internalLeading = int16_t(sizes.l);
  r->charSet = ifi->jWinCharSet;
  r->pitchAndFamily = ifi->jWinPitchAndFamily;
  r->defaultChar = ifi->wcDefaultChar;
  // Part of the key in FontCached, since the same font can be used with character codes in one
  // string and glyph indices in the next.
  r->codeKind = (str->flAccel & SO_GLYPHINDEX_TEXTOUT) ? kCodesGlyphIndices : kCodesCharacters;
}

// Turns the direction of the transformed x axis into 0 to 359 degrees, counted the opposite way:
// an angle of 90 becomes 270, and -90 becomes 90.
int16_t Escapement(const XFORML& m) {
  int32_t e = AngleOfVector(int16_t(ScaleFloat(m.eM11, int32_t(kAngleScale))),
                            int16_t(ScaleFloat(m.eM12, int32_t(kAngleScale))));
  return int16_t(e > 0 ? 360 - e : -e);
}

// FontCached - the font-select cache holds the font: nothing to send. Otherwise it takes the font.
bool FontCached(GraphicsPdev* dev, const FontSelectRecord& r) {
  FontCache& c = dev->font;
  // Only the id and the code kind are compared. Size, escapement and the other fields of the
  // record do not cause a new selection by themselves.
  if (c.valid && c.fontId == r.fontId && c.codeKind == r.codeKind) return true;
  c.fontId = r.fontId;
  c.codeKind = r.codeKind;
  c.valid = 1;
  return false;
}

bool WindowsSixOrLater(const GraphicsPdev* dev) { return dev->os.dwMajorVersion >= 6; }

// Chooses between text by name and outlines, then sends the selection unless the cache holds it.
// The method starts from the font's fsType and the later rules adjust it, so their order matters.
// A return of 1 means success, sent or not; r->method is set in both cases because the caller
// picks the glyph output by it.
int SelectFont(GraphicsPdev* dev, STROBJ* str, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& m,
               const TextSizes& sizes, FontSelectRecord* r) {
  CommonFields(font, str, ifi, sizes, r);
  bool six = WindowsSixOrLater(dev);
  // Bit 0x4 asks for outlines on every system, bit 0x8 only below major version 6: an fsType of
  // 0x8 gives outlines on version 5 and text by name on version 6.
  uint8_t method = (ifi->fsType & 0x4) || (!six && (ifi->fsType & 0x8)) ? kFontOutlines : kFontByName;
  r->escapement = Escapement(m);
  // The sizes are lengths without a sign and the escapement is a plain rotation, so the record
  // cannot express a mirrored font.
  if (IsMirrored(m)) method = kFontOutlines;
  std::u16string family = IfiName(ifi, ifi->dpwszFamilyName), face = IfiName(ifi, ifi->dpwszFaceName);
  Convert(r->familyName, family);
  NameRules(dev, r->familyName, family, &method);
  if (method != kFontOutlines) {
    const char* f = r->familyName;
    if (six ? IsTemporary(f) || Contains(f, "___") || AllDigits(f) : IsTemporary(f)) method = kFontOutlines;
  }
  Convert(r->faceName, face);
  NameRules(dev, r->faceName, face, &method);
  if ((dev->printMethod == 5 || dev->applicationUse || dev->settingsRecord) && method != kFontOutlines &&
      IsTemporary(r->faceName))
    method = kFontOutlines;
  // Must follow the name rules, which can set the method back to by name; glyph indices are not
  // character codes and would select the wrong characters.
  if (r->codeKind == kCodesGlyphIndices) method = kFontOutlines;
  r->fontId = font->iUniq;
  bool forced = false;
  if (dev->eudc) {
    const char16_t* text = str->pwszOrg;
    for (ULONG i = 0; text && i < str->cGlyphs; ++i)
      if (IsPrivateUse(text[i])) {
        forced = true;
        method = kFontOutlines;
      }
    // An EUDC font is forced even when the string has no private-use character.
    if (std::strcmp(r->familyName, kEudc) == 0 || std::strcmp(r->faceName, kEudc) == 0) forced = true;
    if (forced && method == kFontOutlines) {
      // The font id makes the names distinct for each font, for example a suffix of "_1f" for id
      // 0x1F.
      AppendFontId(r->familyName, family, r->fontId);
      AppendFontId(r->faceName, face, r->fontId);
      // Makes FontCached miss, so that the selection with the suffixed names is really sent.
      dev->font.valid = 0;
    }
  }
  r->method = method;
  if (FontCached(dev, *r)) return 1;
  // FontCached has just marked the entry valid. Clearing it again keeps a later string in the same
  // font from relying on the suffixed selection.
  if (forced) dev->font.valid = 0;
  return CmdFontSelect(&dev->stream, *r) ? 1 : 0;
}

// The counterpart of SelectFont for bitmap-download mode: resident faces go by name, others as
// downloaded bitmaps. None of the outline rules apply here.
int PrepareGlyphText(GraphicsPdev* dev, STROBJ* str, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& m,
                     const TextSizes& sizes, FontSelectRecord* r) {
  CommonFields(font, str, ifi, sizes, r);
  r->escapement = Escapement(m);
  Convert(r->familyName, IfiName(ifi, ifi->dpwszFamilyName));
  Convert(r->faceName, IfiName(ifi, ifi->dpwszFaceName));
  auto resident = [](const char* name) {
    for (const char* n : kResidentNames)
      if (std::strcmp(name, n) == 0) return true;
    return false;
  };
  r->method = resident(r->familyName) || resident(r->faceName) ? kFontByName : kFontBitmaps;
  r->fontId = font->iUniq;
  // FontCached does not compare the generation, so a new one alone does not bring a new selection.
  r->cacheGeneration = dev->glyphGeneration;
  if (FontCached(dev, *r)) return 1;
  uint8_t* cmd = r->method == kFontBitmaps ? CmdFontSelectEx(&dev->stream, *r) : CmdFontSelect(&dev->stream, *r);
  return cmd ? 1 : 0;
}

uint16_t CodeOf(STROBJ* str, ULONG i, const GLYPHPOS& g) {
  return str->pwszOrg ? uint16_t(str->pwszOrg[i]) : uint16_t(g.hg);
}

// Positions - every glyph's position, from the string's array or by enumerating it.
bool Positions(STROBJ* str, std::vector<POINTL>* out) {
  out->clear();
  // The engine fills this array only when all positions are in memory at once; otherwise they come
  // in batches.
  if (str->pgp) {
    for (ULONG i = 0; i < str->cGlyphs; ++i) out->push_back(str->pgp[i].ptl);
    return true;
  }
  STROBJ_vEnumStart(str);
  bool more = true;
  while (more) {
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    // FALSE means that no batch follows, yet the current one still holds glyphs, so it is
    // processed before the loop ends.
    more = STROBJ_bEnum(str, &n, &gp) != FALSE;
    // The list can end up shorter than cGlyphs, which is why EmitDeviceGlyphString compares the
    // sizes before it relies on them.
    for (ULONG i = 0; gp && i < n && out->size() < str->cGlyphs; ++i) out->push_back(gp[i].ptl);
  }
  return true;
}

int EmitDeviceGlyphRun(GraphicsPdev* dev, STROBJ* str, const TextSizes& sizes, const FontSelectRecord& r,
                       const std::vector<POINTL>& pos) {
  int32_t s = SineOfDegrees(r.escapement), c = CosineOfDegrees(r.escapement);
  for (size_t k = 0; k < pos.size(); ++k) {
    // Moves from the baseline to the top of the cell, along the rotated ascender. With an ascender
    // of 100, the position (500, 800) becomes (500, 700) at escapement 0 and (400, 800) at 90. The
    // product is formed in 64 bits before the shift.
    int32_t x = pos[k].x - int32_t((int64_t(sizes.a) * s) >> 14), y = pos[k].y - int32_t((int64_t(sizes.a) * c) >> 14);
    RECTL cell{x, y, x + sizes.w, y + sizes.h};
    uint16_t code = str->pwszOrg ? uint16_t(str->pwszOrg[k]) : 0;
    if (!CmdGlyphOutline(&dev->stream, cell, x, y, code)) return 0;
  }
  return 1;
}

// Tries the most compact form first: one string with a common increment, then one string with an
// advance for each glyph, then a command for each glyph. An empty string falls through to the last
// form, which sends nothing and succeeds.
int EmitDeviceGlyphString(GraphicsPdev* dev, STROBJ* str, const TextSizes& sizes, const FontSelectRecord& r) {
  ULONG count = str->cGlyphs;
  std::vector<uint16_t> codes(count);
  for (ULONG i = 0; i < count; ++i) codes[i] = str->pwszOrg ? uint16_t(str->pwszOrg[i]) : 0;
  const RECTL& box = str->rclBkGround;
  // The string command takes its count in 16 bits.
  bool fits = count > 0 && count <= 0xFFFF;
  if (fits && (str->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && str->ulCharInc) {
    int16_t inc = int16_t(std::min<ULONG>(str->ulCharInc, 0x7FFF));
    if (str->flAccel & SO_REVERSED) inc = int16_t(-inc);
    return CmdTextString(&dev->stream, box, box.left, box.top, codes.data(), &inc, uint16_t(count), 1) ? 1 : 0;
  }
  std::vector<POINTL> pos;
  Positions(str, &pos);
  bool horizontal = str->flAccel & SO_HORIZONTAL, vertical = str->flAccel & SO_VERTICAL;
  // Advances run along one axis only, so rotated text and text without a horizontal or vertical
  // flag go glyph by glyph.
  if (fits && r.escapement == 0 && (horizontal || vertical) && pos.size() == count) {
    std::vector<int16_t> adv(count, 0);
    bool line = true;
    for (ULONG i = 0; i + 1 < count && line; ++i) {
      int64_t d = horizontal ? int64_t(pos[i + 1].x) - pos[i].x : int64_t(pos[i + 1].y) - pos[i].y;
      bool same = horizontal ? pos[i + 1].y == pos[i].y : pos[i + 1].x == pos[i].x;
      line = same && d >= -0x8000 && d <= 0x7FFF;
      // x positions 100, 130 and 155 give the advances 30, 25 and 0; the last glyph has no
      // successor. A distance beyond 16 bits clears line, and the truncated value is not used.
      adv[i] = int16_t(d);
    }
    if (line) {
      // Baseline to cell top, the same shift EmitDeviceGlyphRun makes at escapement 0.
      LONG x = pos.empty() ? box.left : pos[0].x, y = pos.empty() ? box.top : pos[0].y - sizes.a;
      return CmdTextString(&dev->stream, box, x, y, codes.data(), adv.data(), uint16_t(count), uint16_t(count)) ? 1
                                                                                                                : 0;
    }
  }
  return EmitDeviceGlyphRun(dev, str, sizes, r, pos);
}

int EmitGlyphOutlines(GraphicsPdev* dev, FONTOBJ* font, STROBJ* str) {
  bool fixed = (str->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && str->ulCharInc;
  // Runs on across batches, unlike i, because CodeOf needs the place in the whole string.
  ULONG index = 0;
  STROBJ_vEnumStart(str);
  bool more = true;
  while (more) {
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(str, &n, &gp) != FALSE;
    for (ULONG i = 0; gp && i < n; ++i, ++index) {
      HGLYPH hg = gp[i].hg;
      void* def = nullptr;
      // One glyph without an outline fails the whole string.
      if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, kGlyphBatch, &hg, &def) == 0 || !def) return 0;
      PATHOBJ* path = static_cast<GLYPHDATA*>(def)->gdf.ppo;
      if (!path) return 0;
      RECTFX b{};
      PATHOBJ_vGetBounds(path, &b);
      // Bounds are in sixteenths of a pixel. The shift rounds down, also below zero: -24 (-1.5
      // pixels) becomes -2.
      RECTL bounds{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
      // A fixed-pitch batch places its glyphs from its first one.
      POINTL at = gp[i].ptl;
      if (fixed) {
        LONG step = LONG(i * str->ulCharInc);
        at = gp[0].ptl;
        if (str->flAccel & SO_HORIZONTAL) at.x += step;
        else at.y += step;
      }
      RECTL cell{at.x + bounds.left, at.y + bounds.top, 0, 0};
      cell.right = cell.left + (bounds.right - bounds.left);
      cell.bottom = cell.top + (bounds.bottom - bounds.top);
      uint64_t bytes = OutlineBytes(path->cCurves);
      if (bytes > UINT32_MAX) return 0;
      auto* scratch = static_cast<uint8_t*>(PoolAlloc(dev->pool, size_t(bytes)));
      if (!scratch) return 0;
      // Shifts the outline so that it starts from the cell's corner, back in sixteenths. With a
      // left bound of -2 the shift is +32, and a point at -24 lands at 8, half a pixel inside the
      // cell.
      uint32_t n2 = EmitOutlinePath(path, nullptr, scratch, uint32_t(bytes), -bounds.left * 16, -bounds.top * 16);
      uint8_t* cmd = n2 ? CmdGlyphPath(&dev->stream, cell, cell.left, cell.top, CodeOf(str, index, gp[i]), scratch, n2)
                        : scratch;  // an outline without path bytes sends nothing
      PoolFree(dev->pool, scratch);
      // After the release cmd may still equal scratch; it is only tested for null, not read
      // through.
      if (!cmd) return 0;
    }
  }
  return 1;
}

// TextColors - the colour request of a text brush: solid brushes transparent on white, patterns opaque in their
// colours.
void TextColors(GraphicsPdev* dev, SURFOBJ* so, BRUSHOBJ* bo, POINTL* origin, MIX mix, BRUSHOBJ* fore,
                ColorRequest* r, RealizedBrush** realized) {
  SetRequestMix(dev, mix, r, 0);
  RealizedBrush* rb = GetRealizedBrush(dev, so, bo, origin);
  if (realized) *realized = rb;
  // A null brush takes the pattern branch, and without a realized brush both colours are white.
  if (bo && !IsPatternBrush(bo)) {
    r->backgroundMode = kBackgroundTransparent;
    r->foreground = bo->iSolidColor;
    r->background = 0xFFFFFF;
  } else {
    r->backgroundMode = kBackgroundOpaque;
    r->foreground = rb ? rb->colorA : 0xFFFFFF;
    r->background = rb ? rb->colorB : 0xFFFFFF;
  }
  r->hasThird = 0;
  SwapBrushColors(r);
  r->object = kObjectText;
  // Taken from the text brush even when the colours are those of the opaque rectangle.
  r->hostMatched = HostMatched(fore);
}

bool IsEmpty(const RECTL& r) { return r.left == r.right || r.top == r.bottom; }

TextSizes SizesOf(const XFORML& m, const IFIMETRICS* ifi) {
  // Works in tenths to round to the nearest unit: 12.6 becomes 126, then 131 / 10 = 13.
  auto r = [](float e, int32_t v) { return (ScaleFloat(e, 10 * v) + 5) / 10; };
  TextSizes s{};
  // The length of the transformed em vector, so rotation does not change the size.
  s.w = IntegerHypot(r(m.eM11, ifi->fwdUnitsPerEm), r(m.eM12, ifi->fwdUnitsPerEm));
  s.h = IntegerHypot(r(m.eM21, ifi->fwdUnitsPerEm), r(m.eM22, ifi->fwdUnitsPerEm));
  s.a = IntegerHypot(r(m.eM21, ifi->fwdWinAscender), r(m.eM22, ifi->fwdWinAscender));
  s.d = IntegerHypot(r(m.eM21, ifi->fwdWinDescender), r(m.eM22, ifi->fwdWinDescender));
  // Ascender 90, descender 25 and em height 100 leave a leading of 15; a negative difference
  // counts as 0.
  s.l = std::max<int32_t>(int16_t(s.a + s.d - s.h), 0);
  return s;
}

}  // namespace

void AppendFontId(char* field, const std::u16string& name, uint32_t fontId) {
  char suffix[16];
  int n = std::snprintf(suffix, sizeof suffix, "_%x", fontId);
  std::u16string cut = name;
  uint32_t len = uint32_t(strnlen(field, kFontNameBytes));
  // Shortens the UTF-16 name and converts it again instead of cutting bytes, so no multibyte
  // character is split. The name must therefore be the one the field was converted from.
  while (len + uint32_t(n) >= kFontNameBytes && !cut.empty()) {
    cut.pop_back();
    len = Convert(field, cut);
  }
  if (len + uint32_t(n) < kFontNameBytes) std::memcpy(field + len, suffix, size_t(n) + 1);
}

int32_t ScaleFloat(float f, int32_t n) {
  float v = f * float(n);
  // Converting an infinity or NaN to an integer is undefined, and so is a value out of range; the
  // bounds below are the largest floats that fit.
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

// The hypotenuse rounded up, without floating point. It starts at the longer side and adds the
// steps between squares: for 3 and 4, one step from 4 adds 9, which covers 3 squared, giving 5.
// For 5 and 5 it gives 8.
int32_t IntegerHypot(int32_t a, int32_t b) {
  int64_t x = std::llabs(a), y = std::llabs(b);
  if (x == 0) return int32_t(std::min<int64_t>(y, INT32_MAX));
  if (y == 0) return int32_t(std::min<int64_t>(x, INT32_MAX));
  int64_t r = std::max(x, y), m = std::min(x, y);
  // r^2 + sum >= a^2 + b^2 once sum >= min^2.
  for (int64_t sum = 0; sum < m * m; ++r) sum += 2 * r + 1;
  return int32_t(std::min<int64_t>(r, INT32_MAX));
}

// Narrows the range by quarters until its ends are neighbours and returns the lower index, in
// tenths of a degree. A t equal to an entry gives the index before it, which the caller's rounding
// absorbs.
int32_t AngleFromTangent(int32_t lo, int32_t hi, int32_t t) {
  const auto& T = Tangents();
  lo = std::clamp(lo, 0, kTangents - 1);
  hi = std::clamp(hi, 0, kTangents - 1);
  while (std::abs(hi - lo) >= 2) {
    int32_t q3 = (lo + 3 * hi) >> 2, m = (lo + hi) >> 1, q1 = (3 * lo + hi) >> 2;
    if (t > T[size_t(q3)]) lo = q3;
    else if (t > T[size_t(m)]) lo = m, hi = q3;
    else if (t > T[size_t(q1)]) lo = q1, hi = m;
    else hi = q1;
  }
  return lo;
}

// The angle in whole degrees, from -180 to 180; the zero vector gives 0. The vector is first
// turned into the first quadrant, with the turn kept in base: (-3, 4) becomes (4, 3) with base 90,
// giving 37 + 90 = 127.
int32_t AngleOfVector(int16_t x16, int16_t y16) {
  int32_t x = x16, y = y16;
  if (y == 0) return x < 0 ? 180 : 0;
  if (x == 0) return y < 0 ? -90 : 90;
  int32_t base;
  int32_t ox = x, oy = y;
  if (oy > 0 && ox > 0) base = 0;
  else if (oy > 0) x = oy, y = -ox, base = 90;
  else if (ox > 0) x = -oy, y = ox, base = -90;
  else x = -ox, y = -oy, base = -180;
  if (x == y) return 45 + base;
  int32_t k = int16_t(std::min(32767 / x, 32767 / y));
  x *= k, y *= k;
  bool swapped = false;
  // Keeps the tangent below 1, within the table. For (3, 4) the swapped sides give 368 tenths,
  // then 900 - 368 = 532, which rounds to 53 degrees.
  if (y > x) std::swap(x, y), swapped = true;
  int32_t t = int32_t(int64_t(y) * 32767 / x);
  int32_t a = AngleFromTangent(0, kTangents, t);
  if (swapped) a = 900 - a;
  return (a + 5) / 10 + base;
}

int32_t SineOfDegrees(int32_t n) { return SineFrom(n, 0); }
// The cosine is the sine one quadrant on: 0 degrees reads entry 90, which is 16384.
int32_t CosineOfDegrees(int32_t n) { return SineFrom(n, 1); }
uint8_t TextMixToRop3(uint32_t mix) { return MixToRop3(mix); }

// Only the signs on the diagonal are compared. A quarter turn, where both are zero, is not
// mirrored, and neither is a matrix with an entry that scales to less than 1.
bool IsMirrored(const XFORML& m) {
  int32_t x = ScaleFloat(m.eM11, int32_t(kAngleScale)), y = ScaleFloat(m.eM22, int32_t(kAngleScale));
  return x && y && ((x < 0) != (y < 0));
}

namespace {

// Sets the clip, fills the opaque rectangle, sets the text's colours, selects the font, sends the
// glyphs and finally the extra rectangles. Each step relies on the device state left by the ones
// before it.
BOOL TextOutBody(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  GraphicsPdev* dev = pso && pstro && pfo ? CheckedPdev(pso) : nullptr;
  IFIMETRICS* ifi = dev ? FONTOBJ_pifi(pfo) : nullptr;
  if (!ifi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dev->drawNothing) return TRUE;
  if (ChannelFailed(dev)) return FALSE;
  // The surface is then a bitmap for one band, so the engine draws the text into it and no text
  // command is written.
  if (dev->imagePrint) {
    POINTL origin{0, 0};
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg ? pptlOrg : &origin,
                      mix);
  }
  if (SetClip(dev, pco) == kClipFailed) return FALSE;
  uint8_t rop = TextMixToRop3(mix);
  // Filled before the text so that the glyphs land on top of it.
  if (pboOpaque && prclOpaque && !IsEmpty(*prclOpaque)) {
    ColorRequest r{};
    TextColors(dev, pso, pboOpaque, pptlOrg, mix, pboFore, &r, nullptr);
    if (!SetColor(dev, &r) || !SetMix(dev, uint8_t(r.backgroundMode)) || !SetRop(dev, rop) ||
        !CmdRectangle(&dev->stream, *prclOpaque, *prclOpaque, kRectFill))
      return FALSE;
  }
  ColorRequest r{};
  RealizedBrush* rb = nullptr;
  TextColors(dev, pso, pboFore, pptlOrg, mix, pboFore, &r, &rb);
  if (!SetPatternBrush(dev, rb) || !SetColor(dev, &r) || !SetMix(dev, uint8_t(r.backgroundMode)) || !SetRop(dev, rop))
    return FALSE;
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  if (!xo) return FALSE;
  XFORML m{};
  XFORMOBJ_iGetXform(xo, &m);
  TextSizes sizes = SizesOf(m, ifi);
  FontSelectRecord record{};
  // Bitmap download needs textAsBitmap and none of the three other settings; each of these sends
  // the text through SelectFont instead.
  bool bitmaps = dev->textAsBitmap && dev->printMethod != 5 && !dev->applicationUse && !dev->settingsRecord;
  int ok;
  if (!bitmaps) {
    ok = SelectFont(dev, pstro, pfo, ifi, m, sizes, &record) &&
         (record.method == kFontByName ? EmitDeviceGlyphString(dev, pstro, sizes, record)
                                       : EmitGlyphOutlines(dev, pfo, pstro));
  } else {
    ok = PrepareGlyphText(dev, pstro, pfo, ifi, m, sizes, &record) &&
         (record.method == kFontByName ? EmitDeviceGlyphString(dev, pstro, sizes, record)
                                       : DownloadGlyphText(dev, pfo, pstro, sizes, m, record));
  }
  if (!ok) return FALSE;
  // The list ends with an empty rectangle. These fills come after the text and use its colour, mix
  // and clip.
  for (RECTL* e = prclExtra; e && !IsEmpty(*e); ++e)
    if (!CmdRectangle(&dev->stream, *e, *e, kRectFill)) return FALSE;
  return TRUE;
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // The strings and vectors used below can throw, and an exception must not pass into the engine
  // that called this hook.
  try {
    return TextOutBody(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  } catch (...) {  // scratch for the string's glyphs could not be had
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// DrvGetGlyphMode - the engine keeps every font's glyphs as bitmaps.
ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

}  // namespace hlcs::gr
