// The frames of windows: borders, edges, captions with their buttons, and a window's own scroll bars.
#pragma once

#include "user/user_internal.h"

namespace hlcs::user {

// Draws the window's non-client area as the classic look does (what DefWindowProcW does for WM_NCPAINT).
void PaintFrame(HWND hwnd);

}  // namespace hlcs::user
