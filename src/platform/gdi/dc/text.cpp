// Text of a DC: ExtTextOutW as glyph strings for DrvTextOut, text metrics and extents, font enumeration.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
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

}  // namespace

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
    if (count && !font) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!font) {
      // Only the opaque rectangle.
      if (dc.inPath || !(options & ETO_OPAQUE) || !rc) return TRUE;
      SURFOBJ* so = dc.device->so();
      EngBrush b;
      b.pdev = dc.pdev();
      b.bo.iSolidColor = DeviceColorOf(dc, dc.st.bkColor);
      EngClip clip;
      PrepareClip(dc, clip, opaqueBox);
      POINTL org{0, 0};
      return CallBitBlt(dc.pdev(), so, nullptr, nullptr, &clip.co, nullptr, &opaqueBox, nullptr, nullptr, &b.bo, &org,
                        0xF0F0);
    }
    // Glyph positions along the baseline, in device pixels.
    Matrix m = dc.Xform();
    double bx = font->m11 / std::max(1e-12, std::hypot(font->m11, font->m12));
    double by = font->m12 / std::max(1e-12, std::hypot(font->m11, font->m12));
    EngStr str;
    str.text.assign(text, count);
    str.pos.resize(count);
    std::vector<double> adv(count);
    double total = 0;
    const double escapement = dc.st.font->lf.lfEscapement * 3.14159265358979323846 / 1800.0;
    const double cosEscapement = dx ? std::cos(escapement) : 0, sinEscapement = dx ? std::sin(escapement) : 0;
    for (UINT i = 0; i < count; ++i) {
      HGLYPH g = (options & ETO_GLYPH_INDEX) ? HGLYPH(text[i]) : font->GlyphOf(char16_t(text[i]));
      str.pos[i].hg = g;
      if (dx) {
        // Logical advances along the logical baseline, measured on the device.
        double a = dx[(options & ETO_PDY) ? 2 * i : i];
        double lx = a * cosEscapement;
        double ly = -a * sinEscapement;
        adv[i] = std::hypot(lx * m.m11 + ly * m.m21, lx * m.m12 + ly * m.m22);
      } else {
        adv[i] = font->AdvanceOf(g);
      }
      total += adv[i];
    }
    TEXTMETRICW tm;
    Metrics(*font, tm);
    // The reference point on the baseline from the alignment.
    POINT start = (dc.st.textAlign & TA_UPDATECP) ? dc.st.cur : POINT{x, y};
    double ox, oy;
    dc.ToDevice(start.x, start.y, ox, oy);
    double upx = -by, upy = bx;  // y down: "up" in device space is (by, -bx); down is (-by, bx)
    UINT h = dc.st.textAlign & (TA_CENTER | TA_RIGHT);
    double shift = h == TA_CENTER ? -total / 2 : h == TA_RIGHT ? -total : 0;
    UINT v = dc.st.textAlign & (TA_BASELINE | TA_BOTTOM);
    double drop = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -tm.tmDescent : tm.tmAscent;
    ox += bx * shift + upx * drop;
    oy += by * shift + upy * drop;
    double px = ox, py = oy;
    for (UINT i = 0; i < count; ++i) {
      str.pos[i].ptl = POINTL{Px(px), Px(py)};
      px += bx * adv[i];
      py += by * adv[i];
    }
    if (dc.st.textAlign & TA_UPDATECP) {
      Matrix inv;
      if (m.Invert(inv)) {
        double lx, ly;
        inv.Apply(h == TA_RIGHT ? ox : px, h == TA_RIGHT ? oy : py, lx, ly);
        dc.st.cur = POINT{Px(lx), Px(ly)};
      }
    }
    // In a path the glyphs' outlines are recorded at their places; nothing is drawn.
    if (dc.inPath) {
      for (UINT i = 0; i < count; ++i)
        if (EngFont::Glyph* g = font->Outline(str.pos[i].hg); g && g->path) AppendOutline(*dc.path, *g->path, str.pos[i].ptl);
      return TRUE;
    }
    SURFOBJ* so = dc.device->so();
    // The background box: the text cell from the ascent to the descent.
    double corners[4][2];
    auto at = [&](double along, double up, double& cx, double& cy) {
      cx = ox + bx * along - upx * up;
      cy = oy + by * along - upy * up;
    };
    at(0, tm.tmAscent, corners[0][0], corners[0][1]);
    at(total, tm.tmAscent, corners[1][0], corners[1][1]);
    at(total, -tm.tmDescent, corners[2][0], corners[2][1]);
    at(0, -tm.tmDescent, corners[3][0], corners[3][1]);
    double l = corners[0][0], t = corners[0][1], r = l, b = t;
    for (auto& c : corners) {
      l = std::min(l, c[0]);
      r = std::max(r, c[0]);
      t = std::min(t, c[1]);
      b = std::max(b, c[1]);
    }
    RECTL box{Px(std::floor(l)), Px(std::floor(t)), Px(std::ceil(r)), Px(std::ceil(b))};
    str.so.cGlyphs = count;
    str.so.flAccel = (std::fabs(by) < 1e-9 && bx > 0 ? SO_HORIZONTAL : 0) |
                     (std::fabs(bx) < 1e-9 ? SO_VERTICAL : 0) | ((options & ETO_GLYPH_INDEX) ? SO_GLYPHINDEX_TEXTOUT : 0);
    str.so.ulCharInc = 0;
    str.so.rclBkGround = box;
    str.so.pgp = str.pos.data();
    str.so.pwszOrg = str.text.data();
    str.font = font;
    Pdev* dev = dc.pdev();
    if (dev) {
      if (auto mode = dev->Hook<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode)) str.wantBits = mode(dev->dhpdev, font->Obj()) == FO_GLYPHBITS;
    } else {
      str.wantBits = true;
    }
    // Underline and strike-out rectangles of horizontal text, then the terminating empty one.
    RECTL extra[3] = {};
    int nExtra = 0;
    const LOGFONTW& lf = dc.st.font->lf;
    if ((lf.lfUnderline || lf.lfStrikeOut) && (str.so.flAccel & SO_HORIZONTAL)) {
      IFIMETRICS* ifi = font->Ifi();
      double s = font->emPixels / std::max<int>(1, ifi->fwdUnitsPerEm);
      auto bar = [&](double pos, double size) {
        LONG top = Px(oy - pos * s), height = std::max<LONG>(1, Px(size * s));
        extra[nExtra++] = RECTL{Px(ox), top, Px(ox + total), top + height};
      };
      if (lf.lfUnderline) bar(ifi->fwdUnderscorePosition, ifi->fwdUnderscoreSize);
      if (lf.lfStrikeOut) bar(ifi->fwdStrikeoutPosition, ifi->fwdStrikeoutSize);
    }
    // The opaque box: the given rectangle, or the text background in opaque mode.
    RECTL opaque = box;
    bool hasOpaque = false;
    if ((options & ETO_OPAQUE) && rc) {
      opaque = opaqueBox;
      hasOpaque = true;
    } else if (dc.st.bkMode == OPAQUE) {
      hasOpaque = true;
    }
    RECTL bounds = box;
    if (hasOpaque) {
      bounds.left = std::min(bounds.left, opaque.left);
      bounds.top = std::min(bounds.top, opaque.top);
      bounds.right = std::max(bounds.right, opaque.right);
      bounds.bottom = std::max(bounds.bottom, opaque.bottom);
    }
    // ETO_CLIPPED clips the text to the rectangle as well, for this call only.
    const bool clipped = (options & ETO_CLIPPED) && rc;
    std::optional<Region> keptClip;
    const ULONG keptClipUniq = dc.st.clipUniq;
    if (clipped) {
      keptClip = dc.st.clip;
      Region r(opaqueBox);
      if (dc.st.clip) r.Intersect(*dc.st.clip);
      dc.st.clip = r;
      NewClipUniq(dc.st);
    }
    EngClip clip;
    PrepareClip(dc, clip, bounds);
    if (clipped) {
      dc.st.clip = std::move(keptClip);
      dc.st.clipUniq = keptClipUniq;
    }
    if (clip.empty) return TRUE;
    EngBrush fore, back;
    fore.pdev = back.pdev = dev;
    fore.bo.iSolidColor = DeviceColorOf(dc, dc.st.textColor);
    back.bo.iSolidColor = DeviceColorOf(dc, dc.st.bkColor);
    POINTL org{0, 0};
    MIX mix = MIX(dc.st.rop2) | (MIX(dc.st.bkMode == OPAQUE ? dc.st.rop2 : R2_NOP) << 8);
    return CallTextOut(dev, so, &str.so, font->Obj(), &clip.co, nExtra ? extra : nullptr, hasOpaque ? &opaque : nullptr,
                       &fore.bo, &back.bo, &org, mix);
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
    for (int i = 0; i < count; ++i) total += f->AdvanceOf(f->GlyphOf(char16_t(text[i])));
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
    for (UINT c = first;; ++c) {
      const HGLYPH g = f->GlyphOf(char32_t(c));
      const double advance = f->AdvanceOf(g) / sx;
      double bearing = 0, ink = 0;
      {
        std::lock_guard<std::mutex> hold(f->match.face->lock);
        FT_Face face = f->match.face->face;
        // The ink's place from the unhinted outline, in ems scaled to the font's size.
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
          const double scale = f->emPixels / (face->units_per_EM ? face->units_per_EM : 2048) / sx;
          bearing = double(face->glyph->metrics.horiBearingX) * scale;
          ink = double(face->glyph->metrics.width) * scale;
        }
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
