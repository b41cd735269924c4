// FONTOBJ and STROBJ: fonts realised through FreeType (metrics, glyph bitmaps and outlines) and glyph strings.
#include "gdi/engine/font_object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gdi/engine/page_limits.h"

#include FT_ERRORS_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace hlcs::gdi {
namespace {

// Glyph bitmaps are made up to this em size; larger text is drawn from outlines.
constexpr double kMaxBitmapEm = 4096;

// The counter is atomic, so fonts realised at the same time on several threads still get different
// numbers; the first is 1.
ULONG NextFontUniq() {
  static std::atomic<ULONG> next{1};
  return next++;
}

// Pixels to 28.4 fixed point, rounded to the nearest sixteenth: 1.5 becomes 24. The clamp comes
// before the rounding, so a huge value stops at 2.0e9, inside a 32-bit FIX, instead of
// overflowing.
FIX ToFix(double v) { return FIX(std::lround(std::clamp(v * 16.0, -2.0e9, 2.0e9))); }

}  // namespace

// Returns null without a face, or for an em size that is not positive and finite. The direction
// vectors are taken as given, not normalised. The weight and italic arguments have no effect here:
// simulated styles come from the match.
std::unique_ptr<EngFont> RealizeFont(const font::Match& match, double emPixels, double widthScale, double ex,
                                     double ey, double ux, double uy, LONG weight, bool italic, ULONG dpi) {
  // Written as !(emPixels > 0) so that a NaN is rejected too; emPixels <= 0 would let it pass.
  if (!match.face || !(emPixels > 0) || !std::isfinite(emPixels) || !std::isfinite(widthScale)) return nullptr;
  auto f = std::make_unique<EngFont>();
  f->match = match;
  f->emPixels = std::min(emPixels, 1.0e6);
  // The width scale goes into the baseline vector only, so text gets wider or narrower while its
  // height stays.
  f->m11 = ex * widthScale;
  f->m12 = ey * widthScale;
  f->m21 = ux;
  f->m22 = uy;
  FT_Face face = match.face->face;
  // FreeType allows one thread at a time on a face, so the lock is held until the function
  // returns, over every read of the face below.
  std::lock_guard<std::mutex> hold(match.face->lock);
  // A face without scalable outlines can report 0 units per em; 2048 then keeps the division below
  // defined.
  double units = face->units_per_EM ? face->units_per_EM : 2048;
  double s = f->emPixels / units;
  // Notional space of the driver has y pointing down, as device space does.
  f->xform.m = XFORML{FLOATL(s * f->m11), FLOATL(s * f->m12), FLOATL(-s * f->m21), FLOATL(-s * f->m22), 0, 0};

  FONTOBJ& fo = *f;
  fo.iUniq = NextFontUniq();
  fo.iFace = 0;
  fo.cxMax = ULONG(std::lround(face->max_advance_width * s * std::fabs(widthScale)));
  fo.flFontType = FO_TYPE_TRUETYPE | (match.simBold ? FO_SIM_BOLD : 0) | (match.simItalic ? FO_SIM_ITALIC : 0);
  fo.iTTUniq = fo.iUniq;
  fo.iFile = reinterpret_cast<ULONG_PTR>(match.face.get());
  fo.sizLogResPpi = SIZE{LONG(dpi), LONG(dpi)};
  // The em height in points: 100 pixels at 300 dpi give 24. A dpi of 0 counts as 1 to avoid
  // dividing by zero.
  fo.ulStyleSize = ULONG(std::lround(f->emPixels * 72.0 / std::max<ULONG>(dpi, 1)));

  // IFIMETRICS, then the family, style and face names.
  std::u16string family = match.face->info.family, style = match.face->info.style;
  std::u16string faceName = style.empty() || style == u"Regular" ? family : family + u" " + style;
  // The 3 makes room for one terminator after each string.
  size_t names = (family.size() + style.size() + faceName.size() + 3) * sizeof(WCHAR);
  // Rounded up to whole 8-byte words, which also aligns the structure. The zero fill matters: it
  // supplies the string terminators and the value of each field not set below. Pointers into this
  // buffer are handed out, so it must not be resized later.
  f->ifi.assign((sizeof(IFIMETRICS) + names + 7) / 8, 0);
  IFIMETRICS* ifi = f->Ifi();
  ifi->cjThis = ULONG(f->ifi.size() * 8);
  auto* strings = reinterpret_cast<WCHAR*>(ifi + 1);
  // Appends a string behind the structure and records its offset in bytes from the start of the
  // IFIMETRICS, then steps over the terminator that the zero fill left.
  auto put = [&](const std::u16string& t, PTRDIFF& at) {
    at = reinterpret_cast<BYTE*>(strings) - reinterpret_cast<BYTE*>(ifi);
    memcpy(strings, t.data(), t.size() * sizeof(WCHAR));
    strings += t.size() + 1;
  };
  put(family, ifi->dpwszFamilyName);
  put(style, ifi->dpwszStyleName);
  put(faceName, ifi->dpwszFaceName);
  ifi->dpwszUniqueName = ifi->dpwszFaceName;
  // Either table may be absent, which gives null; the fields below then fall back on the face's
  // general metrics or on fractions of the em.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  bool fixed = match.face->info.fixedPitch;
  ifi->jWinCharSet = ANSI_CHARSET;
  ifi->jWinPitchAndFamily =
      BYTE((fixed ? FIXED_PITCH : VARIABLE_PITCH) | (fixed ? FF_MODERN : match.face->info.serif ? FF_ROMAN : FF_SWISS));
  ifi->usWinWeight = USHORT(match.simBold ? FW_BOLD : os2 ? os2->usWeightClass : (match.face->info.bold ? 700 : 400));
  ifi->flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS |
                FM_INFO_1BPP | FM_INFO_RIGHT_HANDED;
  ifi->fsSelection = USHORT((match.face->info.italic || match.simItalic ? FM_SEL_ITALIC : 0) |
                            (match.face->info.bold || match.simBold ? FM_SEL_BOLD : 0));
  ifi->fsType = os2 ? USHORT(os2->fsType) : 0;
  ifi->fwdUnitsPerEm = FWORD(std::min<double>(units, 0x7FFF));
  ifi->fwdLowestPPEm = 9;
  ifi->fwdWinAscender = FWORD(os2 ? os2->usWinAscent : face->ascender);
  // FreeType's descender is negative below the baseline, while the Windows one is a positive
  // distance: -400 is stored as 400. The Mac field below keeps the sign.
  ifi->fwdWinDescender = FWORD(os2 ? os2->usWinDescent : -face->descender);
  ifi->fwdMacAscender = FWORD(face->ascender);
  ifi->fwdMacDescender = FWORD(face->descender);
  // With a height of 2400, an ascender of 1900 and a descender of -400, the gap is 100.
  ifi->fwdMacLineGap = FWORD(face->height - face->ascender + face->descender);
  ifi->fwdTypoAscender = FWORD(os2 ? os2->sTypoAscender : face->ascender);
  ifi->fwdTypoDescender = FWORD(os2 ? os2->sTypoDescender : face->descender);
  ifi->fwdTypoLineGap = FWORD(os2 ? os2->sTypoLineGap : 0);
  ifi->fwdAveCharWidth = FWORD(os2 ? os2->xAvgCharWidth : units / 2);
  ifi->fwdMaxCharInc = FWORD(face->max_advance_width);
  // The OS/2 table has the cap height and x-height only from version 2 on.
  ifi->fwdCapHeight = FWORD(os2 && os2->version >= 2 ? os2->sCapHeight : 0);
  ifi->fwdXHeight = FWORD(os2 && os2->version >= 2 ? os2->sxHeight : 0);
  ifi->fwdUnderscoreSize = FWORD(post ? post->underlineThickness : units / 20);
  ifi->fwdUnderscorePosition = FWORD(post ? post->underlinePosition : -units / 10);
  ifi->fwdStrikeoutSize = FWORD(os2 ? os2->yStrikeoutSize : units / 20);
  ifi->fwdStrikeoutPosition = FWORD(os2 ? os2->yStrikeoutPosition : units / 4);
  ifi->chFirstChar = 0x20;
  ifi->chLastChar = 0xFF;
  ifi->chDefaultChar = 0x1F;
  ifi->chBreakChar = 0x20;
  ifi->wcFirstChar = 0x20;
  ifi->wcLastChar = 0xFFFC;
  ifi->wcDefaultChar = WCHAR(os2 && os2->usDefaultChar ? os2->usDefaultChar : 0x20);
  ifi->wcBreakChar = 0x20;
  ifi->ptlBaseline = POINTL{1, 0};
  ifi->ptlAspect = POINTL{1, 1};
  ifi->ptlCaret = POINTL{0, 1};
  // Font units have y pointing up, so the top of the box is yMax and the bottom yMin.
  ifi->rclFontBox = RECTL{LONG(face->bbox.xMin), LONG(face->bbox.yMax), LONG(face->bbox.xMax), LONG(face->bbox.yMin)};
  if (os2) memcpy(ifi->achVendId, os2->achVendID, 4);
  (void)weight;
  (void)italic;
  return f;
}

// A character the face lacks is kept as well, as 1, so it is not looked up again. Relaxed order is
// enough because each slot stands alone, and threads that race store the same number.
HGLYPH EngFont::GlyphOf(char32_t c) {
  if (c < kKeptChars) {
    const HGLYPH kept = keptGlyphs[c].load(std::memory_order_relaxed);
    if (kept) return kept - 1;
  }
  std::lock_guard<std::mutex> hold(match.face->lock);
  const HGLYPH g = FT_Get_Char_Index(match.face->face, c);
  // The largest HGLYPH is left out: plus one it would wrap to 0, which means not looked up yet.
  if (c < kKeptChars && g < HGLYPH(-1)) keptGlyphs[c].store(g + 1, std::memory_order_relaxed);
  return g;
}

// The length of the baseline vector brings in the width scale: at 0.5 the advance is halved,
// whatever the text's direction. Lack of memory shows only in failedGlyphs, so a caller needs a
// GlyphCheck made beforehand.
double EngFont::AdvanceOf(HGLYPH g) {
  std::lock_guard<std::mutex> hold(match.face->lock);
  bool noMemory = false;
  double a = font::Advance(*match.face, g, emPixels, &noMemory);
  if (noMemory) ++failedGlyphs;
  return a * std::hypot(m11, m12);
}

// FreeType can report another error after a refused allocation, so the refusal count is compared
// as well. Failures with other causes are not counted.
void EngFont::NoteFailure(FT_Error error, uint64_t refusedBefore) {
  if (error == FT_Err_Out_Of_Memory || font::FreeTypeAllocationsRefused() != refusedBefore) ++failedGlyphs;
}

// Only checks the budget; the caller adds the same bytes to cacheBytes once the glyph is stored. A
// refused glyph is not remembered, so asking again tries, and counts, again.
bool EngFont::Room(uint64_t bytes) {
  if (cacheBytes + bytes <= PageLimit(kMaxGlyphCacheBytes)) return true;
  ++refusedGlyphs;
  return false;
}

// Renders a glyph once as a 1-bit bitmap and keeps it. The map holds glyphs by pointer, so a
// returned one does not move when others are added.
EngFont::Glyph* EngFont::Bitmap(HGLYPH g) {
  auto it = bitmaps.find(g);
  if (it != bitmaps.end()) return it->second.get();
  // This null counts neither as failed nor as refused, so GlyphCheck still reports ERROR_SUCCESS.
  if (emPixels > kMaxBitmapEm) return nullptr;
  std::lock_guard<std::mutex> hold(match.face->lock);
  FT_Face face = match.face->face;
  const uint64_t refused = font::FreeTypeAllocationsRefused();
  // The size is in 26.6 points, and at 72 dpi a point is a pixel: 12.5 pixels become 800. The
  // minimum of 1 avoids a size of zero.
  if (const FT_Error e = FT_Set_Char_Size(face, 0, FT_F26Dot6(std::max(1.0, std::round(emPixels * 64))), 72, 72);
      e != FT_Err_Ok) {
    NoteFailure(e, refused);
    return nullptr;
  }
  // FreeType's y points up and the device's down, so the second row is negated. Upright text, with
  // m11 = 1 and m22 = -1, gives the identity matrix.
  FT_Matrix mx{FT_Fixed(m11 * 65536), FT_Fixed(m21 * 65536), FT_Fixed(-m12 * 65536), FT_Fixed(-m22 * 65536)};
  FT_Set_Transform(face, &mx, nullptr);
  FT_Error err = FT_Load_Glyph(face, g, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
  if (!err && match.simBold) FT_GlyphSlot_Embolden(face->glyph);
  if (!err && match.simItalic) FT_GlyphSlot_Oblique(face->glyph);
  if (!err) err = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
  // The transform stays on the shared face until reset, so this comes before the error check: both
  // outcomes must leave the face without it.
  FT_Set_Transform(face, nullptr, nullptr);
  if (err) {
    NoteFailure(err, refused);
    return nullptr;
  }
  const FT_Bitmap& bm = face->glyph->bitmap;
  LONG cx = LONG(bm.width), cy = LONG(bm.rows);
  // One bit per pixel, rows padded to whole bytes: 13 pixels take 2 bytes.
  size_t rowBytes = size_t((cx + 7) / 8);
  const size_t words = (sizeof(GLYPHBITS) + rowBytes * size_t(cy) + 7) / 8 + 1;
  if (!Room(sizeof(Glyph) + words * sizeof(uint64_t))) return nullptr;
  auto glyph = std::make_unique<Glyph>();
  glyph->bits.assign(words, 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(glyph->bits.data());
  // bitmap_top is the height of the top row above the baseline, so 20 becomes y = -20.
  gb->ptlOrigin = POINTL{face->glyph->bitmap_left, -face->glyph->bitmap_top};
  gb->sizlBitmap = SIZEL{cx, cy};
  // The slot's bitmap is overwritten by the next load, hence the copy. It goes row by row because
  // FreeType's pitch can differ from rowBytes.
  for (LONG y = 0; y < cy; ++y)
    memcpy(gb->aj + size_t(y) * rowBytes, bm.buffer + int64_t(y) * bm.pitch, rowBytes);
  glyph->def.pgb = gb;
  GLYPHDATA& d = glyph->data;
  // Copies def, so def.pgb has to be set first.
  d.gdf = glyph->def;
  d.hg = g;
  // The advance is already transformed, so its length is taken: (0, 640) in 26.6 is 10 pixels,
  // stored as 160.
  double adv = std::hypot(face->glyph->advance.x, face->glyph->advance.y) / 64.0;
  d.fxD = ToFix(adv);
  d.fxA = ToFix(face->glyph->metrics.horiBearingX / 64.0);
  d.fxAB = ToFix((face->glyph->metrics.horiBearingX + face->glyph->metrics.width) / 64.0);
  d.fxInkTop = ToFix(-face->glyph->metrics.horiBearingY / 64.0);
  d.fxInkBottom = ToFix((face->glyph->metrics.height - face->glyph->metrics.horiBearingY) / 64.0);
  d.rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + cx, gb->ptlOrigin.y + cy};
  d.ptqD = POINTQF{LONGLONG(face->glyph->advance.x) << 26, LONGLONG(-face->glyph->advance.y) << 26};
  auto* out = glyph.get();
  bitmaps[g] = std::move(glyph);
  cacheBytes += sizeof(Glyph) + words * sizeof(uint64_t);
  return out;
}

// Loads the glyph in unscaled font units and does the scaling, slant and rotation itself, so it
// needs no size or transform on the face and has no em limit as Bitmap does.
EngFont::Glyph* EngFont::Outline(HGLYPH g) {
  auto it = outlines.find(g);
  if (it != outlines.end()) return it->second.get();
  std::lock_guard<std::mutex> hold(match.face->lock);
  FT_Face face = match.face->face;
  const uint64_t refused = font::FreeTypeAllocationsRefused();
  if (const FT_Error e = FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      e != FT_Err_Ok) {
    NoteFailure(e, refused);
    return nullptr;
  }
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  double units = face->units_per_EM ? face->units_per_EM : 2048;
  double s = emPixels / units;
  // Font units are still in force here, so the strength is 1/32 em: 64 units of 2048.
  if (match.simBold) FT_Outline_Embolden(&face->glyph->outline, FT_Pos(units / 32));
  auto glyph = std::make_unique<Glyph>();
  glyph->path = std::make_unique<EngPath>();
  // The state handed through FreeType's user pointer. The last point is kept, in font units,
  // because the conic callback is not told where its curve starts.
  struct Ctx {
    EngPath* p;
    double s, m11, m12, m21, m22, shear;
    FT_Vector last;
    // Slants first, then scales and turns. With simulated italic, s = 0.1 and upright text, (100,
    // 1000) slants to x = 300 and maps to (30, -100) pixels, stored as (480, -1600).
    POINTFIX Map(const FT_Vector* v) const {
      double x = v->x + shear * v->y, y = v->y;
      return POINTFIX{ToFix(s * (x * m11 + y * m21)), ToFix(s * (x * m12 + y * m22))};
    }
  } ctx{glyph->path.get(), s, m11, m12, m21, m22, match.simItalic ? 0.2 : 0.0, {0, 0}};
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    // FreeType does not announce the end of a contour, so each new one closes the one before; the
    // last is closed after the decomposition.
    c->p->CloseFigure();
    c->p->MoveTo(c->Map(to));
    c->last = *to;
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    c->p->LineTo(c->Map(to));
    c->last = *to;
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* ctl, const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    // A quadratic curve as the cubic with control points two thirds of the way to its control point.
    FT_Vector c1{c->last.x + 2 * (ctl->x - c->last.x) / 3, c->last.y + 2 * (ctl->y - c->last.y) / 3};
    // From 0 to 600 with the control point at 300, the cubic's control points are 200 and 400.
    FT_Vector c2{to->x + 2 * (ctl->x - to->x) / 3, to->y + 2 * (ctl->y - to->y) / 3};
    c->p->BezierTo(c->Map(&c1), c->Map(&c2), c->Map(to));
    c->last = *to;
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    auto* c = static_cast<Ctx*>(u);
    c->p->BezierTo(c->Map(c1), c->Map(c2), c->Map(to));
    c->last = *to;
    return 0;
  };
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &ctx) != 0) return nullptr;
  glyph->path->CloseFigure();
  glyph->path->Finish();
  // The size is known only once the path is finished, so the cache budget is checked after
  // building; a refused path is simply dropped.
  const uint64_t bytes = sizeof(Glyph) + sizeof(EngPath) + glyph->path->Bytes();
  if (!Room(bytes)) return nullptr;
  glyph->def.ppo = glyph->path->Obj();
  glyph->data.gdf = glyph->def;
  glyph->data.hg = g;
  // The advance is in font units here, so it is scaled by hand. The other measures in the glyph
  // data stay zero for outlines.
  glyph->data.fxD = ToFix(face->glyph->advance.x * s * std::hypot(m11, m12));
  auto* out = glyph.get();
  outlines[g] = std::move(glyph);
  cacheBytes += bytes;
  return out;
}

}  // namespace hlcs::gdi

using namespace hlcs::gdi;

HLCSAPI IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) { return pfo ? AsFont(pfo)->Ifi() : nullptr; }

HLCSAPI XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  return pfo ? &AsFont(pfo)->xform.xo : nullptr;
}

// Gives one glyph per call, the first of phg, however large cGlyph is. The result points to
// GLYPHDATA in both modes and stays the font's own. On a return of 0, *ppvGlyph is left untouched.
HLCSAPI ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (!pfo || !phg || !ppvGlyph || cGlyph == 0) return 0;
  auto* f = AsFont(pfo);
  EngFont::Glyph* g = nullptr;
  try {
    if (iMode == FO_GLYPHBITS) g = f->Bitmap(*phg);
    else if (iMode == FO_PATHOBJ) g = f->Outline(*phg);
  } catch (...) {
    // An exception must not cross into the driver, so it ends here and is counted, which
    // GlyphCheck reports as lack of memory.
    ++f->failedGlyphs;
    g = nullptr;
  }
  if (!g) return 0;
  // The cached path is shared by successive calls, so an earlier enumeration may have left its
  // position at the end.
  if (iMode == FO_PATHOBJ) g->path->next = 0;
  *ppvGlyph = &g->data;
  return 1;
}

HLCSAPI void STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro) reinterpret_cast<EngStr*>(pstro)->enumerated = false;
}

// Hands over the whole string in one batch. FALSE means that no more follows, not failure, so the
// driver must go by *pc. A further call gives 0 glyphs until STROBJ_vEnumStart is called.
HLCSAPI BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  if (!pstro || !pc || !ppgpos) return FALSE;
  auto* s = reinterpret_cast<EngStr*>(pstro);
  if (s->enumerated) {
    *pc = 0;
    *ppgpos = nullptr;
    return FALSE;
  }
  s->enumerated = true;
  if (s->wantBits && s->font) {
    // A glyph that cannot be made gets a null pgdf and the rest still follow. The pointers lead
    // into the font's cache, so the font must outlive their use.
    for (auto& p : s->pos) {
      EngFont::Glyph* g = nullptr;
      try {
        g = s->font->Bitmap(p.hg);
      } catch (...) {
        ++s->font->failedGlyphs;
        g = nullptr;
      }
      p.pgdf = g ? &g->def : nullptr;
    }
  }
  *pc = ULONG(s->pos.size());
  *ppgpos = s->pos.data();
  return FALSE;
}
