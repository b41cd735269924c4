// STATIC: labels, icons and bitmaps; transparent to the mouse unless SS_NOTIFY.
#include "user/controls/control.h"

namespace hlcs::user {
namespace {

struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

UINT Type(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<StaticState>(hwnd);
  if (!s) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      // A resource ordinal as title names the icon or bitmap of the creating module.
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] == 0xFFFF) {
        LPCWSTR id = MAKEINTRESOURCEW(cs->lpszName[1]);
        if (Type(hwnd) == SS_ICON) {
          s->image = LoadIconW(cs->hInstance, id);
          s->imageType = IMAGE_ICON;
        } else if (Type(hwnd) == SS_BITMAP) {
          s->image = LoadBitmapW(cs->hInstance, id);
          s->imageType = IMAGE_BITMAP;
        }
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_NCHITTEST:
      return (StyleOf(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
      s->imageType = msg == STM_SETICON ? IMAGE_ICON : UINT(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      return s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_GETICON:
      return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case WM_SETTEXT: {
      if (Type(hwnd) == SS_ICON || Type(hwnd) == SS_BITMAP) return TRUE;
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintControl(hwnd, WM_CTLCOLORSTATIC, [&](HDC dc) {
        if (Type(hwnd) == SS_OWNERDRAW) SendDrawItem(hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, 0, dc, ClientRectOf(hwnd), 0);
        // TODO: draw the text, icon or bitmap through the DC API.
      });
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
