// The standard controls driven by the scripted user: states and notifications as the page engine relies on them.
#include <algorithm>
#include <functional>

#include "user_fixture.h"

namespace hlcs::test {
namespace {

struct Note {
  int id;
  int code;
  UINT checkedThen;  // a button's check state when its notification arrived
};
std::vector<Note> g_notes;
std::vector<Logged> g_owner;
std::function<void(HWND)> g_atInit, g_atEnd;

INT_PTR CALLBACK ParentProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG:
      for (const char16_t* s : {u"A4", u"A5", u"Letter"}) SendDlgItemMessageW(dlg, 20, CB_ADDSTRING, 0, LPARAM(s));
      for (const char16_t* s : {u"Tray 1", u"Tray 2", u"Tray 3", u"Tray 4", u"Tray 5", u"Tray 6", u"Tray 7", u"Tray 8"})
        SendDlgItemMessageW(dlg, 30, LB_ADDSTRING, 0, LPARAM(s));
      SendDlgItemMessageW(dlg, 70, SBM_SETRANGE, 0, 100);
      SendDlgItemMessageW(dlg, 70, SBM_SETPOS, 50, FALSE);
      if (g_atInit) g_atInit(dlg);
      return TRUE;
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(l);
      UINT checked = from ? UINT(SendMessageW(from, BM_GETCHECK, 0, 0)) : 0;
      g_notes.push_back({LOWORD(w), HIWORD(w), checked});
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        if (g_atEnd) g_atEnd(dlg);
        EndDialog(dlg, LOWORD(w));
      }
      return TRUE;
    }
    case WM_DRAWITEM:
      g_owner.push_back({dlg, m, w, LPARAM(reinterpret_cast<DRAWITEMSTRUCT*>(l)->itemID)});
      return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
      g_owner.push_back({dlg, m, w, l});
      return TRUE;
    default:
      return FALSE;
  }
}

std::vector<int> Codes(int id) {
  std::vector<int> out;
  for (const Note& n : g_notes)
    if (n.id == id) out.push_back(n.code);
  return out;
}

class ControlsTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_notes.clear();
    g_owner.clear();
    g_atInit = nullptr;
    g_atEnd = nullptr;
  }
  // Runs the test dialog modally with a script; answers the dialog's result.
  INT_PTR Run(const char* script) {
    Script(script);
    TemplateBuilder t(WS_POPUP | WS_CAPTION, 300, 200, u"Controls");
    t.Control(kButton, 10, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 5, 60, 10, u"Duplex")
        .Control(kButton, 11, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 20, 60, 10, u"Portrait")
        .Control(kButton, 12, BS_AUTORADIOBUTTON, 5, 32, 60, 10, u"Landscape")
        .Control(kComboBox, 20, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP | WS_GROUP, 80, 5, 80, 60)
        .Control(kListBox, 30, LBS_NOTIFY | WS_TABSTOP, 80, 30, 80, 40)
        .Control(kEdit, 40, WS_TABSTOP | WS_BORDER, 180, 5, 60, 12)
        .Control(kButton, 50, BS_PUSHBUTTON | WS_DISABLED | WS_TABSTOP, 180, 30, 50, 14, u"Off")
        .Control(kStatic, 60, SS_LEFT, 5, 60, 60, 20, u"label")
        .Control(kScrollBar, 70, SBS_VERT, 250, 30, 10, 60)
        .Control(kButton, 80, BS_OWNERDRAW | WS_TABSTOP, 180, 50, 50, 14)
        .Control(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 180, 170, 50, 14, u"OK")
        .Control(kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 240, 170, 50, 14, u"Cancel");
    return DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, ParentProc, 0);
  }
};

TEST_F(ControlsTest, AutomaticButtonsChangeBeforeTheirNotification) {
  UINT duplex = 9, portrait = 9, landscape = 9;
  g_atEnd = [&](HWND d) {
    duplex = IsDlgButtonChecked(d, 10);
    portrait = IsDlgButtonChecked(d, 11);
    landscape = IsDlgButtonChecked(d, 12);
  };
  EXPECT_EQ(Run("click 10\ncheck 11 on\ncheck 12\ncheck 12 on\nok\n"), IDOK);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  ASSERT_EQ(Codes(10), std::vector<int>{BN_CLICKED});
  auto first = std::find_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.id == 10; });
  EXPECT_EQ(first->checkedThen, UINT(BST_CHECKED));
  auto radio = std::find_if(g_notes.begin(), g_notes.end(), [](const Note& n) { return n.id == 12; });
  ASSERT_NE(radio, g_notes.end());
  EXPECT_EQ(radio->checkedThen, UINT(BST_CHECKED));
  EXPECT_EQ(Codes(12).size(), 1u);  // "check 12 on" on a checked button clicks nothing
  EXPECT_EQ(duplex, UINT(BST_CHECKED));
  EXPECT_EQ(portrait, UINT(BST_UNCHECKED));  // the group lost its other check
  EXPECT_EQ(landscape, UINT(BST_CHECKED));
}

TEST_F(ControlsTest, SelectionChangesAreNotifiedOnlyWhenTheUserMakesThem) {
  LRESULT combo = -2, list = -2;
  g_atInit = [](HWND d) {
    SendDlgItemMessageW(d, 20, CB_SETCURSEL, 1, 0);  // the program's choice: no notification
    SendDlgItemMessageW(d, 30, LB_SETCURSEL, 0, 0);
  };
  g_atEnd = [&](HWND d) {
    combo = SendDlgItemMessageW(d, 20, CB_GETCURSEL, 0, 0);
    list = SendDlgItemMessageW(d, 30, LB_GETCURSEL, 0, 0);
  };
  EXPECT_EQ(Run("select 20 \"Letter\"\nselect 30 #6\nselect 30 \"Tray 7\"\nok\n"), IDOK);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  EXPECT_EQ(combo, 2);
  EXPECT_EQ(list, 6);
  std::vector<int> c = Codes(20);
  EXPECT_EQ(std::count(c.begin(), c.end(), CBN_SELCHANGE), 1);
  EXPECT_TRUE(std::find(c.begin(), c.end(), CBN_DROPDOWN) < std::find(c.begin(), c.end(), CBN_SELCHANGE));
  EXPECT_NE(std::find(c.begin(), c.end(), CBN_CLOSEUP), c.end());
  std::vector<int> l = Codes(30);
  EXPECT_EQ(std::count(l.begin(), l.end(), LBN_SELCHANGE), 1);  // the second select found it selected
  // The owner-drawn combo drew its field and, while open, its items.
  bool fieldDrawn = std::any_of(g_owner.begin(), g_owner.end(), [](const Logged& e) {
    return e.msg == WM_DRAWITEM && e.wParam == 20 && e.lParam == 1;
  });
  EXPECT_TRUE(fieldDrawn);
}

TEST_F(ControlsTest, TypedAndPastedTextKeepsTheLimit) {
  std::u16string text;
  g_atInit = [](HWND d) {
    SendDlgItemMessageW(d, 40, EM_LIMITTEXT, 5, 0);
    ASSERT_TRUE(OpenClipboard(d));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    std::memcpy(GlobalLock(h), u"6789\0", 10);
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  };
  g_atEnd = [&](HWND d) { text = Text(GetDlgItem(d, 40)); };
  EXPECT_EQ(Run("type 40 \"abc\"\nkey 40 ctrl+v\nok\n"), IDOK);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  EXPECT_EQ(text, u"abc67");
  std::vector<int> e = Codes(40);
  EXPECT_EQ(std::count(e.begin(), e.end(), EN_CHANGE), 4);  // three characters and the paste
  EXPECT_EQ(std::count(e.begin(), e.end(), EN_MAXTEXT), 1);
  auto update = std::find(e.begin(), e.end(), EN_UPDATE), change = std::find(e.begin(), e.end(), EN_CHANGE);
  EXPECT_LT(update, change);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.front(), EN_SETFOCUS);
}

// The paste action puts its text on the clipboard and pastes it; without a text it pastes what is there,
// the Unicode text made from a program's ANSI text.
TEST_F(ControlsTest, ThePasteActionPastesIntoTheControl) {
  std::u16string text;
  g_atInit = [](HWND d) {
    ASSERT_TRUE(OpenClipboard(d));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(h), "xy\0", 3);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
  };
  g_atEnd = [&](HWND d) { text = Text(GetDlgItem(d, 40)); };
  EXPECT_EQ(Run("paste 40\npaste 40 \"ab\"\nok\n"), IDOK);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  EXPECT_EQ(text, u"xyab");
  char error[128];
  EXPECT_FALSE(HlcsSetUserScript("paste 40 ab\n", error, sizeof error));
  EXPECT_STREQ(error, "line 1: paste takes a \"text\"");
}

// Ctrl+V (the paste action) and Shift+Insert paste through WM_PASTE, which the edit sends itself: a subclass that
// answers WM_PASTE itself refuses both, one that passes it on lets both paste.
int g_pastes = 0;
bool g_refusePastes = false;
WNDPROC g_editProc = nullptr;
LRESULT CALLBACK PasteWatcher(HWND edit, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PASTE) {
    ++g_pastes;
    if (g_refusePastes) return 0;
  }
  return CallWindowProcW(g_editProc, edit, m, w, l);
}

TEST_F(ControlsTest, PasteKeysSendWmPasteWhereASubclassMayRefuseThem) {
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "refused" : "passed on");
    g_pastes = 0;
    g_refusePastes = refuse;
    std::u16string text;
    g_atInit = [](HWND d) {
      g_editProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(GetDlgItem(d, 40), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PasteWatcher)));
    };
    g_atEnd = [&](HWND d) { text = Text(GetDlgItem(d, 40)); };
    EXPECT_EQ(Run("paste 40 \"ab\"\nkey 40 shift+INSERT\nkey 40 INSERT\nok\n"), IDOK);
    EXPECT_TRUE(AgentError().empty()) << AgentError();
    EXPECT_EQ(g_pastes, 2);  // Insert alone pastes nothing
    EXPECT_EQ(text, refuse ? u"" : u"abab");
  }
}

TEST_F(ControlsTest, AClickOnADisabledControlFailsAndChangesNothing) {
  EXPECT_EQ(Run("click 10\nclick 50\nclick 10\n"), IDCANCEL);
  EXPECT_EQ(AgentError(), "line 2: control 50 is disabled");
  EXPECT_EQ(Codes(10).size(), 1u);  // the third line never ran
  EXPECT_TRUE(Codes(50).empty());
}

TEST_F(ControlsTest, DisabledWindowsGetNoMouseInputAndStaticsAreTransparent) {
  static std::vector<UINT> s_clicks;
  s_clicks.clear();
  HWND dlg = CreateDialogIndirectParamW(nullptr, [] {
    static TemplateBuilder t(WS_POPUP | WS_VISIBLE, 100, 60);
    t.Control(kButton, 1, BS_PUSHBUTTON | WS_DISABLED, 5, 5, 40, 14, u"off").Control(kStatic, 2, SS_LEFT, 5, 25, 40, 14, u"text");
    return t.Get();
  }(), nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_LBUTTONDOWN) s_clicks.push_back(m);
    return FALSE;
  }, 0);
  ASSERT_NE(dlg, nullptr);
  RECT b, s;
  GetWindowRect(GetDlgItem(dlg, 1), &b);
  GetWindowRect(GetDlgItem(dlg, 2), &s);
  // The point over the disabled button and over the static both belong to the dialog.
  EXPECT_EQ(WindowFromPoint(POINT{b.left + 2, b.top + 2}), dlg);
  EXPECT_EQ(WindowFromPoint(POINT{s.left + 2, s.top + 2}), dlg);
  POINT inClient{b.left + 2, b.top + 2};
  ScreenToClient(dlg, &inClient);
  EXPECT_EQ(ChildWindowFromPointEx(dlg, inClient, CWP_SKIPDISABLED), dlg);
  EXPECT_EQ(ChildWindowFromPointEx(dlg, inClient, CWP_ALL), GetDlgItem(dlg, 1));
  // A click there reaches the dialog, never the button.
  HLCS_USER_ACTION click{};
  click.kind = HLCS_ACT_CLICK;
  click.control = 2;
  char error[128];
  ASSERT_TRUE(HlcsPerformUserAction(dlg, &click, error, sizeof error)) << error;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(s_clicks.size(), 1u);
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, AScrollBarTracksAClickAndTellsItsParent) {
  EXPECT_EQ(Run("scroll 70 lineup\nscroll 70 pagedown 2\nscroll 70 thumb 80\nok\n"), IDOK);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  std::vector<WORD> codes;
  for (const Logged& e : g_owner)
    if (e.msg == WM_VSCROLL && reinterpret_cast<HWND>(e.lParam) != nullptr) codes.push_back(LOWORD(e.wParam));
  EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL,
                                      SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  auto thumb = std::find_if(g_owner.begin(), g_owner.end(), [](const Logged& e) { return LOWORD(e.wParam) == SB_THUMBPOSITION; });
  EXPECT_NEAR(short(HIWORD(thumb->wParam)), 80, 2);
}

TEST_F(ControlsTest, ATrackbarMovesFirstThenTellsItsParent) {
  TemplateBuilder t(WS_POPUP, 200, 60);
  t.Control(u"msctls_trackbar32", 90, 0, 5, 5, 150, 20);
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, ParentProc, 0);
  ASSERT_NE(dlg, nullptr);
  HWND bar = GetDlgItem(dlg, 90);
  SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELONG(0, 10));
  SendMessageW(bar, TBM_SETPOS, TRUE, 20);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);  // clamped into the range
  SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELONG(2, 8));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 8);
  g_owner.clear();
  struct Case {
    WPARAM key;
    int pos;
    WORD code;
  } cases[] = {{VK_LEFT, 7, TB_LINEUP}, {VK_RIGHT, 8, TB_LINEDOWN}, {VK_RIGHT, 8, TB_LINEDOWN},
               {VK_HOME, 2, TB_TOP},    {VK_NEXT, 8, TB_PAGEDOWN}, {VK_END, 8, TB_BOTTOM}};
  for (const Case& c : cases) {
    g_owner.clear();
    SendMessageW(bar, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), c.pos) << c.key;
    ASSERT_EQ(g_owner.size(), 2u) << c.key;
    EXPECT_EQ(g_owner[0].msg, UINT(WM_HSCROLL));
    EXPECT_EQ(LOWORD(g_owner[0].wParam), c.code) << c.key;
    EXPECT_EQ(reinterpret_cast<HWND>(g_owner[0].lParam), bar);
    EXPECT_EQ(LOWORD(g_owner[1].wParam), TB_ENDTRACK);
  }
  DestroyWindow(dlg);
}

TEST_F(ControlsTest, OwnerDrawnButtonsDrawAndClick) {
  EXPECT_EQ(Run("click 80\nok\n"), IDOK);
  EXPECT_EQ(Codes(80), std::vector<int>{BN_CLICKED});
  EXPECT_TRUE(std::any_of(g_owner.begin(), g_owner.end(), [](const Logged& e) { return e.msg == WM_DRAWITEM && e.wParam == 80; }));
}

// The owner-drawn report list view: what its parent hears while the user picks rows.
struct RowChange {
  int item;
  UINT newState, oldState;
  LPARAM param;
};
struct DrawnRow {
  UINT type, item;
  ULONG_PTR data;
  RECT rect;
};
std::vector<RowChange> g_changes;
std::vector<DrawnRow> g_drawn;
LRESULT g_treeAnswer = -1;

INT_PTR CALLBACK ListViewParentProc(HWND dlg, UINT m, WPARAM, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG: {
      HWND list = GetDlgItem(dlg, 90);
      const char16_t* heads[] = {u"Tray", u"Paper", u"Feed", u"Media"};
      for (int i = 0; i < 4; ++i) {
        LVCOLUMNW c{};
        c.mask = LVCF_WIDTH | LVCF_TEXT;
        c.cx = 40 + 10 * i;
        c.pszText = const_cast<LPWSTR>(heads[i]);
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&c));
      }
      const char16_t* rows[] = {u"Tray 1", u"Tray 2", u"Tray 3"};
      for (int i = 0; i < 3; ++i) {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.pszText = const_cast<LPWSTR>(rows[i]);
        it.lParam = 100 + i;
        SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
      }
      // Tree-view messages find no tree here.
      TVINSERTSTRUCTW tv{};
      g_treeAnswer = SendMessageW(list, TVM_INSERTITEMW, 0, LPARAM(&tv)) | SendMessageW(list, TVM_DELETEITEM, 0, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
      if (nm->hdr.code == LVN_ITEMCHANGED) g_changes.push_back({nm->iItem, nm->uNewState, nm->uOldState, nm->lParam});
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      g_drawn.push_back({di->CtlType, di->itemID, di->itemData, di->rcItem});
      return TRUE;
    }
    case WM_COMMAND:
      EndDialog(dlg, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(ControlsTest, AnOwnerDrawnReportListViewDrawsRowsAndTellsSelectionChanges) {
  g_changes.clear();
  g_drawn.clear();
  Script("select 90 \"Tray 2\"\nkey 90 DOWN\nok\n");
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 200, 120, u"List");
  t.Control(u"SysListView32", 90, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | WS_BORDER | WS_TABSTOP, 5, 5, 180, 80)
      .Control(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 100, 50, 14, u"OK");
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.Get(), nullptr, ListViewParentProc, 0), 1);
  EXPECT_TRUE(AgentError().empty()) << AgentError();
  EXPECT_EQ(g_treeAnswer, 0);
  // The click selected row 1; Down moved the selection to row 2: each change told with the row's parameter.
  auto selects = [](int item) {
    return std::any_of(g_changes.begin(), g_changes.end(), [&](const RowChange& c) {
      return c.item == item && (c.newState & LVIS_SELECTED) && !(c.oldState & LVIS_SELECTED) && c.param == 100 + item;
    });
  };
  EXPECT_TRUE(selects(1));
  EXPECT_TRUE(selects(2));
  EXPECT_FALSE(selects(0));
  EXPECT_TRUE(std::any_of(g_changes.begin(), g_changes.end(), [](const RowChange& c) {
    return c.item == 1 && !(c.newState & LVIS_SELECTED) && (c.oldState & LVIS_SELECTED);
  }));
  // Every row was drawn by the owner as a list-view item spanning the row, below the header.
  for (UINT item = 0; item < 3; ++item) {
    auto drawn = std::find_if(g_drawn.begin(), g_drawn.end(), [&](const DrawnRow& d) { return d.item == item; });
    ASSERT_NE(drawn, g_drawn.end()) << item;
    EXPECT_EQ(drawn->type, UINT(ODT_LISTVIEW));
    EXPECT_EQ(drawn->data, ULONG_PTR(100 + item));
    EXPECT_GT(drawn->rect.top, 0);
    EXPECT_GT(drawn->rect.right - drawn->rect.left, 100);
  }
}

TEST(ListView, ColumnsRowsAndStatesAnswerAsAskedWithoutAParent) {
  HWND list = CreateWindowExW(0, u"SysListView32", u"", WS_POPUP | LVS_REPORT, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  LVCOLUMNW c{};
  c.mask = LVCF_WIDTH;
  c.cx = 50;
  EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&c)), 0);
  c.cx = 70;
  EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 9, LPARAM(&c)), 1);  // past the end: appended
  EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 0, 0), -1);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 70);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 5, 0), 0);
  EXPECT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(60, 0)));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 60);
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.pszText = const_cast<LPWSTR>(u"a");
  it.lParam = 7;
  it.iItem = 0;
  SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
  it.iItem = 1;
  it.lParam = 8;
  SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
  RECT r0{}, r1{};
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, LPARAM(&r0)));
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, LPARAM(&r1)));
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_FALSE(SendMessageW(list, LVM_GETITEMRECT, 2, LPARAM(&r1)));
  LVITEMW st{};
  st.state = st.stateMask = LVIS_SELECTED;
  EXPECT_FALSE(SendMessageW(list, LVM_SETITEMSTATE, 5, LPARAM(&st)));
  EXPECT_TRUE(SendMessageW(list, LVM_SETITEMSTATE, 1, LPARAM(&st)));
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageW(list, TVM_DELETEITEM, 0, 0), 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), -1);
  DestroyWindow(list);
}

}  // namespace
}  // namespace hlcs::test
