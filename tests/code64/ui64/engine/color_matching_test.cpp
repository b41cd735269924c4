// Colour matching: the field sets the adjustment controls are bound to, the profile list's add and delete commands,
// the profile selector's fill, and the print-quality page's user-quality list and save button.
#include "engine/color_matching.h"

#include <string>

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "engine/setting_change.h"
#include "hlcs/user_test.h"
#include "model/model_image.h"
#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "sample_model_fixtures.h"
#include "session_state.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/user_lists.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class ColorMatching : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseModel());
    HlcsClearMessageBoxCalls();
    ini_ = UserIniWithFolder(s_);
    BindPageTables(s_, nullptr);
    // The profile dialog's fields get text settings, as the running sheet gives them; the selector its setting
    // from the field set of all objects.
    Control(4011, 2823)->setting = FindSettingById(s_, Setting::wdmWmImage);
    Control(4011, 2825)->setting = FindSettingById(s_, Setting::wdmOvlPath);
    Command(107);
  }
  void TearDown() override {
    HlcsSetUserAgent(nullptr, nullptr);
    HlcsClearMessageBoxCalls();
    ModelSessionTest::TearDown();
  }
  // UseModel - the printer's model: the sample's, unless a fixture takes another.
  virtual void UseModel() {}
  int Command(uint16_t code) { return ColorMatchingModuleUiCommand(s_, code, nullptr); }
  UiControl* Control(int page, int id) { return ControlOf(PageAt(s_, page), id); }
  // Profiles named "P<n>" with files "C:\p<n>.rcm"; the count and, when given, the largest count.
  void Seed(int count, int maximum = 0) {
    for (int n = 0; n < count; ++n) {
      const std::u16string section = u"ColorMatching" + N(n) + u"us";
      IniWriteString(section.c_str(), u"pdmColorMatchingMode", (u"P" + N(n)).c_str(), ini_.c_str());
      IniWriteString(section.c_str(), u"wdmColorProfilePath", (u"C:\\p" + N(n) + u".rcm").c_str(), ini_.c_str());
    }
    IniWriteString(u"us", u"CmmCount", N(count).c_str(), ini_.c_str());
    if (maximum) IniWriteString(u"us", u"CmmMax", N(maximum).c_str(), ini_.c_str());
  }
  std::u16string ProfileName(int n) {
    char16_t text[260] = {};
    IniGetString((u"ColorMatching" + N(n) + u"us").c_str(), u"pdmColorMatchingMode", u"", text, 260, ini_.c_str());
    return text;
  }
  // The profile dialog's fields.
  void SetFields(const char16_t* name, const char16_t* file) {
    WriteSettingString(s_, Control(4011, 2823)->setting, name);
    WriteSettingString(s_, Control(4011, 2825)->setting, file);
  }
  std::u16string Field(int id) {
    char16_t text[1025] = {};
    ReadSettingString(s_, Control(4011, id)->setting, text);
    return text;
  }
  SettingRow* Selector() { return Control(4010, 2256)->setting; }
  std::u16string ini_;
};

TEST_F(ColorMatching, EachSetRebindsEveryAdjustmentControlAndTheSamplePicture) {
  SetSetting(s_, Setting::pdmAdjustMode, 1);
  SetSetting(s_, Setting::pdmAdjustObject, 2);
  const struct {
    uint16_t command;
    int column;
    uint16_t sample[6];
  } cases[] = {
      {106, 2, {972, 975, 978, 981, 984, 987}},
      {104, 0, {970, 973, 976, 979, 982, 985}},
      {105, 1, {971, 974, 977, 980, 983, 986}},
      {108, -1, {138, 139, 140, 141, 142, 143}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ClearChangeMarks(s_);
    EXPECT_EQ(Command(c.command), 1);
    int rows = 0;
    for (const ColorAdjustRow* row = ColorAdjustBinding(); row->page; ++row, ++rows) {
      UiControl* control = Control(row->page, row->control);
      ASSERT_NE(control, nullptr) << row->control;
      if (!row->common) continue;
      const uint16_t want[] = {row->text, row->line, row->image};
      // The intent follows the object whatever the set when the management type is 0 or per object.
      if (row->control == 2574) continue;
      ASSERT_NE(control->setting, nullptr);
      EXPECT_EQ(control->setting->Id(), c.column < 0 ? row->common : want[c.column]) << row->control;
      EXPECT_EQ(control->setting->Mark(), 1u);
    }
    EXPECT_EQ(rows, 20);
    const auto* words = static_cast<const uint16_t*>(FindControlAttribute(Control(1038, 2249), 1));
    ASSERT_NE(words, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(words[3 + i], c.sample[i]);
  }
  // The rendering intent: common with management type 0, by object with 1 or 2.
  SetSetting(s_, Setting::pdmICMType, 0);
  Command(110);
  EXPECT_EQ(Control(1021, 2574)->setting->Id(), 132u);
  SetSetting(s_, Setting::pdmICMType, 1);
  Command(110);
  EXPECT_EQ(Control(4010, 2574)->setting->Id(), 960u);
  // Unknown codes are not the feature's.
  EXPECT_EQ(Command(99), 0);
  EXPECT_EQ(Command(125), 0);
  EXPECT_EQ(Command(309), 0);
}

TEST_F(ColorMatching, AddingStopsAtTheListsLimitWithAWarning) {
  Seed(2, 3);
  SetFields(u"New", u"C:\\new.rcm");
  EXPECT_EQ(Command(111), 1);
  EXPECT_EQ(GetCmmProfileCount(s_), 3);
  EXPECT_EQ(ProfileName(2), u"New");
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
  SetFields(u"Over", u"C:\\over.rcm");
  EXPECT_EQ(Command(111), 1);
  EXPECT_EQ(GetCmmProfileCount(s_), 3);
  EXPECT_EQ(ProfileName(3), u"");
  ASSERT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  HLCS_MESSAGEBOX_CALL call{};
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &call));
  EXPECT_TRUE(call.style & MB_ICONWARNING);
  // Without a limit in the INI the list holds 16.
  HlcsClearMessageBoxCalls();
  Seed(15);
  IniWriteString(u"us", u"CmmMax", nullptr, ini_.c_str());
  Command(111);
  EXPECT_EQ(GetCmmProfileCount(s_), 16);
  Command(111);
  EXPECT_EQ(GetCmmProfileCount(s_), 16);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 1u);
}

TEST_F(ColorMatching, DeletingNeedsASelectedProfileAndTheLastOneFallsBackToTheFirstEntry) {
  Seed(3);
  ASSERT_NE(Selector(), nullptr);
  // A fixed mode in the selector: nothing is deleted.
  WriteSetting(s_, Selector(), 1);
  EXPECT_EQ(Command(112), 1);
  EXPECT_EQ(GetCmmProfileCount(s_), 3);
  EXPECT_EQ(ProfileName(0), u"P0");
  EXPECT_EQ(GetCmmModuleData(s_)->saveMask, 0);
  // The middle profile: the later one moves down, the selection stays.
  WriteSetting(s_, Selector(), 201);
  Command(112);
  EXPECT_EQ(GetCmmProfileCount(s_), 2);
  EXPECT_EQ(ProfileName(0), u"P0");
  EXPECT_EQ(ProfileName(1), u"P2");
  EXPECT_EQ(ReadSetting(s_, Selector()), 201u);
  // The last one while the selector lists nothing: no first entry to take, the value stays (not CB_ERR's).
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  Control(4010, 2256)->window = combo;
  Command(112);
  EXPECT_EQ(GetCmmProfileCount(s_), 1);
  EXPECT_EQ(ReadSetting(s_, Selector()), 201u);
  // The last one: the selector takes its first entry's data.
  Seed(2);
  SendMessageW(combo, CB_SETITEMDATA, SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Auto")), 3);
  Command(112);
  EXPECT_EQ(GetCmmProfileCount(s_), 1);
  EXPECT_EQ(ReadSettingCode(s_, Selector()), 3u);
  Control(4010, 2256)->window = nullptr;
  DestroyWindow(combo);
}

TEST_F(ColorMatching, TheProfileDialogLoadsAndStoresTheSelectedProfile) {
  Seed(3);
  WriteSetting(s_, Selector(), 202);  // the selector edits the field of all objects
  LoadCmmProfile(s_, GetSelectedCmmProfile(s_));  // as choosing it in the selector does
  EXPECT_EQ(Field(2823), u"P2");
  EXPECT_EQ(Field(2825), u"C:\\p2.rcm");
  SetFields(u"Renamed", u"C:\\r.rcm");
  Command(122);  // modify confirmed: the selected profile (2) is stored
  EXPECT_EQ(ProfileName(2), u"Renamed");
  EXPECT_EQ(ProfileName(1), u"P1");
  SetFields(u"Added", u"C:\\a.rcm");
  Command(123);  // add confirmed: the new profile is selected
  EXPECT_EQ(GetCmmProfileCount(s_), 4);
  EXPECT_EQ(ProfileName(3), u"Added");
  EXPECT_EQ(ReadSetting(s_, Selector()), 203u);
}

TEST_F(ColorMatching, ThePageProcedureServesItsPagesOnly) {
  UiPage* add = PageAt(s_, 4011);
  UiPage* refer = PageAt(s_, 4003);
  ASSERT_TRUE(add && refer);
  // A change the profile dialog's after-change command marked empties its fields once.
  SetFields(u"Old", u"C:\\old.rcm");
  RaiseChangeFlags(s_, 0x10000000);
  EXPECT_EQ(ColorMatchingPageProc(s_, add, nullptr, WM_PAINT, 0, 0, nullptr), 0);
  EXPECT_EQ(Field(2823), u"");
  EXPECT_EQ(Field(2825), u"");
  EXPECT_EQ(GetChangeFlags(s_) & 0x10000000, 0u);
  SetFields(u"Kept", u"C:\\k.rcm");
  ColorMatchingPageProc(s_, add, nullptr, WM_PAINT, 0, 0, nullptr);
  EXPECT_EQ(Field(2823), u"Kept");
  // The browse button opens the reference dialog as the colour-profile kind and puts its flags back.
  const uint16_t flags = refer->flags;
  EXPECT_EQ(ColorMatchingPageProc(s_, add, ControlOf(add, 2826), WM_COMMAND, MAKEWPARAM(2826, BN_CLICKED), 0, nullptr),
            1);
  EXPECT_EQ(refer->flags, 0x400);
  refer->flags = flags;
  // The user-quality dialog binds the set of the object being edited when it opens.
  SetSetting(s_, Setting::pdmAdjustMode, 1);
  SetSetting(s_, Setting::pdmAdjustObject, 1);
  EXPECT_EQ(ColorMatchingPageProc(s_, PageAt(s_, 1021), nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  EXPECT_EQ(Control(1021, 2258)->setting->Id(), 968u);
  // A rejected change on a page without a name box, and pages of other features, are not handled.
  EXPECT_EQ(ColorMatchingPageProc(s_, add, nullptr, 0x8007, 0, 0, nullptr), 0);
  EXPECT_EQ(ColorMatchingPageProc(s_, PageAt(s_, 1021), nullptr, 0x8007, 0, 0, nullptr), 1);
  EXPECT_EQ(ColorMatchingPageProc(s_, PageAt(s_, 1003), nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
}

// The profile dialog's edits without settings, as the sheet has them: the module keeps their texts, the edits show
// them and take what is typed, a cancelled dialog puts the texts back, and the clearing change mark empties both.
TEST_F(ColorMatching, ProfileEditsWithoutSettingsFollowTheKeptTexts) {
  Control(4011, 2823)->setting = nullptr;
  Control(4011, 2825)->setting = nullptr;
  Seed(2);
  Command(107);  // the module takes the bindings again: the fields have none
  UiPage* add = PageAt(s_, 4011);
  UiControl* name = Control(4011, 2823);
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  name->window = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 100, 20, dialog, reinterpret_cast<HMENU>(2823),
                                 nullptr, nullptr);
  auto shown = [&] {
    char16_t text[260] = {};
    GetWindowTextW(name->window, text, 260);
    return std::u16string(text);
  };
  auto kept = [&] {
    char16_t text[kCmmFieldChars] = {};
    GetCmmFieldText(s_, 2823, text);
    return std::u16string(text);
  };
  auto type = [&](const char16_t* text) {
    SetWindowTextW(name->window, text);
    ColorMatchingPageProc(s_, add, name, WM_COMMAND, MAKEWPARAM(2823, EN_CHANGE), 0, nullptr);
  };
  LoadCmmProfile(s_, 1);
  ColorMatchingPageProc(s_, add, nullptr, WM_INITDIALOG, 0, 0, nullptr);
  ColorMatchingPageProc(s_, add, name, WM_INITDIALOG, 0, 0, nullptr);
  EXPECT_EQ(shown(), u"P1");
  type(u"Typed");
  EXPECT_EQ(kept(), u"Typed");
  ColorMatchingPageProc(s_, add, nullptr, WM_COMMAND, IDCANCEL, 0, nullptr);
  EXPECT_EQ(kept(), u"P1");
  // Typed again and confirmed: the add stores what was typed.
  ColorMatchingPageProc(s_, add, nullptr, WM_INITDIALOG, 0, 0, nullptr);
  type(u"Added");
  Command(123);
  EXPECT_EQ(GetCmmProfileCount(s_), 3);
  EXPECT_EQ(ProfileName(2), u"Added");
  RaiseChangeFlags(s_, 0x10000000);
  ColorMatchingPageProc(s_, add, nullptr, WM_PAINT, 0, 0, nullptr);
  EXPECT_EQ(kept(), u"");
  EXPECT_EQ(shown(), u"");
  DestroyWindow(dialog);
  name->window = nullptr;
}

// The sample model's colour-matching selector offers nothing. This one offers a fixed mode, three profiles and
// another fixed mode; a model text names no profile codes (565 on), so the compiled model's three middle options
// are given them.
constexpr char kProfileSelectorItem[] =
    "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_ICMMODE: PickOne\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_ICMMODE IDS_STAMP_COLOR_BLACK: \"\"\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_ICMMODE IDS_STAMP_COLOR_GREEN: \"\"\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_ICMMODE IDS_STAMP_COLOR_BLUE: \"\"\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_ICMMODE IDS_STAMP_COLOR_CYAN: \"\"\n"
    "*KPD_IDC_USER_QUALITY_CHOICE_ICMMODE IDS_STAMP_COLOR_RED: \"\"\n"
    "*DefaultKPD_IDC_USER_QUALITY_CHOICE_ICMMODE: IDS_STAMP_COLOR_BLACK\n"
    "*CloseUI: *KPD_IDC_USER_QUALITY_CHOICE_ICMMODE\n";
constexpr uint32_t kFirstMode = 192, kSecondMode = 193;  // the codes of the two fixed modes' symbols

class ProfileSelector : public ColorMatching {
 protected:
  void UseModel() override {
    const std::string model = SampleModelWith(kProfileSelectorItem);
    ASSERT_FALSE(model.empty());
    ASSERT_NO_FATAL_FAILURE(UseModelFile("profile_selector.dat", model));
  }
};

TEST_F(ProfileSelector, TheFillListsTheProfilesOfTheListAndEndsAtTheFirstOneItLacks) {
  UiControl* selector = Control(4010, 2256);
  ASSERT_NE(selector->setting, nullptr);
  std::vector<uint8_t*> options;
  for (const uint8_t* o = FirstOption(selector->optionNode); o; o = NextOption(o))
    options.push_back(const_cast<uint8_t*>(o));
  ASSERT_EQ(options.size(), 5u);
  for (size_t n = 0; n < 3; ++n) Store64(options[1 + n] + kOptionValue, 565 + n);
  selector->window = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  const struct {
    int count;  // profiles in the list
    std::vector<uint32_t> codes;
    std::vector<std::u16string> profiles;
  } cases[] = {
      {0, {kFirstMode}, {}},
      {2, {kFirstMode, 565, 566}, {u"P0", u"P1"}},
      {3, {kFirstMode, 565, 566, 567, kSecondMode}, {u"P0", u"P1", u"P2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Seed(c.count);
    EXPECT_EQ(ColorMatchingPageProc(s_, PageAt(s_, 4010), selector, WM_INITDIALOG, 0, 0, nullptr), 1);
    std::vector<uint32_t> codes;
    std::vector<std::u16string> profiles;
    const int listed = static_cast<int>(SendMessageW(selector->window, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < listed; ++i) {
      codes.push_back(static_cast<uint32_t>(SendMessageW(selector->window, CB_GETITEMDATA, i, 0)));
      char16_t text[260] = {};
      SendMessageW(selector->window, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      if (codes.back() >= 565) profiles.push_back(text);
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(profiles, c.profiles);
  }
  DestroyWindow(selector->window);
  selector->window = nullptr;
}

// A profile header with the printer's signatures, or with one field changed, or cut short.
std::string ProfileBytes(const char* deviceClass = "prtr", size_t size = 128) {
  std::string b(128, '\0');
  b.replace(4, 4, "HLCS");
  b.replace(12, 4, deviceClass);
  b.replace(20, 4, "RGB ");
  b.replace(36, 4, "acsp");
  b.replace(48, 4, "TLVO");
  return b.substr(0, size);
}

TEST_F(ColorMatching, TheProfileDialogTakesOnlyProfilesOfThePrinter) {
  WriteWindowsFile(u"C:\\good.rcm", ProfileBytes());
  WriteWindowsFile(u"C:\\scanner.rcm", ProfileBytes("scnr"));
  WriteWindowsFile(u"C:\\short.rcm", ProfileBytes("prtr", 51));
  CreateDirectoryW(u"C:\\prof", nullptr);
  WriteWindowsFile(u"C:\\prof\\deep.rcm", ProfileBytes());
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 0, 0, 100, 20, dialog, reinterpret_cast<HMENU>(1152), nullptr,
                              nullptr);
  HWND folders = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 30, 100, 100, dialog,
                                 reinterpret_cast<HMENU>(1121), nullptr, nullptr);
  for (const char16_t* f : {u"C:\\", u"prof"}) SendMessageW(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  SendMessageW(folders, LB_SETCURSEL, 1, 0);
  OPENFILENAMEW ofn{};
  ofn.lCustData = reinterpret_cast<LPARAM>(s_);
  ASSERT_EQ(ColorProfileOpenHookProc(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn)), 1u);
  const struct {
    const char16_t* name;
    UINT_PTR answer;  // 1: the dialog stays open
    UINT boxes;
    int result;
  } cases[] = {
      {u"C:\\good.rcm", 0, 0, 1},      {u"C:\\scanner.rcm", 1, 1, 0}, {u"C:\\short.rcm", 1, 1, 0},
      {u"C:\\missing.rcm", 1, 1, 0},   {u"*.rcm", 0, 0, 0},             {u"a?.rcm", 0, 0, 0},
      {u"deep.rcm", 0, 0, 1},            {u"\\good.rcm", 0, 0, 1},       {u"good.rcm", 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    HlcsClearMessageBoxCalls();
    Engine(s_)->dialogResult = 0;
    SetWindowTextW(edit, c.name);
    EXPECT_EQ(ColorProfileOpenHookProc(dialog, WM_COMMAND, IDOK, 0), c.answer);
    EXPECT_EQ(HlcsGetMessageBoxCallCount(), c.boxes);
    EXPECT_EQ(Engine(s_)->dialogResult, c.result);
  }
  HLCS_MESSAGEBOX_CALL call{};
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &call));
  EXPECT_EQ(call.owner, dialog);
  EXPECT_TRUE(call.style & MB_ICONWARNING);
  EXPECT_EQ(ColorProfileOpenHookProc(dialog, WM_HELP, 0, 0), 1u);
  DestroyWindow(dialog);
}

// The print-quality page's user-quality list and save button, with windows of their own.
class UserQuality : public ColorMatching {
 protected:
  void SetUp() override {
    ColorMatching::SetUp();
    page_ = PageAt(s_, 1006);
    ASSERT_NE(page_, nullptr);
    list_ = ControlOf(page_, 2134);
    button_ = ControlOf(page_, 2136);
    ASSERT_TRUE(list_ && button_);
    list_->window = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED, 0, 0, 100, 100, nullptr,
                                    nullptr, nullptr, nullptr);
    for (int j = 0; j < 8; ++j) SendMessageW(list_->window, LB_SETITEMDATA, SendMessageW(list_->window, LB_ADDSTRING, 0, 0), 135 + j);
    // Two quality sets with files of their own.
    for (int j = 0; j < 2; ++j) {
      const std::u16string file = ini_.substr(0, ini_.rfind(u'\\')) + u"\\q" + N(j) + u".rsq";
      IniWriteString(GetPrinterSectionOfInfo(s_), (u"QualityList" + N(j)).c_str(), file.c_str(), ini_.c_str());
      IniWriteString(GetPrinterSectionOfInfo(s_), (u"QualityList" + N(j) + u"Name").c_str(), (u"Q" + N(j)).c_str(),
                     ini_.c_str());
    }
    IniWriteString(GetPrinterSectionOfInfo(s_), u"QualityCount", u"2", ini_.c_str());
  }
  void TearDown() override {
    DestroyWindow(list_->window);
    list_->window = nullptr;
    ColorMatching::TearDown();
  }
  int PressSave() {
    return UserQualityListProc(s_, page_, button_, WM_COMMAND, MAKEWPARAM(2136, BN_CLICKED), 0, nullptr);
  }
  std::u16string ListFile(int j) {
    char16_t text[260] = {};
    IniGetString(GetPrinterSectionOfInfo(s_), (u"QualityList" + N(j)).c_str(), u"", text, 260, ini_.c_str());
    return text;
  }
  UiPage* page_ = nullptr;
  UiControl* list_ = nullptr;
  UiControl* button_ = nullptr;
};

TEST_F(UserQuality, DrawingAnEntryLeavesTheSettingsAsTheyWere) {
  SetSetting(s_, Setting::dmCopies, 7);
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmUserSetName), u"Mine");
  HDC dc = CreateCompatibleDC(nullptr);
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_LISTBOX;
  di.CtlID = 2134;
  di.itemID = 1;
  di.itemAction = ODA_DRAWENTIRE;
  di.itemState = ODS_SELECTED | ODS_FOCUS;
  di.hDC = dc;
  di.rcItem = {0, 0, 200, 24};
  di.itemData = 136;
  EXPECT_EQ(UserQualityListProc(s_, page_, list_, WM_DRAWITEM, 2134, reinterpret_cast<LPARAM>(&di), nullptr), 1);
  EXPECT_EQ(GetSetting(s_, Setting::dmCopies), 7u);
  char16_t name[64] = {};
  ReadSettingString(s_, FindSettingById(s_, Setting::wdmUserSetName), name);
  EXPECT_EQ(std::u16string(name), u"Mine");
  // An entry without item data, or a focus change alone, is left to the list.
  di.itemData = 0;
  EXPECT_EQ(UserQualityListProc(s_, page_, list_, WM_DRAWITEM, 2134, reinterpret_cast<LPARAM>(&di), nullptr), 0);
  di.itemData = 136;
  di.itemAction = ODA_FOCUS;
  EXPECT_EQ(UserQualityListProc(s_, page_, list_, WM_DRAWITEM, 2134, reinterpret_cast<LPARAM>(&di), nullptr), 0);
  DeleteDC(dc);
}

// A set nobody has saved or named is called by its slot: its entry draws a name right of its picture all the same.
TEST_F(UserQuality, AnUnnamedSetIsCalledByItsSlot) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(surface && bits);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, surface);
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_LISTBOX;
  di.CtlID = 2134;
  di.itemID = 5;  // no file and no name of its own
  di.itemAction = ODA_DRAWENTIRE;
  di.hDC = dc;
  di.rcItem = {0, 0, 200, 24};
  di.itemData = 140;
  EXPECT_EQ(UserQualityListProc(s_, page_, list_, WM_DRAWITEM, 2134, reinterpret_cast<LPARAM>(&di), nullptr), 1);
  const auto* pixel = static_cast<const uint32_t*>(bits);
  int inked = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 24 + 10; x < 200; ++x) inked += pixel[y * 200 + x] != pixel[199];  // right of the picture's square
  EXPECT_GT(inked, 20);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(surface);
}

TEST_F(UserQuality, SavingAfterCancelKeepsEveryQualitySet) {
  SendMessageW(list_->window, LB_SETCURSEL, 0, 0);
  const std::u16string before1 = ListFile(1);
  SetSettingCode(s_, Setting::wdmUserSetType, 6138);  // slot 1 picked before the dialog
  ASSERT_TRUE(HlcsSetUserScript("cancel\n", nullptr, 0));
  EXPECT_EQ(PressSave(), 1);
  EXPECT_EQ(ListFile(1), before1);
  EXPECT_FALSE(FileExists(before1.c_str()));
  // Confirmed: the set goes to the slot picked in the dialog and the list shows it.
  ASSERT_TRUE(HlcsSetUserScript("ok\n", nullptr, 0));
  EXPECT_EQ(PressSave(), 1);
  EXPECT_TRUE(FileExists(before1.c_str()));
  EXPECT_EQ(ReadSettingCode(s_, list_->setting), 136u);
  DeleteFileW(before1.c_str());
  // Nothing selected: the button does nothing.
  SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(PressSave(), 1);
  EXPECT_FALSE(FileExists(before1.c_str()));
}

TEST_F(UserQuality, TheSetInUseIsSelectedAndSavedByItsValue) {
  SetSetting(s_, Setting::pdmUserPrintMacro, 33);
  SetSetting(s_, Setting::pdmUseUserMacro, 0);
  EXPECT_EQ(Command(310), 1);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), 1);
  // Saved only while a user set is in use.
  EXPECT_EQ(Command(325), 1);
  EXPECT_FALSE(FileExists(ListFile(1).c_str()));
  SetSetting(s_, Setting::pdmUseUserMacro, 1);
  EXPECT_EQ(Command(325), 1);
  EXPECT_TRUE(FileExists(ListFile(1).c_str()));
  // A value outside the user sets selects nothing.
  SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetSetting(s_, Setting::pdmUserPrintMacro, 40);
  Command(310);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), LB_ERR);
}

}  // namespace
}  // namespace hlcs::test
