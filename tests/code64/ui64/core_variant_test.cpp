// hlcsui's services to the core: display-name selection, help-file language, application block, font list.
#include <gtest/gtest.h>
#include <vector>

#include "base/memory.h"
#include "hlcs/user_test.h"
#include "modules/colour_matching.h"
#include "record/access.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "session_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/user_lists.h"
#include "core_variant.h"

using namespace hlcs::core;

namespace {

class UiVariant : public hlcs::test::SysRootTest {
 protected:
  void SetUp() override { CoreProcessAttach(nullptr, &hlcs::ui::kCoreVariant); }
  void TearDown() override {
    PurgeSessionCache(1);
    CoreProcessDetach();
  }
  SettingsSession* Open(uint32_t mode, const char16_t* helpFile) {
    auto info = hlcs::test::PrinterNamed(u"Office");
    DRIVER_INFO_3W driver{};
    driver.pHelpFile = const_cast<LPWSTR>(helpFile);
    return CreateSettingsSession(reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), 0, mode,
                                 kKindUserInterface, 0, &info, &driver);
  }
};

}  // namespace

TEST_F(UiVariant, DisplayNameComesFromTheHelpFileInModeOne) {
  struct Case { uint32_t mode; const char16_t* help; const char16_t* expect; } cases[] = {
      {1, u"C:\\d\\HLCSfr.chm", u"fr"}, {1, nullptr, u"us"}, {1, u"C:\\d\\x", u"us"}, {5, u"C:\\d\\HLCSfr.chm", u"us"}};
  for (const auto& c : cases) {
    // Mode 1 needs a model image that does not exist yet: the display name is checked on a mode-4+ copy.
    SettingsSession* s = Open(c.mode == 1 ? 4 : c.mode, c.help);
    ASSERT_NE(s, nullptr);
    s->work->openMode = c.mode;
    s->work->languageCode[0] = 0;
    if (!hlcs::ui::SelectDisplayName(s)) std::char_traits<char16_t>::copy(s->work->languageCode, u"us", 3);
    EXPECT_EQ(std::u16string(s->work->languageCode), c.expect);
    DestroySettingsSession(s, 5);
  }
}

TEST_F(UiVariant, HelpLanguageIdAndJobInfoKinds) {
  SettingsSession* s = Open(4, u"C:\\d\\HLCSru.chm");
  EXPECT_EQ(hlcs::ui::GetDriverHelpLanguageId(s), 15);
  DestroySettingsSession(s, 5);
  s = Open(4, nullptr);
  EXPECT_EQ(hlcs::ui::GetDriverHelpLanguageId(s), 1);
  DestroySettingsSession(s, 5);
  const int expect[14] = {1, 2, 3, 4, 5, 6, 7, 8, 256, 257, 258, 9, 10, 11};
  for (int bit = 0; bit < 14; ++bit) EXPECT_EQ(hlcs::ui::JobInfoKindOfBit(bit), expect[bit]);
}

TEST_F(UiVariant, ApplicationBlockSetsTheMergeFlagOnlyWhenRequested) {
  hlcs::test::RecordSession s(kKindUserInterface);
  SettingsRecord* incoming = AllocRecord();
  EXPECT_EQ(hlcs::ui::ApplyApplicationSettingsBlock(s.get(), incoming), 1);
  EXPECT_EQ(s->work->mergeFlags, 0u);
  incoming->bytes[286] = 1;
  EXPECT_EQ(hlcs::ui::ApplyApplicationSettingsBlock(s.get(), incoming), 1);
  EXPECT_EQ(s->work->mergeFlags, 0x40000000u);
  FreeMem(incoming);
}

TEST_F(UiVariant, FontSubstListMovesTheTableOnceAndReplacesWithoutDoubleFree) {
  hlcs::test::RecordSession s(kKindUserInterface);
  void* original = AllocZero(128);
  SetSetting(s.get(), Setting::pdmFontTable, reinterpret_cast<uintptr_t>(original));
  hlcs::ui::SetFontSubstList(s.get(), 1, AllocZero(128));
  EXPECT_EQ(s->work->fontSubstList, original);  // kept in the work area
  EXPECT_NE(GetSetting(s.get(), Setting::pdmFontTable), reinterpret_cast<uintptr_t>(original));
  hlcs::ui::SetFontSubstList(s.get(), 2, AllocZero(256));  // frees the previous new table
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmFontTableNum), 2u);
  EXPECT_EQ(s->work->fontSubstList, original);
}

TEST_F(UiVariant, TheSwitchAddsTheNoUserIniKind) {
  hlcs::ui::g_noUserIni = 1;
  SettingsSession* s = Open(4, nullptr);
  hlcs::ui::g_noUserIni = 0;
  EXPECT_EQ(s->work->kind, kKindUserInterface | kKindNoUserIni);
  DestroySettingsSession(s, 5);
}

namespace {

// A machine with the sample printer installed and opened, for the services that read printer data.
class UiVariantPrinter : public UiVariant {
 protected:
  void SetUp() override {
    UiVariant::SetUp();
    ASSERT_TRUE(hlcs::test::InstallPrinter("Office HLCS 1",
                                   (hlcs::test::SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                                   hlcs::test::ModuleDir().c_str()));
    std::u16string name = u"Office HLCS 1";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &printer_, &defaults));
    s_ = CreateSettingsSession(printer_, printer_, 0, 4, kKindUserInterface, 0, nullptr, nullptr);
    ASSERT_NE(s_, nullptr);
    s_->record = AllocRecord();
  }
  void TearDown() override {
    DestroySettingsSession(s_, 5);
    ClosePrinter(printer_);
    UiVariant::TearDown();
  }
  void Data(const char16_t* name, const void* bytes, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name)), REG_BINARY,
                              static_cast<LPBYTE>(const_cast<void*>(bytes)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  HANDLE printer_ = nullptr;
  SettingsSession* s_ = nullptr;
};

}  // namespace

TEST_F(UiVariantPrinter, ServerUserCodeIsReadFromPrinterData) {
  EXPECT_EQ(hlcs::ui::ReadServerUserCode(s_), 1);  // ServerUse missing: the user-code memory is loaded
  uint8_t one = 1;
  Data(u"ServerUse", &one, 1);
  Data(u"UserCodeUse", &one, 1);
  Data(u"UserCode", "12345678", 9);
  EXPECT_EQ(hlcs::ui::ReadServerUserCode(s_), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 1u);
  char16_t buf[64];
  ReadSettingString(s_, FindSettingById(s_, Setting::pdmLogCode), buf);
  EXPECT_EQ(std::u16string(buf), u"12345678");
  // A connection answers 0 without reading printer data.
  SetSetting(s_, Setting::pdmLogCodeUse, 0);
  s_->work->connectionState = 1;
  EXPECT_EQ(hlcs::ui::ReadServerUserCode(s_), 0);
  EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 0u);
}

TEST_F(UiVariantPrinter, JobInfoFieldLoadsUnderTheFieldName) {
  uint16_t copies = 7;
  Data(u"dmCopies", &copies, 2);
  EXPECT_EQ(hlcs::ui::LoadJobInfoField(printer_, s_, FindSettingById(s_, Setting::dmCopies)), 1);
  EXPECT_EQ(GetSetting(s_, Setting::dmCopies), 7u);
  EXPECT_EQ(hlcs::ui::LoadJobInfoField(printer_, s_, FindSettingById(s_, Setting::dmPrintQuality)), 0);  // no value
}

TEST_F(UiVariantPrinter, WarningsAndTheInstallerIniPath) {
  HlcsClearMessageBoxCalls();
  HlcsQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(hlcs::ui::ShowWarningByIdAlt(s_, nullptr, 10017), IDCANCEL);
  hlcs::ui::ShowWarningWithText(s_, nullptr, 10023, u"C:\\x.rst");
  ASSERT_EQ(HlcsGetMessageBoxCallCount(), 2u);
  HLCS_MESSAGEBOX_CALL call{};
  ASSERT_TRUE(HlcsGetMessageBoxCall(0, &call));
  EXPECT_EQ(call.style, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
  ASSERT_TRUE(HlcsGetMessageBoxCall(1, &call));
  EXPECT_EQ(call.style, static_cast<UINT>(MB_ICONEXCLAMATION));
  std::u16string ini(hlcs::ui::GetInstallerIniPath(s_));
  EXPECT_EQ(ini.substr(ini.size() - 9), u"\\HLCS.ini");
  EXPECT_EQ(ini.substr(1, 2), u":\\");
}

TEST_F(UiVariantPrinter, DrvInstSetInTheInstallerIni) {
  const char16_t* ini = hlcs::ui::GetInstallerIniPath(s_);
  EXPECT_EQ(hlcs::ui::IsDrvInstSet(ini, u"Office [1]"), 0);  // missing
  struct Case { int value, expect; } cases[] = {{5, 1}, {0, 0}, {1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(hlcs::ui::SetDrvInstSet(ini, u"Office [1]", c.value), 1);
    EXPECT_EQ(hlcs::ui::IsDrvInstSet(ini, u"Office [1]"), c.expect) << c.value;
  }
  // The section's brackets are stored as commas.
  EXPECT_EQ(GetPrivateProfileIntW(reinterpret_cast<LPCWSTR>(u"Office ,1,"), reinterpret_cast<LPCWSTR>(u"DrvInstSet"), 9,
                                  reinterpret_cast<LPCWSTR>(ini)),
            1u);
}

TEST_F(UiVariantPrinter, AQualitySetIsSavedIntoItsListedFileWithItsName) {
  const char16_t* ini = GetUserIniPath(s_);
  ASSERT_NE(ini, nullptr);
  std::u16string folder(ini);
  CreateDirectoryW(folder.substr(0, folder.rfind(u'\\')).c_str(), nullptr);
  const char16_t* section = GetPrinterSectionOfInfo(s_);
  IniWriteString(section, u"QualityList2", u"C:\\q2.rsq", ini);
  SetSetting(s_, Setting::pdmAdjustObject, 3);  // a setting of the quality group
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmUserSetName), u"Draft");
  EXPECT_EQ(hlcs::ui::SaveQualitySetByIndex(s_, 2), 1);
  char16_t name[64] = {};
  IniGetString(section, u"QualityList2Name", u"", name, 64, ini);
  EXPECT_EQ(std::u16string(name), u"Draft");
  SetSetting(s_, Setting::pdmAdjustObject, 0);
  EXPECT_EQ(LoadUserQualityByIndex(s_, 2), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmAdjustObject), 3u);
  EXPECT_EQ(hlcs::ui::SaveQualitySetByIndex(s_, -1), 0);
}

TEST_F(UiVariant, ControlCommandsSyncPapersRefreshOrReachTheModules) {
  hlcs::test::RecordSession s(kKindUserInterface);
  EXPECT_EQ(hlcs::ui::kCoreVariant.runControlCommand, &hlcs::ui::RunControlCommand);
  hlcs::ui::RunControlCommand(nullptr, 2);  // nothing happens

  hlcs::ui::RunControlCommand(s.get(), 2);
  ASSERT_NE(hlcs::ui::SessionState(s.get()), nullptr);
  EXPECT_EQ(hlcs::ui::SessionState(s.get())->pendingRefresh, hlcs::ui::kRefreshSheets);

  // Code 1: an output paper fitted to the standard paper limits both zoom settings.
  SetSetting(s.get(), Setting::pdmOutPaperSize, 1025);
  SetSetting(s.get(), Setting::pdmSrcPaperWidthDot, 4000);
  SetSetting(s.get(), Setting::pdmDstPaperWidthDot, 2000);
  SetSetting(s.get(), Setting::pdmSrcPaperLengthDot, 6000);
  SetSetting(s.get(), Setting::pdmDstPaperLengthDot, 4000);
  hlcs::ui::RunControlCommand(s.get(), 1);
  EXPECT_EQ(GetSettingCode(s.get(), Setting::pdmScaleH), 50u);
  EXPECT_EQ(GetSettingCode(s.get(), Setting::pdmScaleV), 50u);

  // Other codes go to the module rows in order until one takes the command.
  static std::vector<int> seen;
  seen.clear();
  auto* list = static_cast<RuleModuleList*>(s->work->ruleModules);
  list->rows[1].command = [](SettingsSession*, uint16_t code, void*) { seen.push_back(1); return code == 901 ? 0 : 1; };
  list->rows[9].command = [](SettingsSession*, uint16_t code, void*) { seen.push_back(9); return code == 901 ? 1 : 0; };
  hlcs::ui::RunControlCommand(s.get(), 901);
  EXPECT_EQ(seen, (std::vector<int>{1, 9}));
  seen.clear();
  hlcs::ui::RunControlCommand(s.get(), 327);
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(UiVariant, ColourProfilesAreCheckedByTheirHeaderSignatures) {
  const std::string sample = hlcs::test::ReadHostFile(hlcs::test::SourceDir() + "/samples/profiles/HLCSsRGB.icm");
  ASSERT_EQ(sample.size(), 132u);
  struct Case {
    const char* name;
    size_t at;  // the byte changed, or none
    size_t keep;  // the bytes the file keeps
    int expect;
  } cases[] = {
      {"the sample profile", 0, 132, 1},    {"another module", 5, 132, 0},  {"another class", 12, 132, 0},
      {"another space", 23, 132, 0},        {"no profile", 36, 132, 0},     {"another maker", 51, 132, 0},
      {"a header cut short", 0, 51, 0},     {"an empty file", 0, 0, 0},
  };
  hlcs::test::RecordSession s(kKindUserInterface);
  ASSERT_EQ(BindCmmControl(s.get(), 2825, FindSettingById(s.get(), Setting::wdmOvlPath)), 1);
  WriteSettingString(s.get(), FindSettingById(s.get(), Setting::wdmOvlPath), u"C:\\p.icm");
  for (const auto& c : cases) {
    std::string bytes = sample.substr(0, c.keep);
    if (c.at) bytes[c.at] ^= 0x20;
    hlcs::test::WriteHostFile(root_.Host("c/p.icm"), bytes);
    EXPECT_EQ(hlcs::ui::CheckColorProfileFile(u"C:\\p.icm"), c.expect) << c.name;
    // The condition of the add-profile dialog.
    EXPECT_EQ(ModuleJudgeHook(s.get(), Setting::wdmJudgeHookUcf22), c.expect) << c.name;
  }
  EXPECT_EQ(hlcs::ui::CheckColorProfileFile(u"C:\\missing.icm"), 0);
  EXPECT_EQ(hlcs::ui::CheckColorProfileFile(nullptr), 0);
}
