// STATIC: labels, icons and bitmaps; transparent to the mouse unless SS_NOTIFY.
#include "user/controls/control.h"
#include "user/draw.h"

namespace hlcs::user {
namespace {

// The image handle and its type change together, because the type decides how the handle is
// measured and drawn. A replaced image goes back to the sender of the message instead of being
// destroyed.
struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

UINT Type(HWND hwnd) { return StyleOf(hwnd) & SS_TYPEMASK; }

// The size of the image a static shows, or false.
bool ImageSize(const StaticState& s, SIZE& size) {
  if (!s.image) return false;
  if (s.imageType == IMAGE_BITMAP) return BitmapSize(s.image, size);
  // Whatever is not a bitmap counts as having the system icon size, whatever its own dimensions.
  size = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  return true;
}

// An icon or bitmap static takes the size of its image, unless it centres the image or sizes
// the image to the control.
void FitToImage(HWND hwnd, const StaticState& s) {
  SIZE size;
  if ((StyleOf(hwnd) & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) || !ImageSize(s, size)) return;
  RECT now;
  GetWindowRect(hwnd, &now);
  // The image has to fill the client area, so the borders are added to get the window size: a 32
  // by 32 icon with insets of 1 on each side needs 34 by 34.
  RECT in = NonClientInsets(StyleOf(hwnd), DWORD(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  int cx = size.cx + in.left + in.right, cy = size.cy + in.top + in.bottom;
  // Resizing is skipped when the size already fits, which spares the window needless size
  // messages.
  if (now.right - now.left != cx || now.bottom - now.top != cy)
    SetWindowPos(hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawImage(HWND hwnd, const StaticState& s, HDC dc, const RECT& rc) {
  SIZE size;
  if (!ImageSize(s, size)) return;
  const bool centre = (StyleOf(hwnd) & SS_CENTERIMAGE) != 0, stretch = (StyleOf(hwnd) & SS_REALSIZECONTROL) != 0;
  RECT at = stretch ? rc : RECT{rc.left, rc.top, rc.left + size.cx, rc.top + size.cy};
  // The offset goes negative for an image larger than the control, so it is cropped evenly: a
  // 32-pixel image in a width of 20 starts at -6. Stretching wins when both styles are set.
  if (centre && !stretch) OffsetRect(&at, (rc.right - rc.left - size.cx) / 2, (rc.bottom - rc.top - size.cy) / 2);
  if (s.imageType != IMAGE_BITMAP) {
    DrawIconEx(dc, at.left, at.top, static_cast<HICON>(s.image), at.right - at.left, at.bottom - at.top, 0, nullptr, DI_NORMAL);
    return;
  }
  DrawBitmap(dc, s.image, at);
}

// The DrawText format of a text static's style.
UINT TextFormat(DWORD style) {
  UINT type = style & SS_TYPEMASK;
  UINT f = DT_EXPANDTABS | (type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT);
  // The line mode is chosen once: the no-wrap types come first, then SS_CENTERIMAGE, which needs a
  // single line because DT_VCENTER works only with DT_SINGLELINE. Other text wraps at words.
  if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) f |= DT_SINGLELINE;
  else if (style & SS_CENTERIMAGE) f |= DT_SINGLELINE | DT_VCENTER;
  else f |= DT_WORDBREAK;
  if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
  if (style & SS_EDITCONTROL) f |= DT_EDITCONTROL;
  // The ellipsis styles are values of a two-bit field, not separate flags: SS_WORDELLIPSIS has
  // both bits set and doubles as the mask. Testing single bits would mistake it for the other two.
  switch (style & SS_WORDELLIPSIS) {
    case SS_ENDELLIPSIS: f |= DT_END_ELLIPSIS | DT_SINGLELINE; break;
    case SS_PATHELLIPSIS: f |= DT_PATH_ELLIPSIS | DT_SINGLELINE; break;
    case SS_WORDELLIPSIS: f |= DT_WORD_ELLIPSIS | DT_SINGLELINE; break;
    default: break;
  }
  return f;
}

void Paint(HWND hwnd, const StaticState& s) {
  PaintControl(hwnd, WM_CTLCOLORSTATIC, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    const DWORD style = StyleOf(hwnd);
    switch (Type(hwnd)) {
      // The parent draws the whole item; no background is filled for it first.
      case SS_OWNERDRAW: SendDrawItem(hwnd, ODT_STATIC, 0, ODA_DRAWENTIRE, 0, dc, rc, 0); break;
      case SS_ICON:
      case SS_BITMAP:
        // The image may be smaller than the control or partly transparent, so the background goes
        // down first.
        FillRect(dc, &rc, brush);
        DrawImage(hwnd, s, dc, rc);
        break;
      case SS_BLACKRECT: FillSys(dc, rc, COLOR_3DDKSHADOW); break;
      case SS_GRAYRECT: FillSys(dc, rc, COLOR_3DSHADOW); break;
      case SS_WHITERECT: FillSys(dc, rc, COLOR_3DHILIGHT); break;
      case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
      case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW)); break;
      case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DHILIGHT)); break;
      case SS_ETCHEDHORZ: DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP); break;
      case SS_ETCHEDVERT: DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT); break;
      case SS_ETCHEDFRAME: DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT); break;
      // These types draw no content of their own, though a sunken edge can still follow.
      case SS_USERITEM:
      case SS_ENHMETAFILE: break;
      default: {
        // Text on the parent's brush, in the colours its WM_CTLCOLORSTATIC answer set.
        if (Type(hwnd) != SS_SIMPLE) FillRect(dc, &rc, brush);
        std::u16string text = WindowTextOf(hwnd);
        if (IsWindowEnabled(hwnd)) {
          DrawTextW(dc, text.c_str(), int(text.size()), &rc, TextFormat(style));
        } else {
          // Set after the parent has chosen its colours, so disabled text is grey whatever the
          // parent answered.
          SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
          DrawTextW(dc, text.c_str(), int(text.size()), &rc, TextFormat(style));
        }
        break;
      }
    }
    // Drawn last so that the fills above do not cover it.
    if (style & SS_SUNKEN) DrawEdge(dc, &rc, BDR_SUNKENOUTER, BF_RECT);
  });
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<StaticState>(hwnd);
  if (!s) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      // A resource ordinal as title names the icon or bitmap of the creating module.
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // An ordinal title is the unit 0xFFFF followed by the number. IS_INTRESOURCE is checked
      // first because a small integer passed as the name is not a pointer and must not be read
      // through.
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
    // The image named by the title was loaded at WM_NCCREATE, so its size is known by now.
    case WM_CREATE:
      if (Type(hwnd) == SS_ICON || Type(hwnd) == SS_BITMAP) FitToImage(hwnd, *s);
      return 0;
    case WM_NCHITTEST:
      // HTTRANSPARENT passes the mouse on to the window beneath, so a label does not block clicks
      // meant for what it lies on.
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
      // STM_SETICON carries the handle in wParam; STM_SETIMAGE has the type in wParam and the
      // handle in lParam.
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
      s->imageType = msg == STM_SETICON ? IMAGE_ICON : UINT(wParam);
      if (Type(hwnd) == SS_ICON || Type(hwnd) == SS_BITMAP) FitToImage(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
      // Asking for a type other than the one held gives 0, so a caller does not get an icon handle
      // as a bitmap.
      return s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_GETICON:
      return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case WM_SETTEXT: {
      // Image statics show no text; the call reports success but leaves the title unchanged and
      // does not repaint.
      if (Type(hwnd) == SS_ICON || Type(hwnd) == SS_BITMAP) return TRUE;
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ERASEBKGND:
      // Reports the background as handled, so no separate erase comes before Paint and flickers.
      return 1;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
