// The frames of windows: borders, edges, captions with their buttons, and a window's own scroll bars.
#include "user/nonclient.h"

#include <algorithm>

#include "user/controls/control.h"
#include "user/draw.h"
#include "user/surface.h"

namespace hlcs::user {
namespace {

// The caption's font: the dialog face, bold.
HFONT CaptionFont() {
  static HFONT font = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  return font;
}

struct FrameInfo {
  DWORD style = 0, exStyle = 0;
  RECT window{}, client{};  // window coordinates
  std::u16string text;
  bool active = false, enabled = true;
  HICON icon = nullptr;  // shown at the caption's left
  ScrollState h, v;
};

// A ring of a system colour `width` pixels wide inside r; r shrinks by it.
void Ring(HDC dc, RECT& r, int width, int color) {
  for (int i = 0; i < width; ++i) {
    FrameRect(dc, &r, GetSysColorBrush(color));
    InflateRect(&r, -1, -1);
  }
}

void Caption(HDC dc, RECT& r, const FrameInfo& f) {
  int height = GetSystemMetrics((f.exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  RECT bar{r.left, r.top, r.right, r.top + height - 1};
  FillSys(dc, RECT{r.left, bar.bottom, r.right, r.top + height}, COLOR_3DFACE);
  FillSys(dc, bar, f.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  RECT text{bar.left + 4, bar.top, bar.right - 4, bar.bottom};
  if (f.icon && (f.style & WS_SYSMENU)) {
    int side = GetSystemMetrics(SM_CXSMICON);
    DrawIconEx(dc, bar.left + 2, bar.top + (bar.bottom - bar.top - side) / 2, f.icon, side, side, 0, nullptr, DI_NORMAL);
    text.left = bar.left + side + 6;
  }
  // The caption buttons from the right: close, then help.
  int bh = std::max(4, height - 6), bw = bh + 2;
  RECT button{bar.right - 2 - bw, bar.top + (bar.bottom - bar.top - bh) / 2, bar.right - 2, 0};
  button.bottom = button.top + bh;
  if (f.style & WS_SYSMENU) {
    DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    text.right = button.left - 2;
    OffsetRect(&button, -(bw + 2), 0);
  }
  if (f.exStyle & WS_EX_CONTEXTHELP) {
    DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_CAPTIONHELP);
    text.right = button.left - 2;
  }
  SavedDc keep(dc);
  SelectObject(dc, CaptionFont());
  SetTextColor(dc, GetSysColor(f.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, f.text.c_str(), int(f.text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  r.top += height;
}

}  // namespace

void PaintFrame(HWND hwnd) {
  FrameInfo f;
  {
    Guard g(S().mu);
    auto w = Find(hwnd);
    if (!w) return;
    f.style = w->style;
    f.exStyle = w->exStyle;
    f.window = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    f.client = w->client;
    f.text = w->text;
    f.active = w->frameActive;
    // The icon WM_SETICON gave, else (for windows that are not modal frames) the class's.
    f.icon = w->iconSmall ? w->iconSmall : w->iconBig;
    if (!f.icon && !(w->exStyle & WS_EX_DLGMODALFRAME)) f.icon = w->cls->iconSm ? w->cls->iconSm : w->cls->icon;
    f.enabled = !(w->style & WS_DISABLED);
    f.h = w->hscroll;
    f.v = w->vscroll;
  }
  WindowDc dc(hwnd, DcArea::Window);
  if (!dc) return;
  HDC hdc = dc.get();
  RECT r = f.window;
  if (f.style & WS_THICKFRAME) {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    Ring(hdc, r, std::max(0, GetSystemMetrics(SM_CXFRAME) - 2), COLOR_3DFACE);
  } else if ((f.style & WS_DLGFRAME) || (f.exStyle & WS_EX_DLGMODALFRAME)) {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    Ring(hdc, r, std::max(0, GetSystemMetrics(SM_CXDLGFRAME) - 2), COLOR_3DFACE);
  } else if (f.style & WS_BORDER) {
    Ring(hdc, r, GetSystemMetrics(SM_CXBORDER), COLOR_WINDOWFRAME);
  }
  if ((f.style & WS_CAPTION) == WS_CAPTION) Caption(hdc, r, f);
  if (f.exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (f.exStyle & WS_EX_STATICEDGE) DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  // The window's own scroll bars beside the client area, and the corner between them.
  const RECT& c = f.client;
  int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  if (f.style & WS_VSCROLL) DrawScrollBar(hdc, RECT{c.right, c.top, c.right + cx, c.bottom}, true, f.v, f.enabled);
  if (f.style & WS_HSCROLL) DrawScrollBar(hdc, RECT{c.left, c.bottom, c.right, c.bottom + cy}, false, f.h, f.enabled);
  if ((f.style & WS_VSCROLL) && (f.style & WS_HSCROLL)) FillSys(hdc, RECT{c.right, c.bottom, c.right + cx, c.bottom + cy}, COLOR_3DFACE);
}

}  // namespace hlcs::user
