// Small drawing helpers the window system's own painting shares: fills, saved DC state, text in a control's state.
#pragma once

#include <string>

#include "user/user_internal.h"

namespace hlcs::user {

// Fills a rectangle with a system colour, or with a colour.
void FillSys(HDC dc, const RECT& r, int colorIndex);
void FillColor(HDC dc, const RECT& r, COLORREF color);

// Restores the DC's state (objects, colours, clip) when it goes.
class SavedDc {
 public:
  explicit SavedDc(HDC dc) : dc_(dc), level_(SaveDC(dc)) {}
  ~SavedDc() {
    if (level_) RestoreDC(dc_, level_);
  }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC dc_;
  int level_;
};

// Draws text as DrawTextW does, transparent; a disabled one embossed (highlight below right,
// then shadow) as the classic controls show it.
void DrawControlText(HDC dc, const std::u16string& text, RECT rect, UINT format, bool disabled);

// One item of a list (list box, combo box, tree, list view): its text a little in from the left,
// vertically centred, on the highlight colour when highlighted, grey when disabled.
void DrawItemRow(HDC dc, const std::u16string& text, const RECT& r, bool highlight, bool enabled, UINT extraFormat = 0);

// The face of a pressed button: a shadow-coloured frame around the face, the content moved down
// and right by a pixel (r becomes the content's rectangle).
void PressedFace(HDC dc, RECT& r);

// A bitmap's size, and the whole bitmap drawn into a rectangle (stretched to it).
bool BitmapSize(HANDLE bitmap, SIZE& size);
void DrawBitmap(HDC dc, HANDLE bitmap, const RECT& to);

// The font a window draws with: the one WM_SETFONT gave it, else the system font.
HFONT FontOrSystem(HFONT font);

}  // namespace hlcs::user
