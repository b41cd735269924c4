// Test support for the page engine: a printer of the sample model (with items added when a test needs them), a
// session bound to its pages, and one page opened in a sheet window as the property-sheet host opens it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/page_dialog.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "hlcs/platform_test.h"
#include "hlcs/user_test.h"
#include "record/value_codes.h"
#include "rules/resource_library.h"
#include "sample_model_fixtures.h"
#include "session_state.h"

namespace hlcs::test {

// Rules of the preset page's controls: on A5 the print size is denied as a whole, the landscape button (its option
// of the orientation list) is denied, and the source tray is hidden.
inline constexpr char kPresetRuleItems[] =
    "*Item 42=LandscapeRules: {\n"
    "  IDC_PRESET_RADIO_LANDSCAPE NULL PaperA5 NULL\n"
    "}\n";
inline constexpr char kPresetRuleRows[] =
    "  KPD_IDC_PRESET_CHOICE_PRINTSIZE NULL PaperA5 NULL NULL NULL NULL NULL\n"
    "  KPD_RADIOLIST_1 NULL NULL LandscapeRules NULL NULL NULL NULL\n"
    "  KPD_IDC_PRESET_CHOICE_SOURCETRAY PaperA5 NULL NULL NULL NULL NULL NULL\n";
class PageTest : public ModelSessionTest {
 protected:
  // The preset page and its controls.
  static constexpr int kPresetPage = 1001, kPaperChoice = 2017, kPrintSizeChoice = 2023, kTrayChoice = 2007;
  static constexpr int kPortrait = 2026, kLandscape = 2027, kOrientationPicture = 2025, kCopiesEdit = 2029;

  void SetUp() override {
    ModelSessionTest::SetUp();
    ui::BindPageTables(s_, nullptr);
  }
  void TearDown() override {
    if (page_) ui::PageAt(s_, pageId_)->window = nullptr;
    if (sheet_) DestroyWindow(sheet_);
    ModelSessionTest::TearDown();
  }
  // UseModel - a printer whose model is the sample's with these items and rule rows added, in place of the sample
  // printer; the session is made again on it and bound. The model file is named after its text.
  void UseModel(const char* items, const char* rows = "") {
    const std::string model = SampleModelWith(items, rows);
    ASSERT_FALSE(model.empty());
    ASSERT_NO_FATAL_FAILURE(UseModelFile("added-" + std::to_string(std::hash<std::string>{}(model)) + ".dat", model));
    ui::BindPageTables(s_, nullptr);
  }
  // Open - the page's dialog in a sheet window, laid out and shown as the sheet shows it (its controls filled).
  void Open(int pageId) {
    pageId_ = pageId;
    ui::SetCurrentPage(s_, static_cast<uint16_t>(pageId));
    sheet_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
    page_ = CreateDialogParamW(core::LoadResourceDll(s_), MAKEINTRESOURCEW(pageId), sheet_, ui::PageDlgProc,
                               reinterpret_cast<LPARAM>(s_));
    ASSERT_NE(page_, nullptr);
    ShowWindow(page_, SW_SHOW);
    Pump();
    NMHDR active{sheet_, 0, static_cast<UINT>(PSN_SETACTIVE)};
    SendMessageW(page_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
  }
  // Pump - delivers the messages posted so far (the page's lay-out, its repaints).
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  core::UiPage* Page() { return ui::PageAt(s_, pageId_); }
  core::UiControl* Control(int id) { return ui::ControlOf(Page(), id); }
  HWND Window(int id) { return GetDlgItem(page_, id); }
  uint32_t Code(const core::UiControl* c) { return core::ReadSettingCode(s_, c->setting); }
  // Choose - the user chooses an entry of a list by its text.
  void Choose(int id, const char16_t* text) {
    HLCS_USER_ACTION select{};
    select.kind = HLCS_ACT_SELECT;
    select.control = id;
    select.text = reinterpret_cast<LPCWSTR>(text);
    char error[256] = {};
    ASSERT_TRUE(HlcsPerformUserAction(sheet_, &select, error, sizeof error)) << error;
    Pump();
  }
  bool Disabled(int id) { return (Control(id)->state & ui::kStateDisabledMask) == ui::kStateDisabled; }
  bool Hidden(int id) { return (Control(id)->state & ui::kStateHiddenMask) == ui::kStateHidden; }
  // Pixels - a window's picture after its pending paints, rows top first, 0x00RRGGBB.
  static std::vector<DWORD> Pixels(HWND window, SIZE* size) {
    std::vector<DWORD> pixels(HlcsGetWindowPixels(window, nullptr, 0, size) + 1);
    HlcsGetWindowPixels(window, pixels.data(), static_cast<UINT>(pixels.size()), size);
    return pixels;
  }
  // Rgb - a system colour as a window picture holds it.
  static DWORD Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

  HWND sheet_ = nullptr, page_ = nullptr;
  int pageId_ = 0;
};

// The preset page opened on a printer whose model has the preset-page rules above.
class PresetRulesTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseModel(kPresetRuleItems, kPresetRuleRows));
    ASSERT_NO_FATAL_FAILURE(Open(kPresetPage));
  }
};

// The page picture of the stamp dialogs and the sheets, showing a portrait page (a picture the watermark preview
// is drawn into).
inline constexpr char kPagePictureItem[] =
    "*OpenUI *KPD_IDC_BASIC_STATIC_PREVIEW: PickOne\n"
    "*KPD_IDC_BASIC_STATIC_PREVIEW IDB_I_1_M_P: \"\"\n"
    "*DefaultKPD_IDC_BASIC_STATIC_PREVIEW: IDB_I_1_M_P\n"
    "*CloseUI: *KPD_IDC_BASIC_STATIC_PREVIEW\n";

// The text-stamp dialog opened with a text stamp switched on, on a printer whose model has the page picture.
class TextStampDialogTest : public PageTest {
 protected:
  static constexpr int kTextStampPage = 1022, kPagePicture = 2039, kDensitySlider = 2323;
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseModel(kPagePictureItem));
    ASSERT_NO_FATAL_FAILURE(Open(kTextStampPage));
    core::SetSetting(s_, core::Setting::pdmFuncSelectWaterMark, 1);
    core::SetSettingCode(s_, core::Setting::pdmWmKind, 1);
    core::WriteSettingString(s_, core::FindSettingById(s_, core::Setting::wdmWmChar), u"WATER");
    core::SetSettingCode(s_, core::Setting::wdmWmFontPoint, 144);
    core::SetSettingCode(s_, core::Setting::wdmWmDensity, 40);
    ui::RefreshPage(s_, Page(), 1);
    Pump();
  }
};

}  // namespace hlcs::test
