// The user-interface drawing helpers: 3-D edges, frame controls (buttons, arrows, caption boxes), focus and frame rectangles.
#include "user/draw.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace hlcs::user {
namespace {

// The system colours of an edge's lines: top-left and bottom-right of the outer and inner line
// (-1: no line).
struct EdgeColors {
  // Zero is itself a valid system colour index, so a missing line is marked by -1. ColorsOf sets
  // the two colours of a line as a pair, which is why EdgeLine tests the top-left one alone.
  int outerTL = -1, outerBR = -1, innerTL = -1, innerBR = -1;
};

// Turns the border bits into system colour indexes for EdgeLine and DiagonalEdge. The outer and
// the inner line are chosen independently, so an edge may have one, both or neither; when raised
// and sunken are both asked for the same line, raised wins.
EdgeColors ColorsOf(UINT edge, UINT flags) {
  EdgeColors c;
  const bool soft = (flags & BF_SOFT) != 0;
  if (edge & BDR_RAISEDOUTER) c.outerTL = soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, c.outerBR = COLOR_3DDKSHADOW;
  else if (edge & BDR_SUNKENOUTER) c.outerTL = soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, c.outerBR = COLOR_3DHILIGHT;
  if (edge & BDR_RAISEDINNER) c.innerTL = soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, c.innerBR = COLOR_3DSHADOW;
  else if (edge & BDR_SUNKENINNER) c.innerTL = soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, c.innerBR = COLOR_3DLIGHT;
  // Mono and flat replace the light and dark pair with one colour for all sides, mono winning when
  // both are set. The tests for >= 0 matter: without them a line the edge does not have would
  // appear.
  if (flags & (BF_MONO | BF_FLAT)) {
    int outer = (flags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_3DSHADOW;
    int inner = (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE;
    if (c.outerTL >= 0) c.outerTL = c.outerBR = outer;
    if (c.innerTL >= 0) c.innerTL = c.innerBR = inner;
  }
  return c;
}

// One line of an edge along the sides the flags name; the rectangle shrinks by it.
void EdgeLine(HDC dc, RECT& r, int tl, int br, UINT flags) {
  // Without a line the rectangle must not shrink either, so that an edge with a single line takes
  // one pixel from each side and not two.
  if (tl < 0) return;
  // The bottom and right lines own the corners they share with the top and left ones. With r =
  // {0,0,10,10} and all sides, the top line covers x 0 to 8 and the right line takes x 9 for its
  // whole height. Where no right side is drawn, the top line runs to the end.
  if (flags & BF_TOP) FillSys(dc, RECT{r.left, r.top, r.right - ((flags & BF_RIGHT) ? 1 : 0), r.top + 1}, tl);
  if (flags & BF_LEFT) FillSys(dc, RECT{r.left, r.top, r.left + 1, r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)}, tl);
  if (flags & BF_BOTTOM) FillSys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  if (flags & BF_RIGHT) FillSys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
  // Shrinks only after all four fills, since each fill takes its coordinates from the unshrunk
  // rectangle. The next EdgeLine call then draws just inside this one: {0,0,10,10} becomes
  // {1,1,9,9}.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// A diagonal edge: a line from corner to corner in the outer colour, the inner one beside it.
BOOL DiagonalEdge(HDC dc, RECT& r, const EdgeColors& c, UINT flags) {
  POINT from{r.left, r.bottom - 1}, to{r.right - 1, r.top};  // the end named by the flags
  // Each of these constants holds the diagonal bit plus two side bits, so they overlap, and a
  // plain non-zero test would match nearly any diagonal. Comparing with the full constant is
  // needed. When no test matches, the line goes from bottom left to top right.
  if ((flags & BF_DIAGONAL_ENDBOTTOMRIGHT) == BF_DIAGONAL_ENDBOTTOMRIGHT) from = {r.left, r.top}, to = {r.right - 1, r.bottom - 1};
  else if ((flags & BF_DIAGONAL_ENDTOPLEFT) == BF_DIAGONAL_ENDTOPLEFT) from = {r.right - 1, r.bottom - 1}, to = {r.left, r.top};
  else if ((flags & BF_DIAGONAL_ENDBOTTOMLEFT) == BF_DIAGONAL_ENDBOTTOMLEFT) from = {r.right - 1, r.top}, to = {r.left, r.bottom - 1};
  SavedDc keep(dc);
  auto line = [&](int color, int shift) {
    if (color < 0) return;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, from.x + shift, from.y, nullptr);
    LineTo(dc, to.x + shift, to.y);
    // The pen has to leave the DC before it is deleted, as GDI does not delete a selected object
    // properly.
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  // A diagonal has no lit and shaded side, so just the bottom-right colour of each pair is used;
  // the inner line lies one pixel to the right.
  line(c.outerBR, 0);
  line(c.innerBR, 1);
  return TRUE;
}

// The pixels of a classic check mark in a box of `side` pixels: columns of three pixels rising
// from the lower left, scaled to the box.
void CheckMark(HDC dc, const RECT& box, COLORREF color) {
  // The top row of each of the seven columns on a 7 by 7 grid. The lowest column starts at 4 and
  // is three cells high, which fills the grid exactly.
  static const int kRise[7] = {2, 3, 4, 3, 2, 1, 0};
  int side = std::min(box.right - box.left, box.bottom - box.top);
  // A 13-pixel check box leaves a 9-pixel field inside its two-pixel edge, giving scale 1 and a
  // 7-pixel mark with a pixel free around it. A 20-pixel field gives scale 2 and a 14-pixel mark,
  // 3 pixels in.
  int scale = std::max(1, side / 9);
  int left = box.left + (box.right - box.left - 7 * scale) / 2, top = box.top + (box.bottom - box.top - 7 * scale) / 2;
  for (int i = 0; i < 7; ++i)
    FillColor(dc, RECT{left + i * scale, top + kRise[i] * scale, left + (i + 1) * scale, top + (kRise[i] + 3) * scale}, color);
}

// A classic radio button in a square: two half-lit rings, the field and (checked) the dot.
void RadioButton(HDC dc, const RECT& box, UINT state) {
  int side = std::min(box.right - box.left, box.bottom - box.top);
  if (side <= 0) return;
  // The rings thicken with the size but never fall below a pixel. For side 13 the radius is 6.5
  // and a ring about 1.08, so the outer ring begins at distance 5.42, the inner one at 4.33, and
  // the dot ends at 2.17.
  double c = side / 2.0, outer = side / 2.0, ring = std::max(1.0, side / 12.0);
  const bool mask = (state & 0xFF) == DFCS_BUTTONRADIOMASK;
  COLORREF field = GetSysColor((state & (DFCS_PUSHED | DFCS_INACTIVE)) ? COLOR_3DFACE : COLOR_WINDOW);
  COLORREF dot = GetSysColor((state & DFCS_INACTIVE) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Distances are measured from pixel centres, hence the 0.5, which keeps the circle
      // symmetrical for odd and even sides. Pixels outside the circle are left as they were, so
      // the background shows at the corners.
      double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
      if (d >= outer) continue;
      bool upperLeft = dx + dy < 0;
      COLORREF px;
      // The order of these tests matters: each one assumes the rings further out have been ruled
      // out. A mask is a solid black disc, so it is decided before any ring or state.
      if (mask) px = 0;
      else if (d >= outer - ring) px = GetSysColor(upperLeft ? COLOR_3DSHADOW : COLOR_3DHILIGHT);
      else if (d >= outer - 2 * ring) px = GetSysColor(upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
      else if ((state & DFCS_CHECKED) && d < outer / 3) px = dot;
      else px = field;
      SetPixel(dc, box.left + x, box.top + y, px);
    }
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right), centred in r: rows
// one pixel wider on each side from the tip.
void Arrow(HDC dc, const RECT& r, int dir, COLORREF color) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // The size is the number of rows from tip to base, about a quarter of the shorter side. In a 12
  // by 12 rectangle it is 3: an up arrow has rows 1, 3 and 5 pixels wide at y 5, 6 and 7, centred
  // on x 6.
  int size = std::max(1, (std::min(w, h) + 3) / 4);
  int cx = r.left + w / 2, cy = r.top + h / 2;
  int start = (dir <= 1 ? cy : cx) - size / 2;
  for (int k = 0; k < size; ++k) {
    // k counts from the tip. Up and left arrows have the tip at the low coordinate; down and right
    // ones place the rows in reverse, so the tip lands at the high end.
    int pos = start + ((dir == 0 || dir == 2) ? k : size - 1 - k);
    FillColor(dc, dir <= 1 ? RECT{cx - k, pos, cx + k + 1, pos + 1} : RECT{pos, cy - k, pos + 1, cy + k + 1}, color);
  }
}

// A glyph drawn twice for an inactive control: highlight below right, then shadow.
template <class F>
void Glyph(HDC dc, const RECT& r, bool inactive, F draw) {
  if (!inactive) {
    draw(r, GetSysColor(COLOR_BTNTEXT));
    return;
  }
  // The highlight goes first so that the shadow copy covers it where they overlap, leaving just a
  // light rim at the lower right.
  RECT below = r;
  OffsetRect(&below, 1, 1);
  draw(below, GetSysColor(COLOR_3DHILIGHT));
  draw(r, GetSysColor(COLOR_3DSHADOW));
}

// The frame of a push-like part: raised, or pushed (flat in the shadow colour), filled with the face.
void ButtonFace(HDC dc, RECT& r, UINT state) {
  // Flat takes precedence over mono, and the soft colours are used when neither is set.
  UINT look = (state & DFCS_FLAT) ? BF_FLAT : (state & DFCS_MONO) ? BF_MONO : BF_SOFT;
  // DrawEdge both fills the face and, through BF_ADJUST, narrows r to the area inside the two edge
  // lines. Callers place their glyph in that r.
  if (state & (DFCS_PUSHED | DFCS_CHECKED)) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST | look);
  else DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST | look);
  // The content of a pressed or checked part moves one pixel down and right, which is what makes
  // it seem to sink. A raised {0,0,20,20} leaves {2,2,18,18}, a pushed one {3,3,19,19}.
  if (state & (DFCS_PUSHED | DFCS_CHECKED)) OffsetRect(&r, 1, 1);
}

// Draws the button kinds. The low byte of the state is the kind, the bits above it are the
// condition. A push button fills the whole rectangle; the others use a square at its left.
BOOL ButtonControl(HDC dc, RECT& r, UINT state) {
  UINT kind = state & 0xFF;
  if (kind == DFCS_BUTTONPUSH) {
    RECT inner = r;
    ButtonFace(dc, inner, state);
    // r is the copy that DrawFrameControl hands back to its caller, so it changes only on request.
    if (state & DFCS_ADJUSTRECT) r = inner;
    return TRUE;
  }
  int side = std::min(r.right - r.left, r.bottom - r.top);
  // The square sits at the left edge and is centred vertically: a rectangle 13 wide and 20 high
  // gives a 13-pixel box starting 3 rows down.
  RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side, r.top + (r.bottom - r.top - side) / 2 + side};
  if (kind == DFCS_BUTTONRADIO || kind == DFCS_BUTTONRADIOIMAGE || kind == DFCS_BUTTONRADIOMASK) {
    RadioButton(dc, box, state);
    return TRUE;
  }
  // Check boxes: a sunken square, the field, the mark.
  RECT field = box;
  UINT look = (state & DFCS_FLAT) ? BF_FLAT : (state & DFCS_MONO) ? BF_MONO : 0;
  // No BF_MIDDLE here, since the field's colour depends on the state and is filled separately
  // below. BF_ADJUST makes the field end up inside the edge lines.
  DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT | BF_ADJUST | look);
  // A checked three-state box stands for the undetermined state, so it gets the grey field and,
  // below, the grey mark, even when enabled.
  bool grey = (state & (DFCS_PUSHED | DFCS_INACTIVE)) || (kind == DFCS_BUTTON3STATE && (state & DFCS_CHECKED));
  FillSys(dc, field, grey ? COLOR_3DFACE : COLOR_WINDOW);
  if (state & DFCS_CHECKED)
    CheckMark(dc, field, GetSysColor((state & DFCS_INACTIVE) || kind == DFCS_BUTTON3STATE ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
  return TRUE;
}

BOOL ScrollControl(HDC dc, RECT& r, UINT state) {
  UINT kind = state & 0xFF;
  if (kind == DFCS_SCROLLSIZEGRIP) {
    FillSys(dc, r, COLOR_3DFACE);
    for (int i = 0; i < 3; ++i) {
      // Three diagonal ridges of 2, 6 and 10 pixels rise to the right edge from the bottom row,
      // each a shadow line with a highlight line one pixel to its right. The longest reaches 11
      // pixels in from the right.
      int k = 4 * i + 2;
      for (int j = 0; j < k; ++j) {
        SetPixel(dc, r.right - 1 - k + j, r.bottom - 1 - j, GetSysColor(COLOR_3DSHADOW));
        SetPixel(dc, r.right - k + j, r.bottom - 1 - j, GetSysColor(COLOR_3DHILIGHT));
      }
    }
    return TRUE;
  }
  RECT face = r;
  if (state & DFCS_PUSHED) {
    // A pressed scroll button gets a single flat frame in place of the sunken edge that ButtonFace
    // would draw. Both leave the content rectangle in face, already shifted for the pressed look.
    PressedFace(dc, face);
  } else {
    ButtonFace(dc, face, state & ~DFCS_PUSHED);
  }
  // Anything not named here, the combo-box button among them, gets the down arrow.
  int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
  Glyph(dc, face, (state & DFCS_INACTIVE) != 0, [&](const RECT& at, COLORREF c) { Arrow(dc, at, dir, c); });
  return TRUE;
}

// The glyphs of the caption buttons: a cross, a question mark, a bar, a window and two windows.
void CaptionGlyph(HDC dc, const RECT& r, UINT kind, COLORREF color) {
  // The glyph takes half the shorter side, centred, and at least 4 pixels so that the two-pixel
  // strokes stay distinguishable.
  int w = r.right - r.left, h = r.bottom - r.top, size = std::max(4, std::min(w, h) / 2);
  int left = r.left + (w - size) / 2, top = r.top + (h - size) / 2;
  switch (kind) {
    case DFCS_CAPTIONCLOSE:
      for (int i = 0; i < size; ++i) {
        // Each row holds one piece of both strokes, two pixels wide; one moves right and the other
        // left as i grows, so they cross halfway down.
        FillColor(dc, RECT{left + i, top + i, left + i + 2, top + i + 1}, color);
        FillColor(dc, RECT{left + size - i - 2, top + i, left + size - i, top + i + 1}, color);
      }
      break;
    case DFCS_CAPTIONMIN:
      FillColor(dc, RECT{left, top + size - 2, left + size, top + size}, color);
      break;
    case DFCS_CAPTIONMAX:
    case DFCS_CAPTIONRESTORE: {
      RECT box{left, top, left + size, top + size};
      // The bar two pixels high stands for the window's title bar; the one-pixel frame is drawn
      // around the same box.
      FillColor(dc, RECT{box.left, box.top, box.right, box.top + 2}, color);
      HBRUSH b = CreateSolidBrush(color);
      FrameRect(dc, &box, b);
      DeleteObject(b);
      break;
    }
    default: {  // the question mark: a hook and a dot
      // All pieces are multiples of s, a sixth of the size. For size 12, s is 2: the hook takes
      // rows 0 to 5, the stem rows 6 and 7, and the dot rows 10 and 11, with two empty rows
      // between.
      int s = std::max(1, size / 6);
      FillColor(dc, RECT{left + s, top, left + size - s, top + s}, color);
      FillColor(dc, RECT{left + size - 2 * s, top + s, left + size - s, top + size / 2}, color);
      FillColor(dc, RECT{left + size / 2 - s / 2, top + size / 2 - s, left + size - s, top + size / 2}, color);
      FillColor(dc, RECT{left + size / 2 - s / 2, top + size / 2, left + size / 2 + s, top + size - 2 * s}, color);
      FillColor(dc, RECT{left + size / 2 - s / 2, top + size - s, left + size / 2 + s, top + size}, color);
      break;
    }
  }
}

BOOL CaptionControl(HDC dc, RECT& r, UINT state) {
  RECT face = r;
  // ButtonFace moves face when the button is pushed, so the glyph drawn in it follows without code
  // of its own.
  ButtonFace(dc, face, state);
  Glyph(dc, face, (state & DFCS_INACTIVE) != 0, [&](const RECT& at, COLORREF c) { CaptionGlyph(dc, at, state & 0xFF, c); });
  return TRUE;
}

// Menu glyphs are black on white, to be used as masks.
BOOL MenuControl(HDC dc, RECT& r, UINT state) {
  FillColor(dc, r, RGB(255, 255, 255));
  switch (state & 0xFF) {
    case DFCS_MENUCHECK: CheckMark(dc, r, 0); break;
    case DFCS_MENUBULLET: {
      // The bullet is a centred square a third of the shorter side, 2 pixels at least: in a 16 by
      // 16 rectangle it is 5 pixels, starting at 5.
      int side = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 3);
      RECT dot{r.left + (r.right - r.left - side) / 2, r.top + (r.bottom - r.top - side) / 2, 0, 0};
      dot.right = dot.left + side;
      dot.bottom = dot.top + side;
      FillColor(dc, dot, 0);
      break;
    }
    default: Arrow(dc, r, 3, 0); break;
  }
  return TRUE;
}

// The focus rectangle's brush: every other pixel set, inverting those.
HBRUSH FocusBrush() {
  // Made once, on the first call, and kept for the life of the process, so callers must not delete
  // it. The language makes the initialization of a local static happen once even with several
  // threads.
  static HBRUSH brush = [] {
    const WORD rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    // Rows are WORDs because CreateBitmap expects each scan line padded to 16 bits, though the
    // pattern is 8 pixels wide.
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH b = CreatePatternBrush(bm);
    // The pattern brush keeps its own copy of the bits, so the bitmap can go at once.
    DeleteObject(bm);
    return b;
  }();
  return brush;
}

}  // namespace

// The brush belongs to the system and must not be deleted, unlike the one FillColor makes for each
// call.
void FillSys(HDC dc, const RECT& r, int colorIndex) { FillRect(dc, &r, GetSysColorBrush(colorIndex)); }

void FillColor(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void DrawItemRow(HDC dc, const std::u16string& text, const RECT& r, bool highlight, bool enabled, UINT extraFormat) {
  SavedDc keep(dc);
  SetBkMode(dc, TRANSPARENT);
  // Disabled is tested first, so a disabled row shows no highlight even when it is the selected
  // one. A row that is neither keeps the text colour the caller set in the DC, and its background
  // is left unpainted.
  if (!enabled) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  } else if (highlight) {
    FillSys(dc, r, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  RECT t{r.left + 2, r.top, r.right, r.bottom};
  DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | extraFormat);
}

void PressedFace(HDC dc, RECT& r) {
  FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
  InflateRect(&r, -1, -1);
  FillSys(dc, r, COLOR_3DFACE);
  // Moves the rectangle without changing its size: {0,0,10,10} is framed, filled as {1,1,9,9} and
  // returned as {2,2,10,10}.
  OffsetRect(&r, 1, 1);
}

bool BitmapSize(HANDLE bitmap, SIZE& size) {
  BITMAP bm{};
  // On false, size keeps its former value, so a caller has to check the result before using it.
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return false;
  size = SIZE{bm.bmWidth, bm.bmHeight};
  return true;
}

void DrawBitmap(HDC dc, HANDLE bitmap, const RECT& to) {
  SIZE size;
  if (!BitmapSize(bitmap, size)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, mem, 0, 0, size.cx, size.cy, SRCCOPY);
  // The bitmap must be out of the memory DC before the DC goes; it stays the caller's and can then
  // be selected elsewhere.
  SelectObject(mem, old);
  DeleteDC(mem);
}

HFONT FontOrSystem(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// The rectangle is a copy, so whatever DrawTextW writes to it, as with DT_CALCRECT, does not reach
// the caller. Enabled text takes the colour already set in the DC.
void DrawControlText(HDC dc, const std::u16string& text, RECT rect, UINT format, bool disabled) {
  SavedDc keep(dc);
  SetBkMode(dc, TRANSPARENT);
  if (disabled) {
    RECT below = rect;
    OffsetRect(&below, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    DrawTextW(dc, text.c_str(), int(text.size()), &below, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
  }
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, format);
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  // All drawing works on a copy, and the caller's rectangle changes only with BF_ADJUST at the
  // end. The outer line shrinks r, the inner one then falls inside it, and the fill covers what
  // remains: EDGE_RAISED on all sides of {0,0,20,20} leaves {2,2,18,18}. A diagonal edge returns
  // before that, with the rectangle unchanged.
  RECT r = *rect;
  EdgeColors c = ColorsOf(edge, flags);
  if (flags & BF_DIAGONAL) return DiagonalEdge(hdc, r, c, flags);
  EdgeLine(hdc, r, c.outerTL, c.outerBR, flags);
  EdgeLine(hdc, r, c.innerTL, c.innerBR, flags);
  if ((flags & BF_MIDDLE) && !RectEmpty(r)) FillSys(hdc, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// Hands a copy of the rectangle to the painter for the type. An unknown type draws nothing and
// fails. A painter reports an adjusted rectangle by changing its r, which is copied back only with
// DFCS_ADJUSTRECT.
HLCSAPI BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  if (!rect) return FALSE;
  RECT r = *rect;
  BOOL ok;
  switch (type) {
    case DFC_BUTTON: ok = ButtonControl(hdc, r, state); break;
    case DFC_SCROLL: ok = ScrollControl(hdc, r, state); break;
    case DFC_CAPTION: ok = CaptionControl(hdc, r, state); break;
    case DFC_MENU: ok = MenuControl(hdc, r, state); break;
    default: return FALSE;
  }
  if (ok && (state & DFCS_ADJUSTRECT)) *rect = r;
  return ok;
}

HLCSAPI BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect || RectEmpty(*rect)) return FALSE;
  SavedDc keep(hdc);
  // The one-bit pattern brush takes its colours from the DC's text and background colours. Under
  // PATINVERT black leaves a pixel alone and white inverts it, so drawing the same rectangle again
  // removes it.
  SetTextColor(hdc, RGB(0, 0, 0));
  SetBkColor(hdc, RGB(255, 255, 255));
  SelectObject(hdc, FocusBrush());
  const RECT& r = *rect;
  int w = r.right - r.left, h = r.bottom - r.top;
  BOOL ok = PatBlt(hdc, r.left, r.top, w, 1, PATINVERT);
  if (h > 1) ok &= PatBlt(hdc, r.left, r.bottom - 1, w, 1, PATINVERT);
  // Every border pixel must be inverted once only, since a second inversion would undo the first.
  // The vertical sides therefore skip the rows already drawn: {0,0,10,5} gets rows 0 and 4, then
  // columns 0 and 9 for y 1 to 3. One-pixel heights and widths draw no opposite side.
  if (h > 2) {
    ok &= PatBlt(hdc, r.left, r.top + 1, 1, h - 2, PATINVERT);
    if (w > 1) ok &= PatBlt(hdc, r.right - 1, r.top + 1, 1, h - 2, PATINVERT);
  }
  return ok;
}

HLCSAPI int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect || !brush) return FALSE;
  const RECT& r = *rect;
  // An empty rectangle counts as success with nothing drawn, while a null brush or rectangle
  // fails.
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // The sides overlap at the corners, which does no harm because the brush overwrites and does not
  // invert, unlike in DrawFocusRect.
  RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                   {r.left, r.bottom - 1, r.right, r.bottom},
                   {r.left, r.top, r.left + 1, r.bottom},
                   {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& s : sides)
    if (!FillRect(hdc, &s, brush)) return FALSE;
  return TRUE;
}

HLCSAPI BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  // DSTINVERT uses no brush, and a second call with the same rectangle restores the pixels.
  return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}
