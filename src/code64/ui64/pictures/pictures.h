// Pictures of the pages: loading them from the two resource libraries or a DIB file, placing them by the picture
// table, drawing them with a transparent background (layered, colour-adjusted) and the off-screen buffer that
// shows a stack of pictures in one step.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;
struct PictureState;

// Placement and drawing flags: the caller's OR the picture-table row's.
constexpr uint32_t kPicCompose = 0x0001;     // compose against what the destination holds
constexpr uint32_t kPicScaled = 0x0002;      // the whole picture, colour-adjusted; the rectangle takes its size
constexpr uint32_t kPicOpaque = 0x0004;      // SRCCOPY, no mask
constexpr uint32_t kPicCentreX = 0x0010;     // x anchored at the middle of the rectangle
constexpr uint32_t kPicRightX = 0x0020;      // x anchored at the right edge
constexpr uint32_t kPicMiddleY = 0x0040;     // y anchored at the middle
constexpr uint32_t kPicBottomY = 0x0080;     // y anchored at the bottom edge
constexpr uint32_t kPicCentred = kPicCentreX | kPicMiddleY;
constexpr uint32_t kPicLayerAnd = 0x1000;    // the layer is combined with AND
constexpr uint32_t kPicSrcAnd = 0x2000;      // final raster operation SRCAND
constexpr uint32_t kPicMergePaint = 0x4000;  // final raster operation MERGEPAINT

// A picture: an id below 0x10000 (a resource), the text of a DIB file's path ("C:..."), the name of a bitmap of
// the common library, or null for the picture handed over with HandOverPicture.
using PictureRef = const char16_t*;
inline PictureRef PictureId(uint16_t id) { return reinterpret_cast<PictureRef>(static_cast<uintptr_t>(id)); }

// A row of the picture table.
struct PictureRow {
  uint16_t id;
  uint16_t layer;  // a picture drawn first, 0 none
  int16_t x, y;
  uint32_t flags;
  int16_t width, height;  // the hit rectangle {x, y, x + width, y + height}
  int16_t kind;           // 3: the row's background is the drawing background
  uint32_t background;
};
// FindPictureRow - the first row of the picture table for an id, or none.
const PictureRow* FindPictureRow(uint16_t id);
// PictureRowIndex - the row's place in the picture table counted from 1, 0 when the id has none.
uint64_t PictureRowIndex(uint16_t id);

// The largest DIB file picture: 4096 x 4096 pixels of 32 bits.
constexpr uint64_t kMaxDibFileBytes = uint64_t(64) << 20;

// LoadCommonResourceDll - the session's common resource library, loaded on first use; none when it is missing.
HMODULE LoadCommonResourceDll(SettingsSession* s);
// LoadPictureBitmap - the bitmap of a picture id from the library its id range names, or none.
HBITMAP LoadPictureBitmap(SettingsSession* s, uint16_t id);
// LoadPictureResource - the packed DIB of a picture id (its bytes in *size), or none.
const uint8_t* LoadPictureResource(SettingsSession* s, uint16_t id, uint32_t* size);
// LoadCommonBitmapByName - a bitmap of the common library by name, or none.
HBITMAP LoadCommonBitmapByName(SettingsSession* s, const char16_t* name);
// LoadDibFile - a bitmap of a DIB file (a 40-byte header; 1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed, with
// bit fields, or 8 and 4 run-length encoded), its size in *width and *height; none for any other file or one that
// does not hold its pixels.
HBITMAP LoadDibFile(const char16_t* path, int* width, int* height);

// DrawIconAt / DrawIconInWindow - an icon of the language resource library at a point of a DC / a window.
void DrawIconAt(SettingsSession* s, HDC dc, int x, int y, uint16_t id);
void DrawIconInWindow(SettingsSession* s, HWND window, uint16_t id);

// GetPaintDC - the off-screen DC while a picture buffer is pending and made, else a DC of the window clipped to
// its client area (the DC being painted when there is no window). ReleasePaintDC gives back what GetPaintDC gave.
HDC GetPaintDC(SettingsSession* s, HWND window);
void ReleasePaintDC(SettingsSession* s, HWND window, HDC dc);

// DrawPicture - a picture of the table into a window (its client area) or, without one, into a rectangle of the DC
// being painted, centred there; noTheme 1 keeps the tab theme from the background.
void DrawPicture(SettingsSession* s, UiPage* page, UiControl* c, HWND window, const RECT* rect, PictureRef picture,
                 uint32_t flags, int noTheme);
// ComposePicture - a picture into a rectangle of a DC with its top-left (before the anchor flags) at (x, y) of the
// rectangle.
void ComposePicture(SettingsSession* s, UiPage* page, UiControl* c, HDC dc, const RECT& rect, int x, int y,
                    PictureRef picture, uint32_t flags, int noTheme);
// ComposeAdjustedPicture - a resource picture over the destination, its colours adjusted with kPicScaled.
void ComposeAdjustedPicture(SettingsSession* s, HDC dc, const RECT& rect, int x, int y, uint16_t id, uint32_t flags);
// FreePictureBuffer - deletes the off-screen buffer and ends it (a session's end frees it too).
void FreePictureBuffer(PictureState& st);
// ResetPictureState - starts the off-screen buffer: every draw until StretchBitmapToControl goes into it.
void ResetPictureState(SettingsSession* s);
// StretchBitmapToControl - shows the pending buffer in a rectangle (or the window's client area) and ends it.
void StretchBitmapToControl(SettingsSession* s, HWND window, const RECT* rect);
// HandOverPicture - a bitmap the next draw of picture null takes (and deletes).
void HandOverPicture(SettingsSession* s, HBITMAP bitmap);
// SetPictureBackground - the colour behind the transparent pixels; answers the one it replaces.
COLORREF SetPictureBackground(SettingsSession* s, COLORREF colour);
// GetPictureBackground - the colour behind the transparent pixels now (the button face until one is set).
COLORREF GetPictureBackground(SettingsSession* s);
// SetPictureAdjustments - the six colour adjustments (setting codes + 50) and the request of an adjusted redraw.
void SetPictureAdjustments(SettingsSession* s, const uint8_t values[6], int redraw);
// AdjustPictureColour - a colour after the session's adjustments (grey: a monochrome machine).
COLORREF AdjustPictureColour(SettingsSession* s, COLORREF colour, int grey);
// PrepareDisplayPalette - without a DC the palette mode (1 palette display); in palette mode sets an entry
// (index >= 0) or selects and realises the display palette (index < 0), answering the previous palette.
HPALETTE PrepareDisplayPalette(HDC dc, int index, COLORREF colour);
int IsPaletteDisplay();
// ForgetDisplayPalette - the palette mode detected again at the next ask, and the palette emptied, as a new load of
// the library has them: a process that runs several tests on machines of their own.
void ForgetDisplayPalette();
// GetCommonControlsVersion - major * 100 + minor of the common controls, 0 when they are not there.
int GetCommonControlsVersion();

}  // namespace hlcs::ui
