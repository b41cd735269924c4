// SysListView32 (minimal): rows of texts with a parameter and state, read back by index.
#include <algorithm>

#include "user/controls/control.h"
#include "user/draw.h"

namespace hlcs::user {
namespace {

struct Row {
  std::vector<std::u16string> texts{u""};
  LPARAM param = 0;
  UINT state = 0;
};

struct ListViewState : ControlState {
  std::vector<Row> rows;
  int columns = 0;
  DWORD extended = 0;
};

void SetText(Row& r, int sub, LPCWSTR text) {
  if (sub < 0) return;
  if (size_t(sub) >= r.texts.size()) r.texts.resize(size_t(sub) + 1);
  r.texts[size_t(sub)] = text ? text : u"";
}

void Apply(Row& r, const LVITEMW& it) {
  if (it.mask & LVIF_TEXT) SetText(r, it.iSubItem, it.pszText);
  if ((it.mask & LVIF_PARAM) && it.iSubItem == 0) r.param = it.lParam;
  if (it.mask & LVIF_STATE) r.state = (r.state & ~it.stateMask) | (it.state & it.stateMask);
}

constexpr int kRowHeight = 16;

// Every row a line, its texts in columns of equal width; selected rows highlighted.
void Paint(HWND hwnd, const ListViewState& s) {
  PaintControl(hwnd, WM_CTLCOLOREDIT, [&](HDC dc, HBRUSH brush) {
    RECT rc = ClientRectOf(hwnd);
    FillRect(dc, &rc, brush);
    size_t columns = size_t(std::max(1, s.columns));
    for (const Row& row : s.rows) columns = std::max(columns, row.texts.size());
    int width = std::max<int>(1, int(rc.right) / int(columns));
    for (size_t i = 0; i < s.rows.size() && int(i) * kRowHeight < rc.bottom; ++i) {
      const Row& row = s.rows[i];
      bool selected = (row.state & LVIS_SELECTED) != 0;
      for (size_t c = 0; c < row.texts.size(); ++c) {
        RECT r{int(c) * width, int(i) * kRowHeight, int(c + 1) * width, int(i + 1) * kRowHeight};
        DrawItemRow(dc, row.texts[c], r, selected, IsWindowEnabled(hwnd) != FALSE);
      }
    }
  });
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ListViewState>(hwnd);
  if (!s) return 0;
  const int count = int(s->rows.size());
  auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < count; };
  switch (msg) {
    case LVM_INSERTITEMW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (!it || it->iSubItem != 0) return -1;
      int at = std::clamp(it->iItem, 0, count);
      Row r;
      Apply(r, *it);
      s->rows.insert(s->rows.begin() + at, r);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_SETITEMW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (!it || !valid(WPARAM(it->iItem))) return FALSE;
      Apply(s->rows[size_t(it->iItem)], *it);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* it = reinterpret_cast<LVITEMW*>(lParam);
      if (!it || !valid(WPARAM(it->iItem))) return FALSE;
      const Row& r = s->rows[size_t(it->iItem)];
      if ((it->mask & LVIF_TEXT) && it->pszText)
        CopyOut(size_t(it->iSubItem) < r.texts.size() ? r.texts[size_t(it->iSubItem)] : u"", it->pszText, it->cchTextMax);
      if (it->mask & LVIF_PARAM) it->lParam = r.param;
      if (it->mask & LVIF_STATE) it->state = r.state & it->stateMask;
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (!it || !valid(wParam)) return FALSE;
      SetText(s->rows[wParam], it->iSubItem, it->pszText);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* it = reinterpret_cast<LVITEMW*>(lParam);
      if (!it || !valid(wParam) || !it->pszText) return 0;
      const Row& r = s->rows[wParam];
      return CopyOut(size_t(it->iSubItem) < r.texts.size() ? r.texts[size_t(it->iSubItem)] : u"", it->pszText, it->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMW*>(lParam);
      if (!it) return FALSE;
      for (int i = 0; i < count; ++i)
        if (int(wParam) == -1 || int(wParam) == i) s->rows[size_t(i)].state = (s->rows[size_t(i)].state & ~it->stateMask) | (it->state & it->stateMask);
      return TRUE;
    }
    case LVM_GETNEXTITEM:
      for (int i = int(LONG(wParam)) + 1; i < count; ++i)
        if (!(LOWORD(lParam) & LVNI_SELECTED) || (s->rows[size_t(i)].state & LVIS_SELECTED)) return i;
      return -1;
    case LVM_GETITEMCOUNT:
      return count;
    case LVM_DELETEITEM:
      if (!valid(wParam)) return FALSE;
      s->rows.erase(s->rows.begin() + long(wParam));
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->rows.clear();
      return TRUE;
    case LVM_INSERTCOLUMNW:
      return s->columns++;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->extended, mask = wParam ? DWORD(wParam) : 0xFFFFFFFF;
      s->extended = (s->extended & ~mask) | (DWORD(lParam) & mask);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->extended;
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
  return icc && icc->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
