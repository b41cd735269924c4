// The standard controls as they paint: classic faces, text ink inside the control, owner drawing with its states and rectangles.
#include <algorithm>

#include "user_fixture.h"

namespace hlcs::test {
namespace {

Picture Take(HWND h) { return Picture::Of(h); }

std::vector<DRAWITEMSTRUCT> g_drawn;
std::vector<MEASUREITEMSTRUCT> g_measured;
constexpr COLORREF kOwnerInk = RGB(10, 200, 30);

INT_PTR CALLBACK OwnerProc(HWND, UINT m, WPARAM, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG: return TRUE;
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      g_measured.push_back(*mi);
      if (mi->CtlID == 30) mi->itemHeight = 10 * (mi->itemID + 1);  // items 10, 20 and 30 pixels high
      if (mi->CtlID == 31) mi->itemHeight = 40;                      // cells of a one-row picture list
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      g_drawn.push_back(*d);
      HBRUSH b = CreateSolidBrush(kOwnerInk);
      FillRect(d->hDC, &d->rcItem, b);
      DeleteObject(b);
      return TRUE;
    }
    default: return FALSE;
  }
}

class ControlsPaintTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_drawn.clear();
    g_measured.clear();
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // The drawings of one control since the last call.
  static std::vector<DRAWITEMSTRUCT> Drawn(UINT id) {
    std::vector<DRAWITEMSTRUCT> out;
    for (const auto& d : g_drawn)
      if (d.CtlID == id) out.push_back(d);
    g_drawn.clear();
    return out;
  }
};

TEST_F(ControlsPaintTest, ButtonsShowTheClassicFacesAndMarks) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 200, 100);
  t.Control(kButton, 1, BS_DEFPUSHBUTTON, 5, 5, 50, 14, u"OK")
      .Control(kButton, 2, BS_PUSHBUTTON, 60, 5, 50, 14, u"Cancel")
      .Control(kButton, 3, BS_PUSHBUTTON | WS_DISABLED, 115, 5, 50, 14, u"Off")
      .Control(kButton, 10, BS_AUTOCHECKBOX, 5, 30, 60, 10, u"Checked")
      .Control(kButton, 11, BS_AUTOCHECKBOX, 5, 45, 60, 10, u"Clear")
      .Control(kButton, 12, BS_AUTORADIOBUTTON, 5, 60, 60, 10, u"Chosen")
      .Control(kButton, 13, BS_GROUPBOX, 100, 30, 90, 60, u"Group");
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  CheckDlgButton(dlg, 10, BST_CHECKED);
  CheckDlgButton(dlg, 12, BST_CHECKED);
  SetFocus(nullptr);
  const COLORREF face = GetSysColor(COLOR_3DFACE), text = GetSysColor(COLOR_BTNTEXT);
  // A push button: raised edges, the face, its caption in the button-text colour.
  Picture cancel = Take(GetDlgItem(dlg, 2));
  EXPECT_EQ(cancel.At(0, 0), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_EQ(cancel.At(cancel.size.cx - 1, cancel.size.cy - 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(cancel.At(4, cancel.size.cy / 2), face);
  EXPECT_GT(cancel.Count(text, cancel.All()), 10);
  // The default one has a dark frame; a disabled one shows embossed grey text only.
  Picture ok = Take(GetDlgItem(dlg, 1));
  EXPECT_EQ(ok.At(0, 0), GetSysColor(COLOR_WINDOWFRAME));
  Picture off = Take(GetDlgItem(dlg, 3));
  RECT inside{3, 3, off.size.cx - 3, off.size.cy - 3};
  EXPECT_EQ(off.Count(text, inside), 0);
  EXPECT_GT(off.Count(GetSysColor(COLOR_3DSHADOW), inside), 5);
  // Check boxes: a mark only when checked, in a white field at the left.
  Picture on = Take(GetDlgItem(dlg, 10)), clear = Take(GetDlgItem(dlg, 11));
  RECT box{0, 0, 13, on.size.cy};
  EXPECT_GE(on.Count(GetSysColor(COLOR_WINDOWTEXT), box), 15);
  EXPECT_EQ(clear.Count(GetSysColor(COLOR_WINDOWTEXT), box), 0);
  EXPECT_GT(clear.Count(GetSysColor(COLOR_WINDOW), box), 50);
  EXPECT_GT(clear.Count(text, RECT{14, 0, clear.size.cx, clear.size.cy}), 5);  // the caption to its right
  Picture radio = Take(GetDlgItem(dlg, 12));
  EXPECT_EQ(radio.At(6, radio.size.cy / 2), GetSysColor(COLOR_WINDOWTEXT));
  // A group box: an etched frame under its caption, the inside left to what lies beneath.
  Picture group = Take(GetDlgItem(dlg, 13));
  EXPECT_EQ(group.At(0, group.size.cy - 2), GetSysColor(COLOR_3DSHADOW));
  EXPECT_GT(group.Count(text, RECT{0, 0, group.size.cx, 14}), 5);
  EXPECT_EQ(group.At(group.size.cx / 2, group.size.cy / 2), face);
}

TEST_F(ControlsPaintTest, OwnerDrawnControlsGetTheirStatesAndRectangles) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 200, 120);
  t.Control(kButton, 80, BS_OWNERDRAW | WS_TABSTOP, 5, 5, 50, 14)
      .Control(kListBox, 30, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY | WS_TABSTOP, 60, 5, 80, 60)
      .Control(kComboBox, 20, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP, 5, 80, 80, 60)
      .Control(kListBox, 31, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_MULTICOLUMN, 5, 100, 190, 40);
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, OwnerProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND button = GetDlgItem(dlg, 80), list = GetDlgItem(dlg, 30), combo = GetDlgItem(dlg, 20);
  for (const char16_t* s : {u"one", u"two", u"three"}) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(s));
  SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(u"A4"));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  // Each item of the variable list was measured once, in order.
  std::vector<UINT> ids;
  for (const auto& m : g_measured)
    if (m.CtlID == 30) ids.push_back(m.itemID);
  EXPECT_EQ(ids, (std::vector<UINT>{0, 1, 2}));
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 2, 0), 30);
  SetFocus(nullptr);
  Pump();
  // The button: drawn whole with its client rectangle, through a DC that draws on it.
  auto b = Drawn(80);
  ASSERT_FALSE(b.empty());
  RECT client;
  GetClientRect(button, &client);
  EXPECT_EQ(b.back().itemAction, UINT(ODA_DRAWENTIRE));
  EXPECT_TRUE(EqualRect(&b.back().rcItem, &client));
  EXPECT_EQ(b.back().hwndItem, button);
  Picture p = Take(button);
  EXPECT_EQ(p.Count(kOwnerInk, p.All()), p.size.cx * p.size.cy);
  // Focus and pressing are drawn at once, with their states.
  SetFocus(button);
  b = Drawn(80);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.front().itemAction, UINT(ODA_FOCUS));
  EXPECT_TRUE(b.front().itemState & ODS_FOCUS);
  SendMessageW(button, BM_SETSTATE, TRUE, 0);
  b = Drawn(80);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].itemAction, UINT(ODA_SELECT));
  EXPECT_EQ(b[0].itemState & (ODS_SELECTED | ODS_FOCUS), UINT(ODS_SELECTED | ODS_FOCUS));
  SendMessageW(button, BM_SETSTATE, FALSE, 0);
  EnableWindow(button, FALSE);
  Pump();
  b = Drawn(80);
  ASSERT_FALSE(b.empty());
  EXPECT_TRUE(b.back().itemState & ODS_DISABLED);
  // The list's items lie one under the other at their own heights; the chosen one is selected.
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  Pump();
  auto items = Drawn(30);
  ASSERT_EQ(items.size(), 3u);
  GetClientRect(list, &client);
  const RECT want[3] = {{0, 0, client.right, 10}, {0, 10, client.right, 30}, {0, 30, client.right, 60}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[size_t(i)].itemID, UINT(i));
    EXPECT_TRUE(EqualRect(&items[size_t(i)].rcItem, &want[i])) << i;
    EXPECT_EQ((items[size_t(i)].itemState & ODS_SELECTED) != 0, i == 1) << i;
  }
  // The combo box's field is drawn as the edit part, inside its frame.
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Pump();
  auto field = Drawn(20);
  ASSERT_FALSE(field.empty());
  EXPECT_EQ(field.back().itemID, 0u);
  EXPECT_TRUE(field.back().itemState & ODS_COMBOBOXEDIT);
  GetClientRect(combo, &client);
  RECT in;
  IntersectRect(&in, &field.back().rcItem, &client);
  EXPECT_TRUE(EqualRect(&in, &field.back().rcItem));
  EXPECT_GT(field.back().rcItem.left, 0);
  // A one-row multi-column list lays its cells side by side at the column width.
  HWND cells = GetDlgItem(dlg, 31);
  SendMessageW(cells, LB_SETCOLUMNWIDTH, 50, 0);
  for (const char16_t* s : {u"a", u"b", u"c"}) SendMessageW(cells, LB_ADDSTRING, 0, LPARAM(s));
  SendMessageW(cells, LB_SETCURSEL, 2, 0);
  Pump();
  items = Drawn(31);
  ASSERT_EQ(items.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const RECT cell{50 * i, 0, 50 * (i + 1), 40};
    EXPECT_TRUE(EqualRect(&items[size_t(i)].rcItem, &cell)) << i;
    EXPECT_EQ((items[size_t(i)].itemState & ODS_SELECTED) != 0, i == 2) << i;
  }
}

TEST_F(ControlsPaintTest, ListsEditsAndStaticsShowTheirText) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 200, 120);
  t.Control(kListBox, 30, LBS_NOTIFY | WS_TABSTOP | WS_BORDER | WS_VSCROLL, 5, 5, 80, 40)
      .Control(kEdit, 40, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 100, 5, 80, 12, u"Edit text")
      .Control(kStatic, 50, SS_LEFT, 100, 30, 80, 30, u"A label long enough to wrap onto lines")
      .Control(kComboBox, 20, CBS_DROPDOWNLIST | WS_TABSTOP, 5, 60, 80, 60);
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  HWND list = GetDlgItem(dlg, 30), edit = GetDlgItem(dlg, 40), label = GetDlgItem(dlg, 50), combo = GetDlgItem(dlg, 20);
  for (const char16_t* s : {u"Tray 1", u"Tray 2", u"Tray 3", u"Tray 4", u"Tray 5", u"Tray 6"})
    SendMessageW(list, LB_ADDSTRING, 0, LPARAM(s));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(u"Letter"));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetFocus(nullptr);
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The list: its items' text, the chosen one highlighted, and its own scroll bar in the frame.
  Picture p = Take(list);
  int item = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  RECT client;
  GetClientRect(list, &client);
  EXPECT_GT(p.Count(ink, RECT{1, 1, client.right, 1 + item}), 10);
  EXPECT_GT(p.Count(highlight, RECT{1, 1 + item, client.right, 1 + 2 * item}), 100);
  EXPECT_EQ(p.At(p.size.cx - 3, p.size.cy / 2), GetSysColor(COLOR_SCROLLBAR));  // the track of the bar
  // The edit: its text, and the selection highlighted while it has the focus.
  Picture e = Take(edit);
  EXPECT_GT(e.Count(ink, e.All()), 20);
  EXPECT_EQ(e.Count(highlight, e.All()), 0);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  e = Take(edit);
  EXPECT_GT(e.Count(highlight, e.All()), 50);
  // A click puts the caret at the character under the pointer.
  SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
  DWORD from = 9, to = 9;
  SendMessageW(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  EXPECT_EQ(from, 0u);
  SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));
  SendMessageW(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  EXPECT_EQ(from, 9u);
  // The label wraps onto more than one line, inside its rectangle.
  Picture l = Take(label);
  int firstRow = -1, lastRow = -1;
  for (int y = 0; y < l.size.cy; ++y)
    if (l.Count(ink, RECT{0, y, l.size.cx, y + 1})) lastRow = y, firstRow = firstRow < 0 ? y : firstRow;
  EXPECT_GT(lastRow - firstRow, 15);
  // The closed combo box shows its item, a sunken frame and the drop button.
  Picture c = Take(combo);
  EXPECT_GT(c.Count(ink, RECT{2, 2, c.size.cx - 20, c.size.cy - 2}), 10);
  EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_GT(c.Count(GetSysColor(COLOR_BTNTEXT), RECT{c.size.cx - 19, 2, c.size.cx - 2, c.size.cy - 2}), 5);
}

TEST_F(ControlsPaintTest, ScrollBarsTabsTreesAndTheDroppedListPaint) {
  TemplateBuilder t(WS_POPUP | WS_VISIBLE, 220, 160);
  t.Control(kScrollBar, 60, SBS_HORZ, 5, 5, 100, 10)
      .Control(u"SysTabControl32", 70, 0, 5, 20, 120, 40)
      .Control(u"SysTreeView32", 71, 0, 130, 20, 80, 60)
      .Control(kComboBox, 20, CBS_DROPDOWNLIST | WS_TABSTOP, 5, 70, 80, 60);
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  SetFocus(nullptr);
  const COLORREF face = GetSysColor(COLOR_3DFACE), hilight = GetSysColor(COLOR_3DHILIGHT);
  // The bar's thumb stands at its position on the track between the arrows; a disabled bar has none.
  HWND bar = GetDlgItem(dlg, 60);
  SendMessageW(bar, SBM_SETRANGE, 0, 10);
  SendMessageW(bar, SBM_SETPOS, 0, TRUE);
  const int arrow = GetSystemMetrics(SM_CXHSCROLL);
  Picture b = Take(bar);
  const int nearX = arrow + 4, farX = b.size.cx - arrow - 4, midY = b.size.cy / 2;
  const COLORREF track = b.At(farX, midY);
  EXPECT_EQ(b.At(nearX, midY), face);
  EXPECT_NE(track, face);
  EXPECT_GT(b.Count(GetSysColor(COLOR_BTNTEXT), RECT{0, 0, arrow, b.size.cy}), 3);  // the arrow's mark
  SendMessageW(bar, SBM_SETPOS, 10, TRUE);
  b = Take(bar);
  EXPECT_EQ(b.At(nearX, midY), track);
  EXPECT_EQ(b.At(farX, midY), face);
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
  b = Take(bar);
  EXPECT_EQ(b.At(farX, midY), track);
  EXPECT_EQ(b.Count(GetSysColor(COLOR_BTNTEXT), b.All()), 0);  // grey arrows
  // Tabs: the chosen one stands higher and joins the pane; the other sits on the pane's edge.
  HWND tabs = GetDlgItem(dlg, 70);
  for (const char16_t* s : {u"Paper", u"Finishing"}) {
    TCITEMW it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(s));
    SendMessageW(tabs, TCM_INSERTITEMW, 9, LPARAM(&it));
  }
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  RECT first, second;
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 0, LPARAM(&first)));
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, 1, LPARAM(&second)));
  Picture tp = Take(tabs);
  const int x0 = (first.left + first.right) / 2, x1 = (second.left + second.right) / 2;
  EXPECT_EQ(tp.At(x0, 0), face);
  EXPECT_EQ(tp.At(x1, 0), hilight);
  EXPECT_EQ(tp.At(x0, first.bottom), hilight);
  EXPECT_EQ(tp.At(x1, second.bottom), face);
  EXPECT_GT(tp.Count(GetSysColor(COLOR_BTNTEXT), first), 10);
  EXPECT_GT(tp.Count(GetSysColor(COLOR_BTNTEXT), second), 10);
  // The tree: rows indented by depth, the selected one highlighted from its indent.
  HWND tree = GetDlgItem(dlg, 71);
  auto insert = [&](HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(text));
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&in)));
  };
  HTREEITEM root = insert(TVI_ROOT, u"Device");
  HTREEITEM child = insert(root, u"Tray");
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(root));
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(child));
  Picture tr = Take(tree);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  RECT row0{0, 0, tr.size.cx, 16}, row1{0, 16, tr.size.cx, 32};
  EXPECT_GT(tr.Count(GetSysColor(COLOR_WINDOWTEXT), row0), 10);
  EXPECT_EQ(tr.Count(highlight, row0), 0);
  EXPECT_GT(tr.Count(highlight, row1), 50);
  EXPECT_EQ(tr.Count(highlight, RECT{0, 16, 16, 32}), 0);
  // The dropped list lies over the dialog below the field, its chosen item highlighted; closing it
  // gives the dialog back what lay beneath.
  HWND combo = GetDlgItem(dlg, 20);
  for (const char16_t* s : {u"A4", u"Letter", u"Legal"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT dropped, field, frame;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));  // the field and the list under it
  GetWindowRect(combo, &field);
  GetWindowRect(dlg, &frame);
  dropped.top = field.bottom;
  OffsetRect(&dropped, -frame.left, -frame.top);
  Picture d = Take(dlg);
  EXPECT_GT(d.Count(GetSysColor(COLOR_WINDOW), dropped), 100);
  EXPECT_GT(d.Count(highlight, dropped), 100);
  EXPECT_GT(d.Count(GetSysColor(COLOR_WINDOWTEXT), dropped), 20);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  Pump();
  d = Take(dlg);
  EXPECT_EQ(d.Count(highlight, dropped), 0);
  EXPECT_EQ(d.Count(GetSysColor(COLOR_WINDOW), dropped), 0);
}

}  // namespace
}  // namespace hlcs::test
