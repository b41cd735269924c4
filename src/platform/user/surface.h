// Window surfaces: one 32-bit surface per top-level window, the DCs windows draw on it with, and pictures of windows.
#pragma once

#include <string>
#include <vector>

#include "user/user_internal.h"

namespace hlcs::user {

// The part of a window a DC draws on: its client area, or the whole window with the frame.
enum class DcArea { Client, Window };

// OpenWindowDc - a DC over the surface of the window's top-level window: logical (0, 0) at the
// top-left of the area, clipped to what of the area is visible (inside every parent's client
// area, without the children of a WS_CLIPCHILDREN window nor the siblings above a
// WS_CLIPSIBLINGS one; nothing for a hidden window), and to `limit` when given (rectangles in the
// area's coordinates). The desktop (or null) gives a DC over the screen. Null for an unknown window.
HDC OpenWindowDc(HWND hwnd, DcArea area, const RectSet* limit);
// A DC over the top-level window's surface for drawing outside a window's own area (a dropped
// list): origin and clip are the rectangle `screen`, within the top-level window.
HDC OpenOverlayDc(HWND top, const RECT& screen);
// Ends a DC of OpenWindowDc or OpenOverlayDc; false when hdc is not one.
bool CloseWindowDc(HDC hdc);
// The window a DC of OpenWindowDc draws for, or null.
HWND WindowOfDc(HDC hdc);
// Forgets the surface of a top-level window that goes away or becomes a child.
void DropSurface(HWND top);

// The window's rectangle (frame included) as drawn on its top-level window's surface, after the
// pending paints of that window's tree: rows top first, pixels 0x00RRGGBB. False for an unknown
// window or one of no size.
bool WindowPixels(HWND hwnd, std::vector<uint32_t>& pixels, SIZE& size);
// Writes WindowPixels as a PNG file (a host path); false when it cannot.
bool WriteWindowPng(HWND hwnd, const std::string& file);

// RAII for a window DC.
class WindowDc {
 public:
  WindowDc(HWND hwnd, DcArea area = DcArea::Client, const RectSet* limit = nullptr)
      : dc_(OpenWindowDc(hwnd, area, limit)) {}
  explicit WindowDc(HDC adopted) : dc_(adopted) {}
  ~WindowDc() {
    if (dc_) CloseWindowDc(dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
};

}  // namespace hlcs::user
