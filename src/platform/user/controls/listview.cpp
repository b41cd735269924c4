// SysListView32: rows of texts with a parameter and state; the report view's columns and header, owner-drawn
// rows (WM_DRAWITEM, ODT_LISTVIEW), selection by mouse and keys told to the parent with LVN_ITEMCHANGED.
#include <algorithm>

#include "user/controls/control.h"
#include "user/draw.h"

namespace hlcs::user {
namespace {

// Runs a list view window: ListViewProc finds the state, changes rows and columns in place and
// invalidates the window, and Paint lays everything out again from that state. Rows are stacked
// below the header at one common height with no scroll offset, and RowRect and RowAt share that
// arithmetic for drawing and clicks. Mouse and keys go through Choose, which, like
// LVM_SETITEMSTATE, uses SetState; that writes the new states before it tells the parent of any. A
// row's selected bit is in its state, while the focus rectangle follows the separate focus index.
struct Row {
  // Starts with one empty text, so the item's own text at index 0 exists before anything is set;
  // further entries are the subitems.
  std::vector<std::u16string> texts{u""};
  LPARAM param = 0;
  UINT state = 0;
};

struct Column {
  int width = 0;
  std::u16string text;
};

struct ListViewState : ControlState {
  std::vector<Row> rows;
  std::vector<Column> columns;
  DWORD extended = 0;
  int rowHeight = 0;  // measured once, at the first layout
  int focus = -1;     // the row with the focus rectangle
};

void SetText(Row& r, int sub, LPCWSTR text) {
  if (sub < 0) return;
  // The row grows on demand and entries skipped over are empty: setting subitem 3 on a new row
  // leaves four texts, with 0 to 2 empty.
  if (size_t(sub) >= r.texts.size()) r.texts.resize(size_t(sub) + 1);
  r.texts[size_t(sub)] = text ? text : u"";
}

void Apply(Row& r, const LVITEMW& it) {
  if (it.mask & LVIF_TEXT) SetText(r, it.iSubItem, it.pszText);
  // The parameter belongs to the whole row, so a call that addresses a subitem does not touch it.
  if ((it.mask & LVIF_PARAM) && it.iSubItem == 0) r.param = it.lParam;
  // Only bits named in stateMask change: a row both selected and focused, given a mask of
  // LVIS_SELECTED and a state of 0, stays focused.
  if (it.mask & LVIF_STATE) r.state = (r.state & ~it.stateMask) | (it.state & it.stateMask);
}

bool IsReport(HWND hwnd) { return (StyleOf(hwnd) & LVS_REPORT) != 0; }
bool IsOwnerDrawn(HWND hwnd) { return (StyleOf(hwnd) & (LVS_REPORT | LVS_OWNERDRAWFIXED)) == (LVS_REPORT | LVS_OWNERDRAWFIXED); }

// The header's height: a line of the font and a frame; none outside the report view or without a header.
int HeaderHeight(HWND hwnd) {
  if (!IsReport(hwnd) || (StyleOf(hwnd) & LVS_NOCOLUMNHEADER)) return 0;
  return LineHeight(hwnd) + 6;
}

// A row's height: a line of the font and a margin, or what the owner answers for an owner-drawn list.
int RowHeight(HWND hwnd, ListViewState& s) {
  // The cached height is returned once known, so painting and hit testing do not ask the owner
  // again for every row.
  if (s.rowHeight > 0) return s.rowHeight;
  const int line = LineHeight(hwnd) + 2;
  s.rowHeight = IsOwnerDrawn(hwnd) ? int(SendMeasureItem(hwnd, ODT_LISTVIEW, 0, UINT(ClientRectOf(hwnd).right), UINT(line), 0))
                                   : line;
  // An owner that answers 0 or less gets the line height, which keeps the height usable as a
  // divisor in RowAt.
  if (s.rowHeight <= 0) s.rowHeight = line;
  return s.rowHeight;
}

RECT RowRect(HWND hwnd, ListViewState& s, int i) {
  const RECT client = ClientRectOf(hwnd);
  // With a header of 22 and rows of 18, row 2 covers 22 + 2 * 18 = 58 to 76. Without a header the
  // rows start at 0.
  const int h = RowHeight(hwnd, s), top = HeaderHeight(hwnd) + i * h;
  return RECT{0, top, client.right, top + h};
}

// The row under a client point, or -1.
int RowAt(HWND hwnd, ListViewState& s, POINT pt) {
  const int top = HeaderHeight(hwnd), h = RowHeight(hwnd, s);
  // Points on the header are turned away before the division, which rounds towards zero and would
  // otherwise make a point just above the rows hit row 0.
  if (pt.y < top || h <= 0) return -1;
  const int i = (pt.y - top) / h;
  return i < int(s.rows.size()) ? i : -1;
}

// LVN_ITEMCHANGED for a row whose state went from old to the row's state now.
void NotifyChanged(HWND hwnd, const ListViewState& s, int i, UINT old) {
  HWND parent = GetParent(hwnd);
  // The index is checked again because a handler for an earlier row may have removed this one. A
  // row whose state is back at its old value is not reported either.
  if (!parent || i < 0 || size_t(i) >= s.rows.size() || old == s.rows[size_t(i)].state) return;
  NMLISTVIEW nm{};
  nm.hdr = NMHDR{hwnd, UINT_PTR(CtlId(hwnd)), LVN_ITEMCHANGED};
  nm.iItem = i;
  nm.uNewState = s.rows[size_t(i)].state;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = s.rows[size_t(i)].param;
  Send(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Sets a state on one row (or every row with -1), telling the parent of each row that changed. The parent may
// change the list while it is told: only rows still there are told.
void SetState(HWND hwnd, ListViewState& s, int which, UINT state, UINT mask) {
  // Changed rows are collected with their old states and told only after the loop, so no reference
  // into rows is held while the parent runs and may add or delete some.
  std::vector<std::pair<int, UINT>> changed;
  for (int i = 0; i < int(s.rows.size()); ++i) {
    if (which != -1 && which != i) continue;
    Row& r = s.rows[size_t(i)];
    const UINT old = r.state;
    // Same rule as in Apply: bits outside the mask keep their value, and a row that ends up
    // unchanged is neither listed nor reported.
    r.state = (r.state & ~mask) | (state & mask);
    if (r.state != old) changed.emplace_back(i, old);
  }
  if (changed.empty()) return;
  InvalidateRect(hwnd, nullptr, TRUE);
  for (auto [i, old] : changed) NotifyChanged(hwnd, s, i, old);
}

// The user chose a row: it alone is selected and has the focus.
void Choose(HWND hwnd, ListViewState& s, int i) {
  // RowAt and KeyTarget answer -1 for a miss or a key that does not move, and this is where such
  // calls end without effect.
  if (i < 0 || i >= int(s.rows.size())) return;
  s.focus = i;
  // Other rows are cleared only under LVS_SINGLESEL; without that style their selection stays. The
  // clearing comes first, so the parent hears of the deselected row before the newly selected one.
  if (StyleOf(hwnd) & LVS_SINGLESEL)
    for (int k = 0; k < int(s.rows.size()); ++k)
      if (k != i && (s.rows[size_t(k)].state & LVIS_SELECTED)) SetState(hwnd, s, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // SetState looks the row up again by index, so if a handler has meanwhile shortened the list
  // past it, nothing is changed.
  SetState(hwnd, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The header: each column's text on the button face, a frame round each.
void PaintHeader(HWND hwnd, HDC dc, const ListViewState& s) {
  const int h = HeaderHeight(hwnd);
  if (!h) return;
  int x = 0;
  for (const Column& col : s.columns) {
    RECT r{x, 0, x + col.width, h};
    FillSys(dc, r, COLOR_BTNFACE);
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    // The text is inset by 4 on the left and 2 on the right to stay clear of the raised edge.
    RECT t{r.left + 4, r.top, r.right - 2, r.bottom};
    DrawControlText(dc, col.text, t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, IsWindowEnabled(hwnd) == FALSE);
    x += col.width;
  }
}

// The visible rows: the owner draws each whole row of an owner-drawn report view; else each text in its column
// (in columns of equal width outside the report view).
void Paint(HWND hwnd, ListViewState& s) {
  PaintControl(hwnd, WM_CTLCOLOREDIT, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    FillRect(dc, &rc, brush);
    PaintHeader(hwnd, dc, s);
    const bool owner = IsOwnerDrawn(hwnd), enabled = IsWindowEnabled(hwnd) != FALSE;
    const bool focused = GetFocus() == hwnd;
    // At least one column is assumed, which keeps the division below valid and lets a list with no
    // columns still show its first text.
    size_t columns = std::max<size_t>(1, s.columns.size());
    if (!IsReport(hwnd))
      for (const Row& row : s.rows) columns = std::max(columns, row.texts.size());
    // Outside the report view the row with the most texts sets the column count: a client width of
    // 300 and three texts give 100 each.
    const int equal = std::max<int>(1, int(rc.right) / int(columns));
    for (size_t i = 0; i < s.rows.size(); ++i) {
      const RECT r = RowRect(hwnd, s, int(i));
      // Rows go straight down, so the first one that starts below the client ends the painting.
      if (r.top >= rc.bottom) break;
      const Row& row = s.rows[i];
      const bool selected = (row.state & LVIS_SELECTED) != 0;
      if (owner) {
        UINT state = (selected ? ODS_SELECTED : 0) | (focused && int(i) == s.focus ? ODS_FOCUS : 0);
        SavedDc keep(dc);
        SendDrawItem(hwnd, ODT_LISTVIEW, UINT(i), ODA_DRAWENTIRE, state, dc, r, ULONG_PTR(row.param));
        continue;
      }
      int x = 0;
      for (size_t c = 0; c < columns; ++c) {
        // A report view that has no columns yet takes the equal width, which is then the whole
        // client width.
        const int w = IsReport(hwnd) && c < s.columns.size() ? s.columns[c].width : equal;
        RECT cell{x, r.top, x + w, r.bottom};
        // A row with fewer texts than columns gets empty cells, so its selected look runs on
        // across the remaining columns.
        DrawItemRow(dc, c < row.texts.size() ? row.texts[c] : u"", cell, selected, enabled);
        x += w;
      }
    }
  });
}

// Up, Down, Home and End move the selection.
int KeyTarget(WPARAM vk, int from, int count) {
  if (count <= 0) return -1;
  switch (vk) {
    // With no focused row (-1) both Up and Down come out at row 0, and at either end of the list
    // the focus stays where it is.
    case VK_UP: return std::max(0, from - 1);
    case VK_DOWN: return std::min(count - 1, from + 1);
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    default: return -1;
  }
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ListViewState>(hwnd);
  if (!s) return 0;
  // Taken before the message is handled, so it is the row count from before any insert or delete
  // below.
  const int count = int(s->rows.size());
  auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < count; };
  // A list view takes no tree-view message.
  if (msg >= TV_FIRST && msg < TV_FIRST + 0x100) return 0;
  switch (msg) {
    case LVM_INSERTITEMW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      // Only subitem 0 creates a row; texts of further columns are set afterwards on the existing
      // row.
      if (!it || it->iSubItem != 0) return -1;
      // An index past the end appends: item 99 in a list of 3 goes to 3, and the answer gives the
      // real place.
      int at = std::clamp(it->iItem, 0, count);
      Row r;
      Apply(r, *it);
      s->rows.insert(s->rows.begin() + at, r);
      // The focus stays with its row: an insert at or before the focused row moves that row down
      // by one.
      if (s->focus >= at) ++s->focus;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_SETITEMW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (!it || !valid(WPARAM(it->iItem))) return FALSE;
      Apply(s->rows[size_t(it->iItem)], *it);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* it = reinterpret_cast<LVITEMW*>(lParam);
      if (!it || !valid(WPARAM(it->iItem))) return FALSE;
      const Row& r = s->rows[size_t(it->iItem)];
      if ((it->mask & LVIF_TEXT) && it->pszText)
        CopyOut(size_t(it->iSubItem) < r.texts.size() ? r.texts[size_t(it->iSubItem)] : u"", it->pszText, it->cchTextMax);
      if (it->mask & LVIF_PARAM) it->lParam = r.param;
      // The caller gets only the state bits it asked for in stateMask.
      if (it->mask & LVIF_STATE) it->state = r.state & it->stateMask;
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (!it || !valid(wParam)) return FALSE;
      SetText(s->rows[wParam], it->iSubItem, it->pszText);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* it = reinterpret_cast<LVITEMW*>(lParam);
      if (!it || !valid(wParam) || !it->pszText) return 0;
      const Row& r = s->rows[wParam];
      // A subitem the row has no text for reads as empty; the cast turns a negative subitem into a
      // huge index, so it ends there too.
      return CopyOut(size_t(it->iSubItem) < r.texts.size() ? r.texts[size_t(it->iSubItem)] : u"", it->pszText, it->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      // Index -1 means every row and is let through here; SetState handles it.
      if (!it || (int(wParam) != -1 && !valid(wParam))) return FALSE;
      // Focus can sit on one row only, so the index moves just when a single row is given the
      // focused bit, not when all rows are addressed.
      if ((it->stateMask & LVIS_FOCUSED) && (it->state & LVIS_FOCUSED) && int(wParam) != -1) s->focus = int(wParam);
      SetState(hwnd, *s, int(wParam), it->state, it->stateMask);
      return TRUE;
    }
    case LVM_GETNEXTITEM:
      // The search starts after the given row, so -1 begins at row 0. Passing each answer back in
      // walks all selected rows until -1 comes.
      for (int i = int(LONG(wParam)) + 1; i < count; ++i)
        if (!(LOWORD(lParam) & LVNI_SELECTED) || (s->rows[size_t(i)].state & LVIS_SELECTED)) return i;
      return -1;
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !valid(wParam)) return FALSE;
      *r = RowRect(hwnd, *s, int(wParam));
      return TRUE;
    }
    case LVM_GETITEMCOUNT:
      return count;
    case LVM_DELETEITEM:
      if (!valid(wParam)) return FALSE;
      s->rows.erase(s->rows.begin() + long(wParam));
      // Deleting the focused row leaves no focus; deleting one above it shifts the index: focus 4
      // becomes 3 when row 1 goes.
      if (s->focus == int(wParam)) s->focus = -1;
      else if (s->focus > int(wParam)) --s->focus;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->rows.clear();
      s->focus = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_INSERTCOLUMNW: {
      auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!col) return -1;
      Column c;
      // A column inserted without LVCF_WIDTH has width 0 until LVM_SETCOLUMNWIDTH gives it one,
      // and a negative width is stored as 0.
      if (col->mask & LVCF_WIDTH) c.width = std::max(0, col->cx);
      if ((col->mask & LVCF_TEXT) && col->pszText) c.text = col->pszText;
      const int at = std::clamp(int(wParam), 0, int(s->columns.size()));
      s->columns.insert(s->columns.begin() + at, c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_GETCOLUMNWIDTH:
      return wParam < s->columns.size() ? s->columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (wParam >= s->columns.size()) return FALSE;
      // The width is read as a signed 16-bit value from the low word, and negative values are
      // stored as 0.
      s->columns[wParam].width = std::max(0, int(SHORT(LOWORD(lParam))));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A mask of 0 stands for all bits, so the whole style is replaced; otherwise bits outside
      // the mask are kept. The answer is the style from before the call.
      DWORD old = s->extended, mask = wParam ? DWORD(wParam) : 0xFFFFFFFF;
      s->extended = (s->extended & ~mask) | (DWORD(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->extended;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      Choose(hwnd, *s, RowAt(hwnd, *s, PointOf(lParam)));
      return 0;
    case WM_KEYDOWN:
      // Keys move from the focused row, and a key KeyTarget does not know gives -1, which Choose
      // ignores.
      Choose(hwnd, *s, KeyTarget(wParam, s->focus, count));
      return 0;
    // Focus and enabled state are read while painting, so a change in either needs only a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user

HLCSAPI void WINAPI InitCommonControls(void) {}

HLCSAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  // Succeeds only for a structure whose dwSize matches exactly; a null pointer gives FALSE, and
  // the requested classes are not looked at.
  return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
