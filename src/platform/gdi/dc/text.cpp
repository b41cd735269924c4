// Text of a DC: ExtTextOutW as glyph strings for DrvTextOut, text metrics and extents, font enumeration.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
#include "gdi/engine/page_limits.h"
#include "win/kernel.h"

using namespace hlcs::gdi;

namespace {


// The most characters one call draws.
constexpr UINT kMaxText = 1u << 20;

LONG Px(double v) { return LONG(std::lround(std::clamp(v, -1.0e9, 1.0e9))); }

// The font's metrics in device pixels along its up direction.
void Metrics(EngFont& f, TEXTMETRICW& tm) {
  std::lock_guard<std::mutex> hold(f.match.face->lock);
  hlcs::font::ScaledMetrics(*f.match.face, f.emPixels, tm);
}

// Appends a glyph's outline (28.4 device space about its origin) to a path with its origin at a device pixel.
void AppendOutline(EngPath& path, const EngPath& glyph, POINTL at) {
  const auto place = [&](POINTFIX p) {
    return POINTFIX{FIX(std::clamp<int64_t>(int64_t(p.x) + int64_t(at.x) * 16, INT32_MIN, INT32_MAX)),
                    FIX(std::clamp<int64_t>(int64_t(p.y) + int64_t(at.y) * 16, INT32_MIN, INT32_MAX))};
  };
  for (const auto& r : glyph.recs) {
    size_t i = 0;
    if ((r.flags & PD_BEGINSUBPATH) && !r.pts.empty()) path.MoveTo(place(r.pts[i++]));
    if (r.flags & PD_BEZIERS) {
      for (; i + 2 < r.pts.size(); i += 3) path.BezierTo(place(r.pts[i]), place(r.pts[i + 1]), place(r.pts[i + 2]));
    } else {
      for (; i < r.pts.size(); ++i) path.LineTo(place(r.pts[i]));
    }
    if (r.flags & PD_CLOSEFIGURE) path.CloseFigure();
  }
}

// A run of text laid out: its glyphs at their device places, their advances, and the baseline's frame.
struct TextRun {
  EngStr str;
  std::vector<double> adv;
  double total = 0;        // the advances summed
  double bx = 0, by = 0;   // the baseline's direction in device space, of unit length
  double ox = 0, oy = 0;   // the first glyph's origin, after alignment
  double px = 0, py = 0;   // the point after the last glyph
  UINT horizontal = 0;     // TA_CENTER, TA_RIGHT or neither
  TEXTMETRICW tm{};
};

// OpaqueOnly - a call without text: the opaque rectangle filled with the background colour; nothing in a path or
// without ETO_OPAQUE and a rectangle.
BOOL OpaqueOnly(DcObj& dc, UINT options, const RECT* rc, RECTL& opaqueBox) {
  if (dc.inPath || !(options & ETO_OPAQUE) || !rc) return TRUE;
  SURFOBJ* so = dc.device->so();
  EngBrush b;
  b.pdev = dc.pdev();
  b.bo.iSolidColor = DeviceColorOf(dc, dc.st.bkColor);
  EngClip clip;
  PrepareClip(dc, clip, opaqueBox, BackgroundLeavesPaper(dc) ? RECTL{} : opaqueBox);
  POINTL org{0, 0};
  return CallBitBlt(dc.pdev(), so, nullptr, nullptr, &clip.co, nullptr, &opaqueBox, nullptr, nullptr, &b.bo, &org,
                    0xF0F0);
}

// Advance - the logical advance `a` along the font's escapement, measured on the device.
double Advance(const Matrix& m, double a, double cosEscapement, double sinEscapement) {
  double lx = a * cosEscapement;
  double ly = -a * sinEscapement;
  return std::hypot(lx * m.m11 + ly * m.m21, lx * m.m12 + ly * m.m22);
}

// Glyphs - the text's glyphs and their advances in device pixels: the given logical advances (the x of each pair
// with ETO_PDY), else the font's.
void Glyphs(const DcObj& dc, EngFont& font, const Matrix& m, UINT options, LPCWSTR text, UINT count, const INT* dx,
            TextRun& run) {
  run.str.text.assign(text, count);
  run.str.pos.resize(count);
  run.adv.resize(count);
  const double escapement = dc.st.font->lf.lfEscapement * 3.14159265358979323846 / 1800.0;
  const double cosEscapement = dx ? std::cos(escapement) : 0, sinEscapement = dx ? std::sin(escapement) : 0;
  for (UINT i = 0; i < count; ++i) {
    HGLYPH g = (options & ETO_GLYPH_INDEX) ? HGLYPH(text[i]) : font.GlyphOf(char16_t(text[i]));
    run.str.pos[i].hg = g;
    run.adv[i] = dx ? Advance(m, dx[(options & ETO_PDY) ? 2 * i : i], cosEscapement, sinEscapement)
                    : font.AdvanceOf(g);
    run.total += run.adv[i];
  }
}

// Place - the reference point (given, or the current position) moved by the alignment onto the first glyph's
// origin, and each glyph's place along the baseline from there.
void Place(DcObj& dc, int x, int y, TextRun& run) {
  POINT start = (dc.st.textAlign & TA_UPDATECP) ? dc.st.cur : POINT{x, y};
  dc.ToDevice(start.x, start.y, run.ox, run.oy);
  double upx = -run.by, upy = run.bx;  // y down: "up" in device space is (by, -bx); down is (-by, bx)
  run.horizontal = dc.st.textAlign & (TA_CENTER | TA_RIGHT);
  double shift = run.horizontal == TA_CENTER ? -run.total / 2 : run.horizontal == TA_RIGHT ? -run.total : 0;
  UINT v = dc.st.textAlign & (TA_BASELINE | TA_BOTTOM);
  double drop = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -run.tm.tmDescent : run.tm.tmAscent;
  run.ox += run.bx * shift + upx * drop;
  run.oy += run.by * shift + upy * drop;
  run.px = run.ox;
  run.py = run.oy;
  for (size_t i = 0; i < run.adv.size(); ++i) {
    run.str.pos[i].ptl = POINTL{Px(run.px), Px(run.py)};
    run.px += run.bx * run.adv[i];
    run.py += run.by * run.adv[i];
  }
}

// LayOut - the run's glyphs, advances and places for text drawn at (x, y) with the DC's font and alignment.
void LayOut(DcObj& dc, EngFont& font, const Matrix& m, int x, int y, UINT options, LPCWSTR text, UINT count,
            const INT* dx, TextRun& run) {
  run.bx = font.m11 / std::max(1e-12, std::hypot(font.m11, font.m12));
  run.by = font.m12 / std::max(1e-12, std::hypot(font.m11, font.m12));
  Glyphs(dc, font, m, options, text, count, dx, run);
  Metrics(font, run.tm);
  Place(dc, x, y, run);
}

// MoveCurrentPosition - the current position past the run: its end, or its start for right-aligned text.
void MoveCurrentPosition(DcObj& dc, const Matrix& m, const TextRun& run) {
  Matrix inv;
  if (!m.Invert(inv)) return;
  double lx, ly;
  bool right = run.horizontal == TA_RIGHT;
  inv.Apply(right ? run.ox : run.px, right ? run.oy : run.py, lx, ly);
  dc.st.cur = POINT{Px(lx), Px(ly)};
}

// AppendOutlines - the glyphs' outlines recorded into the DC's path at their places; false with ERROR_NOT_ENOUGH_QUOTA
// when the path would hold more than a page may (the path is dropped) or the font has no room for a glyph, with
// ERROR_NOT_ENOUGH_MEMORY when memory failed for one.
bool AppendOutlines(DcObj& dc, EngFont& font, const TextRun& run) {
  const uint64_t limit = PageLimit(kMaxPathBytes);
  const GlyphCheck made(&font);
  for (const GLYPHPOS& pos : run.str.pos) {
    if (EngFont::Glyph* g = font.Outline(pos.hg); g && g->path) AppendOutline(*dc.path, *g->path, pos.ptl);
    if (!PathFits(dc, limit)) return false;
  }
  if (made.Error() == ERROR_SUCCESS) return true;
  SetLastError(made.Error());
  return false;
}

// BackgroundBox - the text cell from the ascent to the descent, whole device pixels about it.
RECTL BackgroundBox(const TextRun& run) {
  double upx = -run.by, upy = run.bx;
  double corners[4][2];
  auto at = [&](double along, double up, double& cx, double& cy) {
    cx = run.ox + run.bx * along - upx * up;
    cy = run.oy + run.by * along - upy * up;
  };
  at(0, run.tm.tmAscent, corners[0][0], corners[0][1]);
  at(run.total, run.tm.tmAscent, corners[1][0], corners[1][1]);
  at(run.total, -run.tm.tmDescent, corners[2][0], corners[2][1]);
  at(0, -run.tm.tmDescent, corners[3][0], corners[3][1]);
  double l = corners[0][0], t = corners[0][1], r = l, b = t;
  for (auto& c : corners) {
    l = std::min(l, c[0]);
    r = std::max(r, c[0]);
    t = std::min(t, c[1]);
    b = std::max(b, c[1]);
  }
  return RECTL{Px(std::floor(l)), Px(std::floor(t)), Px(std::ceil(r)), Px(std::ceil(b))};
}

// FillStrObj - the STROBJ the device receives, and whether it keeps glyph bitmaps (a device without a PDEV does).
void FillStrObj(Pdev* dev, EngFont& font, UINT options, const RECTL& box, TextRun& run) {
  EngStr& str = run.str;
  str.so.cGlyphs = ULONG(str.pos.size());
  str.so.flAccel = (std::fabs(run.by) < 1e-9 && run.bx > 0 ? SO_HORIZONTAL : 0) |
                   (std::fabs(run.bx) < 1e-9 ? SO_VERTICAL : 0) |
                   ((options & ETO_GLYPH_INDEX) ? SO_GLYPHINDEX_TEXTOUT : 0);
  str.so.ulCharInc = 0;
  str.so.rclBkGround = box;
  str.so.pgp = str.pos.data();
  str.so.pwszOrg = str.text.data();
  str.font = &font;
  if (dev) {
    if (auto mode = dev->Hook<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode))
      str.wantBits = mode(dev->dhpdev, font.Obj()) == FO_GLYPHBITS;
  } else {
    str.wantBits = true;
  }
}

// Bars - the underline and strike-out rectangles of horizontal text into `extra`, which ends with an empty one;
// how many there are.
int Bars(const LOGFONTW& lf, EngFont& font, const TextRun& run, RECTL (&extra)[3]) {
  if (!(lf.lfUnderline || lf.lfStrikeOut) || !(run.str.so.flAccel & SO_HORIZONTAL)) return 0;
  int n = 0;
  IFIMETRICS* ifi = font.Ifi();
  double s = font.emPixels / std::max<int>(1, ifi->fwdUnitsPerEm);
  auto bar = [&](double pos, double size) {
    LONG top = Px(run.oy - pos * s), height = std::max<LONG>(1, Px(size * s));
    extra[n++] = RECTL{Px(run.ox), top, Px(run.ox + run.total), top + height};
  };
  if (lf.lfUnderline) bar(ifi->fwdUnderscorePosition, ifi->fwdUnderscoreSize);
  if (lf.lfStrikeOut) bar(ifi->fwdStrikeoutPosition, ifi->fwdStrikeoutSize);
  return n;
}

// Opaque - whether the call paints an opaque box, and which: the given rectangle with ETO_OPAQUE, else the text
// background in opaque mode.
bool Opaque(const DcObj& dc, UINT options, const RECT* rc, const RECTL& opaqueBox, RECTL& opaque) {
  if ((options & ETO_OPAQUE) && rc) {
    opaque = opaqueBox;
    return true;
  }
  return dc.st.bkMode == OPAQUE;
}

// Union - the smallest rectangle holding both.
RECTL Union(const RECTL& a, const RECTL& b) {
  return RECTL{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

// PrepareTextClip - the clip of the call's drawing within `bounds`; `clipped` (ETO_CLIPPED) clips to the rectangle
// as well, for this call only: the DC's own clip is left as it was.
void PrepareTextClip(DcObj& dc, bool clipped, const RECTL& opaqueBox, const RECTL& bounds, const RECTL& marked,
                     EngClip& clip) {
  if (!clipped) {
    PrepareClip(dc, clip, bounds, marked);
    return;
  }
  std::optional<Region> keptClip = dc.st.clip;
  const ULONG keptClipUniq = dc.st.clipUniq;
  Region r(opaqueBox);
  if (dc.st.clip) r.Intersect(*dc.st.clip);
  dc.st.clip = r;
  NewClipUniq(dc.st);
  PrepareClip(dc, clip, bounds, marked);
  dc.st.clip = std::move(keptClip);
  dc.st.clipUniq = keptClipUniq;
}

// DrawRun - the run handed to the device's DrvTextOut with its background box, bars, opaque box and clip, in the
// text colour over the background colour (the background only in opaque mode).
BOOL DrawRun(DcObj& dc, EngFont& font, UINT options, const RECT* rc, const RECTL& opaqueBox, TextRun& run) {
  SURFOBJ* so = dc.device->so();
  RECTL box = BackgroundBox(run);
  Pdev* dev = dc.pdev();
  FillStrObj(dev, font, options, box, run);
  RECTL extra[3] = {};
  int nExtra = Bars(dc.st.font->lf, font, run, extra);
  RECTL opaque = box;
  bool hasOpaque = Opaque(dc, options, rc, opaqueBox, opaque);
  EngClip clip;
  // What the call marks leaves out an empty opaque box and a background of the paper's white.
  PrepareTextClip(dc, (options & ETO_CLIPPED) && rc, opaqueBox, hasOpaque ? Union(box, opaque) : box,
                  hasOpaque && !BackgroundLeavesPaper(dc) ? BoxUnion(box, opaque) : box, clip);
  if (clip.empty) return TRUE;
  EngBrush fore, back;
  fore.pdev = back.pdev = dev;
  fore.bo.iSolidColor = DeviceColorOf(dc, dc.st.textColor);
  back.bo.iSolidColor = DeviceColorOf(dc, dc.st.bkColor);
  POINTL org{0, 0};
  MIX mix = MIX(dc.st.rop2) | (MIX(dc.st.bkMode == OPAQUE ? dc.st.rop2 : R2_NOP) << 8);
  return CallTextOut(dev, so, &run.str.so, font.Obj(), &clip.co, nExtra ? extra : nullptr,
                     hasOpaque ? &opaque : nullptr, &fore.bo, &back.bo, &org, mix);
}

}  // namespace

// ExtTextOutW - the text laid out with the DC's font and alignment and handed to the device as glyph strings, or in
// a path recorded as outlines; with no text, only the opaque rectangle.
HLCSAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                                const INT* dx) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if ((count && !text) || count > kMaxText) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!dc.inPath && !CanDraw(dc)) return FALSE;
    RECTL opaqueBox{0, 0, 0, 0};
    bool hasRect = rc && (options & (ETO_OPAQUE | ETO_CLIPPED));
    if (hasRect) opaqueBox = dc.ToDeviceRect(rc->left, rc->top, rc->right, rc->bottom);
    EngFont* font = count ? CurrentFont(dc) : nullptr;
    if (count && !font) return FALSE;  // the cause is CurrentFont's
    if (!font) return OpaqueOnly(dc, options, rc, opaqueBox);
    Matrix m = dc.Xform();
    TextRun run;
    const GlyphCheck advances(font);
    LayOut(dc, *font, m, x, y, options, text, count, dx, run);
    if (const DWORD error = advances.Error(); error != ERROR_SUCCESS) {
      SetLastError(error);
      return FALSE;
    }
    if (dc.st.textAlign & TA_UPDATECP) MoveCurrentPosition(dc, m, run);
    if (dc.inPath) return AppendOutlines(dc, *font, run) ? TRUE : FALSE;
    return DrawRun(dc, *font, options, rc, opaqueBox, run);
  });
}

HLCSAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

HLCSAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    EngFont* f = CurrentFont(dc);
    if (!tm || !f) return FALSE;
    Metrics(*f, *tm);
    // Back to logical units along the y axis.
    Matrix m = dc.Xform();
    double sy = std::hypot(m.m21, m.m22);
    if (sy > 0 && std::fabs(sy - 1) > 1e-9) {
      auto back = [&](LONG& v) { v = LONG(std::lround(v / sy)); };
      back(tm->tmHeight);
      back(tm->tmAscent);
      back(tm->tmDescent);
      back(tm->tmInternalLeading);
      back(tm->tmExternalLeading);
      back(tm->tmAveCharWidth);
      back(tm->tmMaxCharWidth);
    }
    tm->tmWeight = dc.st.font->lf.lfWeight ? dc.st.font->lf.lfWeight : tm->tmWeight;
    tm->tmItalic = dc.st.font->lf.lfItalic;
    tm->tmUnderlined = dc.st.font->lf.lfUnderline;
    tm->tmStruckOut = dc.st.font->lf.lfStrikeOut;
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!size || count < 0 || (count && !text) || UINT(count) > kMaxText) return FALSE;
    EngFont* f = CurrentFont(dc);
    if (!f) return FALSE;
    double total = 0;
    const GlyphCheck advances(f);
    for (int i = 0; i < count; ++i) total += f->AdvanceOf(f->GlyphOf(char16_t(text[i])));
    if (advances.Error() != ERROR_SUCCESS) {
      SetLastError(advances.Error());
      return FALSE;
    }
    TEXTMETRICW tm;
    Metrics(*f, tm);
    Matrix m = dc.Xform();
    double sx = std::hypot(m.m11, m.m12), sy = std::hypot(m.m21, m.m22);
    size->cx = LONG(std::lround(total / (sx > 0 ? sx : 1)));
    size->cy = LONG(std::lround(tm.tmHeight / (sy > 0 ? sy : 1)));
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC widths) {
  return WithDc(hdc, BOOL(FALSE), [&](DcObj& dc) -> BOOL {
    if (!widths || last < first || last - first >= kMaxText) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    EngFont* f = CurrentFont(dc);
    if (!f) return FALSE;
    Matrix m = dc.Xform();
    const double sx = std::hypot(m.m11, m.m12) > 0 ? std::hypot(m.m11, m.m12) : 1;
    const GlyphCheck made(f);
    for (UINT c = first;; ++c) {
      const HGLYPH g = f->GlyphOf(char32_t(c));
      const double advance = f->AdvanceOf(g) / sx;
      double bearing = 0, ink = 0;
      {
        std::lock_guard<std::mutex> hold(f->match.face->lock);
        FT_Face face = f->match.face->face;
        // The ink's place from the unhinted outline, in ems scaled to the font's size.
        const uint64_t refused = hlcs::font::FreeTypeAllocationsRefused();
        const FT_Error e = FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
        if (e == FT_Err_Ok) {
          const double scale = f->emPixels / (face->units_per_EM ? face->units_per_EM : 2048) / sx;
          bearing = double(face->glyph->metrics.horiBearingX) * scale;
          ink = double(face->glyph->metrics.width) * scale;
        } else {
          f->NoteFailure(e, refused);
        }
      }
      if (made.Error() != ERROR_SUCCESS) {
        SetLastError(made.Error());
        return FALSE;
      }
      ABC& abc = widths[c - first];
      abc.abcA = int(std::lround(bearing));
      abc.abcB = UINT(std::lround(std::max(0.0, ink)));
      abc.abcC = int(std::lround(advance)) - abc.abcA - int(abc.abcB);
      if (c == last) break;
    }
    return TRUE;
  });
}

HLCSAPI int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR face) {
  return WithDc(hdc, 0, [&](DcObj& dc) -> int {
    EngFont* f = CurrentFont(dc);
    if (!f) return 0;
    const std::u16string& name = f->match.face->info.family;
    if (!face) return int(name.size() + 1);
    if (count <= 0) return 0;
    size_t n = std::min(name.size(), size_t(count - 1));
    memcpy(face, name.data(), n * sizeof(WCHAR));
    face[n] = 0;
    return int(n);
  });
}

namespace {

// Calls proc for the installed fonts: one per family, or every style of family when it names one.
int EnumInstalledFonts(std::u16string_view family, FONTENUMPROCW proc, LPARAM lParam) {
  if (!proc) return 0;
  auto fonts = hlcs::font::Fonts();
  std::u16string want = family.empty() ? u"" : hlcs::font::MapFaceName(std::u16string(family).c_str());
  int result = 1;
  std::vector<std::u16string> seen;
  for (const auto& f : *fonts) {
    bool named = !want.empty();
    if (named && f.family != want) continue;
    // One entry per family unless a family was named: then one per style.
    if (!named && std::find(seen.begin(), seen.end(), f.family) != seen.end()) continue;
    seen.push_back(f.family);
    ENUMLOGFONTEXW elf{};
    LOGFONTW& l = elf.elfLogFont;
    l.lfHeight = 16;
    l.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
    l.lfItalic = f.italic;
    l.lfCharSet = ANSI_CHARSET;
    l.lfOutPrecision = OUT_STRING_PRECIS;
    l.lfClipPrecision = CLIP_STROKE_PRECIS;
    l.lfPitchAndFamily = BYTE((f.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | (f.fixedPitch ? FF_MODERN : f.serif ? FF_ROMAN : FF_SWISS));
    size_t n = std::min<size_t>(f.family.size(), LF_FACESIZE - 1);
    memcpy(l.lfFaceName, f.family.data(), n * sizeof(WCHAR));
    std::u16string full = f.family + u" " + f.style;
    memcpy(elf.elfFullName, full.data(), std::min<size_t>(full.size(), LF_FULLFACESIZE - 1) * sizeof(WCHAR));
    memcpy(elf.elfStyle, f.style.data(), std::min<size_t>(f.style.size(), LF_FACESIZE - 1) * sizeof(WCHAR));
    memcpy(elf.elfScript, u"Western", 8 * sizeof(WCHAR));
    NEWTEXTMETRICW tm{};
    tm.tmHeight = 16;
    tm.tmWeight = l.lfWeight;
    tm.tmItalic = l.lfItalic;
    tm.tmPitchAndFamily = BYTE((f.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
    tm.ntmFlags = (f.bold ? NTM_BOLD : 0) | (f.italic ? NTM_ITALIC : 0);
    if (!tm.ntmFlags) tm.ntmFlags = NTM_REGULAR;
    result = proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&tm), TRUETYPE_FONTTYPE, lParam);
    if (!result) break;
  }
  return result;
}

}  // namespace

HLCSAPI int WINAPI EnumFontFamiliesExW(HDC, LPLOGFONTW lf, FONTENUMPROCW proc, LPARAM lParam, DWORD) {
  // The face field need not be terminated: it ends at its width.
  size_t n = 0;
  while (lf && n < LF_FACESIZE && lf->lfFaceName[n]) ++n;
  return EnumInstalledFonts(std::u16string_view(lf ? lf->lfFaceName : u"", n), proc, lParam);
}

HLCSAPI int WINAPI EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
  return EnumInstalledFonts(family ? std::u16string_view(family) : std::u16string_view(), proc, lParam);
}
