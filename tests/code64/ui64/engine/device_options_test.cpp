// Device options: toggling options with their switch lists and requirements, drawing the option entries, and the
// options dialog run by a scripted user (the option list, the tray list view and the controls that edit a tray).
#include "engine/device_options.h"

#include <string>
#include <vector>

#include "file_dialog_fixture.h"
#include "engine/page_tables.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "sample_model_fixtures.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

constexpr uint16_t kOptionsPage = 1011;

class DeviceOptionDialog : public FileDialogTest {
 protected:
  bool Installed(uint32_t code) { return IsOptionInstalled(s_, *FindOptionRow(code, 0)); }
  void Install(const std::vector<uint32_t>& codes) {
    for (uint32_t code : codes) {
      const DeviceOptionRow* row = FindOptionRow(code, 0);
      SetSettingCode(s_, row->setting, row->value);
      if (row->secondSetting) SetSettingCode(s_, row->secondSetting, row->secondValue);
    }
  }
  // Opens the options page as a sub-dialog of a window, as the device sheet's page opens it, with a scripted user.
  int OpenOptions(const std::string& script) {
    HWND owner = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                 nullptr);
    char error[256] = {};
    EXPECT_TRUE(HlcsSetUserScript(script.c_str(), error, sizeof error)) << error;
    const int result = OpenSubDialog(s_, 4, kOptionsPage, owner);
    if (HlcsGetUserAgentError(error, sizeof error) > 0) ADD_FAILURE() << error;
    DestroyWindow(owner);
    return result;
  }
  void RemoveOutputOptions() {
    for (uint32_t id : {Setting::pdmOutputOptionTypeOutside, Setting::pdmOutputOptionTypeTelLine4,
                        Setting::pdmOutputOption2TypeFinMF, Setting::pdmOutputOption2TypeFin50,
                        Setting::pdmOutputOptionTypeFin1000, Setting::pdmOutputOption2TypeCvrFeeder})
      SetSettingCode(s_, id, 0);
  }
};

TEST_F(DeviceOptionDialog, TheTableEndsAndFindsEveryRowByCode) {
  int rows = 0;
  for (const DeviceOptionRow* r = GetOptionTableA(); r->code; ++r, ++rows) {
    EXPECT_EQ(FindOptionRow(r->code, 7), r);
    EXPECT_EQ(r->dependency, nullptr);
    EXPECT_EQ(r->repaintList, 1u);
  }
  EXPECT_EQ(rows, 9);
  EXPECT_EQ(FindOptionRow(285, 0), nullptr);
  EXPECT_EQ(FindOptionRow(0, 0), nullptr);
  // The tray-number table ends in a row of its own.
  EXPECT_EQ(FindTrayTableRow(3)->bit, 1);
  EXPECT_EQ(FindTrayTableRow(99999)->code, 0u);
  EXPECT_EQ(MapChapterTrayBit(99999), 0);
}

TEST_F(DeviceOptionDialog, TogglingWritesTheSwitchListsAndInstallsWhatTheOptionsNeed) {
  struct Case {
    const char* what;
    std::vector<uint32_t> before;
    uint32_t toggled;
    std::vector<uint32_t> on, off;
    int flags;
  };
  const Case cases[] = {
      // The outside tray's switch-off list puts it back.
      {"outside tray stays", {275}, 275, {275}, {}, kRebuildTrays | kRepaintOptions},
      {"outside tray on clears the finishers", {807}, 275, {275}, {807, 808, 810, 811, 812}, kRebuildTrays | kRepaintOptions},
      // A mailbox or cover feeder needs a finisher: the first one is switched on with it.
      {"mailbox brings a finisher", {}, 810, {810, 807}, {808, 275}, kRepaintOptions},
      {"cover feeder brings a finisher", {}, 811, {811, 807}, {808}, kRebuildTrays | kRepaintOptions},
      {"mailbox keeps the other finisher", {808}, 810, {810, 808}, {807}, kRepaintOptions},
      // Switching the finisher off removes what needed it and installs the outside tray.
      {"finisher off", {807, 810, 811}, 807, {275}, {807, 810, 811}, kRepaintOptions},
      {"shift tray on", {275, 808}, 812, {812}, {275, 808}, kRebuildTrays | kRepaintOptions},
      {"shift tray off", {812}, 812, {275}, {812}, kRebuildTrays | kRepaintOptions},
      {"memory on", {}, 613, {613}, {609}, kRepaintOptions},
      {"memory off", {609}, 609, {}, {609, 613}, kRepaintOptions},
      {"mass tray", {}, 274, {274}, {}, kRebuildTrays | kRepaintOptions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveOutputOptions();
    SetSettingCode(s_, Setting::pdmMemoryType, 1);
    SetSettingCode(s_, Setting::pdmPrinterMemory, 32);
    SetSettingCode(s_, Setting::pdmSourceOptionTypeLCT1, 0);
    Install(c.before);
    EXPECT_EQ(ToggleDeviceOption(s_, *FindOptionRow(c.toggled, 0)), c.flags);
    for (uint32_t code : c.on) EXPECT_TRUE(Installed(code)) << code;
    for (uint32_t code : c.off) EXPECT_FALSE(Installed(code)) << code;
  }
  // Switched off memory goes back to the plain memory of the switch-off list.
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmMemoryType), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmPrinterMemory), 32u);
}

TEST_F(DeviceOptionDialog, RequirementsAreMetWithTheSecondOptionWhenTheFirstWasJustToggled) {
  RemoveOutputOptions();
  Install({810});
  // 807 was just switched off by the user: the requirement takes 808 instead.
  EXPECT_EQ(InstallRequiredOptions(s_, FindOptionRow(807, 0)), kRepaintOptions);
  EXPECT_TRUE(Installed(808));
  EXPECT_FALSE(Installed(807));
  // Met requirements switch nothing on.
  EXPECT_EQ(InstallRequiredOptions(s_, nullptr), 0);
}

// Draws the option list's entry of a code on a white-on-face test bitmap; the colour at its right end.
COLORREF DrawnBackground(SettingsSession* s, UiPage* page, UiControl* list, uint32_t code) {
  HDC screen = GetDC(nullptr), dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_LISTBOX;
  di.CtlID = list->controlId;
  di.itemAction = ODA_DRAWENTIRE;
  di.hDC = dc;
  di.rcItem = RECT{0, 0, 200, 20};
  di.itemData = code;
  EXPECT_EQ(OptionCheckListProc(s, page, list, WM_DRAWITEM, list->controlId, reinterpret_cast<LPARAM>(&di), nullptr), 1);
  const COLORREF colour = GetPixel(dc, 198, 1);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return colour;
}

TEST_F(DeviceOptionDialog, EntriesAreGreyWhileTheyCannotBeToggledAndClicksChangeNothing) {
  UiPage page{};
  page.pageId = kOptionsPage;
  UiControl list{};
  list.controlId = 2164;
  list.window = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  SendMessageW(list.window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
  SendMessageW(list.window, LB_SETITEMDATA, 0, 286);
  SendMessageW(list.window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
  SendMessageW(list.window, LB_SETITEMDATA, 1, 274);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  struct Case {
    uint32_t code;
    uint32_t remote;
    bool disabled;
    COLORREF expected;
  };
  const Case cases[] = {{286, 0, false, face}, {286, 1, false, window}, {285, 0, false, face},
                        {289, 0, false, window}, {274, 0, false, window}, {274, 0, true, face}};
  for (const Case& c : cases) {
    SetSettingCode(s_, Setting::pdmOutputOptionTypeRemote, c.remote);
    list.state = c.disabled ? kStateDisabled : 0;
    EXPECT_EQ(DrawnBackground(s_, &page, &list, c.code), c.expected) << c.code << " " << c.disabled;
  }
  // A disabled list and an entry without a row ignore clicks; the list still handles the message.
  SetSettingCode(s_, Setting::pdmSourceOptionTypeLCT1, 0);
  for (int entry : {0, 1}) {
    SendMessageW(list.window, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    list.state = entry == 1 ? kStateDisabled : 0;
    EXPECT_EQ(OptionCheckListProc(s_, &page, &list, WM_LBUTTONUP, 0, 0, nullptr), 0);
    EXPECT_FALSE(Installed(274));
  }
  // The space bar toggles like a click.
  list.state = 0;
  EXPECT_EQ(OptionCheckListProc(s_, &page, &list, WM_CHAR, ' ', 0, nullptr), 0);
  EXPECT_TRUE(Installed(274));
  // Other pages, and messages without a control, are not the dialog's.
  page.pageId = 1003;
  EXPECT_EQ(DeviceOptionPageProc(s_, &page, &list, WM_CHAR, ' ', 0, nullptr), 0);
  EXPECT_TRUE(Installed(274));
  page.pageId = kOptionsPage;
  EXPECT_EQ(DeviceOptionPageProc(s_, &page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 0);
  DestroyWindow(list.window);
}

// The tray number of a tray's option code, as the per-tray settings count it.
uint32_t Tray(uint32_t code) { return static_cast<uint32_t>(MapChapterTrayBit(code)); }

TEST_F(DeviceOptionDialog, TheDialogTogglesOptionsAndEditsEachTrayOfItsListView) {
  RemoveOutputOptions();
  const uint32_t t1 = Tray(3), t0 = Tray(2);  // the second and first tray rows
  SetSettingCode(s_, Setting::pdmTray1Paper + t1, 42);  // A5
  SetSetting(s_, Setting::pdmTrayOrient0 + t1, 1);
  SetSetting(s_, Setting::pdmTrayLock0 + t1, 0);
  SetSettingCode(s_, Setting::pdmTray1Paper + t0, 41);
  const std::string dialog = root_.Host("options.png"), list = root_.Host("trays.png");
  // The mailbox entry (its finisher comes with it); the second tray row, its paper, feed and lock; OK.
  const int result = OpenOptions("select 2164 #7\nselect 2166 #1\npng \"" + dialog +
                                            "\"\nselect 2168 \"A3\"\ncheck 2173 on\ncheck 2551 on\npng \"" + list +
                                            "\" 2166\nok\n");
  EXPECT_EQ(result, 1);  // OK comes back to the opener
  EXPECT_TRUE(Installed(810));
  EXPECT_TRUE(Installed(807));
  // Loading the second tray showed its settings; the controls then wrote into that tray only.
  EXPECT_EQ(GetSetting(s_, Setting::IDC_OPTION_CHOICE_SOURCE), 3u);
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmTray1Paper + t1), 40u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmTrayOrient0 + t1), 0u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmTrayLock0 + t1), 1u);
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmTray1Paper + t0), 41u);
  // Every tray of the model is present in the list.
  for (uint32_t code : {2u, 3u, 5u, 6u, 4u}) EXPECT_EQ(GetSetting(s_, Setting::pdmTrayField0 + Tray(code)), 1u) << code;
  for (const std::string& png : {dialog, list}) {
    const std::string bytes = ReadHostFile(png);
    ASSERT_GT(bytes.size(), 200u) << png;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
}

// A tray the model hides gets no row in the tray list, and its tray field says it is not in the list.
TEST_F(DeviceOptionDialog, AHiddenTrayHasNoRowAndItsFieldStaysClear) {
  const std::string model =
      SampleModelWith("*Item 43=HiddenTray: {\n  IDS_SOURCE_TRAY3 NotOnThisPrinter NULL NULL\n}\n",
                      "  KPD_IDC_OPTION_CHOICE_SOURCE NULL NULL HiddenTray NULL NULL NULL NULL\n");
  ASSERT_FALSE(model.empty());
  ASSERT_NO_FATAL_FAILURE(UseModelFile("hidden-tray.dat", model));
  constexpr uint32_t kTray3 = 5, kTray4 = 6;
  SetSetting(s_, Setting::pdmTrayField0 + Tray(kTray3), 1);
  // The third row is the fourth tray's.
  EXPECT_EQ(OpenOptions("select 2166 #2\nok\n"), 1);
  EXPECT_EQ(GetSetting(s_, Setting::IDC_OPTION_CHOICE_SOURCE), kTray4);
  EXPECT_EQ(GetSetting(s_, Setting::pdmTrayField0 + Tray(kTray3)), 0u);
  for (uint32_t code : {2u, 3u, kTray4, 4u}) EXPECT_EQ(GetSetting(s_, Setting::pdmTrayField0 + Tray(code)), 1u) << code;
}

TEST_F(DeviceOptionDialog, SelectingATrayRowLoadsItsSettingsIntoTheControls) {
  const uint32_t t = Tray(5);  // the third row
  SetSettingCode(s_, Setting::pdmTray1Paper + t, 48);
  SetSettingCode(s_, Setting::pdmTray1Media + t, 15);
  SetSetting(s_, Setting::pdmTrayOrient0 + t, 1);
  SetSetting(s_, Setting::pdmTrayLock0 + t, 1);
  EXPECT_EQ(OpenOptions("select 2166 #2\nok\n"), 1);
  EXPECT_EQ(GetSettingCode(s_, Setting::IDC_OPTION_CHOICE_PAPERSIZE), 48u);
  EXPECT_EQ(GetSettingCode(s_, Setting::IDC_OPTION_CHOICE_PAPERMEDIA), 15u);
  EXPECT_EQ(GetSettingCode(s_, Setting::RADIOLIST_5), 2175u);
  EXPECT_EQ(GetSettingCode(s_, Setting::IDC_OPTION_CHOICE_TRAYLOCK), 1u);
}

}  // namespace
}  // namespace hlcs::test
