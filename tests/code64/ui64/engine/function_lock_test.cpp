// Function limitation: the LIMITATION dialog's question and boxes, the lock copies and commands, the stamps' lock
// sections, and the lock keys cleared from an exported bundle's preset and quality files.
#include "engine/function_lock.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "engine/sub_dialog.h"
#include "hlcs/user_test.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/user_lists.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class FunctionLock : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    HlcsClearMessageBoxCalls();
    ini_ = UserIniWithFolder(s_);
    section_ = GetPrinterSectionOfInfo(s_);
    CreateDirectoryW(u"C:\\bk", nullptr);
    page_.window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    const int ids[kControls] = {3147, 3151, 3158, 3150, 3142, 3146, 3144, 3154};
    for (int i = 0; i < kControls; ++i) {
      const bool box = i < 2;
      controls_[i].controlId = static_cast<uint16_t>(ids[i]);
      controls_[i].window =
          CreateWindowExW(0, box || i == 2 ? u"BUTTON" : u"EDIT", u"",
                          WS_CHILD | (box ? BS_AUTOCHECKBOX : 0) | (i == 3 ? ES_MULTILINE : 0), 0, i * 20, 200, 18,
                          page_.window, reinterpret_cast<HMENU>(static_cast<intptr_t>(ids[i])), nullptr, nullptr);
    }
    page_.pageId = 4031;
    page_.controls = controls_;
    page_.controlCount = kControls;
  }
  void TearDown() override {
    DestroyWindow(page_.window);
    HlcsClearMessageBoxCalls();
    ModelSessionTest::TearDown();
  }
  int Command(int index) {
    return LockPageProc(s_, &page_, &controls_[index], WM_COMMAND, MAKEWPARAM(controls_[index].controlId, BN_CLICKED),
                        0, nullptr);
  }
  std::u16string BoxText(int id) {
    char16_t text[2048] = {};
    GetDlgItemTextW(page_.window, id, reinterpret_cast<LPWSTR>(text), 2048);
    return text;
  }
  std::u16string Display(uint32_t setting, uint32_t value) {
    char16_t text[1025] = {};
    LoadDisplayString(s_, MapValueToCode(s_, FindSettingById(s_, setting), value), text, 1025);
    return text;
  }
  std::u16string Read(const std::u16string& file, const char16_t* section, const std::u16string& key) {
    char16_t text[260] = {};
    IniGetString(section, key.c_str(), u"<none>", text, 260, file.c_str());
    return text;
  }
  std::u16string LockKey(uint32_t id) { return std::u16string(GetSettingName(s_, id)) + u"Lock"; }
  static constexpr int kControls = 8;
  UiControl controls_[kControls]{};
  UiPage page_{};
  std::u16string ini_, section_;
};

TEST_F(FunctionLock, OkAsksFirstAndOnlyOkConfirmsTheLocks) {
  SetSetting(s_, Setting::pdmLockDstResolutionBoth, 3);
  // The print type its box shows (Proof), which the print-type lock is to keep.
  SetSetting(s_, Setting::wdmLock006Info, 2);
  SetSetting(s_, Setting::pdmLockPrnMethod, 0);
  SetSetting(s_, Setting::pdmLock000InfoBitPrintType, 1);
  const auto ok = [&] { return LockPageProc(s_, &page_, nullptr, WM_COMMAND, IDOK, 0, nullptr); };
  HlcsQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(ok(), 1);  // the dialog stays
  EXPECT_EQ(Engine(s_)->limitationConfirmed, 0);
  EXPECT_NE(GetSetting(s_, Setting::wdmLock007Info), 3u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLockPrnMethod), 0u);
  HLCS_MESSAGEBOX_CALL box{};
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &box));
  EXPECT_EQ(box.style & (MB_ICONMASK | MB_TYPEMASK), UINT(MB_ICONWARNING | MB_OKCANCEL));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(box.caption)), u"Office HLCS 1");
  HlcsQueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(ok(), 0);  // the dialog ends
  EXPECT_EQ(Engine(s_)->limitationConfirmed, 1);
  EXPECT_EQ(GetSetting(s_, Setting::wdmLock007Info), 3u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLockPrnMethod), 2u);
  // Other pages and other commands are not the dialog's.
  EXPECT_EQ(LockPageProc(s_, &page_, nullptr, WM_COMMAND, IDCANCEL, 0, nullptr), 0);
  page_.pageId = 1003;
  EXPECT_EQ(ok(), 0);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 2u);
  // Without the print-type lock the locked print method is left as it was.
  page_.pageId = 4031;
  SetSetting(s_, Setting::pdmLock000InfoBitPrintType, 0);
  SetSetting(s_, Setting::wdmLock006Info, 3);
  HlcsQueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(ok(), 0);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLockPrnMethod), 2u);
}

TEST_F(FunctionLock, TheResolutionAndAllNupBoxesSetTheirLockBits) {
  SendMessageW(controls_[0].window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Command(0), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLock000InfoBitResolution), 1u);
  SendMessageW(controls_[0].window, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(Command(0), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLock000InfoBitResolution), 0u);
  // The all-n-up box acts only when its check state and the lock bit disagree.
  struct Case {
    int check;
    uint32_t bit, handled, after;
  } cases[] = {{BST_CHECKED, 0, 1, 1}, {BST_CHECKED, 1, 0, 1}, {BST_UNCHECKED, 1, 1, 0}, {BST_UNCHECKED, 0, 0, 0}};
  for (const Case& c : cases) {
    SetSetting(s_, Setting::pdmLock000InfoBitNupKindAll, c.bit);
    SendMessageW(controls_[1].window, BM_SETCHECK, static_cast<WPARAM>(c.check), 0);
    EXPECT_EQ(Command(1), static_cast<int>(c.handled)) << c.check << c.bit;
    EXPECT_EQ(GetSetting(s_, Setting::pdmLock000InfoBitNupKindAll), c.after) << c.check << c.bit;
  }
}

TEST_F(FunctionLock, TheTextsShowTheLockedValuesAndTheNupBoxListsTheKindsWhenAllAreLocked) {
  SetSetting(s_, Setting::wdmLock001Info, GetSetting(s_, Setting::dmDefaultSource));
  SetSetting(s_, Setting::wdmLock003Info, GetSetting(s_, Setting::pdmNUPPOSTKind));
  SetSetting(s_, Setting::pdmLock000InfoBitNupKindAll, 0);
  FillLimitationTexts(s_, &page_);
  const std::u16string tray =
      Display(Setting::dmDefaultSource, static_cast<uint32_t>(GetSetting(s_, Setting::wdmLock001Info)));
  EXPECT_FALSE(tray.empty());
  EXPECT_EQ(BoxText(3142), tray);
  const std::u16string kind =
      Display(Setting::pdmNUPPOSTKind, static_cast<uint32_t>(GetSetting(s_, Setting::wdmLock003Info)));
  EXPECT_EQ(BoxText(3150), kind);  // one line: the locked kind
  // Every shown option of the edit page's n-up combo, one a line: the sample's four counts of pages a sheet.
  UiPage* edit = const_cast<UiPage*>(FindUiPage(s_, 1003));
  ASSERT_TRUE(edit);
  BindPageTables(s_, edit);
  const UiControl* combo = FindUiControlById(s_, edit, 2083);
  ASSERT_TRUE(combo && combo->optionNode);
  int shown = 0;
  for (const uint8_t* o = FirstOption(combo->optionNode); o; o = NextOption(o)) {
    const uint16_t value = GetNodeOptionValue(combo->optionNode, o);
    if (value == 0) break;
    shown += IsOptionShown(s_, combo->optionNode, value);
  }
  ASSERT_EQ(shown, 4);
  SetSetting(s_, Setting::pdmLock000InfoBitNupKindAll, 1);
  UpdateNupLockText(s_, &page_);
  const std::u16string all = BoxText(3150);
  int lines = 1;
  for (size_t at = all.find(u"\r\n"); at != std::u16string::npos; at = all.find(u"\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, shown) << U8(all);
}

TEST_F(FunctionLock, ThePresetsNameAndCommentFillTheirFields) {
  IniWriteString(section_.c_str(), u"PresetList1Name", u"Draft", ini_.c_str());
  IniWriteString(section_.c_str(), u"PresetList1Comment", u"two-up", ini_.c_str());
  const auto field = [&](uint32_t id) {
    const SettingRow* row = FindSettingById(s_, id);
    return std::string(reinterpret_cast<const char*>(GetSettingAddress(s_, row)));
  };
  struct Case {
    uint32_t code;
    const char* name;
    const char* comment;
  } cases[] = {{120, "Draft", "two-up"}, {118, "", ""}, {119, "", ""}};
  for (const Case& c : cases) {
    SetSettingCode(s_, Setting::pdmPresetNo, c.code);
    CopyPresetNameToFields(s_);
    EXPECT_EQ(field(Setting::wdmPresetName), c.name) << c.code;
    EXPECT_EQ(field(Setting::wdmPresetComment), c.comment) << c.code;
  }
}

TEST_F(FunctionLock, CommandsCopyTheLocksAndAskForTheDefaultLockWhereTheyNeedIt) {
  // 326: the print method becomes the locked one, except 2, 5 and 7.
  for (uint32_t method : {0u, 1u, 2u, 3u, 5u, 7u, 9u}) {
    SetSetting(s_, Setting::pdmLockPrnMethod, 4);
    SetSetting(s_, Setting::pdmPrnMethod, method);
    EXPECT_EQ(LockModuleUiCommand(s_, ModuleCommand::LimitationApply, nullptr), 1);
    const bool kept = method == 2 || method == 5 || method == 7;
    EXPECT_EQ(GetSetting(s_, Setting::pdmLockPrnMethod), kept ? 4u : method) << method;
  }
  // 312: the lock copies.
  SetSetting(s_, Setting::dmColor, 2);
  EXPECT_EQ(LockModuleUiCommand(s_, ModuleCommand::InitLockInfo, nullptr), 1);
  EXPECT_EQ(GetSetting(s_, Setting::wdmLock008Info), 2u);
  // 318-322 and the after-change commands only with the defaults locked; the walk goes on without.
  IniWriteString(u"Stamp2usLock", u"pdmWmKind", u"1", ini_.c_str());
  IniWriteString(u"Stamp2usLock", u"wdmWmChar", u"LOCKED", ini_.c_str());
  SetSetting(s_, Setting::pdmLock000InfoBitDefault, 0);
  for (uint16_t command : {318, 320, 322, 10000, 11976}) EXPECT_EQ(LockModuleUiCommand(s_, command, nullptr), 0);
  SetSetting(s_, Setting::pdmLock000InfoBitDefault, 1);
  EXPECT_EQ(LockModuleUiCommand(s_, 320, nullptr), 1);
  char16_t text[64] = {};
  ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), text);
  EXPECT_EQ(std::u16string(text), u"LOCKED");
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmWmID), 2u);
  EXPECT_EQ(std::u16string(GetPrinterName(s_)), u"Office HLCS 1");  // the name lent to the section came back
  EXPECT_EQ(LockModuleUiCommand(s_, 317, nullptr), 0);
  EXPECT_EQ(LockModuleUiCommand(s_, 323, nullptr), 1);
}

TEST_F(FunctionLock, ReloadingKeepsTheBidirectionalBytes) {
  SetSetting(s_, Setting::pdmBiDirect, 1);
  SetSetting(s_, Setting::pdmBidiFunc, 1);
  SetSetting(s_, Setting::dmCopies, 9);
  ReloadPrinterSettings(s_);
  EXPECT_EQ(GetSetting(s_, Setting::pdmBiDirect), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmBidiFunc), 1u);
  EXPECT_NE(GetSetting(s_, Setting::dmCopies), 9u);  // the printer's own settings are back
}

TEST_F(FunctionLock, TheStampsLockSectionsAreWrittenWithoutChangingTheSettingsAndDeletedWhole) {
  for (int i = 0; i < 3; ++i) {
    const std::u16string section = u"Stamp" + N(i) + u"us";
    IniWriteString(section.c_str(), u"pdmWmKind", u"1", ini_.c_str());
    IniWriteString(section.c_str(), u"wdmWmChar", (u"T" + N(i)).c_str(), ini_.c_str());
  }
  IniWriteString(u"us", u"StampCount", u"3", ini_.c_str());
  SetSetting(s_, Setting::dmCopies, 7);
  SetSettingCode(s_, Setting::pdmWmID, 1);
  EXPECT_EQ(LockModuleUiEvent(s_, ModuleEvent::DefaultsLocked, nullptr, nullptr), 1);
  for (int i = 0; i < 3; ++i) {
    const std::u16string lock = u"Stamp" + N(i) + u"usLock";
    EXPECT_EQ(Read(ini_, lock.c_str(), u"wdmWmChar"), u"T" + N(i));
    EXPECT_EQ(Read(ini_, lock.c_str(), u"pdmWmID"), N(i));
  }
  EXPECT_EQ(GetSetting(s_, Setting::dmCopies), 7u);
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmWmID), 1u);
  EXPECT_EQ(LockModuleUiEvent(s_, ModuleEvent::DefaultsUnlocked, nullptr, nullptr), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Read(ini_, (u"Stamp" + N(i) + u"usLock").c_str(), u"wdmWmChar"), u"<none>");
    EXPECT_EQ(Read(ini_, (u"Stamp" + N(i) + u"us").c_str(), u"wdmWmChar"), u"T" + N(i));
  }
  EXPECT_EQ(LockModuleUiEvent(s_, 65, nullptr, nullptr), 0);
}

TEST_F(FunctionLock, AnExportedBundleLosesTheLockKeysOfTheLockedGroupsOnly) {
  // Twelve presets: files ...0.rsd to ...9.rsd, then A and B.
  IniWriteString(section_.c_str(), u"Count", u"12", ini_.c_str());
  IniWriteString(section_.c_str(), u"QualityCount", u"2", ini_.c_str());
  const std::u16string code = u"C:\\bk\\TA1B2CZ";
  const char16_t indexes[] = u"0123456789AB";
  const std::u16string tray = LockKey(Setting::dmDefaultSource), media = LockKey(Setting::pdmMediaType);
  const std::u16string resolution = LockKey(Setting::pdmDstResolutionBoth), width = LockKey(Setting::pdmDstResolutionW);
  for (int i = 0; i < 12; ++i) {
    const std::u16string file = code + indexes[i] + u".rsd";
    IniWriteString(u"us", tray.c_str(), u"3", file.c_str());
    IniWriteString(u"us", media.c_str(), u"2", file.c_str());
  }
  // The quality files carry the backup code advanced once, with its carry: ...CZ -> ...D0.
  for (int i = 0; i < 2; ++i) {
    const std::u16string file = u"C:\\bk\\TA1B2D0" + std::u16string(1, indexes[i]) + u".rsq";
    IniWriteString(u"us", resolution.c_str(), u"1", file.c_str());
    IniWriteString(u"us", width.c_str(), u"600", file.c_str());
  }
  SetSetting(s_, Setting::pdmLock000InfoBitTray, 1);
  SetSetting(s_, Setting::pdmLock000InfoBitMedia, 0);
  SetSetting(s_, Setting::pdmLock000InfoBitResolution, 1);
  const std::u16string main = code + u"0.rsb";
  BundleFileParameter bundle{main.c_str()};
  EXPECT_EQ(LockModuleUiEvent(s_, ModuleEvent::BundlePresetsWritten, &bundle, nullptr), 1);
  EXPECT_EQ(LockModuleUiEvent(s_, ModuleEvent::BundleQualitiesWritten, &bundle, nullptr), 1);
  for (int i = 0; i < 12; ++i) {
    const std::u16string file = code + indexes[i] + u".rsd";
    EXPECT_EQ(Read(file, u"us", tray), u"<none>") << i;
    EXPECT_EQ(Read(file, u"us", media), u"2") << i;
  }
  for (int i = 0; i < 2; ++i) {
    const std::u16string file = u"C:\\bk\\TA1B2D0" + std::u16string(1, indexes[i]) + u".rsq";
    EXPECT_EQ(Read(file, u"us", resolution), u"<none>") << i;
    EXPECT_EQ(Read(file, u"us", width), u"<none>") << i;
  }
  // Paths too short to carry an index or a code are left alone.
  for (const char16_t* bad : {u"", u"a.rs", u"C:\\x0.rsb"}) {
    BundleFileParameter p{bad};
    EXPECT_EQ(LockModuleUiEvent(s_, ModuleEvent::BundleQualitiesWritten, &p, nullptr), 1);
    EXPECT_EQ(LockModuleUiEvent(s_, ModuleEvent::BundlePresetsWritten, &p, nullptr), 1);
  }
  EXPECT_EQ(LockModuleUiEvent(s_, ModuleEvent::BundlePresetsWritten, nullptr, nullptr), 1);
}

// The dialogs as the sheet opens them, with a scripted user: their pictures, and OK asked twice.
TEST_F(FunctionLock, TheDialogsOpenFromTheirTemplatesAndArePictured) {
  ASSERT_NE(LoadResourceDll(s_), nullptr);
  SetSetting(s_, Setting::wdmLock001Info, GetSetting(s_, Setting::dmDefaultSource));
  const std::string limitation = root_.Host("limitation.png"), status = root_.Host("limitation-status.png");
  char error[256] = {};
  ASSERT_TRUE(HlcsSetUserScript(("png \"" + limitation + "\"\nok\nok\n").c_str(), error, sizeof error)) << error;
  HlcsQueueMessageBoxAnswer(IDCANCEL);  // the first OK stays in the dialog
  HlcsQueueMessageBoxAnswer(IDOK);
  OpenSubDialog(s_, 4, 4031, nullptr);
  EXPECT_EQ(HlcsGetUserAgentError(error, sizeof error), 0) << error;
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 2u);
  EXPECT_EQ(Engine(s_)->limitationConfirmed, 1);
  ASSERT_TRUE(HlcsSetUserScript(("png \"" + status + "\"\nok\n").c_str(), error, sizeof error)) << error;
  OpenSubDialog(s_, 4, 4032, nullptr);
  HlcsSetUserAgent(nullptr, nullptr);
  for (const std::string& png : {limitation, status}) {
    const std::string bytes = ReadHostFile(png);
    ASSERT_GT(bytes.size(), 200u) << png;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
}

// A scripted user whose steps look at the open dialog before each acts.
class LookingUser {
 public:
  using Step = std::function<void(HWND modal, HLCS_USER_ACTION* next)>;
  explicit LookingUser(std::vector<Step> steps) : steps_(std::move(steps)) { HlcsSetUserAgent(&Agent, this); }
  ~LookingUser() { HlcsSetUserAgent(nullptr, nullptr); }
  LookingUser(const LookingUser&) = delete;
  LookingUser& operator=(const LookingUser&) = delete;
  static HLCS_USER_ACTION Act(DWORD kind, int control = 0, int number = 0) {
    HLCS_USER_ACTION a{};
    a.kind = kind;
    a.control = control;
    a.number = number;
    return a;
  }

 private:
  static BOOL CALLBACK Agent(void* context, HWND modal, HLCS_USER_ACTION* next) {
    auto* self = static_cast<LookingUser*>(context);
    if (self->at_ >= self->steps_.size()) return FALSE;
    *next = HLCS_USER_ACTION{};
    self->steps_[self->at_++](modal, next);
    return TRUE;
  }
  std::vector<Step> steps_;
  size_t at_ = 0;
};

// The lock boxes of the LIMITATION dialog that the dialog shows ticked.
constexpr int kLockBoxes[] = {3141, 3143, 3145, 3147, 3149, 3151, 3152, 3153, 3156};
std::vector<int> TickedBoxes(HWND modal) {
  std::vector<int> ticked;
  for (int box : kLockBoxes)
    if (IsDlgButtonChecked(modal, box) == BST_CHECKED) ticked.push_back(box);
  return ticked;
}

// The dialog shows the locks stored, a tick sets its lock at once and an untick lifts it; the resolution list
// offers the printer's resolutions with the locked one chosen.
TEST_F(FunctionLock, TheBoxesShowTheLocksAndATickSetsOrLiftsItsLock) {
  ASSERT_NE(LoadResourceDll(s_), nullptr);
  SetSetting(s_, Setting::pdmLock000InfoBitTray, 1);
  SetSetting(s_, Setting::pdmLock000InfoBitResolution, 1);
  SetSetting(s_, Setting::pdmLockDstResolutionBoth, 4);  // 1200 dpi
  std::vector<int> opened, unticked, ticked;
  std::vector<std::u16string> resolutions;
  std::u16string chosen;
  LookingUser user({[&](HWND modal, HLCS_USER_ACTION* next) {
                      opened = TickedBoxes(modal);
                      HWND list = GetDlgItem(modal, 3148);
                      const int n = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
                      for (int i = 0; i < n; ++i) {
                        WCHAR text[64] = {};
                        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                        resolutions.emplace_back(reinterpret_cast<const char16_t*>(text));
                      }
                      const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
                      if (at >= 0 && at < n) chosen = resolutions[static_cast<size_t>(at)];
                      *next = LookingUser::Act(HLCS_ACT_CHECK, 3141, 0);
                    },
                    [&](HWND modal, HLCS_USER_ACTION* next) {
                      unticked = TickedBoxes(modal);
                      *next = LookingUser::Act(HLCS_ACT_CHECK, 3145, 1);
                    },
                    [&](HWND modal, HLCS_USER_ACTION* next) {
                      ticked = TickedBoxes(modal);
                      *next = LookingUser::Act(HLCS_ACT_OK);
                    }});
  HlcsQueueMessageBoxAnswer(IDOK);
  OpenSubDialog(s_, 4, 4031, nullptr);
  EXPECT_EQ(opened, (std::vector<int>{3141, 3147}));
  EXPECT_EQ(resolutions, (std::vector<std::u16string>{u"600 dpi", u"1200 dpi"}));
  EXPECT_EQ(chosen, u"1200 dpi");
  EXPECT_EQ(unticked, (std::vector<int>{3147}));
  EXPECT_EQ(ticked, (std::vector<int>{3145, 3147}));
  EXPECT_EQ(GetSetting(s_, Setting::pdmLock000InfoBitTray), 0u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLock000InfoBitMedia), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLock000InfoBitResolution), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::wdmLock007Info), 4u);  // confirmed with the locked resolution
}

// Restore Defaults lifts every lock the dialog shows.
TEST_F(FunctionLock, RestoreDefaultsLiftsEveryLock) {
  ASSERT_NE(LoadResourceDll(s_), nullptr);
  for (uint32_t id = Setting::pdmLock000InfoBitDefault; id <= Setting::pdmLock001InfoBitColor; ++id)
    SetSetting(s_, id, 1);
  std::vector<int> before, after;
  LookingUser user({[&](HWND modal, HLCS_USER_ACTION* next) {
                      before = TickedBoxes(modal);
                      *next = LookingUser::Act(HLCS_ACT_CLICK, 3158);
                    },
                    [&](HWND modal, HLCS_USER_ACTION* next) {
                      after = TickedBoxes(modal);
                      *next = LookingUser::Act(HLCS_ACT_OK);
                    }});
  HlcsQueueMessageBoxAnswer(IDOK);
  OpenSubDialog(s_, 4, 4031, nullptr);
  EXPECT_EQ(before, std::vector<int>(std::begin(kLockBoxes), std::end(kLockBoxes)));
  EXPECT_TRUE(after.empty());
  for (uint32_t id = Setting::pdmLock000InfoBitDefault; id <= Setting::pdmLock001InfoBitColor; ++id)
    EXPECT_EQ(GetSetting(s_, id), 0u) << id;
}

// The status dialog lists the locks in force, each with the value it keeps, and nothing while none is.
TEST_F(FunctionLock, TheStatusListsTheLocksInForce) {
  ASSERT_NE(LoadResourceDll(s_), nullptr);
  const auto status = [&] {
    std::u16string text;
    LookingUser user({[&](HWND modal, HLCS_USER_ACTION* next) {
      WCHAR shown[1025] = {};
      GetDlgItemTextW(modal, 3164, shown, 1025);
      text = reinterpret_cast<const char16_t*>(shown);
      *next = LookingUser::Act(HLCS_ACT_OK);
    }});
    OpenSubDialog(s_, 4, 4032, nullptr);
    return text;
  };
  EXPECT_EQ(status(), u"");
  SetSetting(s_, Setting::dmDefaultSource, 7);  // Auto
  SetSetting(s_, Setting::pdmLock000InfoBitTray, 1);
  SetSetting(s_, Setting::pdmLock000InfoBitResolution, 1);
  SetSetting(s_, Setting::pdmLockDstResolutionBoth, 4);
  EXPECT_EQ(status(), u"Paper source: Auto\r\nResolution: 1200 dpi\r\n");
}

}  // namespace
}  // namespace hlcs::test
