// The pages' tooltips: what they say, where they open beside the taskbar, when they show, and the unit edits'
// character filter.
#include <algorithm>
#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "engine/tooltips.h"
#include "hlcs/user_test.h"
#include "record/access.h"
#include "record/features.h"
#include "session_state.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

class Tooltips : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    engine_ = Engine(s_);
    ASSERT_NE(engine_, nullptr);
    page_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, nullptr,
                            nullptr);
    target_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 20, 20, 80, 20, page_, nullptr, nullptr,
                              nullptr);
    ASSERT_TRUE(page_ && target_);
    c_.controlId = 2002;
    c_.kind = ControlKind::PushButton;
    c_.tooltipId = 2501;  // "Manage the stored presets."
    c_.window = target_;
  }
  void TearDown() override {
    HideTooltip();
    HlcsSetTaskbarRect(nullptr);
    DestroyWindow(page_);
    ModelSessionTest::TearDown();
  }
  void HideTooltip() {
    if (engine_->tooltipTimer) OnTooltipTimer(s_, page_);  // a pending one is not hidden by a hide request
    UpdateTooltip(s_, nullptr, page_, 0, 0);
  }
  RECT PopupRect() {
    RECT r{};
    if (engine_->tooltipWindow) GetWindowRect(engine_->tooltipWindow, &r);
    return r;
  }
  PageEngineState* engine_ = nullptr;
  HWND page_ = nullptr, target_ = nullptr;
  core::UiControl c_{};
};

TEST_F(Tooltips, ShowAfterTheTimerOnlyWhileThePointerRestsOnTheTarget) {
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
  SendMessageW(page_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  UpdateTooltip(s_, &c_, page_, 20, 44);
  HWND popup = engine_->tooltipWindow;
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_NE(engine_->tooltipTimer, 0u);
  // The same control and key keep the pending tooltip; a hide request leaves it to the timer.
  UpdateTooltip(s_, &c_, page_, 20, 44);
  UpdateTooltip(s_, nullptr, page_, 0, 0);
  EXPECT_EQ(engine_->tooltipWindow, popup);

  SetFocus(target_);
  SetCursorPos(150, 130);  // over the target
  OnTooltipTimer(s_, page_);
  EXPECT_EQ(engine_->tooltipTimer, 0u);
  ASSERT_TRUE(IsWindowVisible(popup));
  // Pale yellow behind black text.
  SIZE size{};
  std::vector<DWORD> pixels(HlcsGetWindowPixels(popup, nullptr, 0, &size) + 1);
  ASSERT_GT(HlcsGetWindowPixels(popup, pixels.data(), static_cast<UINT>(pixels.size()), &size), 0u);
  EXPECT_EQ(pixels[size.cx + 1], 0xFFFFD8u);
  // Black text in the page's font, all of it inside the margin.
  int black = 0, rightmost = 0;
  for (int i = 0; i < size.cx * size.cy; ++i)
    if (pixels[i] == 0 && i % size.cx > 0 && i % size.cx < size.cx - 1 && i / size.cx > 0 && i / size.cx < size.cy - 1) {
      ++black;
      rightmost = std::max(rightmost, i % size.cx);
    }
  EXPECT_GT(black, 0);
  EXPECT_LE(rightmost, size.cx - 1 - 4);
  // Shown, a hide request takes it away.
  UpdateTooltip(s_, nullptr, page_, 0, 0);
  EXPECT_EQ(engine_->tooltipWindow, nullptr);
  EXPECT_FALSE(IsWindow(popup));

  // Pointer elsewhere when the second passes: the tooltip stays hidden.
  UpdateTooltip(s_, &c_, page_, 20, 44);
  SetCursorPos(390, 390);
  OnTooltipTimer(s_, page_);
  EXPECT_FALSE(IsWindowVisible(engine_->tooltipWindow));
  HideTooltip();
  DeleteObject(font);
}

TEST_F(Tooltips, NearTheEdgeTheyOpenInsideTheAreaTheTaskbarLeaves) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  struct {
    RECT taskbar;  // empty: none
    LONG right, bottom;
  } cases[] = {{{0, 0, 0, 0}, screenWidth - 16, screenHeight - 12},
               {{screenWidth - 120, 0, screenWidth, screenHeight}, screenWidth - 120 - 16, screenHeight - 12},
               {{0, screenHeight - 40, screenWidth, screenHeight}, screenWidth - 16, screenHeight - 40 - 12}};
  MoveWindow(page_, screenWidth - 200, screenHeight - 100, 200, 100, FALSE);
  for (const auto& c : cases) {
    HlcsSetTaskbarRect(IsRectEmpty(&c.taskbar) ? nullptr : &c.taskbar);
    UpdateTooltip(s_, &c_, page_, 150, 80);
    const RECT r = PopupRect();
    EXPECT_EQ(r.right, c.right) << c.taskbar.left << "," << c.taskbar.top;
    EXPECT_EQ(r.bottom, c.bottom) << c.taskbar.left << "," << c.taskbar.top;
    HideTooltip();
  }
  // Away from the edges the popup opens at the point.
  HlcsSetTaskbarRect(nullptr);
  MoveWindow(page_, 100, 100, 400, 300, FALSE);
  UpdateTooltip(s_, &c_, page_, 20, 44);
  EXPECT_EQ(PopupRect().left, 120);
  EXPECT_EQ(PopupRect().top, 144);
}

TEST_F(Tooltips, ComboEntriesGetTheirOwnTooltipAsWideAsTheWidestLine) {
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 20, 60, 80, 100,
                               page_, nullptr, nullptr, nullptr);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A much longer line"));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"ab\nA much longer line"));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
  core::UiControl c{};
  c.controlId = 2007;
  c.kind = ControlKind::OwnerCombo;
  c.window = combo;
  ShowTooltip(s_, &c, page_, 10, 10, 0);
  const RECT one = PopupRect();
  HWND first = engine_->tooltipWindow;
  // Each newly highlighted entry makes its own tooltip.
  ShowTooltip(s_, &c, page_, 10, 10, 1);
  const RECT two = PopupRect();
  EXPECT_NE(engine_->tooltipWindow, first);
  EXPECT_EQ(two.right - two.left, one.right - one.left);
  EXPECT_EQ(two.bottom - two.top - 6, 2 * (one.bottom - one.top - 6));
  // An entry without text has no tooltip, and none is left.
  ShowTooltip(s_, &c, page_, 10, 10, 2);
  EXPECT_EQ(engine_->tooltipWindow, nullptr);
  // A control without tooltip text gets none.
  c.kind = ControlKind::PushButton;
  UpdateTooltip(s_, &c, page_, 10, 10);
  EXPECT_EQ(engine_->tooltipWindow, nullptr);
  DestroyWindow(combo);
}

// A preset icon list names the hovered preset by its comment, from the centre of its cell, only in the first row of
// cells and only over an entry.
TEST_F(Tooltips, PresetIconsHaveTheirCommentOnlyInTheFirstRowOfCells) {
  constexpr int kCellWidth = 108, kCellHeight = 107, kLeft = 20, kTop = 60;  // the preset list's cells
  const std::u16string ini = UserIniWithFolder(s_), section = core::GetPrinterSectionOfInfo(s_);
  core::IniWriteString(section.c_str(), u"PresetList0Comment", u"Everyday", ini.c_str());
  core::IniWriteString(section.c_str(), u"PresetList1Comment", u"Two\\nlines", ini.c_str());
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | LBS_MULTICOLUMN | LBS_HASSTRINGS, kLeft, kTop,
                              3 * kCellWidth, 2 * kCellHeight + 20, page_, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  for (const char16_t* key : {u"PresetList0", u"PresetList1"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
  core::UiControl c{};
  c.controlId = 2001;
  c.kind = ControlKind::PresetList;
  c.window = list;
  auto shown = [&]() -> std::u16string {
    if (!engine_->tooltipWindow) return u"<none>";
    char16_t text[64] = {};
    GetWindowTextW(engine_->tooltipWindow, reinterpret_cast<LPWSTR>(text), 64);
    return text;
  };
  UpdateTooltip(s_, &c, page_, kLeft + kCellWidth + 5, kTop + kCellHeight - 1);
  EXPECT_EQ(shown(), u"Two\r\nlines");
  EXPECT_EQ(PopupRect().left, 100 + kLeft + kCellWidth + kCellWidth / 2);  // the page lies at 100, 100
  EXPECT_EQ(PopupRect().top, 100 + kTop + kCellHeight / 2);
  HideTooltip();
  UpdateTooltip(s_, &c, page_, kLeft + 5, kTop + 2);
  EXPECT_EQ(shown(), u"Everyday");
  HideTooltip();
  // Below the first row of cells, and past the last entry, there is none.
  UpdateTooltip(s_, &c, page_, kLeft + 5, kTop + kCellHeight);
  EXPECT_EQ(shown(), u"<none>");
  UpdateTooltip(s_, &c, page_, kLeft + 2 * kCellWidth + 5, kTop + 2);
  EXPECT_EQ(shown(), u"<none>");
  DestroyWindow(list);
}

// A restriction-information icon answers a click or the space bar with its control's information, or with its
// lock text while the administrator's lock explains it.
TEST_F(Tooltips, InformationIconsExplainTheirControlWhenClicked) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = u"InfoIconTestPage";
  RegisterClassExW(&wc);
  HWND dialog = CreateWindowExW(0, u"InfoIconTestPage", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s_));
  core::UiControl c{};
  c.controlId = 2099;
  c.infoTextId = 2001;  // "Duplex printing needs the duplex unit."
  c.lockTextId = 2002;  // "Stapling needs the stapling finisher."
  HWND icon = CreateWindowExW(0, u"STATIC", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 20, 20, dialog,
                              nullptr, nullptr, nullptr);
  SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&c));
  SetInfoIconProcedure(icon);
  EXPECT_EQ(SendMessageW(icon, WM_NCPAINT, 1, 0), 0);
  struct {
    uint32_t marks;
    UINT message;
    WPARAM key;
    const char16_t* text;  // none: no box
  } cases[] = {{0, WM_LBUTTONUP, 0, u"Duplex printing needs the duplex unit."},
               {0, WM_KEYUP, VK_SPACE, u"Duplex printing needs the duplex unit."},
               {0, WM_KEYUP, VK_RETURN, nullptr},
               {1, WM_LBUTTONUP, 0,
                core::IsFeatureAvailable(s_, 2, 0) ? u"Stapling needs the stapling finisher."
                                                   : u"Duplex printing needs the duplex unit."}};
  for (const auto& k : cases) {
    HlcsClearMessageBoxCalls();
    c.marks = k.marks;
    SendMessageW(icon, k.message, k.key, 0);
    ASSERT_EQ(HlcsGetMessageBoxCallCount(), k.text ? 1u : 0u) << k.message << " " << k.key;
    if (!k.text) continue;
    HLCS_MESSAGEBOX_CALL call{};
    ASSERT_TRUE(HlcsGetMessageBoxCall(0, &call));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(call.text)), k.text);
    EXPECT_EQ(call.style & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(call.owner, icon);
  }
  HlcsClearMessageBoxCalls();
  DestroyWindow(dialog);
}

TEST_F(Tooltips, UnitEditsTakeDigitsBackspaceAndTheLanguagesSeparator) {
  struct {
    uint64_t language;
    char16_t ch;
    int accepted;
  } cases[] = {{kUs, u'0', 1}, {kUs, u'9', 1}, {kUs, 8, 1}, {kUs, u'.', 1}, {kUs, u',', 0}, {kUs, u'a', 0},
               {kUs, u'-', 0}, {5, u',', 1},   {5, u'.', 0}, {5, u'7', 1}, {15, u',', 1}, {16, u',', 0}};
  for (const auto& c : cases) {
    core::SetSetting(s_, core::Setting::pdmLanguageID, c.language);
    EXPECT_EQ(IsNumericKey(s_, c.ch), c.accepted) << c.language << " " << int(c.ch);
  }
}

}  // namespace
}  // namespace hlcs::test
