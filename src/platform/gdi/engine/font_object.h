// Font objects (FONTOBJ) realised from the machine's fonts through FreeType, with their glyph cache.
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "gdi/engine/engine.h"
#include "gdi/fonts/font_list.h"

namespace hlcs::gdi {

// A font at one size and orientation on one device. `m` maps font design space (y up, one em =
// emPixels) onto device pixels (y down) without the translation.
// The FONTOBJ a driver is handed is the font itself.
struct EngFont : FONTOBJ {
  EngFont() : FONTOBJ{} {}
  FONTOBJ* Obj() { return this; }
  font::Match match;
  double emPixels = 0;
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1;  // unit em vector to device, scaled by emPixels
  EngXform xform;                              // notional (font units) to device, for the driver
  std::vector<uint64_t> ifi;                   // IFIMETRICS and its strings
  struct Glyph {
    GLYPHDATA data{};
    std::vector<uint64_t> bits;  // GLYPHBITS
    std::unique_ptr<EngPath> path;
    GLYPHDEF def{};
  };
  std::map<HGLYPH, std::unique_ptr<Glyph>> bitmaps, outlines;
  // The memory the cached glyphs hold, how many glyphs were refused (not made) because the cache would have held
  // more than kMaxGlyphCacheBytes, and how many glyphs or advances could not be made for lack of memory: a text that
  // needs one fails (GlyphCheck).
  uint64_t cacheBytes = 0;
  uint64_t refusedGlyphs = 0;
  uint64_t failedGlyphs = 0;
  std::weak_ptr<EngFont> self;  // when shared: what a page journal keeps alive
  // The glyphs of the first 256 characters, each plus one once looked up (0 until then): running text asks for
  // the same few again and again.
  static constexpr char32_t kKeptChars = 256;
  std::array<std::atomic<HGLYPH>, kKeptChars> keptGlyphs{};

  IFIMETRICS* Ifi() { return reinterpret_cast<IFIMETRICS*>(ifi.data()); }
  // The glyph of a character (0 when the face lacks it).
  HGLYPH GlyphOf(char32_t c);
  // The advance of a glyph in device pixels along the baseline direction.
  double AdvanceOf(HGLYPH g);
  Glyph* Bitmap(HGLYPH g);
  Glyph* Outline(HGLYPH g);
  // NoteFailure - a FreeType call for a glyph failed: one that memory failed for (FreeType's allocations refused since
  // refusedBefore) counts in failedGlyphs.
  void NoteFailure(FT_Error error, uint64_t refusedBefore);

 private:
  // Whether a glyph of `bytes` more fits into the cache; one that does not counts as refused.
  bool Room(uint64_t bytes);
};
inline EngFont* AsFont(FONTOBJ* fo) { return static_cast<EngFont*>(fo); }

// GlyphCheck - what a font could not make for a call, counted from when the check is made: Error() is ERROR_SUCCESS
// when it made every glyph and advance since, ERROR_NOT_ENOUGH_MEMORY when memory failed for one, and
// ERROR_NOT_ENOUGH_QUOTA when its cache had no room for one.
class GlyphCheck {
 public:
  explicit GlyphCheck(const EngFont* font)
      : font_(font), refused_(font ? font->refusedGlyphs : 0), failed_(font ? font->failedGlyphs : 0) {}
  DWORD Error() const {
    if (!font_) return ERROR_SUCCESS;
    if (font_->failedGlyphs != failed_) return ERROR_NOT_ENOUGH_MEMORY;
    return font_->refusedGlyphs != refused_ ? ERROR_NOT_ENOUGH_QUOTA : ERROR_SUCCESS;
  }

 private:
  const EngFont* font_;
  uint64_t refused_, failed_;
};

// Realises a font: emPixels the em height in device pixels, (ex, ey) the unit baseline direction in
// device space and (ux, uy) the unit "up" direction (y down: upright text has up = (0, -1)).
std::unique_ptr<EngFont> RealizeFont(const font::Match& match, double emPixels, double widthScale, double ex,
                                     double ey, double ux, double uy, LONG weight, bool italic, ULONG dpi);

}  // namespace hlcs::gdi
