// LISTBOX: single and multiple selection, owner-drawn fixed items, multiple columns, notifications of user changes.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "user/controls/control.h"
#include "user/controls/item_list.h"
#include "user/draw.h"

namespace hlcs::user {
namespace {

// Runs a list box window: ListBoxProc finds the window's state and hands the messages to small
// handlers, which change items, selection, caret or top item and then mostly call Changed to
// repaint and refit the scroll bar. Painting and hit testing count from the top item in one of
// three layouts: equal rows, rows with their own heights, or several columns filled downwards. A
// single-selection list keeps its selection in cur, a multiple-selection list in the items'
// selected flags. Clicks and keys select through UserSelect, which can notify the parent;
// selection messages from the program send no LBN_SELCHANGE.
struct ListBoxState : ControlState {
  ItemList list;
  // The selected item of a single-selection list, -1 for none. It is an index, so inserting or
  // deleting before it has to shift it.
  int cur = -1;
  int top = 0;
  // In a multiple-selection list this is the item the arrow keys move and the space bar toggles,
  // apart from which items are selected.
  int caret = 0;
  int itemHeight = 16;
  int columnWidth = 64;
  bool focused = false;
};

bool OwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// LBS_MULTICOLUMN wins over variable height: with both styles set the comparison fails and the
// list is laid out with equal rows, which the column arithmetic depends on.
bool Variable(HWND hwnd) { return (StyleOf(hwnd) & (LBS_OWNERDRAWVARIABLE | LBS_MULTICOLUMN)) == LBS_OWNERDRAWVARIABLE; }
bool MultiSel(HWND hwnd) { return (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Columns(HWND hwnd) { return (StyleOf(hwnd) & LBS_MULTICOLUMN) != 0; }

// The height of an item: the owner's answer in a variable-height list, else the list's.
int HeightOf(HWND hwnd, const ListBoxState& s, int i) {
  if (Variable(hwnd) && s.list.Valid(WPARAM(i))) return std::max(1, s.list.items[size_t(i)].height);
  return std::max(1, s.itemHeight);
}

int RowsPerColumn(HWND hwnd, const ListBoxState& s) {
  // Counts whole rows only: a client height of 100 with rows of 16 gives 6. The result is at least
  // 1 even in a tiny window, because callers divide by it.
  return std::max(1, int(ClientRectOf(hwnd).bottom) / std::max(1, s.itemHeight));
}

// The items from the top one that fit whole (at least one).
int VisibleCount(HWND hwnd, const ListBoxState& s) {
  if (Variable(hwnd)) {
    int room = ClientRectOf(hwnd).bottom, n = 0;
    // Each item takes its own height from the room left: a client height of 50 and items of 20
    // give 2, as the 10 left over cannot hold a third.
    for (int i = s.top; i < s.list.Count() && room >= HeightOf(hwnd, s, i); ++i, ++n) room -= HeightOf(hwnd, s, i);
    return std::max(1, n);
  }
  int rows = RowsPerColumn(hwnd, s);
  if (!Columns(hwnd)) return rows;
  // A huge window of narrow columns holds more items than an int counts: as many as an int does.
  const int64_t columns = std::max(1, int(ClientRectOf(hwnd).right) / std::max(1, s.columnWidth));
  return int(std::min<int64_t>(INT_MAX, rows * columns));
}

RECT ItemRect(HWND hwnd, const ListBoxState& s, int i) {
  RECT rc = ClientRectOf(hwnd);
  if (Variable(hwnd)) {
    int y = 0;
    // At most one of these two loops runs. Items below the top one add up the heights between;
    // items above it get a negative y, so a rectangle exists for items scrolled out of view as
    // well.
    for (int k = s.top; k < i; ++k) y += HeightOf(hwnd, s, k);
    for (int k = i; k < s.top; ++k) y -= HeightOf(hwnd, s, k);
    return RECT{0, y, rc.right, y + HeightOf(hwnd, s, i)};
  }
  if (!Columns(hwnd)) return RECT{0, (i - s.top) * s.itemHeight, rc.right, (i - s.top + 1) * s.itemHeight};
  int rows = RowsPerColumn(hwnd, s);
  // Items run down a column before going on to the next. With 6 rows and top at 6, item 14 is in
  // column 14/6 - 6/6 = 1 and row 14 % 6 = 2.
  int col = i / rows - s.top / rows, row = i % rows;
  return RECT{col * s.columnWidth, row * s.itemHeight, (col + 1) * s.columnWidth, (row + 1) * s.itemHeight};
}

int ItemAt(HWND hwnd, const ListBoxState& s, POINT pt, bool& outside) {
  RECT rc = ClientRectOf(hwnd);
  outside = !PtInRect(&rc, pt);
  int i;
  if (Variable(hwnd)) {
    i = s.top;
    // Here y is the bottom edge of item i. The body moves to the next item first, so the height
    // added afterwards is that of the new i.
    for (int y = HeightOf(hwnd, s, i); i + 1 < s.list.Count() && pt.y >= y; y += HeightOf(hwnd, s, i)) ++i;
  } else if (!Columns(hwnd)) {
    i = s.top + std::max<LONG>(0, pt.y) / std::max(1, s.itemHeight);
  } else {
    int rows = RowsPerColumn(hwnd, s);
    // The reverse of ItemRect: the column under the point, counted from the top item's column,
    // times the rows, plus the row. Coordinates left of or above the client count as 0.
    i = (s.top / rows + std::max<LONG>(0, pt.x) / std::max(1, s.columnWidth)) * rows + std::max<LONG>(0, pt.y) / std::max(1, s.itemHeight);
  }
  // An index past the end falls back to the last item, which is -1 in an empty list, so callers
  // have to look at outside or the sign before indexing.
  if (i >= s.list.Count()) {
    outside = true;
    i = s.list.Count() - 1;
  }
  return i;
}

void EnsureVisible(HWND hwnd, ListBoxState& s, int i) {
  if (i < 0) return;
  int visible = VisibleCount(hwnd, s);
  int rows = Columns(hwnd) ? RowsPerColumn(hwnd, s) : 1;
  // The top moves only as far as needed and lands on a column start. With 6 visible rows in one
  // column, item 8 gives (8 - 6 + 1) = 3, showing 3 to 8. With 6 rows by 3 columns, item 20 gives
  // (20 - 18 + 6) / 6 * 6 = 6.
  if (i < s.top) s.top = i - i % rows;
  else if (i >= s.top + visible) s.top = std::max(0, (i - visible + rows) / rows * rows);
}

// The list's own scroll bar follows its top item: range the items, page the rows shown.
void SyncScrollBar(HWND hwnd, const ListBoxState& s) {
  DWORD style = StyleOf(hwnd);
  int bar = Columns(hwnd) ? SB_HORZ : SB_VERT;
  if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) return;
  // A multiple-column list scrolls in columns, so range, page and position are all divided by the
  // rows. 20 items in 6 rows give a range of 0 to 3, and a top item of 6 is position 1.
  int step = Columns(hwnd) ? RowsPerColumn(hwnd, s) : 1;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, (s.list.Count() - 1) / step),
                UINT(std::max(1, VisibleCount(hwnd, s) / step)), s.top / step, 0};
  SetScrollInfo(hwnd, bar, &si, TRUE);
}

// Call this after the state is updated, since the scroll bar's range, page and position are worked
// out from the items and the top index as they stand.
void Changed(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  if (auto s = DataOf<ListBoxState>(hwnd)) SyncScrollBar(hwnd, *s);
}

// A new item of a variable-height list asks its owner for its height.
void MeasureNew(HWND hwnd, ListBoxState& s, int i, LPARAM lParam) {
  if (!Variable(hwnd) || !s.list.Valid(WPARAM(i))) return;
  // The owner gets the same value the program passed in: the text pointer for a list with strings,
  // the stored item data for one without.
  ULONG_PTR data = s.list.hasStrings ? ULONG_PTR(lParam) : s.list.items[size_t(i)].data;
  s.list.items[size_t(i)].height =
      int(SendMeasureItem(hwnd, ODT_LISTBOX, UINT(i), UINT(ClientRectOf(hwnd).right), UINT(s.itemHeight), data));
}

// A selection the user made: LBN_SELCHANGE when LBS_NOTIFY is set and the selection moved.
void UserSelect(HWND hwnd, ListBoxState& s, int i) {
  if (i < 0 || i >= s.list.Count() || (StyleOf(hwnd) & LBS_NOSEL)) return;
  s.caret = i;
  bool changed;
  if (MultiSel(hwnd)) {
    // In a multiple-selection list each choice flips the item, so it always counts as a change; in
    // a single-selection list choosing the current item again does not.
    s.list.items[size_t(i)].selected = !s.list.items[size_t(i)].selected;
    changed = true;
  } else {
    changed = s.cur != i;
    s.cur = i;
  }
  EnsureVisible(hwnd, s, i);
  Changed(hwnd);
  // The parent is told last, so a handler that asks for the selection or the top index gets the
  // new values.
  if (changed && (StyleOf(hwnd) & LBS_NOTIFY)) Notify(hwnd, LBN_SELCHANGE);
}

void Scroll(HWND hwnd, ListBoxState& s, WPARAM code) {
  int visible = VisibleCount(hwnd, s), last = std::max(0, s.list.Count() - 1);
  int step = Columns(hwnd) ? RowsPerColumn(hwnd, s) : 1;
  switch (LOWORD(code)) {
    case SB_LINEUP: s.top -= step; break;
    case SB_LINEDOWN: s.top += step; break;
    case SB_PAGEUP: s.top -= visible; break;
    case SB_PAGEDOWN: s.top += visible; break;
    case SB_TOP: s.top = 0; break;
    case SB_BOTTOM: s.top = last; break;
    case SB_THUMBPOSITION:
    // The thumb position is in the units SyncScrollBar set, columns or items, so it is multiplied
    // back by the step to give an item index.
    case SB_THUMBTRACK: s.top = int(short(HIWORD(code))) * step; break;
    default: return;
  }
  // The limit is the last item and not the last full page, so scrolling can leave that item alone
  // at the top.
  s.top = std::clamp(s.top, 0, last);
  Changed(hwnd);
}

bool Selected(HWND hwnd, const ListBoxState& s, int i) {
  // The index is not checked here: callers pass items that exist, such as those between the top
  // item and PaintEnd.
  return MultiSel(hwnd) ? s.list.items[size_t(i)].selected : i == s.cur;
}

// The end of the items painted: those that show, partly or whole.
int PaintEnd(HWND hwnd, const ListBoxState& s) {
  RECT rc = ClientRectOf(hwnd);
  int end = s.top;
  while (end < s.list.Count()) {
    RECT r = ItemRect(hwnd, s, end);
    // Items run downwards and then to the right, so the first one that starts beyond the bottom or
    // right edge ends the scan. Partly visible items are kept.
    if (r.top >= rc.bottom || r.left >= rc.right) break;
    ++end;
  }
  return end;
}

void Paint(HWND hwnd, ListBoxState& s) {
  PaintControl(hwnd, WM_CTLCOLORLISTBOX, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    // The focus rectangle follows the caret in a multiple-selection list, where several items or
    // none may be selected, and the selected item otherwise.
    const int focusItem = MultiSel(hwnd) ? s.caret : s.cur;
    const int end = PaintEnd(hwnd, s);
    FillRect(dc, &rc, brush);
    if (OwnerDrawn(hwnd)) {
      for (int i = s.top; i < end; ++i) {
        UINT state = (Selected(hwnd, s, i) ? ODS_SELECTED : 0) | (s.focused && i == focusItem ? ODS_FOCUS : 0);
        SendDrawItem(hwnd, ODT_LISTBOX, UINT(i), ODA_DRAWENTIRE, state, dc, ItemRect(hwnd, s, i), s.list.items[size_t(i)].data);
      }
      // An empty list has no item to carry the focus, so the owner is asked to draw it with item
      // number -1 in the place item 0 would take.
      if (s.list.Count() == 0 && s.focused)
        SendDrawItem(hwnd, ODT_LISTBOX, UINT(-1), ODA_FOCUS, ODS_FOCUS, dc, ItemRect(hwnd, s, 0), 0);
      return;
    }
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    UINT tabs = (StyleOf(hwnd) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0;
    for (int i = s.top; i < end; ++i) {
      RECT r = ItemRect(hwnd, s, i);
      DrawItemRow(dc, s.list.items[size_t(i)].text, r, Selected(hwnd, s, i), enabled, tabs);
      if (s.focused && i == focusItem) DrawFocusRect(dc, &r);
    }
  });
}

LRESULT OnKeyDown(HWND hwnd, ListBoxState& s, WPARAM vk) {
  if (vk == VK_SPACE) {
    if (MultiSel(hwnd) && s.list.Count()) UserSelect(hwnd, s, s.caret);
    return 0;
  }
  int from = MultiSel(hwnd) ? s.caret : s.cur;
  // A page is one item less than what shows, so one item stays in view as a landmark: with 6
  // visible, Page Down from 2 goes to 7. The minimum of 1 keeps the key working in a small window.
  int to = s.list.KeyTarget(vk, from, std::max(1, VisibleCount(hwnd, s) - 1));
  if (to < 0) return 0;
  // Keys move only the caret here and leave the selected flags alone, so nothing is notified; in a
  // single-selection list the same keys select.
  if (MultiSel(hwnd)) {
    s.caret = to;
    EnsureVisible(hwnd, s, to);
    Changed(hwnd);
  } else {
    UserSelect(hwnd, s, to);
  }
  return 0;
}

// --- the messages, one handler each ---

LRESULT OnCreate(HWND hwnd, ListBoxState& s) {
  s.list.ctlType = ODT_LISTBOX;
  // Settled before any item is added, because it decides whether lParam is read as a text pointer
  // or kept as plain data.
  s.list.hasStrings = !OwnerDrawn(hwnd) || (StyleOf(hwnd) & LBS_HASSTRINGS);
  s.itemHeight = LineHeight(hwnd);
  // Equal rows are measured once, here, with the font's line height as the proposal. Rows of
  // variable height are measured one by one in MeasureNew.
  if (StyleOf(hwnd) & LBS_OWNERDRAWFIXED)
    s.itemHeight = int(SendMeasureItem(hwnd, ODT_LISTBOX, 0, UINT(ClientRectOf(hwnd).right), UINT(s.itemHeight), 0));
  SyncScrollBar(hwnd, s);
  return 0;
}

// LB_ADDSTRING and LB_INSERTSTRING.
LRESULT OnAddString(HWND hwnd, ListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool sorted = (StyleOf(hwnd) & LBS_SORT) != 0;
  int i = msg == LB_ADDSTRING ? s.list.Add(hwnd, lParam, sorted) : s.list.Insert(wParam, lParam);
  if (i < 0) return LB_ERR;
  // The selection stays with its item: with item 2 selected, an insert at 2 makes it 3. Flags of a
  // multiple-selection list sit in the items and move with them.
  if (!MultiSel(hwnd) && s.cur >= i) ++s.cur;
  // The measuring needs the item in place, and has to come before Changed, whose scroll page
  // depends on the item heights.
  MeasureNew(hwnd, s, i, lParam);
  Changed(hwnd);
  return i;
}

LRESULT OnDeleteString(HWND hwnd, ListBoxState& s, WPARAM wParam) {
  if (!s.list.Valid(wParam)) return LB_ERR;
  s.list.Delete(hwnd, int(wParam), OwnerDrawn(hwnd), s.cur);
  // Deleting near the end can leave the top index past the last item; it is pulled back, to 0 when
  // the list is empty.
  s.top = std::clamp(s.top, 0, std::max(0, s.list.Count() - 1));
  Changed(hwnd);
  return s.list.Count();
}

LRESULT OnResetContent(HWND hwnd, ListBoxState& s) {
  s.list.Reset(hwnd, OwnerDrawn(hwnd));
  s.cur = -1;
  s.top = s.caret = 0;
  Changed(hwnd);
  return 0;
}

LRESULT OnSetItemData(ListBoxState& s, WPARAM wParam, LPARAM lParam) {
  if (!s.list.Valid(wParam)) return LB_ERR;
  s.list.items[wParam].data = ULONG_PTR(lParam);
  return TRUE;
}

// The selection of a single-selection list, set by the program (-1: none).
LRESULT OnSetCurSel(HWND hwnd, ListBoxState& s, WPARAM wParam) {
  if (MultiSel(hwnd)) return LB_ERR;
  if (!s.list.Valid(wParam)) {
    // Clearing the selection answers LB_ERR just as a bad index does, so the return value does not
    // tell the two apart.
    if (LONG_PTR(wParam) == -1) {
      s.cur = -1;
      Changed(hwnd);
    }
    return LB_ERR;
  }
  s.cur = s.caret = int(wParam);
  EnsureVisible(hwnd, s, s.cur);
  Changed(hwnd);
  return s.cur;
}

// An item of a multiple-selection list (-1: every item) selected or not.
LRESULT OnSetSel(HWND hwnd, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
  if (!MultiSel(hwnd)) return LB_ERR;
  auto set = [&](size_t i) { s.list.items[i].selected = wParam != 0; };
  // Only the low 32 bits are compared, so -1 is recognised whether the caller widened it to 64
  // bits with or without its sign.
  if (LONG(lParam) == -1) {
    for (size_t i = 0; i < s.list.items.size(); ++i) set(i);
  } else {
    if (!s.list.Valid(WPARAM(lParam))) return LB_ERR;
    set(size_t(lParam));
  }
  Changed(hwnd);
  return 0;
}

LRESULT OnGetSel(HWND hwnd, const ListBoxState& s, WPARAM wParam) {
  if (!s.list.Valid(wParam)) return LB_ERR;
  return MultiSel(hwnd) ? s.list.items[wParam].selected : int(wParam) == s.cur;
}

LRESULT OnGetSelCount(HWND hwnd, const ListBoxState& s) {
  if (!MultiSel(hwnd)) return LB_ERR;
  return std::count_if(s.list.items.begin(), s.list.items.end(), [](const ListItem& it) { return it.selected; });
}

// The indexes of the selected items, at most wParam of them, into the caller's array.
LRESULT OnGetSelItems(HWND hwnd, const ListBoxState& s, WPARAM wParam, LPARAM lParam) {
  if (!MultiSel(hwnd)) return LB_ERR;
  int n = 0;
  auto* out = reinterpret_cast<int*>(lParam);
  for (int i = 0; i < s.list.Count() && n < int(wParam); ++i)
    if (s.list.items[size_t(i)].selected) out[n++] = i;
  return n;
}

LRESULT OnSelectString(HWND hwnd, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
  int i = s.list.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), false);
  if (i < 0 || MultiSel(hwnd)) return LB_ERR;
  s.cur = i;
  EnsureVisible(hwnd, s, i);
  Changed(hwnd);
  return i;
}

LRESULT OnSetTopIndex(HWND hwnd, ListBoxState& s, WPARAM wParam) {
  // Index 0 is accepted even when the list is empty, where no index is valid.
  if (!s.list.Valid(wParam) && wParam != 0) return LB_ERR;
  s.top = int(wParam);
  Changed(hwnd);
  return 0;
}

LRESULT OnGetItemHeight(HWND hwnd, const ListBoxState& s, WPARAM wParam) {
  if (Variable(hwnd)) return s.list.Valid(wParam) ? HeightOf(hwnd, s, int(wParam)) : LB_ERR;
  return s.itemHeight;
}

// The items' height, or an item's of a variable-height list.
LRESULT OnSetItemHeight(HWND hwnd, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
  // Heights from 1 to 255 are taken; the lower limit keeps rows from collapsing to nothing.
  if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
  if (Variable(hwnd)) {
    if (!s.list.Valid(wParam)) return LB_ERR;
    s.list.items[wParam].height = LOWORD(lParam);
  } else {
    s.itemHeight = LOWORD(lParam);
  }
  Changed(hwnd);
  return 0;
}

LRESULT OnSetColumnWidth(HWND hwnd, ListBoxState& s, WPARAM wParam) {
  s.columnWidth = std::max(1, int(wParam));
  Changed(hwnd);
  return 0;
}

// An item's rectangle (item 0 of an empty list too).
LRESULT OnGetItemRect(HWND hwnd, const ListBoxState& s, WPARAM wParam, LPARAM lParam) {
  if (!s.list.Valid(wParam) && !(wParam == 0 && s.list.Count() == 0)) return LB_ERR;
  if (lParam) *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, s, int(wParam));
  return 0;
}

// The nearest item in the low word, and 1 in the high word when the point lies outside the items.
LRESULT OnItemFromPoint(HWND hwnd, const ListBoxState& s, LPARAM lParam) {
  bool outside;
  int i = ItemAt(hwnd, s, PointOf(lParam), outside);
  // ItemAt gives -1 for an empty list, which as a WORD would read as item 65535, so it is raised
  // to 0; the high word still reports the point as outside.
  return MAKELRESULT(WORD(std::max(i, 0)), outside ? 1 : 0);
}

LRESULT OnSetCaretIndex(ListBoxState& s, WPARAM wParam) {
  if (!s.list.Valid(wParam)) return LB_ERR;
  s.caret = int(wParam);
  return 0;
}

// A click selects the item under the pointer; a double click on one tells the parent too.
LRESULT OnButtonDown(HWND hwnd, ListBoxState& s, UINT msg, LPARAM lParam) {
  // Taking the focus first means the parent hears LBN_SETFOCUS before any LBN_SELCHANGE from the
  // same click.
  SetFocus(hwnd);
  bool outside;
  int i = ItemAt(hwnd, s, PointOf(lParam), outside);
  if (!outside) UserSelect(hwnd, s, i);
  if (msg == WM_LBUTTONDBLCLK && !outside && (StyleOf(hwnd) & LBS_NOTIFY)) Notify(hwnd, LBN_DBLCLK);
  return 0;
}

// A character selects the next item that begins with it.
LRESULT OnChar(HWND hwnd, ListBoxState& s, WPARAM wParam) {
  if (!s.list.hasStrings || wParam < 0x20) return 0;
  char16_t prefix[2] = {char16_t(wParam), 0};
  // The search starts after the selected item, so typing the same letter again steps through the
  // matches and wraps: with ant, bee, ape and ant selected, a goes to ape and then back to ant.
  int i = s.list.Find(WPARAM(s.cur), prefix, false);
  if (i >= 0) UserSelect(hwnd, s, i);
  return 0;
}

LRESULT OnScroll(HWND hwnd, ListBoxState& s, WPARAM wParam) {
  Scroll(hwnd, s, wParam);
  return 0;
}

// WM_SETFOCUS and WM_KILLFOCUS: the focus rectangle, and LBN_SETFOCUS or LBN_KILLFOCUS with LBS_NOTIFY.
LRESULT OnFocus(HWND hwnd, ListBoxState& s, UINT msg) {
  // Stored before the repaint and the notification, since Paint reads it to decide on the focus
  // rectangle.
  s.focused = msg == WM_SETFOCUS;
  Changed(hwnd);
  if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, s.focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
  return 0;
}

LRESULT OnSetFont(HWND hwnd, ListBoxState& s, WPARAM wParam, LPARAM lParam) {
  s.font = reinterpret_cast<HFONT>(wParam);
  if (lParam) Changed(hwnd);
  return 0;
}

// WM_ENABLE and WM_SIZE: painted again, the scroll bar to the rows that show.
LRESULT OnRedraw(HWND hwnd) {
  Changed(hwnd);
  return 0;
}

LRESULT OnPaint(HWND hwnd, ListBoxState& s) {
  Paint(hwnd, s);
  return 0;
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf<ListBoxState>(hwnd);
  if (!state) return 0;
  ListBoxState& s = *state;
  switch (msg) {
    case WM_CREATE: return OnCreate(hwnd, s);
    case LB_ADDSTRING:
    case LB_INSERTSTRING: return OnAddString(hwnd, s, msg, wParam, lParam);
    case LB_DELETESTRING: return OnDeleteString(hwnd, s, wParam);
    case LB_RESETCONTENT: return OnResetContent(hwnd, s);
    case LB_GETCOUNT: return s.list.Count();
    case LB_GETTEXT: return s.list.GetText(wParam, lParam);
    case LB_GETTEXTLEN: return s.list.TextLength(wParam);
    case LB_SETITEMDATA: return OnSetItemData(s, wParam, lParam);
    case LB_GETITEMDATA: return s.list.Valid(wParam) ? LRESULT(s.list.items[wParam].data) : LB_ERR;
    case LB_SETCURSEL: return OnSetCurSel(hwnd, s, wParam);
    // With multiple selection there is no single selected item, so the caret is the answer.
    case LB_GETCURSEL: return MultiSel(hwnd) ? s.caret : s.cur;
    case LB_SETSEL: return OnSetSel(hwnd, s, wParam, lParam);
    case LB_GETSEL: return OnGetSel(hwnd, s, wParam);
    case LB_GETSELCOUNT: return OnGetSelCount(hwnd, s);
    case LB_GETSELITEMS: return OnGetSelItems(hwnd, s, wParam, lParam);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: return s.list.Find(wParam, reinterpret_cast<LPCWSTR>(lParam), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: return OnSelectString(hwnd, s, wParam, lParam);
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX: return OnSetTopIndex(hwnd, s, wParam);
    case LB_GETITEMHEIGHT: return OnGetItemHeight(hwnd, s, wParam);
    case LB_SETITEMHEIGHT: return OnSetItemHeight(hwnd, s, wParam, lParam);
    case LB_SETCOLUMNWIDTH: return OnSetColumnWidth(hwnd, s, wParam);
    case LB_GETITEMRECT: return OnGetItemRect(hwnd, s, wParam, lParam);
    case LB_ITEMFROMPOINT: return OnItemFromPoint(hwnd, s, lParam);
    case LB_GETCARETINDEX: return s.caret;
    case LB_SETCARETINDEX: return OnSetCaretIndex(s, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, s, msg, lParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, s, wParam);
    case WM_CHAR: return OnChar(hwnd, s, wParam);
    case WM_VSCROLL:
    case WM_HSCROLL: return OnScroll(hwnd, s, wParam);
    // Asks a dialog to leave arrow keys and characters to the list instead of using them to move
    // between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocus(hwnd, s, msg);
    case WM_SETFONT: return OnSetFont(hwnd, s, wParam, lParam);
    case WM_ENABLE:
    case WM_SIZE: return OnRedraw(hwnd);
    case WM_PAINT: return OnPaint(hwnd, s);
    default: return ControlDefault(hwnd, s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
