// DefWindowProcW: what a window does with the messages its own procedure leaves alone.
#include "user/nonclient.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

constexpr WPARAM kScClose = 0xF060;

// The part of a window's frame a screen point lies in.
LRESULT FrameHit(HWND hwnd, POINT pt) {
  RECT win = WindowScreenRect(hwnd), client = ClientScreenRect(hwnd);
  if (!PtInRect(&win, pt)) return HTNOWHERE;
  if (PtInRect(&client, pt)) return HTCLIENT;
  DWORD style = DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE));
  // A scroll bar lies outside the client area but level with it. The corner where two bars meet
  // matches neither test and falls through to HTBORDER.
  if ((style & WS_VSCROLL) && pt.x >= client.right && pt.y >= client.top && pt.y < client.bottom) return HTVSCROLL;
  if ((style & WS_HSCROLL) && pt.y >= client.bottom && pt.x >= client.left && pt.x < client.right) return HTHSCROLL;
  // WS_CAPTION is made of two style bits, so both have to be compared; a window with only a border
  // has one of them. The topmost strip, as high as the dialog frame, still counts as border.
  if ((style & WS_CAPTION) == WS_CAPTION && pt.y < client.top && pt.y >= win.top + GetSystemMetrics(SM_CYDLGFRAME))
    return HTCAPTION;
  return HTBORDER;
}

// A click on a window's own scroll bar: the line, page or end step it stands for.
void ScrollBarClick(HWND hwnd, LRESULT hit, POINT pt) {
  RECT client = ClientScreenRect(hwnd);
  bool vert = hit == HTVSCROLL;
  int arrow = GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL);
  int from = vert ? client.top : client.left, to = vert ? client.bottom : client.right, at = vert ? pt.y : pt.x;
  // The thumb plays no part: between the arrows, the half that was clicked decides the direction.
  // For a bar from 100 to 300 with arrows of 17, 110 is a line up, 150 a page up, 250 a page down
  // and 290 a line down. The horizontal codes have the same values as these.
  WPARAM code = at < from + arrow ? SB_LINEUP : at >= to - arrow ? SB_LINEDOWN : at < (from + to) / 2 ? SB_PAGEUP : SB_PAGEDOWN;
  UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
  // An lParam of 0 marks the window's own scroll bar, where a control would pass its handle.
  Send(hwnd, msg, code, 0);
  Send(hwnd, msg, SB_ENDSCROLL, 0);
}

// The colours a control draws with unless its parent chooses: they go into the DC, the brush is the answer.
HBRUSH DefaultCtlColor(UINT msg, HDC dc) {
  switch (msg) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return GetSysColorBrush(COLOR_WINDOW);
    case WM_CTLCOLORSCROLLBAR:
      SetTextColor(dc, GetSysColor(COLOR_3DFACE));
      SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
      return GetSysColorBrush(COLOR_SCROLLBAR);
    default:
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return GetSysColorBrush(COLOR_3DFACE);
  }
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  const bool child = (w->style & WS_CHILD) != 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // A name can also be a resource id, either as a small integer in place of a pointer or as
      // text starting with 0xFFFF; neither is stored as the window's text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF) {
        Guard g(S().mu);
        w->text = cs->lpszName;
      }
      // FALSE here would make the window's creation fail.
      return TRUE;
    }
    case WM_SETTEXT: {
      Guard g(S().mu);
      w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->frameDirty = true;  // the caption shows the text
      return TRUE;
    }
    case WM_GETTEXT: {
      Guard g(S().mu);
      return CopyOut(w->text, reinterpret_cast<LPWSTR>(lParam), int(wParam));
    }
    case WM_GETTEXTLENGTH: {
      Guard g(S().mu);
      return LRESULT(w->text.size());
    }
    case WM_NCHITTEST:
      return FrameHit(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETCURSOR: {
      // The parent is asked first and can settle the cursor by answering TRUE. If it passes the
      // message on to this procedure, the question climbs to its own parent in the same way.
      if (child && Send(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // Hit codes can be negative, HTERROR among them, so the low word has to be read as signed.
      short hit = short(LOWORD(lParam));
      if (hit == HTCLIENT && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      if (hit == HTERROR && HIWORD(lParam) >= WM_LBUTTONDOWN) MessageBeep(0);
      if (hit != HTCLIENT) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_MOUSEACTIVATE:
      if (child) {
        LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        // Zero means that the parent made no choice, and the window then activates as usual.
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE: {
      bool redraw;
      {
        Guard g(S().mu);
        // The frame is marked for redrawing only if the active state really changes, so a repeated
        // message costs no repaint.
        redraw = w->frameActive != (wParam != 0);
        w->frameActive = wParam != 0;
        if (redraw) w->frameDirty = true;
      }
      return TRUE;
    }
    case WM_NCPAINT:
      PaintFrame(hwnd);
      return 0;
    case WM_SETICON: {
      Guard g(S().mu);
      // Any value but ICON_SMALL means the big icon. The previous handle goes back to the caller
      // and is not destroyed here.
      HICON& slot = wParam == ICON_SMALL ? w->iconSmall : w->iconBig;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->frameDirty = true;
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Guard g(S().mu);
      return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? w->iconSmall : w->iconBig);
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are reserved for the system and must be masked off: 0xF063 still counts
      // as a close. Sending WM_CLOSE instead of destroying the window lets its own procedure
      // refuse.
      if ((wParam & 0xFFF0) == kScClose) Send(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls->background;
      // Zero tells the caller that the background has not been erased.
      if (!brush) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair marks the window as painted; without it WM_PAINT would keep
      // coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(DefaultCtlColor(msg, reinterpret_cast<HDC>(wParam)));
    // WM_MOVE and WM_SIZE are born here, so a window procedure that handles this message without
    // passing it on gets neither. WM_MOVE carries the client area's origin, not the frame's: a
    // window at 100 whose client area starts 4 further in reports 104.
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!wp) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      if (!(wp->flags & SWP_NOMOVE)) {
        Guard g(S().mu);
        POINT p{w->rect.left + w->client.left, w->rect.top + w->client.top};
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(Word16(p.x), Word16(p.y)));
      }
      if (!(wp->flags & SWP_NOSIZE)) Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The click comes in client coordinates, while WM_CONTEXTMENU carries screen coordinates.
      ClientToScreen(hwnd, &pt);
      Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(Word16(pt.x), Word16(pt.y)));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Each child hands the request to its parent, so it climbs until some window handles it or a
      // top-level window ends it.
      if (child) return Send(w->parent, msg, wParam, lParam);
      return 0;
    case WM_NCLBUTTONDOWN:
      // wParam is the hit code that WM_NCHITTEST gave for the point; clicks on the other frame
      // parts have no effect here.
      if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        ScrollBarClick(hwnd, LRESULT(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_CANCELMODE:
      // Capture held by another window is left alone.
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_NOTIFYFORMAT:
      return 2;  // NFR_UNICODE
    default:
      return 0;
  }
}
