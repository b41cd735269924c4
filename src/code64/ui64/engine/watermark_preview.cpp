// The watermark and copy-guard previews drawn into the page picture being composed.
#include "engine/watermark_preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "pictures/pictures.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/model_lookup.h"
#include "session_state.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Draws small previews of the watermark and of the copy-guard pattern into the page picture held
// in the engine's offscreen DC. Each entry point checks settings and size, opens a PreviewTarget
// bitmap, draws into it, and copies it back centred on the given rectangle. Text goes through a
// DrawSurface, which is either that bitmap or a black-on-white mask whose Combine must run after
// drawing and before the copy back. PreviewFont scales the font to the paper, and MeasureText and
// the box functions work out where turned text starts. The objects free their GDI handles in their
// destructors, in reverse order of creation.
constexpr int kTextChars = 1025;
// The paper's shorter side is taken as this many pixels, so both font heights and picture sizes
// are scaled by it.
constexpr int kPreviewSide = 50;        // pixels of the page picture's shorter side
constexpr int kPointsPerInch = 72;
constexpr uint16_t kColourPicture = 2931, kPatternPicture = 2943;
// Raster operation codes of GDI that have no named constant in the Windows headers.
constexpr DWORD kRopDestOrPattern = 0xFA0089, kRopDestAndPattern = 0xA000C9;
constexpr int kEffectFrame = 1, kEffectCircle = 2, kEffectOutline = 3;

// The words of the watermark attribute (its settingIds[word - 1]).
enum WatermarkWord {
  kWordText = 1, kWordFace, kWordStyle, kWordEffect, kWordColour, kWordDensity, kWordAngle, kWordPoints,
  kWordImage, kWordImageScale, kWordPosition, kWordTile, kWordOpaque,
};

// The hundredths of sin i and cos i for i = 0..359, rounded.
struct Trig {
  // Whole hundredths keep the rotation in integers: the sine of 30 degrees is stored as 50 and the
  // cosine of 45 as 71.
  std::array<int, 360> sin100, cos100;
  Trig() {
    for (int i = 0; i < 360; ++i) {
      const double r = i * 3.14159265358979323846 / 180.0;
      sin100[i] = static_cast<int>(std::lround(100.0 * std::sin(r)));
      cos100[i] = static_cast<int>(std::lround(100.0 * std::cos(r)));
    }
  }
};
const Trig& Tables() {
  // Built on the first call and kept for the life of the module.
  static const Trig trig;
  return trig;
}

// A setting read three ways: its value, its value code and its text; 0 or empty for id 0.
uint64_t Value(SettingsSession* s, uint32_t id) { return id ? GetSetting(s, id) : 0; }
uint32_t Code(SettingsSession* s, uint32_t id) { return id ? GetSettingCode(s, id) : 0; }
// The buffer must hold kTextChars characters. An id of 0 or an unknown setting leaves it empty,
// and the last place is always made a terminator.
void Text(SettingsSession* s, uint32_t id, char16_t* out) {
  out[0] = 0;
  if (SettingRow* row = id ? FindSettingById(s, id) : nullptr) ReadSettingString(s, row, out);
  out[kTextChars - 1] = 0;
}

// The settings a font of a preview is made from (0: keep the parent's).
struct FontSettings {
  uint32_t face, points, angle, style;
};

// The preview's bitmap in a memory DC, the composition DC it comes from and where it goes there.
struct PreviewTarget {
  HDC composition = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int w = 0, h = 0, left = 0, top = 0;
  // Returns false when the DC or bitmap cannot be made; the destructor then frees whatever was
  // created.
  bool Open(HDC comp, int width, int height) {
    composition = comp;
    w = width;
    h = height;
    dc = CreateCompatibleDC(comp);
    if (!dc) return false;
    // The bitmap is made compatible with comp, not with the new DC: a fresh memory DC holds a
    // monochrome bitmap, and one made from it would have no colours.
    bitmap = CreateCompatibleBitmap(comp, w, h);
    old = bitmap ? SelectObject(dc, bitmap) : nullptr;
    return bitmap != nullptr;
  }
  ~PreviewTarget() {
    // A bitmap cannot be deleted while selected, so the old object goes back first.
    if (dc && old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
};

// The drawing surface: the preview itself, or a white mask drawn in black on a palette display.
struct DrawSurface {
  // Callers draw with dc and colour, whichever surface is in use, and call Combine afterwards. It
  // must be destroyed before the PreviewTarget it was opened on, which declaring it later ensures.
  HDC dc = nullptr;
  COLORREF colour = 0;  // what is drawn with
  COLORREF real = 0;    // the colour the mask is combined with
  HDC mask = nullptr;
  HBITMAP maskBitmap = nullptr;
  HGDIOBJ maskOld = nullptr;
  int w = 0, h = 0;
  void Open(const PreviewTarget& t, COLORREF c) {
    dc = t.dc;
    colour = real = c;
    w = t.w;
    h = t.h;
    // When the display can show the colour exactly there is no need for a mask, and mask stays
    // null.
    if (GetNearestColor(t.dc, c) == c) return;
    mask = CreateCompatibleDC(t.dc);
    maskBitmap = mask ? CreateCompatibleBitmap(t.dc, w, h) : nullptr;
    if (!maskBitmap) {  // no mask: the real colour, straight into the preview
      if (mask) DeleteDC(mask);
      mask = nullptr;
      return;
    }
    // White means untouched and black means drawn; Combine depends on this.
    maskOld = SelectObject(mask, maskBitmap);
    PatBlt(mask, 0, 0, w, h, WHITENESS);
    dc = mask;
    colour = RGB(0, 0, 0);
  }
  // Combines the mask into the preview: over it (opaque) or only darkening it.
  void Combine(HDC preview, bool opaque) {
    // Without a mask the drawing already went into the preview.
    if (!mask) return;
    HBRUSH brush = CreateSolidBrush(real);
    HGDIOBJ oldBrush = SelectObject(mask, brush);
    if (opaque) {
      // The white parts of the mask keep the preview and the drawn parts turn it black. The
      // inverted mask is then white where drawn, AND with the brush leaves the colour there and
      // black elsewhere, and OR puts the colour into the black holes.
      BitBlt(preview, 0, 0, w, h, mask, 0, 0, SRCAND);
      PatBlt(mask, 0, 0, w, h, DSTINVERT);
      PatBlt(mask, 0, 0, w, h, kRopDestAndPattern);
      BitBlt(preview, 0, 0, w, h, mask, 0, 0, SRCPAINT);
    } else {
      // OR with the brush turns the drawn black into the colour and leaves white as it is, so the
      // AND changes the preview only where something was drawn.
      PatBlt(mask, 0, 0, w, h, kRopDestOrPattern);
      BitBlt(preview, 0, 0, w, h, mask, 0, 0, SRCAND);
    }
    SelectObject(mask, oldBrush);
    DeleteObject(brush);
  }
  ~DrawSurface() {
    if (!mask) return;
    SelectObject(mask, maskOld);
    DeleteObject(maskBitmap);
    DeleteDC(mask);
  }
};

// Text colour, transparent background and a one-pixel pen in the drawing colour, restored on leaving.
struct TextState {
  // The member order matters: members are initialised in this order, and oldPen selects the pen
  // that must already exist.
  HDC dc;
  COLORREF oldColour;
  int oldMode;
  HPEN pen;
  HGDIOBJ oldPen;
  HGDIOBJ oldFont = nullptr;
  TextState(HDC d, COLORREF colour)
      : dc(d), oldColour(SetTextColor(d, colour)), oldMode(SetBkMode(d, TRANSPARENT)),
        pen(CreatePen(PS_SOLID, 1, colour)), oldPen(SelectObject(d, pen)) {}
  void Use(HFONT font) {
    HGDIOBJ previous = SelectObject(dc, font);
    // Only the first font found in the DC is remembered, so switching between several fonts still
    // restores the original.
    if (!oldFont) oldFont = previous;
  }
  ~TextState() {
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
};

// The font of a preview: the parent window's font with the stamp's face, size, angle and style.
LOGFONTW PreviewFont(SettingsSession* s, const UiControl* c, const FontSettings& f, int inches) {
  LOGFONTW lf{};
  HWND parent = c && c->window ? GetParent(c->window) : nullptr;
  if (auto font = parent ? reinterpret_cast<HGDIOBJ>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr)
    if (GetObjectW(font, sizeof lf, &lf) != sizeof lf) lf = LOGFONTW{};
  // Character set and family are left open so that they do not steer the choice away from the
  // wanted face.
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = 0;
  if (f.face) {
    char16_t face[kTextChars];
    Text(s, f.face, face);
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    // At most 31 characters are copied into the cleared field, so a terminator remains; the factor
    // 2 turns characters into bytes.
    std::memcpy(lf.lfFaceName, face, std::min<size_t>(std::char_traits<char16_t>::length(face), LF_FACESIZE - 1) * 2);
  }
  // With a size code of 72 on 8-inch paper this is 72 * 50 / 72 = 50, divided by 8, so 6 pixels.
  if (f.points) lf.lfHeight = MulDiv(static_cast<int>(Code(s, f.points)), kPreviewSide, kPointsPerInch) / inches;
  // The escapement is in tenths of a degree: 45 becomes 450.
  if (f.angle) lf.lfEscapement = static_cast<LONG>(Code(s, f.angle)) * 10;
  // Tiny text is kept at 3 pixels when turned and 2 when level, since small sizes on wide paper
  // would round to 0, which GDI takes as its default height.
  if (lf.lfEscapement != 0 && lf.lfHeight <= 2) lf.lfHeight = 3;
  else if (lf.lfHeight <= 1) lf.lfHeight = 2;
  if (f.style) {
    // Style 1 is bold, 2 italic and 3 both; other values keep what the parent's font has.
    const uint64_t style = Value(s, f.style);
    if (style == 1 || style == 3) lf.lfWeight = FW_BOLD;
    if (style == 2 || style == 3) lf.lfItalic = 1;
  }
  return lf;
}

// The text's box: the five points (corners and text origin) turned by the font's escapement and placed so that
// none is negative, and the box's size.
struct TextBox {
  POINT p[5];
  // Start at 0, because Normalise raises them with max.
  int wb = 0, hb = 0;
};

// The text's extent with the overhangs of its first and last characters; false when it is empty.
bool MeasureText(HDC dc, const char16_t* text, int length, int& tw, int& th) {
  // Needs the font selected in the DC beforehand. On false the callers draw no text.
  SIZE size{};
  if (length <= 0 || !GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text), length, &size)) return false;
  tw = size.cx;
  th = size.cy;
  if (tw <= 0 || th <= 0) return false;
  int64_t sum = 0;
  ABC first{}, abc{};
  for (int i = 0; i < length; ++i) {
    // A font that gives no ABC widths counts as zero here; the plain extent then wins in the max
    // below.
    if (!GetCharABCWidthsW(dc, text[i], text[i], &abc)) abc = ABC{};
    if (i == 0) first = abc;
    sum += int64_t(abc.abcA) + abc.abcB + abc.abcC;
  }
  // A negative A or C width reaches outside the character's cell, so subtracting it adds room. If
  // the widths sum to 38 with a first A of -2 and a last C of -3, the result is 43. After the loop
  // abc holds the last character.
  if (first.abcA < 0) sum -= first.abcA;
  if (length > 1 && abc.abcC < 0) sum -= abc.abcC;
  // The limit leaves room for the additions and doubling that follow without overflowing an int.
  tw = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(tw, sum), 0, INT32_MAX / 4));
  return true;
}

// Shifts all five points by the same amount, so the text origin keeps its place relative to the
// corners.
void Normalise(TextBox& box) {
  LONG minX = 0xFFFF, minY = 0xFFFF;
  for (const POINT& p : box.p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
  }
  for (POINT& p : box.p) {
    p.x -= minX;
    p.y -= minY;
    box.wb = std::max<int>(box.wb, p.x);
    box.hb = std::max<int>(box.hb, p.y);
  }
}

// The first corner is the centre of rotation and needs no turning. Text 40 by 10 at 90 degrees
// (alpha 270) has corners (0,0), (10,0), (10,-40), (0,-40); moved down by 40, the box is 10 wide
// and 40 high and the text starts at its lower end.
TextBox CornerBox(int tw, int th, POINT origin, int alpha) {
  TextBox box{{{0, 0}, {0, th}, {tw, th}, {tw, 0}, origin}};
  for (int i = 1; i < 5; ++i) box.p[i] = preview::RotatePoint(box.p[i], alpha);
  Normalise(box);
  return box;
}

// The box is a square whose side does not depend on the angle: text of 40 by 10 gives 52. The
// points turn about the square's centre, so Normalise is not needed.
TextBox CircleBox(int tw, int th, int alpha) {
  TextBox box;
  const int d = std::max(tw, th) + 12;
  const POINT p0{d / 2 - tw / 2, d / 2 - th / 2};
  const POINT pts[5] = {p0, {p0.x, p0.y + th}, {p0.x + tw, p0.y + th}, {p0.x + tw, p0.y}, {p0.x + 1, p0.y + 5}};
  for (int i = 0; i < 5; ++i) {
    const POINT r = preview::RotatePoint(POINT{pts[i].x - d / 2, pts[i].y - d / 2}, alpha);
    box.p[i] = POINT{r.x + d / 2, r.y + d / 2};
  }
  box.wb = box.hb = d;
  return box;
}

// Turns tenths of a degree back into degrees and then into a table index: 450 gives 45 and then
// 315.
int AlphaOf(const LOGFONTW& lf) { return preview::RotationIndex(lf.lfEscapement / 10); }

// The text stamp: its copies, tiled or at the stamp's position, with their frame or circle, or as outlines.
void DrawTextStamp(SettingsSession* s, const UiControl* c, const uint16_t* words, PreviewTarget& t, int inches,
                   bool opaque) {
  const auto word = [&](int n) -> uint32_t { return words[n - 1]; };
  const int density = static_cast<int>(Code(s, word(kWordDensity)));
  // The tint is the share of white in the colour: density 100 gives 0, the full colour, and
  // density 20 gives 204. The clamp covers codes outside 0 to 100.
  const int tint = std::clamp(MulDiv(255, 100 - density, 100), 0, 255);
  DrawSurface surface;
  surface.Open(t, preview::StampColour(static_cast<uint32_t>(Value(s, word(kWordColour))), tint));
  {
    // Lives in its own block, so pen, font and colours have left the DC before Combine uses it and
    // before the mask is deleted.
    TextState state(surface.dc, surface.colour);
    const LOGFONTW lf =
        PreviewFont(s, c, {word(kWordFace), word(kWordPoints), word(kWordAngle), word(kWordStyle)}, inches);
    HFONT font = CreateFontIndirectW(&lf);
    state.Use(font);
    const uint64_t effect = Value(s, word(kWordEffect));
    // From here to EndPath the text goes into a path instead of onto the surface, and StrokePath
    // then draws its contours with the one-pixel pen.
    if (effect == kEffectOutline) BeginPath(surface.dc);
    char16_t text[kTextChars];
    Text(s, word(kWordText), text);
    const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
    int tw = 0, th = 0;
    if (MeasureText(surface.dc, text, length, tw, th)) {
      // Room for the frame: with the text origin at (1, 5) this leaves one pixel at each side and
      // five above and below.
      tw += 2;
      th += 10;
      const int alpha = AlphaOf(lf);
      const TextBox box = effect == kEffectCircle ? CircleBox(tw, th, alpha) : CornerBox(tw, th, POINT{1, 5}, alpha);
      // x and y are the upper left of the box; the fifth point says where in it the turned text
      // begins.
      const auto copy = [&](int x, int y) {
        TextOutW(surface.dc, x + box.p[4].x, y + box.p[4].y, reinterpret_cast<LPCWSTR>(text), length);
        if (effect == kEffectFrame) {
          MoveToEx(surface.dc, x + box.p[0].x, y + box.p[0].y, nullptr);
          // Ending at corner 0 closes the frame.
          for (int i : {1, 2, 3, 0}) LineTo(surface.dc, x + box.p[i].x, y + box.p[i].y);
        } else if (effect == kEffectCircle) {
          // Arc draws the whole ellipse when start and end point are the same.
          Arc(surface.dc, x, y, x + box.wb, y + box.hb, x + box.wb, y + box.hb / 2, x + box.wb, y + box.hb / 2);
        }
      };
      if (Value(s, word(kWordTile)) == 1) {
        // The extra pixel separates the copies and keeps the step above 0, so both loops end.
        for (int y = 0; y < t.h; y += box.hb + 1)
          for (int x = 0; x < t.w; x += box.wb + 1) copy(x, y);
      } else {
        const POINT at = preview::BoxPosition(static_cast<uint32_t>(Value(s, word(kWordPosition))), t.w, t.h, box.wb,
                                              box.hb);
        copy(at.x, at.y);
      }
    }
    if (effect == kEffectOutline) {
      EndPath(surface.dc);
      StrokePath(surface.dc);
    }
    // A font cannot be deleted while selected, and state restores the original one only at the end
    // of the block; a stock font takes its place meanwhile.
    SelectObject(surface.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
  surface.Combine(t.dc, opaque);
}

// The picture stamp: the DIB file at its scale, tiled without gaps or at the stamp's position.
void DrawPictureStamp(SettingsSession* s, const uint16_t* words, PreviewTarget& t) {
  const auto word = [&](int n) -> uint32_t { return words[n - 1]; };
  if (!word(kWordImage)) return;
  const int64_t scale = Code(s, word(kWordImageScale));
  char16_t path[kTextChars];
  Text(s, word(kWordImage), path);
  int iw = 0, ih = 0;
  // An empty path is not tried, and a file that gives no bitmap draws nothing. The bitmap is owned
  // here and deleted at the end.
  HBITMAP picture = path[0] ? LoadDibFile(path, &iw, &ih) : nullptr;
  if (!picture) return;
  HDC pictureDc = CreateCompatibleDC(t.dc);
  HGDIOBJ oldPicture = pictureDc ? SelectObject(pictureDc, picture) : nullptr;
  // Whole device dots for each picture pixel, which treats the picture as having 100 pixels to the
  // inch.
  const int64_t dpi100 = static_cast<int64_t>(GetSetting(s, Setting::pdmDstResolutionW)) / 100;
  const int64_t shortSide = std::min(Code(s, Setting::pdmDstPaperWidthDot), Code(s, Setting::pdmDstPaperLengthDot));
  // From picture pixels to preview pixels: 400 pixels at scale 50 are 200, at 600 dpi 1200 dots,
  // and on a shorter side of 4960 dots 1200 * 50 / 4960 = 12. A result of 0 is raised to 1, so a
  // small picture stays visible.
  const auto size = [&](int64_t pixels) {
    int64_t v = (pixels * scale / 100) * dpi100;
    v = shortSide > 0 ? v * kPreviewSide / shortSide : 0;
    if (v == 0 && pixels > 0) v = 1;
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  const int w = size(iw), h = size(ih);
  if (pictureDc && w > 0 && h > 0) {
    if (Value(s, word(kWordTile)) == 1) {
      HDC tileDc = CreateCompatibleDC(t.dc);
      // A tile is never larger than the preview: the copies past its edge would not show.
      const int cw = std::min(w, t.w), ch = std::min(h, t.h);
      HBITMAP tile = tileDc ? CreateCompatibleBitmap(t.dc, cw, ch) : nullptr;
      if (tile) {
        HGDIOBJ oldTile = SelectObject(tileDc, tile);
        // Scaled once at full size, with the bitmap cutting off the rest; the loop below then
        // copies without scaling again. It steps by w and h, not by the cut size.
        StretchBlt(tileDc, 0, 0, w, h, pictureDc, 0, 0, iw, ih, SRCCOPY);
        for (int y = 0; y < t.h; y += h)
          for (int x = 0; x < t.w; x += w) BitBlt(t.dc, x, y, cw, ch, tileDc, 0, 0, SRCCOPY);
        SelectObject(tileDc, oldTile);
        DeleteObject(tile);
      }
      if (tileDc) DeleteDC(tileDc);
    } else {
      const POINT at =
          preview::BoxPosition(static_cast<uint32_t>(Value(s, word(kWordPosition))), t.w, t.h, w, h);
      StretchBlt(t.dc, at.x, at.y, w, h, pictureDc, 0, 0, iw, ih, SRCCOPY);
    }
  }
  if (pictureDc) {
    // Takes the picture out of the DC, so that it can be deleted below.
    SelectObject(pictureDc, oldPicture);
    DeleteDC(pictureDc);
  }
  DeleteObject(picture);
}

HDC CompositionDc(SettingsSession* s) {
  PageEngineState* engine = Engine(s);
  return engine ? engine->picture.offscreenDc : nullptr;
}

}  // namespace

namespace preview {

// alpha must be 0 to 359, as it indexes the tables directly. With y running down, a growing alpha
// turns clockwise: at 90, (10, 0) becomes (0, 10). The division cuts toward zero.
POINT RotatePoint(POINT p, int alpha) {
  const Trig& trig = Tables();
  const int64_t c = trig.cos100[alpha], sn = trig.sin100[alpha];
  return POINT{static_cast<LONG>((c * p.x - sn * p.y) / 100), static_cast<LONG>((sn * p.x + c * p.y) / 100)};
}

// Font escapement turns counter-clockwise and RotatePoint clockwise, so the angle is negated and
// brought into 0 to 359: 45 and 405 give 315, -90 gives 90, and 0 stays 0.
int RotationIndex(int degrees) { return ((360 - degrees % 360) % 360 + 360) % 360; }

COLORREF StampColour(uint32_t number, int tint) {
  // All three parts start at the tint and the number raises some to 255. Number 4 with tint 0 is
  // (0, 255, 255), and tint 255 gives white for each number; an unlisted number gives a grey, or
  // black at tint 0.
  int r = tint, g = tint, b = tint;
  switch (number) {
    case 1: r = 255; break;
    case 2: g = 255; break;
    case 3: b = 255; break;
    case 4: g = b = 255; break;
    case 5: r = b = 255; break;
    case 6: r = g = 255; break;
    default: break;
  }
  return RGB(r, g, b);
}

// Returns the upper left corner of the box. Centred, a box 20 wide in 48 starts at 24 - 10 = 14; a
// box larger than the area gets a negative start and is clipped when drawn. Other codes mean the
// upper left.
POINT BoxPosition(uint32_t position, int w, int h, int wb, int hb) {
  switch (position) {
    case 0: return POINT{w / 2 - wb / 2, h / 2 - hb / 2};
    case 2: return POINT{w / 2 - wb / 2, 0};
    case 4: return POINT{w - wb, 0};
    case 8: return POINT{0, h - hb};
    case 16: return POINT{w / 2 - wb / 2, h - hb};
    case 32: return POINT{w - wb, h - hb};
    default: return POINT{0, 0};
  }
}

// Whole inches of the shorter side, rounded down: 4960 dots at 600 dpi give 8. A result of 0 tells
// the callers that there is no usable scale.
int PaperInches(SettingsSession* s) {
  const int64_t dpi = static_cast<int64_t>(GetSetting(s, Setting::pdmDstResolutionW));
  const int64_t side = std::min(Code(s, Setting::pdmDstPaperWidthDot), Code(s, Setting::pdmDstPaperLengthDot));
  if (dpi <= 0 || side <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(side / dpi, INT32_MAX));
}

}  // namespace preview

// Returns 1 once the preview has been composed, even if the kind draws nothing, and 0 when a
// condition is not met and the page picture is unchanged.
int DrawWatermarkPreview(SettingsSession* s, UiControl* c, int width, int height, HDC, const RECT* rect) {
  const auto* attribute = static_cast<const WatermarkAttribute*>(FindControlAttribute(c, kAttrWatermark));
  if (!s || !attribute || !rect || Code(s, Setting::pdmFuncSelectWaterMark) == 0) return 0;
  // A paper shorter than an inch, or no resolution, leaves no scale for the preview.
  const int inches = preview::PaperInches(s);
  if (inches <= 0) return 0;
  HDC composition = CompositionDc(s);
  const int w = width - 2, h = height - 2;
  if (!composition || w <= 0 || h <= 0) return 0;
  PreviewTarget t;
  if (!t.Open(composition, w, h)) return 0;
  const int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  // The bitmap is centred on the rectangle and then moved slightly left and up; an upright preview
  // moves one pixel less up. With the centre at 50 and w 48, left is 50 - 24 - 1 = 25.
  t.left = cx - w / 2 - 1;
  t.top = cy - h / 2 - (w < h ? 2 : 3);
  const uint16_t* words = attribute->settingIds;
  const bool opaque = Code(s, words[kWordOpaque - 1]) != 0;
  // An opaque stamp is drawn on a copy of the page picture, a transparent one on white. The last
  // copy must match: SRCCOPY puts the first back whole, and SRCAND lets white leave the page as it
  // was, so the stamp can only darken it.
  if (opaque) BitBlt(t.dc, 0, 0, w, h, composition, t.left, t.top, SRCCOPY);
  else PatBlt(t.dc, 0, 0, w, h, WHITENESS);
  switch (Code(s, Setting::pdmWmKind)) {
    case 1: DrawTextStamp(s, c, words, t, inches, opaque); break;
    case 2: DrawPictureStamp(s, words, t); break;
    default: break;  // overlays and unknown kinds show nothing
  }
  BitBlt(composition, t.left, t.top, w, h, t.dc, 0, 0, opaque ? SRCCOPY : SRCAND);
  return 1;
}

int DrawCopyGuardPreview(SettingsSession* s, UiControl* c, int width, int height, HDC, const RECT* rect) {
  // Serves two controls: one shows the plain colour, the other the text pattern.
  if (!s || !c || !rect || (c->controlId != kColourPicture && c->controlId != kPatternPicture)) return 0;
  if (Code(s, Setting::pdmFuncSelectCopyProtect) == 0) return 0;
  const int inches = preview::PaperInches(s);
  HDC composition = CompositionDc(s);
  const int w = width - 2, h = height - 2;
  if (inches <= 0 || !composition || w <= 0 || h <= 0) return 0;
  PreviewTarget t;
  if (!t.Open(composition, w, h)) return 0;
  const int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  t.left = cx - w / 2 - 2;
  t.top = cy - h / 2 - (w < h ? 2 : 1);
  // Starts from the page picture, so the closing SRCCOPY leaves the places that were not drawn on
  // unchanged.
  BitBlt(t.dc, 0, 0, w, h, composition, t.left, t.top, SRCCOPY);

  const bool pattern = c->controlId == kPatternPicture;
  const bool guardOn = Value(s, Setting::pdmCopyProtectFuncSelectCopyGuard) != 0;
  // In the pattern picture with the guard on, the setting's default density is used instead of its
  // current one.
  const auto density = static_cast<uint8_t>(pattern && guardOn ? GetItemDefault(s, Setting::pdmCopyProtectDensity)
                                                                 : Code(s, Setting::pdmCopyProtectDensity));
  // A density past 5 is damaged: it reads as the full colour.
  const int tint = std::clamp(MulDiv(255, 5 - density, 5), 0, 255);
  DrawSurface surface;
  surface.Open(t, preview::StampColour(static_cast<uint32_t>(Value(s, Setting::pdmCopyProtectColor)), tint));
  // Uses the surface's colour, which is black on a mask; Combine brings in the real one.
  const auto fill = [&] {
    HBRUSH brush = CreateSolidBrush(surface.colour);
    const RECT all{0, 0, w, h};
    FillRect(surface.dc, &all, brush);
    DeleteObject(brush);
  };
  if (!pattern) {
    fill();
  } else {
    if (guardOn) fill();
    TextState state(surface.dc, surface.colour);
    const LOGFONTW lf = PreviewFont(s, c,
                                    {Setting::pdmCopyProtectFontName, Setting::pdmCopyProtectFontPoint,
                                     Setting::pdmCopyProtectAngle, Setting::pdmCopyProtectFontStyle},
                                    inches);
    LOGFONTW turned = lf;
    // Half a turn, kept within 0 to 3599: 450 becomes 2250 and 2700 becomes 900.
    turned.lfEscapement = lf.lfEscapement < 1800 ? lf.lfEscapement + 1800 : lf.lfEscapement - 1800;
    HFONT font = CreateFontIndirectW(&lf);
    const bool reverse = Value(s, Setting::pdmCopyProtectFuncSelectReverse) == 1;
    HFONT turnedFont = reverse ? CreateFontIndirectW(&turned) : nullptr;
    const bool outline = Value(s, Setting::pdmCopyProtectFuncSelectOutline) != 0;
    if (outline) BeginPath(surface.dc);
    char16_t text[kTextChars];
    Text(s, Setting::pdmCopyProtectChar, text);
    const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
    const auto out = [&](int x, int y) { TextOutW(surface.dc, x, y, reinterpret_cast<LPCWSTR>(text), length); };
    int tw = 0, th = 0;
    state.Use(font);
    if (MeasureText(surface.dc, text, length, tw, th)) {
      const TextBox box = CornerBox(tw, th, POINT{0, 0}, AlphaOf(lf));
      // If the turned font is missing or cannot be measured, the box of the first font serves for
      // both.
      TextBox back = box;
      if (turnedFont) {
        // Measuring uses the font selected in the DC, so the turned one is selected for it and the
        // first one put back for the rows.
        state.Use(turnedFont);
        int rw = 0, rh = 0;
        if (MeasureText(surface.dc, text, length, rw, rh)) back = CornerBox(rw, rh, POINT{0, 0}, AlphaOf(turned));
        state.Use(font);
      }
      // Whole pixels from the setting: 140 gives 2, and values below 70 give 0.
      const int pitch = static_cast<int>(static_cast<int64_t>(Value(s, Setting::pdmCopyProtectLinePitch)) / 70);
      if (Value(s, Setting::pdmCopyProtectFuncSelectRepeat) == 1) {
        // Rows advance by the box and the pitch, at least one pixel, so that every pitch ends.
        const int step = std::max(1, box.hb + pitch);
        int row = 1;
        for (int y = 0; y < h; y += step, ++row) {
          // With the reverse setting every second row runs from the right edge to the left,
          // because text turned by half a turn starts at its right end. The other rows run from
          // the left edge.
          if (turnedFont && row % 2 == 0) {
            state.Use(turnedFont);
            for (int x = w; x > 0; x -= back.wb + 1) out(x - box.p[4].x, y + back.p[4].y);
            state.Use(font);
          } else {
            for (int x = 0; x < w; x += box.wb + 1) out(x + box.p[4].x, y + box.p[4].y);
          }
        }
      } else {
        const POINT at =
            preview::BoxPosition(static_cast<uint32_t>(Value(s, Setting::pdmCopyProtectPosi)), w, h, box.wb, box.hb);
        out(at.x + box.p[4].x, at.y + box.p[4].y);
      }
    }
    if (outline) {
      // Also runs when no text was measured, so an opened path is closed in each case.
      EndPath(surface.dc);
      StrokePath(surface.dc);
    }
    // Frees both fonts from the DC before they are deleted; state restores the original font when
    // the block ends.
    SelectObject(surface.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    if (turnedFont) DeleteObject(turnedFont);
  }
  // Always combined as opaque, so the colour covers the page picture instead of mixing with it.
  surface.Combine(t.dc, true);
  BitBlt(composition, t.left, t.top, w, h, t.dc, 0, 0, SRCCOPY);
  return 1;
}

}  // namespace hlcs::ui
