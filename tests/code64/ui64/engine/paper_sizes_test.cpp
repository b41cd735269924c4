// User paper sizes: the unit dialog carrying the user size between millimetres and inches, the length and width
// put in order, the input dialog's binding and the ten-slot list.
#include "engine/paper_sizes.h"

#include <string>

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "engine/sub_dialog.h"
#include "hlcs/user_test.h"
#include "record/access.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class PaperSizes : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    BindPageTables(s_, nullptr);
    SetSetting(s_, Setting::dmPaperSize, 256);
    SetSetting(s_, Setting::wdmInputFreeSizeType, 1);
  }
  void Ok() {
    UiPage* unit = PageAt(s_, 1013);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(PaperSizePageProc(s_, unit, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);  // OK goes on
  }
  void Unit(uint32_t before, uint32_t after) {
    SetSetting(s_, Setting::wdmDspUnit, before);
    SetSetting(s_, Setting::pdmDspUnit, after);
  }
};

TEST_F(PaperSizes, TheUnitDialogCarriesTheUserSizeBetweenUnits) {
  // 210 x 297 mm in dots: 2100 x 2970 tenths of a millimetre rounded up, then 826 x 1169 hundredths of an inch.
  SetSetting(s_, Setting::pdmPaperFreeSizeWidth, 9921);
  SetSetting(s_, Setting::pdmPaperFreeSizeLength, 14031);
  Unit(0, 1);
  Ok();
  EXPECT_EQ(GetSetting(s_, Setting::pdmPaperINCHWidth), 826u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmPaperINCHLength), 1169u);
  EXPECT_EQ(GetSetting(s_, Setting::wdmDspUnit), 1u);
  // And back: 2099 x 2970 tenths raised from the inches; the width lands 5 dots low, the odd length one lower.
  Unit(1, 0);
  Ok();
  EXPECT_EQ(GetSetting(s_, Setting::pdmPaperFreeSizeWidth), 9916u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmPaperFreeSizeLength), 14030u);
  // No change of unit, another paper, or the print size in the dialog: nothing is converted.
  struct {
    uint32_t before, after, paper, type;
  } still[] = {{0, 0, 256, 1}, {1, 1, 256, 1}, {0, 1, 9, 1}, {0, 1, 256, 2}};
  for (const auto& c : still) {
    SetSetting(s_, Setting::pdmPaperINCHWidth, 1);
    SetSetting(s_, Setting::pdmPaperFreeSizeWidth, 9921);
    SetSetting(s_, Setting::dmPaperSize, c.paper);
    SetSetting(s_, Setting::wdmInputFreeSizeType, c.type);
    Unit(c.before, c.after);
    Ok();
    EXPECT_EQ(GetSetting(s_, Setting::pdmPaperINCHWidth), 1u) << c.before << c.after << c.paper << c.type;
    EXPECT_EQ(GetSetting(s_, Setting::pdmPaperFreeSizeWidth), 9921u);
  }
}

TEST_F(PaperSizes, SizesPastTheirLimitsInBothUnits) {
  // Extreme sizes convert without wrapping: the largest dots, a zero and a one-dot size. The sample's input dialog
  // holds them to the bypass tray's widths, 3.94 to 12.01 inches (4724 to 14412 dots).
  struct {
    uint32_t dots, inch;
  } cases[] = {{0, 0}, {1, 0}, {12, 1}, {1200 * 100, 10000}, {0x7fffffff, 178956970}};
  for (const auto& c : cases) {
    SetSetting(s_, Setting::pdmPaperFreeSizeWidth, c.dots);
    SetSetting(s_, Setting::pdmPaperFreeSizeLength, c.dots);
    Unit(0, 1);
    Ok();
    EXPECT_GE(GetSetting(s_, Setting::pdmPaperINCHWidth), 394u) << c.dots;
    EXPECT_LE(GetSetting(s_, Setting::pdmPaperINCHWidth), 1201u) << c.dots;
    Unit(1, 0);
    Ok();
    EXPECT_GE(GetSetting(s_, Setting::pdmPaperFreeSizeWidth), 4724u) << c.dots;
    EXPECT_LE(GetSetting(s_, Setting::pdmPaperFreeSizeWidth), 14412u) << c.dots;
    EXPECT_EQ(GetSetting(s_, Setting::pdmPaperFreeSizeWidth) % 2, 0u) << c.dots;
  }
}

TEST_F(PaperSizes, CommandsBindSwapAndStoreTheSlot) {
  EXPECT_EQ(PaperSizeModuleUiCommand(s_, 199, nullptr), 0);
  EXPECT_EQ(PaperSizeModuleUiCommand(s_, 206, nullptr), 0);
  // 200 and 201 bind the input dialog to the paper or the print size.
  const UiControl* length = FindUiControlById(s_, nullptr, 2682);
  const UiControl* orient2 = FindUiControlById(s_, nullptr, 3073);
  EXPECT_EQ(PaperSizeModuleUiCommand(s_, 200, nullptr), 1);
  if (length) {
    ASSERT_NE(length->setting, nullptr);
    EXPECT_EQ(length->setting->Id(), Setting::pdmPaperFreeSizeLength);
  }
  EXPECT_EQ(PaperSizeModuleUiCommand(s_, 201, nullptr), 1);
  if (length) { EXPECT_EQ(length->setting->Id(), Setting::pdmPrintFreeSizeLength); }
  if (orient2) { EXPECT_EQ(orient2->setting->Id(), Setting::wdmPrintFreeSizeOrient2); }
  // 202: a length below its width is swapped, and the first pair's swap goes into the current slot.
  SetSetting(s_, Setting::wdmFreeSizeWidth, 14031);
  SetSetting(s_, Setting::wdmFreeSizeLength, 9921);
  SetSetting(s_, Setting::pdmPrintFreeSizeWidth, 100);
  SetSetting(s_, Setting::pdmPrintFreeSizeLength, 200);
  EXPECT_EQ(PaperSizeModuleUiCommand(s_, 202, nullptr), 1);
  EXPECT_EQ(GetSetting(s_, Setting::wdmFreeSizeWidth), 9921u);
  EXPECT_EQ(GetSetting(s_, Setting::wdmFreeSizeLength), 14031u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmPrintFreeSizeLength), 200u);
  SetSetting(s_, Setting::wdmFreeSizeWidth, 1);
  CustomSizeToSettings(s_, CurrentFreeSizeSlot(s_));
  EXPECT_EQ(GetSetting(s_, Setting::wdmFreeSizeWidth), 9921u);
  EXPECT_EQ(GetSetting(s_, Setting::wdmFreeSizeLength), 14031u);
}

TEST_F(PaperSizes, TheSlotListHoldsTenSizesAndFollowsTheCurrentOne) {
  UiPage* page = PageAt(s_, 1017);
  ASSERT_NE(page, nullptr);
  UiControl* list = ControlOf(page, 2364);
  ASSERT_NE(list, nullptr);
  list->window = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_HASSTRINGS, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
  for (int round = 0; round < 2; ++round) {  // opening twice fills the list once
    EXPECT_EQ(FreeSizeListProc(s_, page, list, WM_INITDIALOG, 0, 0, nullptr), 1);
    ASSERT_EQ(SendMessageW(list->window, LB_GETCOUNT, 0, 0), 10);
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(SendMessageW(list->window, LB_GETITEMDATA, i, 0), 109 + i);
  EXPECT_EQ(CurrentFreeSizeSlot(s_), 0);
  // Choosing slot 3 keeps slot 0's edit and shows slot 3.
  SetSetting(s_, Setting::wdmFreeSizeWidth, 5000);
  SendMessageW(list->window, LB_SETCURSEL, 3, 0);
  EXPECT_EQ(FreeSizeListProc(s_, page, list, WM_COMMAND, MAKEWPARAM(2364, 1), 0, nullptr), 1);
  EXPECT_EQ(CurrentFreeSizeSlot(s_), 3);
  CustomSizeToSettings(s_, 0);
  EXPECT_EQ(GetSetting(s_, Setting::wdmFreeSizeWidth), 5000u);
  // The command of another control's id is not the list's.
  EXPECT_EQ(FreeSizeListProc(s_, page, list, WM_COMMAND, MAKEWPARAM(2365, 1), 0, nullptr), 0);
  DestroyWindow(list->window);
  list->window = nullptr;
}

// The list dialog's size edits show slot 0's stored dots and hand them back unchanged, so the slot and its
// annotated list text keep the sizes the table was loaded with.
TEST_F(PaperSizes, TheListDialogsEditsKeepTheSlotsSizes) {
  SetSetting(s_, Setting::dmPaperSize, 9);
  SetSetting(s_, Setting::pdmDspUnit, 0);
  CustomSizeEntry* table = GetCustomSizeTable(s_);
  ASSERT_NE(table, nullptr);
  table[0].width = 5000;
  table[0].length = 7000;
  table[0].tray = 0;
  table[0].orientation = 1;
  char error[256] = {};
  ASSERT_TRUE(HlcsSetUserScript("ok\n", error, sizeof error)) << error;
  OpenSubDialog(s_, 4, 1017, nullptr);
  if (HlcsGetUserAgentError(error, sizeof error) > 0) ADD_FAILURE() << error;
  HlcsSetUserAgent(nullptr, nullptr);
  EXPECT_EQ(table[0].width, 5000);
  EXPECT_EQ(table[0].length, 7000);
  char16_t text[256] = {};
  LoadDisplayString(s_, 109, text, 256, 1);
  const std::u16string shown(text);
  EXPECT_NE(shown.find(u"(105.9 x 148.2"), std::u16string::npos) << std::string(shown.begin(), shown.end());
}

// The list dialog's default button gives every slot back the model's size and tray (the sample's slot 3 moved to
// tray 2 here), whatever the slots held.
TEST_F(PaperSizes, TheListDialogsDefaultButtonGivesEverySlotTheModelsSizeAndTray) {
  const char16_t* model = GetModelIniPath(s_);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(IniWriteString(u"FreeSize3us", u"wdmFreeSizeTray", u"2", model));
  CustomSizeEntry* table = GetCustomSizeTable(s_);
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < 10; ++i) {
    table[i].width = 5000;
    table[i].length = 7000;
    table[i].tray = 3;
    table[i].orientation = 2;
  }
  char error[256] = {};
  ASSERT_TRUE(HlcsSetUserScript("click 2227\nok\n", error, sizeof error)) << error;
  OpenSubDialog(s_, 4, 1017, nullptr);
  if (HlcsGetUserAgentError(error, sizeof error) > 0) ADD_FAILURE() << error;
  HlcsSetUserAgent(nullptr, nullptr);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(table[i].tray, i == 3 ? 2 : 4) << i;
    EXPECT_EQ(table[i].orientation, 1) << i;
  }
  EXPECT_EQ(table[0].width, 4724);  // the sample's postcard
  EXPECT_EQ(table[0].length, 6992);
}

// The unit, user-size list and user-size input dialogs run from their templates by a scripted user, each pictured.
TEST_F(PaperSizes, TheDialogsOpenFromTheirTemplatesAndThePictureShowsThem) {
  SetSetting(s_, Setting::pdmPaperFreeSizeWidth, 9921);
  SetSetting(s_, Setting::pdmPaperFreeSizeLength, 14031);
  for (uint16_t pageId : {1013, 1017, 1041}) {
    const std::string png = root_.Host("paper" + std::to_string(pageId) + ".png");
    char error[256] = {};
    const std::string script = "png \"" + png + "\"\nok\n";
    ASSERT_TRUE(HlcsSetUserScript(script.c_str(), error, sizeof error)) << error;
    OpenSubDialog(s_, 4, pageId, nullptr);
    if (HlcsGetUserAgentError(error, sizeof error) > 0) ADD_FAILURE() << error;
    HlcsSetUserAgent(nullptr, nullptr);
    const std::string bytes = ReadHostFile(png);
    ASSERT_GT(bytes.size(), 1000u) << pageId;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
}

}  // namespace
}  // namespace hlcs::test
