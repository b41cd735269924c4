// The spin scroll bars, the sliders (plain and inverted, with their engine-drawn face), the trackbar, the tab
// control and the diagnostic tree, driven through their kinds' handlers on a bound session.
#include "engine/scroll_kinds.h"

#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "record/access.h"
#include "record/symbols.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "setup/control_values.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

// Runs the control kinds against real windows on the session of the base fixture. A test makes a
// window, ties it to a control, calls the kind's init, update or message handler itself, then
// compares three places: the window's own state, the setting behind the control and the handler's
// return value. The controls are either the session's own, which a test has to put back, or local
// copies that still share the setting.
class ScrollKinds : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    // The page tables are bound to the session the base class has set up, so this has to follow
    // the base call.
    BindPageTables(s_, nullptr);
  }
  // Windows go before the session. Destroying a top-level window also destroys its children, which
  // is why only those are kept in windows_.
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    ModelSessionTest::TearDown();
  }
  HWND Make(const char16_t* cls, DWORD style, int width, int height, HWND parent = nullptr, int id = 0) {
    // For a child window the menu argument carries the control id; for a popup it would be taken
    // as a menu handle, so an id is only meaningful together with a parent.
    HWND w = CreateWindowExW(0, cls, u"", (parent ? WS_CHILD : WS_POPUP) | style, 0, 0, width, height, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    if (!parent) windows_.push_back(w);
    return w;
  }
  // A control of a page with its window.
  UiControl* Bound(uint16_t pageId, uint16_t controlId, HWND window) {
    // The window is written into the session's own control and stays there until a test clears it.
    // A missing control is reported without ending the test, so the caller has to check for null
    // before using the result.
    UiControl* c = ControlOf(PageAt(s_, pageId), controlId);
    EXPECT_NE(c, nullptr) << controlId;
    if (c) c->window = window;
    return c;
  }
  uint32_t Value(const UiControl* c) { return core::ReadSettingCode(s_, c->setting); }
  void SetValue(const UiControl* c, uint32_t v) { core::WriteSettingCode(s_, c->setting, v); }
  // A control of another kind bound to the copies (a number the record stores as it is), without an item:
  // sliders then run from 0 to 200.
  UiControl Copies(uint16_t kind, uint16_t id, HWND window, UiPage** page) {
    *page = PageAt(s_, 1002);
    // A copy by value: changing its kind, id and window leaves the page table alone, but the
    // setting pointer is shared, so Value and SetValue on the copy reach the setting of control
    // 2060.
    UiControl c = *ControlOf(*page, 2060);
    c.kind = kind;
    c.controlId = id;
    c.relatedControl = 0;
    c.optionNode = nullptr;
    c.attribute = nullptr;
    c.window = window;
    return c;
  }
  static std::pair<int, int> Range(HWND bar) {
    INT mn = 0, mx = 0;
    // The scroll bar writes both limits through the pointers passed as message parameters.
    SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&mn), reinterpret_cast<LPARAM>(&mx));
    return {mn, mx};
  }
  std::vector<HWND> windows_;
};

TEST_F(ScrollKinds, ASpinScrollBarStepsItsNumberDirectlyWithinItsRange) {
  HWND bar = Make(u"SCROLLBAR", SBS_VERT, 16, 40);
  HWND box = Make(u"EDIT", 0, 40, 16);
  UiPage* page = PageAt(s_, 1002);
  UiControl* spin = Bound(1002, 2060, bar);
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(spin->setting, nullptr);
  Bound(1002, 2059, box);
  InitUnitScrollBar(s_, page, spin);
  const auto [mn, mx] = Range(bar);
  ASSERT_LT(mn, mx);
  // Each row is a start value, a scroll message and the value expected afterwards. The thumb
  // position 0xFFFF reads as -1, not 65535: with a minimum of -100 the result is -1, with a
  // minimum of 0 it is clamped to 0.
  struct Case {
    int start;
    WPARAM w;
    int expect;
  } cases[] = {
      {mn, SB_LINEUP, mn + 1},  // the up arrow raises the value
      {mn + 2, SB_LINEDOWN, mn + 1},
      {mn, SB_LINEDOWN, mn},    // clamped
      {mx, SB_LINEUP, mx},      // stays at its maximum
      {mn + 3, SB_PAGEUP, mn + 3},  // no scroll-step attribute: page steps are 0
      {mn, MAKEWPARAM(SB_THUMBPOSITION, mn + 5), mn + 5},
      {mn, MAKEWPARAM(SB_THUMBTRACK, 0xFFFF), std::max(mn, -1)},  // the thumb's high word is signed
      {mn + 1, SB_TOP, mn + 1},
  };
  for (const Case& c : cases) {
    // A negative start is stored as its unsigned 32-bit pattern; the cast back to int in the check
    // below restores the sign.
    SetValue(spin, static_cast<uint32_t>(c.start));
    UpdateUnitScrollBar(s_, page, spin);
    // The update must have moved the bar to the stored value, so that setting and bar agree before
    // the message arrives.
    ASSERT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), c.start);
    // Peeking a WM_PAINT does not clear the update region, so without validating first the loop
    // below could go on for ever. Once it is drained, a paint message found later comes from the
    // handler.
    ValidateRect(box, nullptr);
    MSG drop;
    while (PeekMessageW(&drop, box, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    }
    EXPECT_EQ(OnUnitScrollBarMessage(s_, page, spin, WM_VSCROLL, c.w, reinterpret_cast<LPARAM>(bar)), 1);
    EXPECT_EQ(static_cast<int>(Value(spin)), c.expect) << c.start << " / " << LOWORD(c.w);
    // The number box is repainted, even when the value stayed.
    EXPECT_TRUE(PeekMessageW(&drop, box, WM_PAINT, WM_PAINT, PM_REMOVE)) << c.start << " / " << LOWORD(c.w);
  }
  // Messages of another window, or of a disabled control, are not taken.
  SetValue(spin, static_cast<uint32_t>(mn));
  // A return of 0 means the message was not taken. The value is still checked against the minimum
  // further down, after both refusals.
  EXPECT_EQ(OnUnitScrollBarMessage(s_, page, spin, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(box)), 0);
  const uint16_t state = spin->state;
  spin->state = kStateDisabled;
  EXPECT_EQ(OnUnitScrollBarMessage(s_, page, spin, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(bar)), 0);
  // The update also carries the disabled state over to the window itself.
  UpdateUnitScrollBar(s_, page, spin);
  EXPECT_FALSE(IsWindowEnabled(bar));
  spin->state = state;
  EXPECT_EQ(static_cast<int>(Value(spin)), mn);
  // Both controls belong to the session's page, so their window handles are cleared again; the
  // rest works on a copy with its own bar.
  spin->window = nullptr;
  ControlOf(page, 2059)->window = nullptr;

  // Without a range record the spin runs from -100 to 100.
  UiControl bare = *spin;
  // The range comes from the option node, so clearing it in the copy brings out the default
  // limits.
  bare.optionNode = nullptr;
  bare.window = Make(u"SCROLLBAR", SBS_VERT, 16, 40);
  InitUnitScrollBar(s_, page, &bare);
  EXPECT_EQ(Range(bare.window), (std::pair<int, int>{-100, 100}));
}

TEST_F(ScrollKinds, SlidersStepThroughTheChangePathAndMoveByOneAtTheirEnds) {
  for (uint16_t id : {ControlKind::ScrollBar, ControlKind::InvertedScrollBar}) {  // a standard slider and an engine-drawn one (no theme library here)
    HWND bar = Make(u"SCROLLBAR", SBS_HORZ, 160, 16);
    UiPage* page = nullptr;
    UiControl bound = Copies(id, 2270, bar, &page);
    UiControl* slider = &bound;
    EXPECT_EQ(InitScrollBar(s_, page, slider), 1);
    const auto [mn, mx] = Range(bar);
    // Half of 30 is 15, which leaves room for a page step of 10 on either side of the middle, so
    // no row below is clamped.
    ASSERT_GE(mx - mn, 30) << id;
    const int mid = (mn + mx) / 2;
    // With the range 0 to 200 the middle is 100: arrows give 99 and 101, pages 90 and 110, the
    // thumb row 3. SB_LEFT and SB_RIGHT move by one instead of jumping to the ends, and
    // SB_ENDSCROLL changes nothing.
    struct Case {
      WPARAM w;
      int expect;
    } cases[] = {{SB_LINELEFT, mid - 1}, {SB_LINERIGHT, mid + 1}, {SB_PAGELEFT, mid - 10}, {SB_PAGERIGHT, mid + 10},
                 {SB_LEFT, mid - 1},     {SB_RIGHT, mid + 1},     {MAKEWPARAM(SB_THUMBPOSITION, mn + 3), mn + 3},
                 {SB_ENDSCROLL, mid}};
    for (const Case& c : cases) {
      SetValue(slider, static_cast<uint32_t>(mid));
      // The two kinds have their own update handlers, so the right one is looked up by kind, while
      // the scroll message goes to the same function for both.
      FindControlKind(slider->kind)->update(s_, page, slider);
      ASSERT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), mid) << id;
      EXPECT_EQ(OnScrollBarMessage(s_, page, slider, WM_HSCROLL, c.w, reinterpret_cast<LPARAM>(bar)), 1);
      EXPECT_EQ(static_cast<int>(Value(slider)), c.expect) << id << " / " << LOWORD(c.w);
    }
    SetValue(slider, static_cast<uint32_t>(mx));
    // The bar is moved by hand to match the setting. A page step from 200 would give 210, and the
    // value has to stay at 200.
    SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(mx), FALSE);
    OnScrollBarMessage(s_, page, slider, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(static_cast<int>(Value(slider)), mx) << id;
  }
}

TEST_F(ScrollKinds, AnInvertedSliderShowsAndTakesItsValueMirrored) {
  // The window has to be visible, because drawing to and reading pixels from the device context of
  // a hidden window is clipped away.
  HWND bar = Make(u"SCROLLBAR", SBS_HORZ | WS_VISIBLE, 200, 18);
  UiPage* page = nullptr;
  UiControl inverted = Copies(ControlKind::InvertedScrollBar, 3032, bar, &page);  // a slider the colour-matching module runs inverted
  // The kind alone does not decide the mirroring: the same kind with control id 2270 steps
  // unmirrored in the test above.
  ASSERT_TRUE(IsScrollInverted(s_, &inverted));
  InitScrollBar(s_, page, &inverted);
  const auto [mn, mx] = Range(bar);
  ASSERT_GE(mx - mn, 10);
  // With the range 0 to 200 the stored value is 195 and the bar stands at 5. One step left moves
  // the bar to 4, which is stored as 196.
  SetValue(&inverted, static_cast<uint32_t>(mx - (mn + 5)));
  UpdateInvertedScrollBar(s_, page, &inverted);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), mn + 5);
  // The left arrow raises the value.
  OnScrollBarMessage(s_, page, &inverted, WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(static_cast<int>(Value(&inverted)), mx - (mn + 4));

  // The face: the left button shows plus, the right one minus, the thumb stands where the mirrored value is.
  const int w = GetScrollArrowWidth();
  const COLORREF mark = GetSysColor(COLOR_MENUTEXT), face = GetSysColor(COLOR_BTNFACE);
  // Filling the bar with black first makes parts the painting leaves out recognisable. The
  // position is set on the window directly, without touching the setting.
  auto paint = [&](int variant, int position) {
    SendMessageW(bar, SBM_SETPOS, static_cast<WPARAM>(position), FALSE);
    HDC dc = GetDC(bar);
    PatBlt(dc, 0, 0, 200, 18, BLACKNESS);
    ReleaseDC(bar, dc);
    PaintScrollControl(s_, page, &inverted, variant);
  };
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(bar);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(bar, dc);
    return c;
  };
  paint(1, mn);
  // The bar is 18 high, so row 9 crosses the horizontal stroke that plus and minus share, and row
  // 6 meets only the upright of a plus. If the arrows were 17 wide, the columns tested would be 8
  // and 191 for the buttons, 25 and 174 for the thumb at either end of the track.
  EXPECT_EQ(pixel(w / 2, 6), mark);                 // the upright bar of the left plus
  EXPECT_NE(pixel(200 - w + w / 2, 6), mark);       // the right button's minus has none
  EXPECT_EQ(pixel(200 - w + w / 2, 9), mark);       // but its bar across
  EXPECT_EQ(pixel(w + w / 2, 9), face);             // the thumb at the track's left end
  EXPECT_EQ(pixel(200 - 2 * w + w / 2, 9), RGB(0, 0, 0));  // no picture: the track is not painted
  // Variant 0 swaps the two signs, and the maximum puts the thumb directly beside the right
  // button.
  paint(0, mx);
  EXPECT_NE(pixel(w / 2, 6), mark);
  EXPECT_EQ(pixel(200 - w + w / 2, 6), mark);
  EXPECT_EQ(pixel(200 - 2 * w + w / 2, 9), face);   // the thumb at the right end
  // An empty range is not painted.
  SendMessageW(bar, SBM_SETRANGE, 7, 7);
  paint(0, 7);
  EXPECT_EQ(pixel(w / 2, 9), RGB(0, 0, 0));
}

TEST_F(ScrollKinds, APressOnAnEngineDrawnArrowShowsThePressedButton) {
  HWND bar = Make(u"SCROLLBAR", SBS_HORZ, 200, 18);
  UiPage* page = nullptr;
  UiControl bound = Copies(ControlKind::InvertedScrollBar, 2273, bar, &page);
  UiControl* slider = &bound;
  InitScrollBar(s_, page, slider);
  const int w = GetScrollArrowWidth();
  EXPECT_EQ(ShowScrollButtonPress(s_, slider, MAKELPARAM(100, 9)), nullptr);  // in the track
  // One press two pixels inside each end of the 200 wide bar, so both fall on an arrow button.
  for (int x : {2, 200 - 2}) {
    HWND pressed = ShowScrollButtonPress(s_, slider, MAKELPARAM(x, 9));
    ASSERT_NE(pressed, nullptr) << x;
    RECT r{}, own{};
    GetWindowRect(pressed, &r);
    GetWindowRect(bar, &own);
    // Both rectangles are in screen coordinates; the pressed button is a window of its own lying
    // exactly over the arrow.
    EXPECT_EQ(r.left, x < w ? own.left : own.right - w);
    EXPECT_EQ(r.right - r.left, w);
    EXPECT_TRUE(IsWindowVisible(pressed));
    HDC dc = GetDC(pressed);
    // Minus on the left, plus on the right.
    EXPECT_EQ(GetPixel(dc, w / 2, 5) == RGB(0, 0, 0), x > w) << x;
    EXPECT_EQ(GetPixel(dc, w / 2 - 3, 9), RGB(0, 0, 0)) << x;
    ReleaseDC(pressed, dc);
    // This window was not made through Make, so TearDown would not destroy it.
    DestroyWindow(pressed);
  }
}

TEST_F(ScrollKinds, ATrackbarStoresItsPositionDirectly) {
  HWND parent = Make(u"STATIC", 0, 220, 40);
  HWND bar = Make(TRACKBAR_CLASSW, 0, 200, 30, parent, 85);
  UiPage* page = nullptr;
  UiControl track = Copies(ControlKind::Trackbar, 85, bar, &page);
  // Stored before the init, which has to bring the bar to 40 as well as set its range.
  SetValue(&track, 40);
  EXPECT_EQ(InitTrackbar(s_, page, &track), 1);
  const int32_t mn = 0, mx = 200;
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), mn);
  EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), mx);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 40);
  // The key moves the trackbar's own position from 40 to 41. Its notification goes to a plain
  // static parent, so the handler is called by hand afterwards to store the new position.
  SendMessageW(bar, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(OnTrackbarScroll(s_, page, &track, WM_HSCROLL, TB_LINEDOWN, reinterpret_cast<LPARAM>(bar)), 1);
  EXPECT_EQ(Value(&track), 41u);
  EXPECT_EQ(OnTrackbarScroll(s_, page, &track, WM_HSCROLL, TB_LINEDOWN, reinterpret_cast<LPARAM>(parent)), 0);
  SetValue(&track, 12);
  UpdateTrackbar(s_, page, &track);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 12);
}

TEST_F(ScrollKinds, ATabControlShowsTheControlsOfTheChosenTab) {
  UiPage* page = PageAt(s_, 1038);
  HWND dialog = Make(u"STATIC", WS_VISIBLE, 300, 200);
  HWND tabs = Make(u"SysTabControl32", 0, 280, 150, dialog, 5);
  HWND first = Make(u"BUTTON", WS_VISIBLE, 50, 14, dialog, 11);
  HWND second = Make(u"BUTTON", WS_VISIBLE, 50, 14, dialog, 12);
  HWND third = Make(u"BUTTON", WS_VISIBLE, 50, 14, dialog, 21);
  // The ids match the buttons created above. A row holds the string id of the tab's label, the
  // number of controls and their ids.
  const uint16_t firstIds[] = {11, 12}, secondIds[] = {21};
  const TabRow rows[] = {{1001, 2, firstIds}, {1002, 1, secondIds}};
  const TabListAttribute list{kAttrTabList, 2, rows};
  UiControl c{};
  c.controlId = 5;
  c.kind = ControlKind::TabControl;
  c.window = tabs;
  c.attribute = &list;
  // The page belongs to the session, so its window is saved here and put back at the end.
  HWND was = page->window;
  page->window = dialog;
  InitTabControl(s_, page, &c);
  ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  char16_t text[64] = {}, label[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = reinterpret_cast<LPWSTR>(text);
  item.cchTextMax = 64;
  SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  core::LoadDisplayString(s_, 1002, label, 64);
  EXPECT_EQ(std::u16string(text), std::u16string(label));
  // Every tab item carries the session pointer as its parameter.
  EXPECT_EQ(item.lParam, reinterpret_cast<LPARAM>(s_));
  EXPECT_TRUE(IsWindowVisible(first) && IsWindowVisible(second));
  EXPECT_FALSE(IsWindowVisible(third));
  // Selecting a tab by message sends no TCN_SELCHANGE, so the notification is built and delivered
  // by hand.
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  NMHDR change{tabs, 5, TCN_SELCHANGE};
  EXPECT_EQ(OnTabNotify(s_, page, &c, WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&change)), 0);
  EXPECT_FALSE(IsWindowVisible(first) || IsWindowVisible(second));
  EXPECT_TRUE(IsWindowVisible(third));
  EXPECT_EQ(ShowTabPage(page, &c, 0), 2);
  // Without a tab attribute nothing is shown or hidden.
  const ScrollStepAttribute steps{kAttrScrollStep, 1, 10, 0};
  // An attribute of another type gives back its type tag, and a null attribute gives 0. Tab 0 was
  // shown last, so the first button still being visible proves that asking for tab 1 hid nothing.
  c.attribute = &steps;
  EXPECT_EQ(ShowTabPage(page, &c, 1), kAttrScrollStep);
  c.attribute = nullptr;
  EXPECT_EQ(ShowTabPage(page, &c, 1), 0);
  EXPECT_TRUE(IsWindowVisible(first));
  page->window = was;
}

TEST_F(ScrollKinds, TheDiagnosticTreeListsEveryPageWithItsControlsKeysAndValues) {
  HWND tree = Make(u"SysTreeView32", 0, 300, 300);
  UiControl c{};
  c.kind = ControlKind::DiagnosticTree;
  c.window = tree;
  int controls = 0;
  for (int p = 0; p < core::kPageCount; ++p) controls += s_->pages[p].controlCount;
  // The count covers pages and controls at both levels, expanded or not. A second fill that kept
  // the old items would double it.
  for (int fill = 0; fill < 2; ++fill) {  // filled afresh each time
    FillDiagnosticTree(s_, PageAt(s_, 1002), &c);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), core::kPageCount + controls);
  }
  auto textOf = [&](HTREEITEM h) {
    char16_t text[256] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = reinterpret_cast<LPWSTR>(text);
    it.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return std::u16string(text);
  };
  auto next = [&](HTREEITEM h, UINT how) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(h)));
  };
  // Widens byte by byte, which is right only for plain ASCII text such as symbols and decimal
  // numbers.
  auto ascii = [](const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); };
  HTREEITEM page = next(nullptr, TVGN_ROOT);
  int at = 0;
  // Top-level items and the page table are walked in step, so the tree has to list pages in table
  // order. The null test comes first and ends the walk when the items run out, before the table is
  // read any further.
  for (; page && s_->pages[at].pageId != 1002; ++at) page = next(page, TVGN_NEXT);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(textOf(page), ascii(s_->pages[at].symbol));
  const UiPage& basic = s_->pages[at];
  HTREEITEM row = next(page, TVGN_CHILD);
  // The loop also ends quietly when rows run out; missing rows are caught by the total count
  // above.
  for (int i = 0; i < basic.controlCount && row; ++i, row = next(row, TVGN_NEXT)) {
    const UiControl& control = basic.controls[i];
    const core::KeyName* key = core::FindKeyEntryByKey(control.key);
    // A control whose key has no entry is listed as "none". Otherwise the row is the key's symbol,
    // a full-width colon and the value as a signed number, so a stored 0xFFFFFFFF is expected as
    // -1.
    std::u16string expect = u"none";
    if (key) {
      const std::string value = std::to_string(static_cast<int>(GetControlValue(s_, &control)));
      expect = ascii(key->symbol) + u"\xFF1A" + ascii(value.c_str());
    }
    EXPECT_EQ(textOf(row), expect) << control.controlId;
  }
}

}  // namespace
}  // namespace hlcs::test
