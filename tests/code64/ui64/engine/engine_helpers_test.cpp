// The engine helpers: the preview hit test and context help through the help viewer.
#include "engine/engine_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <utility>

#include "../setup/setup_fixture.h"
#include "engine/feature_rows.h"
#include "engine/page_hooks.h"
#include "engine/page_tables.h"
#include "modules/rule_modules.h"
#include "record/module_list.h"
#include "hlcs/user_test.h"
#include "record/access.h"
#include "record/value_codes.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

class EngineHelpers : public ModelSessionTest {};

TEST_F(EngineHelpers, PreviewRegionsAreHalfOpenConditionalAndShifted) {
  const PreviewRegion* outputs = GetOutputPreviewRegions();
  for (uint32_t id : {10047u, 10066u, 10082u, 10083u, 10049u, 10085u}) core::SetSettingCode(s_, id, 0);
  RECT hit{};
  EXPECT_EQ(HitTestPreviewRegion(s_, &hit, POINT{40, 30}, outputs), nullptr);  // no finisher fitted
  core::SetSettingCode(s_, 10082, 1);
  struct Case {
    POINT pt;
    uint16_t value;  // 0: no region
  } cases[] = {{{36, 25}, 27}, {{53, 43}, 27}, {{54, 30}, 0}, {{40, 44}, 266}, {{40, 84}, 267}, {{40, 85}, 0},
               {{35, 30}, 0}};
  for (const Case& c : cases) {
    const PreviewRegion* r = HitTestPreviewRegion(s_, &hit, c.pt, outputs);
    EXPECT_EQ(r ? r->value : 0, c.value) << c.pt.x << "," << c.pt.y;
  }
  // The cover feeder moves the finisher regions 8 units left.
  core::SetSettingCode(s_, 10085, 1);
  const PreviewRegion* moved = HitTestPreviewRegion(s_, &hit, POINT{28, 25}, outputs);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->value, 27);
  EXPECT_EQ(hit.left, 28);
  EXPECT_EQ(hit.right, 46);
  EXPECT_EQ(HitTestPreviewRegion(s_, &hit, POINT{50, 25}, outputs), nullptr);
  // A negative x is taken from the right edge: [right, left).
  const PreviewRegion mirrored[] = {{138, -10, 0, -20, 5, 0, 9, 0, 0, {}}, {}};
  EXPECT_NE(HitTestPreviewRegion(s_, &hit, POINT{-20, 2}, mirrored), nullptr);
  EXPECT_EQ(HitTestPreviewRegion(s_, &hit, POINT{-10, 2}, mirrored), nullptr);
  // The tray preview: the first row holds the manual tray whatever the settings.
  const PreviewRegion* tray = HitTestPreviewRegion(s_, &hit, POINT{150, 60}, GetTrayPreviewRegions());
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->value, 4);
}

TEST_F(EngineHelpers, ContextHelpAsksTheHelpViewerForTheControlsTopic) {
  UiPage* page = PageAt(s_, 1001);
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->controlCount, 0);
  UiControl& c = page->controls[0];
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  c.window = window;
  c.state = 0;
  HlcsClearHelpCalls();
  ShowContextHelp(s_, page, window, kHelpWmHelp, 0);
  ASSERT_EQ(HlcsGetHelpCallCount(), 1u);
  HLCS_HELP_CALL call{};
  ASSERT_TRUE(HlcsGetHelpCall(0, &call));
  EXPECT_EQ(call.hwnd, window);
  EXPECT_EQ(call.command, UINT(HELP_WM_HELP));
  EXPECT_FALSE(std::u16string(call.file).empty());  // the session's help file
  // A hidden control has no help.
  c.state = kStateHidden;
  ShowContextHelp(s_, page, window, kHelpContextMenu, 0);
  EXPECT_EQ(HlcsGetHelpCallCount(), 1u);
  ShowHelpContext(s_, window, 77);
  ASSERT_TRUE(HlcsGetHelpCall(1, &call));
  EXPECT_EQ(call.command, UINT(HELP_CONTEXT));
  EXPECT_EQ(call.data, ULONG_PTR(77));
  c.window = nullptr;
  DestroyWindow(window);
}

TEST_F(EngineHelpers, SessionsWalkHlcsuisTenFeatureRowsWithTheCoresRuleSide) {
  core::InitRuleModules(s_);
  ASSERT_NE(s_->work->ruleModules, nullptr);
  const core::RuleModuleList* list = s_->work->ruleModules;
  ASSERT_EQ(list->count, 10);
  int count = 0;
  const core::RuleModule* core = core::GetRuleModuleTable(&count);
  for (int i = 0; i < list->count; ++i) {
    EXPECT_NE(list->rows[i].dialog, nullptr) << "row " << i;
    EXPECT_EQ(list->rows[i].command, core[i].command) << "row " << i;
    EXPECT_EQ(list->rows[i].event, core[i].event) << "row " << i;
    EXPECT_EQ(list->rows[i].dataSize, core[i].dataSize) << "row " << i;
  }
  EXPECT_EQ(DispatchPageHook(s_, PageAt(s_, 1001), nullptr, WM_COMMAND, 0, 0), 0);
}

// Two sessions bound one after the other each use their own copies of the shared attribute records.
TEST_F(EngineHelpers, BoundSessionsKeepTheirOwnCopiesOfTheSharedAttributes) {
  core::SettingsSession* other = core::CreateSettingsSession(printer_, printer_, 0, core::kFlagNoMutex,
                                                             core::kKindUserInterface, 0, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  BindPageTables(s_, nullptr);
  BindPageTables(other, nullptr);
  const uint16_t kWatermarkIds[15] = {8, 929, 945, 951, 938, 947, 937, 944, 946, 930, 952, 939, 940, 935, 941};
  const void* balances[2] = {};
  for (core::SettingsSession* s : {s_, other}) {
    const PageEngineState& engine = SessionState(s)->engine;
    const UiControl* balance = ControlOf(PageAt(s, kBalancePage), kBalancePicture);
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->attribute, engine.balanceGroup);
    balances[s == other] = balance->attribute;
    const auto* group = static_cast<const RefreshGroupAttribute*>(FindControlAttribute(balance, kAttrRefreshGroup));
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(group->settingIds[i], 138 + i);
    EXPECT_TRUE(std::equal(std::begin(kWatermarkIds), std::end(kWatermarkIds), engine.watermarkSettings));
    // The previews and both preset lists share the session's watermark record.
    for (auto [pageId, controlId] : {std::pair{1002, 2039}, {1003, 2039}, {1001, 2001}, {1007, 2139}}) {
      const UiControl* c = ControlOf(PageAt(s, uint16_t(pageId)), uint16_t(controlId));
      ASSERT_NE(c, nullptr) << pageId << "/" << controlId;
      EXPECT_EQ(c->attribute, engine.watermarkSettings) << pageId << "/" << controlId;
    }
  }
  EXPECT_NE(balances[0], balances[1]);
  // Changing one session's copy leaves the other's alone.
  SessionState(other)->engine.balanceGroup[3] = 999;
  EXPECT_EQ(SessionState(s_)->engine.balanceGroup[3], 138);
  core::DestroySettingsSession(other, 5);
}

TEST_F(EngineHelpers, BindingSetsTheChangeGroupsAndControlFlags) {
  core::FindSettingById(s_, 92)->changeGroups = 0x4;  // set afresh, not added to
  BindPageTables(s_, nullptr);
  struct {
    uint32_t id;
    uint64_t groups;
  } settings[] = {{7, 0x1030000}, {92, 0}, {96, 0x80000000}, {10062, 0x1130000}, {10206, 0x1030000}, {10207, 0}};
  for (auto [id, groups] : settings) EXPECT_EQ(core::FindSettingById(s_, id)->changeGroups, groups) << id;
  struct {
    uint16_t page, control;
    uint32_t set, clear;
  } controls[] = {{1001, 2032, 0x100000, ~0x100000u}, {1003, 2087, 0x8000000, 0}, {1002, 2036, 0x4000000, 0}};
  for (auto [page, control, set, clear] : controls) {
    const UiControl* c = ControlOf(PageAt(s_, page), control);
    ASSERT_NE(c, nullptr) << control;
    EXPECT_EQ(c->flags & set, set) << control;
    EXPECT_EQ(c->flags & clear, 0u) << control;
  }
  // Shared bindings: the preset lists of the feature pages show the setting of the basic page's preset list.
  for (auto [page, control] : {std::pair{1003, 2078}, {1042, 2713}}) {
    const UiControl* c = ControlOf(PageAt(s_, uint16_t(page)), uint16_t(control));
    ASSERT_NE(c, nullptr) << control;
    EXPECT_NE(c->key, 529);
    EXPECT_EQ(c->key, ControlOf(PageAt(s_, 1002), 2036)->key) << control;
    EXPECT_EQ(c->setting, ControlOf(PageAt(s_, 1002), 2036)->setting) << control;
  }
  // A write raises the setting's groups into the change word.
  const uint64_t raised = core::SetSetting(s_, 7, core::GetSetting(s_, 7) ^ 1);
  EXPECT_NE(raised, 0u);
}

// A tray caption on the window: face-coloured ground, the caption at the left and vertically centred, in the menu
// text colour or, disabled, in the grey text colour.
TEST_F(EngineHelpers, TrayCaptionsArePaintedLeftAndCentredInTheStateColour) {
  UiPage page{};
  page.pageId = 1010;  // a page whose captions are the controls' own texts
  page.window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 40, nullptr, nullptr, nullptr, nullptr);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  SendMessageW(page.window, WM_SETFONT, WPARAM(font), FALSE);  // the page's font draws the caption
  UiControl c{};
  c.controlId = 2410;
  c.window = CreateWindowExW(0, u"STATIC", u"WWWW", WS_CHILD | WS_VISIBLE, 0, 0, 160, 30, page.window, nullptr, nullptr, nullptr);
  ASSERT_NE(c.window, nullptr);
  EXPECT_EQ(PaintStaticCaption(s_, &page, &c, WM_MOUSEMOVE, 0, 2), 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::vector<DWORD> pixels(160 * 30);
  SIZE size{};
  HlcsGetWindowPixels(c.window, pixels.data(), UINT(pixels.size()), &size);  // the window's own first paint
  for (bool disabled : {false, true}) {
    c.state = disabled ? kStateDisabled : 0;
    InvalidateRect(c.window, nullptr, FALSE);
    ASSERT_EQ(PaintStaticCaption(s_, &page, &c, WM_PAINT, 0, 2), 1);
    ASSERT_EQ(HlcsGetWindowPixels(c.window, pixels.data(), UINT(pixels.size()), &size), 160u * 30u);
    const COLORREF ink = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    const DWORD inkPixel = (GetRValue(ink) << 16) | (GetGValue(ink) << 8) | GetBValue(ink);
    const DWORD facePixel = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    int inked = 0, left = 160, right = -1, top = 30, bottom = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 160; ++x) {
        const DWORD px = pixels[size_t(y) * 160 + size_t(x)] & 0xffffff;
        if (px == facePixel) continue;
        if (px == inkPixel) ++inked;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    EXPECT_GT(inked, 10) << disabled;
    EXPECT_LT(left, 4) << disabled;     // at the left edge
    EXPECT_LT(right, 100) << disabled;  // the rest is the face colour
    EXPECT_LE(std::abs((top + bottom) / 2 - 15), 3) << disabled;  // centred vertically
  }
  // Erasing the background asks for a paint instead.
  EXPECT_EQ(PaintStaticCaption(s_, &page, &c, WM_ERASEBKGND, 0, 2), 1);
  DestroyWindow(c.window);
  DestroyWindow(page.window);
  DeleteObject(font);
}

}  // namespace
}  // namespace hlcs::test
