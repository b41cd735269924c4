// The settings summary: which rows the filter rules show, the text of the shown rows, its cut with the "etc" mark,
// the plain text boxes, and the window text left alone when nothing changed.
#include "engine/settings_summary.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/sub_dialog.h"
#include "hlcs/user_test.h"
#include "engine/page_tables.h"
#include "record/access.h"
#include "rules/display_strings.h"
#include "setup/control_values.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;
using core::Setting::Id;

class SettingsSummary : public ModelSessionTest {
 protected:
  void TearDown() override {
    if (box_) DestroyWindow(box_);
    ModelSessionTest::TearDown();
  }
  // The row numbers of a list that a paint shows.
  std::set<int> Shown(const SummaryAttribute& list) {
    int counters[kSummaryCounters] = {};
    std::set<int> rows;
    for (int v = 0; v < list.count; ++v)
      if (IsSummaryRowShown(s_, list.rows[v].label, counters)) rows.insert(v);
    return rows;
  }
  // A text box as the dialogs have it, bound to nothing.
  UiControl Box(const void* attribute, DWORD style = ES_MULTILINE) {
    box_ = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | style, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    UiControl c{};
    c.controlId = 2248;
    c.kind = ControlKind::Edit;
    c.window = box_;
    c.attribute = attribute;
    return c;
  }
  std::u16string Text() {
    std::u16string t(20000, u'\0');
    t.resize(static_cast<size_t>(GetWindowTextW(box_, t.data(), static_cast<int>(t.size()))));
    return t;
  }
  std::u16string Label(uint16_t id) {
    char16_t text[1025] = {};
    core::LoadDisplayString(s_, id, text, 1025);
    return text;
  }
  std::u16string Value(uint16_t key) {
    char16_t text[1025] = {};
    FormatSettingValue(s_, key, text, 1025);
    return text;
  }
  HWND box_ = nullptr;
};

TEST_F(SettingsSummary, FilterRulesShowTheRowsOfTheSettingsInForce) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint64_t>> settings;
    std::vector<int> shown, hidden;  // rows of the maintenance list
  } cases[] = {
      {"watermarks off", {{Id::pdmFuncSelectWaterMark, 0}, {Id::pdmWmKind, 1}},
       {23}, {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47}},
      {"text watermark", {{Id::pdmFuncSelectWaterMark, 1}, {Id::pdmWmKind, 1}},
       {24, 25, 32, 33, 34, 35, 36, 37}, {38, 39, 40, 41, 42, 43, 44, 45, 46, 47}},
      // The second occurrence of 1021 and 1030-1033 is the picture watermark's.
      {"picture watermark", {{Id::pdmFuncSelectWaterMark, 1}, {Id::pdmWmKind, 2}},
       {38, 39, 40, 41, 42, 43, 44}, {24, 25, 33, 34, 35, 36, 37, 45, 46, 47}},
      // Only 1033 has a third occurrence.
      {"overlay watermark", {{Id::pdmFuncSelectWaterMark, 1}, {Id::pdmWmKind, 3}},
       {45, 46, 47}, {24, 36, 38, 39, 43}},
      {"scale by size", {{Id::pdmScaleType, 3}}, {5, 6}, {7}},
      {"scale by percent", {{Id::pdmScaleType, 1}}, {7}, {5, 6}},
      {"margin off", {{Id::pdmFuncSelectMargin, 0}}, {48}, {49, 50, 51, 52, 53, 54, 61, 62, 63, 67, 68, 70}},
      {"shift left and up", {{Id::pdmFuncSelectMargin, 1}, {Id::pdmShiftDir, 1}}, {49, 63, 65}, {64, 66}},
      {"shift right and down", {{Id::pdmFuncSelectMargin, 1}, {Id::pdmShiftDir, 4}}, {64, 66}, {63, 65}},
      {"header date only",
       {{Id::pdmFuncSelectMargin, 1}, {Id::pdmHFFuncSelectDate, 1}, {Id::pdmHFFuncSelectPage, 0},
        {Id::pdmHFFuncSelectString, 0}},
       {53, 54}, {56, 57, 59, 60}},
      {"header string only",
       {{Id::pdmFuncSelectMargin, 1}, {Id::pdmHFFuncSelectDate, 0}, {Id::pdmHFFuncSelectPage, 0},
        {Id::pdmHFFuncSelectString, 1}},
       {59, 60}, {53, 54, 56, 57}},
      {"n-up on", {{Id::pdmFuncSelectNup, 1}}, {19, 20, 21}, {}},
      {"n-up off", {{Id::pdmFuncSelectNup, 0}}, {18}, {19, 20, 21}},
  };
  for (const Case& c : cases) {
    for (auto [id, value] : c.settings) core::SetSetting(s_, id, value);
    const std::set<int> shown = Shown(kMaintenanceSummary);
    for (int row : c.shown) EXPECT_TRUE(shown.count(row)) << c.what << ": row " << row;
    for (int row : c.hidden) EXPECT_FALSE(shown.count(row)) << c.what << ": row " << row;
  }
  // The rows without a rule are always there.
  const std::set<int> shown = Shown(kMaintenanceSummary);
  for (int row : {0, 1, 2, 3, 4, 22, 71, 72, 73}) EXPECT_TRUE(shown.count(row)) << row;
}

TEST_F(SettingsSummary, EachShownRowIsItsLabelAndItsValueWithoutABreakAfterTheLast) {
  UiControl c = Box(&kStatusSummary);
  PaintSettingsSummary(s_, nullptr, &c);
  const std::u16string text = Text();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.substr(text.size() - 2), u"\r\n");
  std::vector<std::u16string> lines;
  for (size_t at = 0;;) {
    const size_t end = text.find(u"\r\n", at);
    lines.push_back(text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
    if (end == std::u16string::npos) break;
    at = end + 2;
  }
  EXPECT_EQ(lines.size(), Shown(kStatusSummary).size());
  EXPECT_EQ(lines[0], Label(240) + Value(944));
  // A row with both keys 0 shows its label alone.
  EXPECT_EQ(lines[9], Label(1202));
}

TEST_F(SettingsSummary, ARowWhoseSwitchIsOffShowsTheSwitchsOwnText) {
  const SummaryRow rows[] = {{253, 496, 497}, {1001, 0, 441}};
  const SummaryAttribute list{kAttrSummaryRows, 2, rows};
  UiControl c = Box(&list);
  core::SetSetting(s_, Id::pdmFuncSelectScale, 0);
  PaintSettingsSummary(s_, nullptr, &c);
  EXPECT_EQ(Text(), Label(253) + Value(496) + u"\r\n" + Label(1001) + Value(441));
  core::SetSetting(s_, Id::pdmFuncSelectScale, 1);
  PaintSettingsSummary(s_, nullptr, &c);
  EXPECT_EQ(Text(), Label(253) + Value(497) + u"\r\n" + Label(1001) + Value(441));
}

TEST_F(SettingsSummary, ALongSummaryEndsWithTheEtcMarkWithinItsRoom) {
  std::vector<SummaryRow> rows(6000, SummaryRow{1001, 0, 441});
  const SummaryAttribute list{kAttrSummaryRows, static_cast<uint16_t>(rows.size()), rows.data()};
  UiControl c = Box(&list);
  PaintSettingsSummary(s_, nullptr, &c);
  const std::u16string text = Text();
  const std::u16string etc = u"\u30FB\u30FB\u30FB\u30FB\u30FBetc";
  ASSERT_GT(text.size(), etc.size());
  EXPECT_EQ(text.substr(text.size() - etc.size()), etc);
  const size_t before = text.size() - etc.size();
  EXPECT_GE(before, static_cast<size_t>(kSummaryChars - kSummaryReserve + 1));  // the break that left too little
  EXPECT_EQ(text.substr(before - 2, 2), u"\r\n");
  EXPECT_LT(text.size(), static_cast<size_t>(kSummaryChars));
  // One line short of the mark: no mark.
  const size_t line = (Label(1001) + Value(441)).size() + 2;
  rows.resize((kSummaryChars - kSummaryReserve) / line);
  const SummaryAttribute shorter{kAttrSummaryRows, static_cast<uint16_t>(rows.size()), rows.data()};
  c.attribute = &shorter;
  PaintSettingsSummary(s_, nullptr, &c);
  EXPECT_EQ(Text().find(u"etc"), std::u16string::npos);
}

TEST_F(SettingsSummary, APlainBoxShowsItsOwnTextWithLineBreaksWhenMultiLine) {
  for (DWORD style : {DWORD(ES_MULTILINE), DWORD(0)}) {
    UiControl c = Box(nullptr, style);
    SetWindowTextW(box_, u"first\\nsecond");
    PaintSettingsSummary(s_, nullptr, &c);
    EXPECT_EQ(Text(), style ? u"first\r\nsecond" : u"first\\nsecond");
    DestroyWindow(box_);
    box_ = nullptr;
  }
}

// Counts the texts set on the box.
int g_setText = 0;
WNDPROC g_editProc = nullptr;
LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETTEXT) ++g_setText;
  return CallWindowProcW(g_editProc, w, m, wp, lp);
}

TEST_F(SettingsSummary, RepeatedPaintsSetTheTextOnlyWhenItChanged) {
  UiControl c = Box(&kStatusSummary);
  g_editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  g_setText = 0;
  PaintSettingsSummary(s_, nullptr, &c);
  PaintSettingsSummary(s_, nullptr, &c);
  EXPECT_EQ(g_setText, 1);
  core::SetSetting(s_, Id::pdmBrightness, core::GetSetting(s_, Id::pdmBrightness) + 1);
  PaintSettingsSummary(s_, nullptr, &c);
  EXPECT_EQ(g_setText, 2);
}

TEST_F(SettingsSummary, TheStatusPageProcedurePaintsOnlyItsListAndLetsTheUpdateRun) {
  UiPage* page = PageAt(s_, 1020);
  ASSERT_NE(page, nullptr);
  UiControl c = Box(&kStatusSummary);
  EXPECT_EQ(StatusPageProc(s_, page, &c, WM_COMMAND, 2248, 0, nullptr), 0);
  EXPECT_TRUE(Text().empty());
  EXPECT_EQ(StatusPageProc(s_, page, &c, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_FALSE(Text().empty());
}

// What the status dialog's list shows while the dialog runs.
core::SettingsSession* g_session = nullptr;
std::u16string g_statusText;
void CALLBACK ReadStatusList(HWND, UINT, UINT_PTR, DWORD) {
  UiPage* page = PageAt(g_session, 1020);
  HWND list = page && page->window ? GetDlgItem(page->window, 2248) : nullptr;
  if (!list) return;
  std::u16string text(20000, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(list, text.data(), static_cast<int>(text.size()))));
  g_statusText = text;
}

TEST_F(SettingsSummary, TheStatusDialogShowsTheSummaryInItsList) {
  const std::string png = root_.Host("status.png");
  char error[256];
  ASSERT_TRUE(HlcsSetUserScript(("wait 300\npng \"" + png + "\"\nok\n").c_str(), error, sizeof error)) << error;
  g_session = s_;
  g_statusText.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, ReadStatusList);
  EXPECT_EQ(OpenSubDialog(s_, 0, 1020, nullptr), IDOK);
  KillTimer(nullptr, timer);
  HlcsSetUserAgent(nullptr, nullptr);
  EXPECT_EQ(g_statusText.substr(0, Label(240).size()), Label(240));
  EXPECT_NE(g_statusText.find(u"\r\n" + Label(388) + Value(932)), std::u16string::npos);
  std::ifstream file(png, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace hlcs::test
