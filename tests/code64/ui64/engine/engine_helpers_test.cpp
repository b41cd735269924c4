// The engine helpers: the preview hit test, the control under a point and context help through the help viewer.
#include "engine/engine_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <string_view>
#include <utility>

#include "../setup/setup_fixture.h"
#include "engine/chapters.h"
#include "engine/color_matching.h"
#include "engine/feature_rows.h"
#include "engine/function_lock.h"
#include "engine/job_type.h"
#include "engine/page_hooks.h"
#include "engine/page_tables.h"
#include "engine/paper_sizes.h"
#include "engine/presets.h"
#include "engine/stamps.h"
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
  for (uint32_t id : {core::Setting::pdmOutputOptionTypeOutside, core::Setting::pdmOutputOptionTypeTelLine4,
                      core::Setting::pdmOutputOption2TypeFinMF, core::Setting::pdmOutputOption2TypeFin50,
                      core::Setting::pdmOutputOptionTypeFin1000, core::Setting::pdmOutputOption2TypeCvrFeeder})
    core::SetSettingCode(s_, id, 0);
  RECT hit{};
  EXPECT_EQ(HitTestPreviewRegion(s_, &hit, POINT{40, 30}, outputs), nullptr);  // no finisher fitted
  core::SetSettingCode(s_, core::Setting::pdmOutputOption2TypeFinMF, 1);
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
  core::SetSettingCode(s_, core::Setting::pdmOutputOption2TypeCvrFeeder, 1);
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

// Of two controls whose windows overlap, the point belongs to the later one in page order, unless it is hidden;
// window rectangles hold their left and top edges only.
TEST_F(EngineHelpers, TheControlAtAPointIsTheLastShownOneHoldingIt) {
  UiPage* page = PageAt(s_, 1001);
  ASSERT_NE(page, nullptr);
  ASSERT_GE(page->controlCount, 2);
  UiControl &first = page->controls[0], &later = page->controls[1];
  HWND under = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 10, 10, 40, 40, nullptr, nullptr, nullptr, nullptr);
  HWND over = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 30, 30, 40, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(under && over);
  first.window = under;
  later.window = over;
  first.state = later.state = 0;
  EXPECT_EQ(FindControlAtPoint(page, POINT{40, 40}), &later);
  EXPECT_EQ(FindControlAtPoint(page, POINT{20, 20}), &first);
  EXPECT_EQ(FindControlAtPoint(page, POINT{70, 40}), nullptr);
  later.state = kStateHidden;
  EXPECT_EQ(FindControlAtPoint(page, POINT{40, 40}), &first);
  EXPECT_EQ(FindControlAtPoint(page, POINT{60, 60}), nullptr);
  first.window = later.window = nullptr;
  first.state = later.state = 0;
  DestroyWindow(under);
  DestroyWindow(over);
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
    // The colour, paper-size, chapter, limitation and job-type rows take the user interface's commands.
    const auto command = i == 2   ? &ColorMatchingModuleUiCommand
                         : i == 3 ? &PaperSizeModuleUiCommand
                         : i == 4 ? &ChapterModuleUiCommand
                         : i == 8 ? &LockModuleUiCommand
                         : i == 9 ? &JobTypeModuleUiCommand
                                  : core[i].command;
    EXPECT_EQ(list->rows[i].command, command) << "row " << i;
    // The presets', the stamps', the chapters', the limitation's and the job type's rows answer the user
    // interface's events themselves.
    const auto expected = i == 0   ? ui::PresetModuleUiEvent
                          : i == 1 ? &WatermarkModuleUiEvent
                          : i == 4 ? &ChapterModuleUiEvent
                          : i == 8 ? &LockModuleUiEvent
                          : i == 9 ? &JobTypeModuleUiEvent
                                   : core[i].event;
    EXPECT_EQ(list->rows[i].event, expected) << "row " << i;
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
  core::FindSettingById(s_, core::Setting::pdmNUPType)->changeGroups = 0x4;  // set afresh, not added to
  BindPageTables(s_, nullptr);
  struct {
    uint32_t id;
    uint64_t groups;
  } settings[] = {{core::Setting::dmOrientation, 0x1030000},      {core::Setting::pdmNUPType, 0},
                  {core::Setting::pdmShiftMarginX, 0x80000000},   {core::Setting::pdmOutputOptionTypeRemote, 0x1130000},
                  {core::Setting::pdmTray32PaperExt3, 0x1030000}, {core::Setting::pdmTray1Media, 0}};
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
  const uint64_t raised =
      core::SetSetting(s_, core::Setting::dmOrientation, core::GetSetting(s_, core::Setting::dmOrientation) ^ 1);
  EXPECT_NE(raised, 0u);
}

TEST_F(EngineHelpers, BindingGivesThePresetListsTheirValuesAndAliasesShareBytes) {
  BindPageTables(s_, nullptr);
  // Both preset lists: preset n is value code 119 + n, no preset (stored -1) is 118.
  for (uint32_t id : {core::Setting::pdmPresetNo, core::Setting::IDC_MAINTENANCE_ICONLIST}) {
    const core::SettingRow* row = core::FindSettingById(s_, id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(core::MapValueToCode(s_, row, 0xffffffffu), 118u) << id;
    EXPECT_EQ(core::MapValueToCode(s_, row, 3), 122u) << id;
    EXPECT_EQ(core::MapCodeToValue(s_, row, 134), 15u) << id;
  }
  // The preset name and comment are in the shared group, not the stored one.
  for (uint32_t id : {core::Setting::wdmPresetName, core::Setting::wdmPresetComment}) {
    const uint16_t groups = core::FindSettingById(s_, id)->flags >> 2;
    EXPECT_EQ(groups & 0xc, 0x4) << id;
  }
  // An alias reads and writes its source's bytes, both ways.
  struct {
    uint32_t alias, source, value;
  } aliases[] = {{core::Setting::wdmNUPType, core::Setting::pdmNUPType, 34},
                 {core::Setting::wdmStapleType, core::Setting::pdmStapleType, 3},
                 {core::Setting::wdmFoldType, core::Setting::pdmFoldType, 2},
                 {core::Setting::wdmPaperFreeSizeOrient3, core::Setting::pdmPaperFreeSizeOrient, 2},
                 {core::Setting::wdmFreeSizeOrient3, core::Setting::wdmFreeSizeOrient, 1}};
  for (auto [alias, source, value] : aliases) {
    core::SetSetting(s_, alias, value);
    EXPECT_EQ(core::GetSetting(s_, source), value) << alias;
    core::SetSetting(s_, source, value + 1);
    EXPECT_EQ(core::GetSetting(s_, alias), value + 1) << alias;
  }
}

// Tray captions on windows of a page whose captions are the controls' own texts.
class TrayCaptions : public EngineHelpers {
 protected:
  static constexpr int kW = 160, kH = 30;
  struct Ink {
    int inked = 0, left = kW, right = -1, top = kH, bottom = -1;  // pixels of the ink colour; box of non-face pixels
  };
  void SetUp() override {
    EngineHelpers::SetUp();
    page_.pageId = 1010;
    page_.window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80, nullptr, nullptr, nullptr,
                                   nullptr);
    font_ = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    SendMessageW(page_.window, WM_SETFONT, WPARAM(font_), FALSE);  // the page's font draws the captions
    for (int i = 0; i < 2; ++i) {
      controls_[i].controlId = i ? 2412 : 2410;
      controls_[i].window = CreateWindowExW(0, u"STATIC", u"WWWW", WS_CHILD | WS_VISIBLE, 0, i * 40, kW, kH,
                                            page_.window, nullptr, nullptr, nullptr);
      ASSERT_NE(controls_[i].window, nullptr);
      Scan(controls_[i].window, 0);  // the window's own first paint, then a white ground no painter leaves
      HDC dc = GetDC(controls_[i].window);
      const RECT all{0, 0, kW, kH};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      ReleaseDC(controls_[i].window, dc);
    }
    page_.controls = controls_;
    page_.controlCount = 2;
  }
  void TearDown() override {
    DestroyWindow(page_.window);
    DeleteObject(font_);
    EngineHelpers::TearDown();
  }
  static DWORD Pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
  Ink Scan(HWND window, int colour) {
    std::vector<DWORD> pixels(kW * kH);
    SIZE size{};
    Ink ink;
    if (HlcsGetWindowPixels(window, pixels.data(), UINT(pixels.size()), &size) != kW * kH) return ink;
    const DWORD face = Pixel(GetSysColor(COLOR_BTNFACE)), wanted = Pixel(GetSysColor(colour));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const DWORD px = pixels[size_t(y) * kW + size_t(x)] & 0xffffff;
        if (px == face) continue;
        ink.inked += px == wanted;
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
    return ink;
  }
  UiPage page_{};
  UiControl controls_[2]{};
  HFONT font_ = nullptr;
};

// The caption: face-coloured ground, the text at the left and vertically centred, in the menu text colour or,
// disabled, in the grey text colour.
TEST_F(TrayCaptions, ArePaintedLeftAndCentredInTheStateColour) {
  UiControl& c = controls_[0];
  EXPECT_EQ(PaintStaticCaption(s_, &page_, &c, WM_MOUSEMOVE, 0, 2), 0);
  for (bool disabled : {false, true}) {
    c.state = disabled ? kStateDisabled : 0;
    InvalidateRect(c.window, nullptr, FALSE);
    ASSERT_EQ(PaintTrayCaptionOnly(s_, &page_, &c, WM_PAINT, 0), 1);
    const Ink ink = Scan(c.window, disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
    EXPECT_GT(ink.inked, 10) << disabled;
    EXPECT_LT(ink.left, 4) << disabled;     // at the left edge
    EXPECT_LT(ink.right, 100) << disabled;  // the rest is the face colour
    EXPECT_LE(std::abs((ink.top + ink.bottom) / 2 - kH / 2), 3) << disabled;  // centred vertically
  }
  // Erasing the background asks for a paint instead.
  EXPECT_EQ(PaintStaticCaption(s_, &page_, &c, WM_ERASEBKGND, 0, 2), 1);
}

// The full caption: after the tray's name and paper, the tray's orientation picture (its blue line: 4 pixels
// upright, 6 sideways; none for tray 29) and, in detail 0, "/" and the media name further right.
TEST_F(TrayCaptions, FullCaptionsShowTheOrientationPictureAndTheMedia) {
  BindPageTables(s_, nullptr);
  UiControl& c = controls_[0];
  struct Painted {
    int blue = 0, right = -1;
  };
  auto paint = [&](int tray, int detail) {
    HDC dc = GetDC(c.window);
    const RECT all{0, 0, kW, kH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(c.window, dc);
    EXPECT_EQ(PaintStaticCaption(s_, &page_, &c, WM_PAINT, tray, detail), 1);
    std::vector<DWORD> pixels(kW * kH);
    SIZE size{};
    Painted p;
    if (HlcsGetWindowPixels(c.window, pixels.data(), UINT(pixels.size()), &size) != kW * kH) return p;
    const DWORD face = Pixel(GetSysColor(COLOR_BTNFACE));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const DWORD px = pixels[size_t(y) * kW + size_t(x)] & 0xffffff;
        p.blue += px == 0x0040c0;
        if (px != face) p.right = std::max(p.right, x);
      }
    return p;
  };
  core::SetSetting(s_, core::Setting::pdmMachineTypeFeed, 1);
  core::SetSetting(s_, core::Setting::pdmTrayOrient0, 0);
  EXPECT_EQ(paint(0, 1).blue, 4);  // upright: the 10-wide picture's line
  core::SetSetting(s_, core::Setting::pdmTrayOrient0, 1);
  const Painted noMedia = paint(0, 1);
  EXPECT_EQ(noMedia.blue, 6);  // sideways: the bit agrees with feed type 1
  core::SetSetting(s_, core::Setting::pdmMachineTypeFeed, 0);
  EXPECT_EQ(paint(0, 1).blue, 4);
  // A tray whose media has no name draws no lone "/".
  core::SetSetting(s_, core::Setting::pdmTray1Media, 0);
  EXPECT_EQ(paint(0, 0).right, paint(0, 1).right);
  core::SetSetting(s_, core::Setting::pdmTray1Media, 1);
  const Painted full = paint(0, 0);
  EXPECT_EQ(full.blue, 4);
  EXPECT_GT(full.right, noMedia.right);  // "/" and the media name follow the picture
  EXPECT_EQ(paint(29, 1).blue, 0);
  EXPECT_EQ(paint(0, 2).blue, 0);
}

// A tray's paper and media are named by their stored values: A4 (9), an unknown paper (0), plain (1) and recycled
// paper (260) read "A4", "Unknown", "Normal" and "Recycled", never the texts whose ids are the numbers.
TEST_F(TrayCaptions, NameTheTraysPaperAndMediaByTheirValues) {
  BindPageTables(s_, nullptr);
  UiControl& c = controls_[0];
  SetWindowTextW(c.window, u"");  // only the paper, the picture and the media are drawn
  auto width = [&](uint32_t paper, uint32_t media) {
    core::SetSetting(s_, core::Setting::pdmTray1Paper, paper);
    core::SetSetting(s_, core::Setting::pdmTray1Media, media);
    EXPECT_EQ(PaintStaticCaption(s_, &page_, &c, WM_PAINT, 0, 0), 1);
    return Scan(c.window, COLOR_MENUTEXT).right;
  };
  auto extent = [&](const char16_t* text) {
    HDC dc = GetDC(c.window);
    SelectObject(dc, font_);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, int(std::u16string_view(text).size()), &size);
    ReleaseDC(c.window, dc);
    return int(size.cx);
  };
  const int a4 = width(9, 1), unknown = width(0, 1);
  EXPECT_GT(unknown, a4);  // "Unknown" is the longer name
  EXPECT_NEAR(unknown - a4, extent(u"Unknown") - extent(u"A4"), 2);
  EXPECT_NEAR(width(9, 260) - a4, extent(u"Recycled") - extent(u"Normal"), 2);
}

// The job-type module's set-up page hands its option group's messages to the caption painters: a paint of the
// group paints the captions inside it, and a caption's own paint is answered by its painter.
TEST_F(TrayCaptions, TheSetUpPagesOptionGroupPaintsItsCaptions) {
  core::InitRuleModules(s_);
  UiControl group{};
  group.controlId = 2159;
  group.window = controls_[0].window;
  UiControl all[3] = {controls_[0], controls_[1], group};
  page_.controls = all;
  page_.controlCount = 3;
  EXPECT_EQ(DispatchPageHook(s_, &page_, &all[2], WM_PAINT, 0, 0), 0);  // not handled: the group paints on
  EXPECT_GT(Scan(all[0].window, COLOR_MENUTEXT).inked, 10);
  EXPECT_GT(Scan(all[1].window, COLOR_MENUTEXT).inked, 10);
  EXPECT_EQ(DispatchPageHook(s_, &page_, &all[1], WM_PAINT, 0, 0), 1);
  page_.pageId = 1001;  // another page: nothing of this
  EXPECT_EQ(DispatchPageHook(s_, &page_, &all[1], WM_PAINT, 0, 0), 0);
  page_.controls = controls_;
  page_.controlCount = 2;
}

// The page's erase paints its first shown tray caption; a hidden caption or a control of no tray is not painted.
TEST_F(TrayCaptions, ThePageErasePaintsTheFirstShownCaption) {
  controls_[0].state = kStateHidden;
  EXPECT_EQ(PaintFirstEnabledControl(s_, &page_, nullptr, WM_PAINT), 0);
  ASSERT_EQ(PaintFirstEnabledControl(s_, &page_, nullptr, WM_ERASEBKGND), 1);
  EXPECT_EQ(Scan(controls_[0].window, COLOR_MENUTEXT).inked, 0);
  EXPECT_GT(Scan(controls_[1].window, COLOR_MENUTEXT).inked, 10);
  EXPECT_EQ(PaintFirstEnabledControl(s_, &page_, &controls_[0], WM_PAINT), 0);
  UiControl other{};
  other.controlId = 2001;
  other.window = controls_[0].window;
  EXPECT_EQ(PaintFirstEnabledControl(s_, &page_, &other, WM_PAINT), 0);
}

}  // namespace
}  // namespace hlcs::test
