// The presets: the list helpers on the settings INI, adding files, the save dialog's checks and the maintenance
// buttons' states and its Close; the preset page's maintenance and settings-sheet buttons.
#include <string>

#include "../setup/setup_fixture.h"
#include "engine/engine_helpers.h"
#include "engine/page_dialog.h"
#include "engine/page_hooks.h"
#include "engine/page_tables.h"
#include "engine/presets.h"
#include "engine/sub_dialog.h"
#include "hlcs/user_test.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/resource_library.h"
#include "setup/control_values.h"
#include "setup/driver_paths.h"
#include "setup/preset_lists.h"
#include "setup/user_list_seeding.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/settings_files.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// ASCII texts of the tests as bytes.
std::string N(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class Presets : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    ini_ = UserIniWithFolder(s_);
    section_ = GetPrinterSectionOfInfo(s_);
    CreateDirectoryW(u"C:\\p", nullptr);
    HlcsClearMessageBoxCalls();
  }
  void TearDown() override {
    HlcsClearMessageBoxCalls();
    ModelSessionTest::TearDown();
  }
  void Put(const std::u16string& key, const char16_t* value) {
    IniWriteString(section_.c_str(), key.c_str(), value, ini_.c_str());
  }
  std::u16string Get(const std::u16string& key) {
    char16_t text[1025] = {};
    IniGetString(section_.c_str(), key.c_str(), u"<none>", text, 1025, ini_.c_str());
    return text;
  }
  static std::u16string Key(int n, const char16_t* suffix = u"") {
    return u"PresetList" + std::u16string(W(std::to_string(n))) + suffix;
  }
  // Entries named by the list, each with its own file "C:\p\<n>.rst".
  void MakeList(std::initializer_list<const char16_t*> names) {
    int n = 0;
    for (const char16_t* name : names) {
      const std::u16string file = u"C:\\p\\" + std::u16string(W(std::to_string(n))) + u".rst";
      WriteWindowsFile(file, "[x]\r\n");
      Put(Key(n), file.c_str());
      Put(Key(n, u"Name"), name);
      Put(Key(n, u"Comment"), (u"about " + std::u16string(name)).c_str());
      ++n;
    }
    Put(u"Count", W(std::to_string(n)).c_str());
  }
  // MakeList with each entry's file saved from the current settings, so that selecting it loads.
  void MakeSavedList(std::initializer_list<const char16_t*> names) {
    MakeList(names);
    for (int n = 0; n < static_cast<int>(names.size()); ++n) ASSERT_EQ(SavePresetFileByIndex(s_, n), 1) << n;
  }
  // A settings file of the current settings, with the name and comment it gives itself (none when null).
  void MakeFile(const std::u16string& path, const char16_t* name, const char16_t* comment) {
    ASSERT_EQ(SaveSettingsFile(s_, s_->printer, path.c_str(), FileFlag::Preset), 1) << N(path);
    if (name) IniWriteString(section_.c_str(), u"wdmPresetName", name, path.c_str());
    if (comment) IniWriteString(section_.c_str(), u"wdmPresetComment", comment, path.c_str());
  }
  std::string LastMessage() {
    const UINT count = HlcsGetMessageBoxCallCount();
    HLCS_MESSAGEBOX_CALL call{};
    if (!count || !HlcsGetMessageBoxCall(count - 1, &call)) return "";
    return N(reinterpret_cast<const char16_t*>(call.text));
  }
  std::u16string ini_, section_;
};

TEST_F(Presets, NamesAreFoundExactlyPreferringTheGivenEntryAndDuplicatesGiveTheLaterOne) {
  MakeList({u"Default", u"Draft", u"Draft", u"draft"});
  struct {
    const char16_t* name;
    int preferred, expected;
  } cases[] = {{u"Draft", -1, 1}, {u"Draft", 2, 2}, {u"Draft", 3, 1}, {u"draft", -1, 3},
               {u"Drafts", -1, -1}, {u"Default", 15, 0}, {u"", -1, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(FindPresetByName(s_, c.name, c.preferred), c.expected) << N(c.name) << " " << c.preferred;
  EXPECT_EQ(FindDuplicatePreset(s_, nullptr, -1), 2);
  Put(Key(2, u"Name"), u"Other");
  EXPECT_EQ(FindDuplicatePreset(s_, nullptr, -1), -1);
}

TEST_F(Presets, MissingOrDamagedKeysReadAsEmptyAndTheCountIsBounded) {
  // A count past the 16 entries the list can hold reads only those; a damaged count reads none.
  MakeList({u"Default", u"A"});
  Put(u"Count", u"99");
  Put(Key(15, u"Name"), u"Late");
  EXPECT_EQ(FindPresetByName(s_, u"Late", -1), 15);
  Put(Key(16, u"Name"), u"Past");
  EXPECT_EQ(FindPresetByName(s_, u"Past", -1), -1);
  Put(u"Count", u"abc");
  EXPECT_EQ(FindPresetByName(s_, u"Default", -1), -1);
  EXPECT_EQ(FindDuplicatePreset(s_, nullptr, -1), -1);
  char16_t text[kPresetTextChars] = {u'x'};
  EXPECT_EQ(GetPresetText(s_, nullptr, 7, kPresetPartComment, text), 0);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(GetPresetText(s_, nullptr, 1, kPresetPartName, text), 1);
  EXPECT_EQ(GetPresetText(s_, nullptr, 1, 3, text), 0);
}

TEST_F(Presets, SwapAndDeleteMoveValuesNotKeys) {
  MakeList({u"Default", u"A", u"B"});
  SwapPresets(s_, nullptr, 1, 2);
  EXPECT_EQ(Get(Key(1)), u"C:\\p\\2.rst");
  EXPECT_EQ(Get(Key(1, u"Name")), u"B");
  EXPECT_EQ(Get(Key(2, u"Comment")), u"about A");
  DeleteLastPreset(s_, nullptr, 2);
  // The keys stay, with empty values.
  EXPECT_EQ(Get(Key(2)), u"");
  EXPECT_EQ(Get(Key(2, u"Name")), u"");
  EXPECT_EQ(Get(Key(2, u"Comment")), u"");
  EXPECT_EQ(Get(u"Count"), u"2");
}

TEST_F(Presets, AddedFilesTakeTheirNamesOrTheFileNameAndStopAtSixteen) {
  MakeList({u"Default"});
  MakeFile(u"C:\\p\\a.rst", u"Named", u"Note");
  MakeFile(u"C:\\p\\b.c.rst", nullptr, nullptr);
  const std::u16string result = u"C:\\p a.rst b.c.rst";
  char16_t name[kPresetTextChars] = {};
  EXPECT_EQ(AddPresetsFromFiles(s_, nullptr, nullptr, nullptr, 0, 0, 0, result.c_str(), name, 5), 2);
  EXPECT_EQ(Get(Key(1)), u"C:\\p\\a.rst");
  EXPECT_EQ(Get(Key(1, u"Name")), u"Named");
  EXPECT_EQ(Get(Key(1, u"Comment")), u"Note");
  EXPECT_EQ(Get(Key(2)), u"C:\\p\\b.c.rst");
  EXPECT_EQ(Get(Key(2, u"Name")), u"b.c");
  EXPECT_EQ(Get(u"Count"), u"3");
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);

  // Three files for the last two places: two are added, the third is refused with its message.
  MakeList({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"13"});
  const std::u16string three = u"C:\\p\\ a.rst b.c.rst a.rst";
  EXPECT_EQ(AddPresetsFromFiles(s_, nullptr, nullptr, nullptr, 0, 0, 0, three.c_str(), name, 5), 2);
  EXPECT_EQ(Get(u"Count"), u"16");
  EXPECT_EQ(Get(Key(15)), u"C:\\p\\b.c.rst");
  EXPECT_EQ(Get(Key(16)), u"<none>");
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  EXPECT_EQ(LastMessage(), "The preset list holds at most 16 presets.");
}

// The save dialog's OK: which name it accepts, and the entry it leaves for the save.
TEST_F(Presets, TheSaveDialogRefusesTakenProtectedAndSeventeenthNames) {
  BindPageTables(s_, nullptr);
  UiPage* page = PageAt(s_, 1032);
  ASSERT_NE(page, nullptr);
  MakeList({u"Default", u"A", u"B", u"C", u"Locked"});
  WriteWindowsFile(u"C:\\p\\4.rst", "[" + N(section_) + "]\r\nReadonly=1\r\n");
  struct {
    const char16_t* name;
    uint32_t code;
    int answer;              // the answer to the overwrite question, 0 when none is asked
    int result;              // 1: the dialog stays
    uint32_t expectedCode;   // pdmPresetNo afterwards
    const char* message;
  } cases[] = {
      {u"New", 118, 0, 0, 118, ""},                                     // a new entry is appended
      {u"New", 121, 0, 0, 121, ""},                                     // the current entry is renamed
      {u"C", 121, 0, 1, 121, "Another preset has this name. Choose another name."},
      {u"C", 118, IDYES, 0, 122, "A preset named %s exists. Replace it?"},
      {u"C", 118, IDNO, 1, 118, "A preset named %s exists. Replace it?"},
      {u"Locked", 118, 0, 1, 118, "The name %s cannot be used."},
      {u"Default", 118, 0, 0, 119, ""},                                 // entry 0: no question
  };
  for (const auto& c : cases) {
    HlcsClearMessageBoxCalls();
    if (c.answer) HlcsQueueMessageBoxAnswer(c.answer);
    SetControlTextById(s_, 2145, c.name);
    SetSettingCode(s_, Setting::pdmPresetNo, c.code);
    EXPECT_EQ(PresetPageProc(s_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), c.result) << N(c.name) << c.code;
    EXPECT_EQ(GetSettingCode(s_, Setting::pdmPresetNo), c.expectedCode) << N(c.name) << c.code;
    EXPECT_EQ(LastMessage(), c.message) << N(c.name) << c.code;
  }
  // With 16 entries a new name is refused; an existing one is still taken.
  MakeList({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"13", u"14", u"15"});
  HlcsClearMessageBoxCalls();
  SetControlTextById(s_, 2145, u"Sixteenth");
  SetSettingCode(s_, Setting::pdmPresetNo, 118);
  EXPECT_EQ(PresetPageProc(s_, page, nullptr, WM_COMMAND, IDOK, 0, nullptr), 1);
  EXPECT_EQ(LastMessage(), "The preset list holds at most 16 presets.");
}

TEST_F(Presets, TheSaveDialogProposesACopyOfATakenName) {
  BindPageTables(s_, nullptr);
  MakeList({u"Default", u"Draft"});
  SetControlTextById(s_, 2389, u"Draft");
  SetSettingCode(s_, Setting::pdmPresetNo, 120);
  RaiseChangeFlags(s_, 0x10000000);  // a new preset is being saved
  EXPECT_EQ(PresetPageProc(s_, PageAt(s_, 1032), nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  char16_t text[1025] = {};
  GetControlTextById(s_, 2452, text);
  EXPECT_EQ(std::u16string(text), u"Copy of Draft");
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmPresetNo), 118u);
  EXPECT_EQ(GetChangeFlags(s_) & 0x10000000, 0u);
}

// The maintenance buttons: up needs 1 < v < c, down 0 < v < c - 1, delete 0 < v < c, save v >= 0.
TEST_F(Presets, MaintenanceButtonsFollowTheSelectedEntry) {
  BindPageTables(s_, nullptr);
  UiPage* page = PageAt(s_, 1007);
  ASSERT_NE(page, nullptr);
  UiControl* list = ControlOf(page, 2139);
  ASSERT_TRUE(list && list->setting);
  MakeList({u"Default", u"A", u"B", u"C"});
  struct {
    uint32_t code;  // the list's value code: entry + 119, 118 none
    bool up, down, del, save;
  } cases[] = {{119, false, false, false, true}, {120, false, true, true, true}, {121, true, true, true, true},
               {122, true, false, true, true},   {118, false, false, false, false}};
  for (const auto& c : cases) {
    SetControlValue(s_, list, c.code);
    const std::pair<uint16_t, bool> buttons[] = {{2143, c.up}, {2144, c.down}, {2140, c.del}, {2705, c.save}};
    for (auto [id, enabled] : buttons) {
      UiControl* button = ControlOf(page, id);
      ASSERT_NE(button, nullptr) << id;
      ControlRefreshParameter event{button, page, 0};
      EXPECT_EQ(PresetModuleUiEvent(s_, ModuleEvent::ControlRefresh, &event, nullptr), 1);
      EXPECT_EQ(event.result, 1);
      EXPECT_EQ((button->state & kStateDisabledMask) == 0, enabled) << id << " at " << c.code;
    }
  }
  // Other controls and events are left to the engine.
  ControlRefreshParameter other{list, page, 0};
  EXPECT_EQ(PresetModuleUiEvent(s_, ModuleEvent::ControlRefresh, &other, nullptr), 0);
  EXPECT_EQ(PresetModuleUiEvent(s_, ModuleEvent::ControlRefresh + 1, &other, nullptr), 0);
}

// Close of the maintenance dialog while two entries share a name keeps it open on the later one, its name
// selected in the edit to be typed over; with names of their own the dialog ends.
TEST_F(Presets, MaintenanceCloseStaysOnADuplicateName) {
  BindPageTables(s_, nullptr);
  struct {
    std::initializer_list<const char16_t*> names;
    int stays;  // the entry the dialog stays on, -1 when it ends
  } const cases[] = {{{u"Default", u"A", u"B", u"A"}, 3}, {{u"Default", u"A", u"B"}, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stays);
    MakeSavedList(c.names);
    SetCurrentPage(s_, 1007);
    HWND window = CreateDialogParamW(LoadResourceDll(s_), MAKEINTRESOURCEW(1007), nullptr, PageDlgProc,
                                     reinterpret_cast<LPARAM>(s_));
    ASSERT_NE(window, nullptr);
    UiPage* page = PageAt(s_, 1007);
    SendMessageW(window, WM_COMMAND, IDCLOSE, 0);
    if (c.stays < 0) {
      EXPECT_EQ(page->window, nullptr);
      EXPECT_EQ(Engine(s_)->dialogResult, 1);
    } else {
      EXPECT_EQ(page->window, window);
      EXPECT_EQ(Engine(s_)->dialogResult, 0);
      EXPECT_EQ(SendDlgItemMessageW(window, 2139, LB_GETCURSEL, 0, 0), c.stays);
      HWND edit = GetDlgItem(window, 2145);
      EXPECT_EQ(GetFocus(), edit);
      DWORD from = 1, to = 0;
      SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      EXPECT_EQ(from, 0u);
      EXPECT_EQ(to, static_cast<DWORD>(GetWindowTextLengthW(edit)));
    }
    page->window = nullptr;
    DestroyWindow(window);
  }
}

// The maintenance dialog's move and delete buttons on its list: entry 0 stays first, the ends do not move.
TEST_F(Presets, MovingEntriesExchangesThemAndKeepsEntryZeroFirst) {
  BindPageTables(s_, nullptr);
  UiPage* page = PageAt(s_, 1007);
  ASSERT_NE(page, nullptr);
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 100, dialog,
                              reinterpret_cast<HMENU>(2139), nullptr, nullptr);
  page->window = dialog;
  struct {
    int selected;
    uint16_t button;  // 2143 up, 2144 down, 2140 delete
    const char16_t* order;  // the names afterwards, entry by entry
  } cases[] = {{2, 2143, u"0213"}, {1, 2143, u"0123"}, {3, 2144, u"0123"},
               {1, 2144, u"0213"}, {0, 2144, u"0123"}, {0, 2140, u"0123"}};
  for (const auto& c : cases) {
    MakeList({u"0", u"1", u"2", u"3"});
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int n = 0; n < 4; ++n) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Key(n).c_str()));
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(c.selected), 0);
    UiControl* button = ControlOf(page, c.button);
    ASSERT_NE(button, nullptr);
    PresetMaintenanceProc(s_, page, button, WM_COMMAND, c.button, 0, nullptr);
    std::u16string order;
    for (int n = 0; n < 4; ++n) order += Get(Key(n, u"Name"));
    EXPECT_EQ(order, c.order) << c.selected << " " << c.button;
  }
  page->window = nullptr;
  DestroyWindow(dialog);
}

// The extra OK buttons save the settings as a new preset; into an empty list the new entry is entry 0, and its
// file is written like any other's.
TEST_F(Presets, TheSaveButtonsWriteTheNewEntrysFileAlsoAsTheFirstEntry) {
  BindPageTables(s_, nullptr);
  struct {
    WORD command;        // 22222 names the preset in the maintenance edit; 11111 asks through the save dialog
    const char* script;  // the user of the save dialog
  } cases[] = {{kCmdSavePresetNamed, nullptr}, {kCmdSavePresetDialog, "type 2452 \"Mine\"\nok\n"}};
  for (const auto& c : cases) {
    Put(u"Count", u"0");
    SetSettingCode(s_, Setting::pdmPresetNo, kPresetModifiedCode);
    SetCurrentPage(s_, 1007);
    HWND window = CreateDialogParamW(LoadResourceDll(s_), MAKEINTRESOURCEW(1007), nullptr, PageDlgProc,
                                     reinterpret_cast<LPARAM>(s_));
    ASSERT_NE(window, nullptr);
    SetDlgItemTextW(window, 2145, u"Mine");
    if (c.script) { ASSERT_TRUE(HlcsSetUserScript(c.script, nullptr, 0)); }
    SendMessageW(window, WM_COMMAND, c.command, 0);
    HlcsSetUserAgent(nullptr, nullptr);
    EXPECT_EQ(Get(u"Count"), u"1") << c.command;
    EXPECT_EQ(GetSettingCode(s_, Setting::pdmPresetNo), uint32_t(kPresetCodeBase)) << c.command;
    const std::u16string file = Get(Key(0));
    EXPECT_NE(file, u"<none>");
    EXPECT_NE(ReadWindowsFile(file).find("[" + N(section_) + "]"), std::string::npos) << c.command << N(file);
    PageAt(s_, 1007)->window = nullptr;
    DestroyWindow(window);
    DeleteFileW(file.c_str());
  }
}

// The preset page's dialog, its buttons run as the page engine runs them.
class PresetPage : public Presets {
 protected:
  void SetUp() override {
    Presets::SetUp();
    BindPageTables(s_, nullptr);
    SetCurrentPage(s_, kPresetPage);
    sheet_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                             nullptr);
    window_ = CreateDialogParamW(LoadResourceDll(s_), MAKEINTRESOURCEW(kPresetPage), sheet_, PageDlgProc,
                                 reinterpret_cast<LPARAM>(s_));
    ASSERT_NE(window_, nullptr);
    page_ = PageAt(s_, kPresetPage);
  }
  void TearDown() override {
    HlcsSetUserAgent(nullptr, nullptr);
    if (page_) page_->window = nullptr;
    if (sheet_) DestroyWindow(sheet_);
    Presets::TearDown();
  }
  // Presses a button of the page.
  void Press(uint16_t button) {
    UiControl* c = ControlOf(page_, button);
    ASSERT_NE(c, nullptr);
    PresetPageProc(s_, page_, c, WM_COMMAND, button, 0, nullptr);
  }
  static constexpr uint16_t kPresetPage = 1001, kMaintenanceButton = 2002, kChangeButton = 2003;
  HWND sheet_ = nullptr, window_ = nullptr;
  UiPage* page_ = nullptr;
};

// The user of the maintenance dialog: the device reports a tray while the dialog is open, the user refreshes the
// list and then cancels.
struct DeviceChangeUser {
  SettingsSession* s;
  int step = 0;
  static BOOL CALLBACK Next(void* context, HWND, HLCS_USER_ACTION* next) {
    auto* user = static_cast<DeviceChangeUser*>(context);
    *next = HLCS_USER_ACTION{};
    switch (user->step++) {
      case 0:
        SetSettingCode(user->s, Setting::pdmSourceOptionTypeLCT1, 1);
        next->kind = HLCS_ACT_WAIT;
        return TRUE;
      case 1:
        next->kind = HLCS_ACT_CLICK;
        next->control = 2141;  // refresh
        return TRUE;
      case 2: next->kind = HLCS_ACT_CANCEL; return TRUE;
      default: return FALSE;
    }
  }
};

// The device values the maintenance dialog's refresh found outlast the dialog, even when it is cancelled.
TEST_F(PresetPage, TheDeviceValuesARefreshFoundOutlastTheMaintenanceDialog) {
  MakeSavedList({u"Default", u"A"});
  SetSettingCode(s_, Setting::pdmSourceOptionTypeLCT1, 0);
  DeviceChangeUser user{s_};
  HlcsSetUserAgent(&DeviceChangeUser::Next, &user);
  ASSERT_NO_FATAL_FAILURE(Press(kMaintenanceButton));
  EXPECT_EQ(user.step, 3);  // every step taken
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmSourceOptionTypeLCT1), 1u);
  EXPECT_EQ(Engine(s_)->deviceSnapshot, nullptr);
}

// The preset lists refreshed after the list lost entries: a list that shows a preset past the list's end (the
// fourth of three) shows the first preset; one that shows the last preset keeps it.
TEST_F(PresetPage, ARefreshedPresetListPastTheListsEndShowsTheFirstPreset) {
  MakeList({u"Default", u"A", u"B"});
  UiControl* list = ControlOf(page_, 2001);
  ASSERT_TRUE(list && list->setting && list->window);
  const struct {
    int shown, after;  // preset indexes
  } cases[] = {{2, 2}, {3, 0}, {15, 0}};
  for (const auto& c : cases) {
    SetSettingCode(s_, Setting::pdmPresetNo, uint32_t(kPresetCodeBase + c.shown));
    RefreshAllPresetLists(s_);
    EXPECT_EQ(GetSettingCode(s_, Setting::pdmPresetNo), uint32_t(kPresetCodeBase + c.after)) << c.shown;
    EXPECT_EQ(SendMessageW(list->window, LB_GETCURSEL, 0, 0), c.after) << c.shown;
  }
}

// A cancelled settings sheet of the preset page leaves the watermark on a stored stamp, its fields loaded again, or
// switches it off when its stamp is not in the list.
TEST_F(PresetPage, ACancelledSettingsSheetLeavesTheWatermarkOnAStoredStamp) {
  MakeSavedList({u"Default", u"A"});
  ASSERT_EQ(SeedUserLists(ini_.c_str(), GetModelIniPathEx(s_, nullptr), s_, nullptr), 1);  // the model's stamps
  char16_t stamp1[64] = {};
  SelectStamp(s_, 1);
  ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), stamp1);
  ASSERT_NE(std::u16string(stamp1), u"");
  struct Case {
    uint32_t wmId;
    uint64_t on, idAfter;
    std::u16string text;
  } const cases[] = {{1, 1, 1, stamp1}, {99, 0, 0, u"CHANGED"}};
  for (const Case& c : cases) {
    SetSetting(s_, Setting::pdmFuncSelectWaterMark, 1);
    SetSettingCode(s_, Setting::pdmWmKind, 1);
    SetSetting(s_, Setting::pdmWmID, c.wmId);
    WriteSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), u"CHANGED");
    ASSERT_TRUE(HlcsSetUserScript("cancel\n", nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(Press(kChangeButton));
    EXPECT_EQ(GetSetting(s_, Setting::pdmFuncSelectWaterMark), c.on) << c.wmId;
    EXPECT_EQ(GetSetting(s_, Setting::pdmWmID), c.idAfter) << c.wmId;
    char16_t text[64] = {};
    ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), text);
    EXPECT_EQ(std::u16string(text), c.text) << c.wmId;
  }
}

}  // namespace
}  // namespace hlcs::test
