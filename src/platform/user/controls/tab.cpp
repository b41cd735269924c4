// SysTabControl32: tabs in one row along the top; a click selects with TCN_SELCHANGING and TCN_SELCHANGE.
#include <algorithm>

#include "user/controls/control.h"
#include "user/draw.h"

namespace hlcs::user {
namespace {

// Pixels: the height of the tab row, the width added to each tab's text, and the gap between the
// pane's edge and the display area.
constexpr int kTabHeight = 21, kTabPadding = 12, kDisplayMargin = 4;

struct TabItem {
  std::u16string text;
  LPARAM param = 0;
};

// cur is an index into items, or -1 when no tab is chosen. Painting checks it against the list
// before use. focused only decides whether the chosen tab gets a focus rectangle.
struct TabState : ControlState {
  std::vector<TabItem> items;
  int cur = -1;
  bool focused = false;
};

// Positions are summed from the text widths on each call, not stored, so painting and hit testing
// agree after a tab is added or renamed. For text widths 30 and 40, tab 1 runs from 2 + 30 + 12 =
// 44 to 44 + 40 + 12 = 96. i must be a valid index.
RECT TabRect(HWND hwnd, const TabState& s, int i) {
  int x = 2;
  for (int k = 0; k < i; ++k) x += TextWidth(hwnd, s.items[size_t(k)].text) + kTabPadding;
  return RECT{x, 0, x + TextWidth(hwnd, s.items[size_t(i)].text) + kTabPadding, kTabHeight};
}

// Takes over just the fields named in the mask, so a change of the parameter alone keeps the text.
// A null pointer leaves the item as it was.
void Fill(TabItem& it, const TCITEMW* in) {
  if (!in) return;
  if ((in->mask & TCIF_TEXT) && in->pszText) it.text = in->pszText;
  if (in->mask & TCIF_PARAM) it.param = in->lParam;
}

// The user moves to another tab: the parent may refuse at TCN_SELCHANGING.
void UserSelect(HWND hwnd, TabState& s, int i) {
  // Choosing the current tab again sends nothing, and indexes off either end are dropped, which
  // the arrow keys rely on.
  if (i < 0 || i >= int(s.items.size()) || i == s.cur) return;
  if (NotifyCode(hwnd, TCN_SELCHANGING)) return;
  // Set between the two notifications: a parent asking for the selection sees the old tab during
  // TCN_SELCHANGING and the new one during TCN_SELCHANGE.
  s.cur = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyCode(hwnd, TCN_SELCHANGE);
}

// Tabs as raised frames open at the bottom along the top of a raised pane; the chosen tab stands
// two pixels higher and wider and joins the pane.
void Paint(HWND hwnd, const TabState& s) {
  PaintControl(hwnd, WM_CTLCOLORDLG, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    FillRect(dc, &rc, brush);
    RECT pane{rc.left, kTabHeight, rc.right, rc.bottom};
    DrawEdge(dc, &pane, EDGE_RAISED, BF_RECT | BF_SOFT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    auto tab = [&](int i, bool chosen) {
      RECT r = TabRect(hwnd, s, i);
      if (chosen) {
        InflateRect(&r, 2, 0);
        // One pixel lower reaches over the pane's top edge, and the fill wipes that edge out, so
        // tab and pane look joined.
        r.bottom += 1;
        FillRect(dc, &r, brush);
      } else {
        r.top += 2;
      }
      RECT frame = r;
      DrawEdge(dc, &frame, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
      const std::u16string& text = s.items[size_t(i)].text;
      DrawControlText(dc, text, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER, !IsWindowEnabled(hwnd));
      if (chosen && s.focused) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
      }
    };
    // The chosen tab is drawn last because its widened rectangle overlaps its neighbours.
    for (int i = 0; i < int(s.items.size()); ++i)
      if (i != s.cur) tab(i, false);
    if (s.cur >= 0 && s.cur < int(s.items.size())) tab(s.cur, true);
  });
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<TabState>(hwnd);
  if (!s) return 0;
  const int count = int(s->items.size());
  switch (msg) {
    case TCM_INSERTITEMW: {
      // An index past the end appends and a negative one inserts at the front; the reply is the
      // index actually used.
      int at = std::clamp(int(wParam), 0, count);
      TabItem it;
      Fill(it, reinterpret_cast<const TCITEMW*>(lParam));
      s->items.insert(s->items.begin() + at, it);
      // The first tab becomes the current one without a notification. Later, an insertion at or
      // before the current tab moves the index along with it: with tab 1 chosen, inserting at 0
      // makes it 2.
      if (s->cur < 0) s->cur = 0;
      else if (s->cur >= at && count > 0) ++s->cur;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEMW:
      if (int(wParam) < 0 || int(wParam) >= count) return FALSE;
      Fill(s->items[wParam], reinterpret_cast<const TCITEMW*>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMW: {
      auto* out = reinterpret_cast<TCITEMW*>(lParam);
      if (!out || int(wParam) < 0 || int(wParam) >= count) return FALSE;
      const TabItem& it = s->items[wParam];
      if ((out->mask & TCIF_TEXT) && out->pszText) CopyOut(it.text, out->pszText, out->cchTextMax);
      if (out->mask & TCIF_PARAM) out->lParam = it.param;
      return TRUE;
    }
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_DELETEITEM:
      if (int(wParam) < 0 || int(wParam) >= count) return FALSE;
      s->items.erase(s->items.begin() + long(wParam));
      if (s->cur >= int(s->items.size())) s->cur = int(s->items.size()) - 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->cur = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL:
    // Focus and selection are one index here, so both questions get the same answer.
    case TCM_GETCURFOCUS:
      return s->cur;
    case TCM_SETCURSEL:
    // Selection by message skips the notifications that UserSelect sends. Returns the previous
    // index, or -1 with the selection unchanged when the index is out of range.
    case TCM_SETCURFOCUS: {
      int old = s->cur;
      if (int(wParam) < 0 || int(wParam) >= count) return -1;
      s->cur = int(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMRECT:
      if (int(wParam) < 0 || int(wParam) >= count || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = TabRect(hwnd, *s, int(wParam));
      return TRUE;
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // A window rectangle of 0, 0, 200, 100 becomes the display area 4, 25, 196, 96; the opposite
      // sign turns it back exactly.
      int sign = wParam ? -1 : 1;  // TRUE: from a display rectangle to the window rectangle
      r->left += sign * kDisplayMargin;
      r->right -= sign * kDisplayMargin;
      r->top += sign * (kTabHeight + kDisplayMargin);
      r->bottom -= sign * kDisplayMargin;
      return 0;
    }
    case WM_LBUTTONDOWN: {
      POINT pt = PointOf(lParam);
      for (int i = 0; i < count; ++i) {
        RECT r = TabRect(hwnd, *s, i);
        if (PtInRect(&r, pt)) {
          // Sent for a click on any tab, the current one included, and before the selection
          // changes.
          NotifyCode(hwnd, NM_CLICK);
          UserSelect(hwnd, *s, i);
          break;
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
      // No wrapping at the ends: an index of -1 or one past the last tab is turned away by
      // UserSelect.
      if (wParam == VK_LEFT || wParam == VK_RIGHT) UserSelect(hwnd, *s, s->cur + (wParam == VK_LEFT ? -1 : 1));
      return 0;
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave the arrow keys to the control, which uses them to change
      // tabs.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
