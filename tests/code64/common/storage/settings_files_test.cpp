// Settings files: whole-settings files across libraries and printers, header and lock checks, what is never
// transferred, the printer-item keys and the printer-items file, the section filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "ini_read_count.h"
#include "library_variants.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/features.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/settings_files.h"

namespace hlcs::test {
namespace {

using namespace core;

constexpr char16_t kFile[] = u"C:\\s.rst";

class SettingsFiles : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    MakeDataFolder();
  }
  std::string FileText() { return ReadHostFile(root_.Host("c/s.rst")); }
  void SetFileText(const std::string& text) { WriteHostFile(root_.Host("c/s.rst"), text); }
  // The file with one key's line replaced (or removed when line is empty).
  void EditKey(const std::string& key, const std::string& line) {
    std::string text = FileText();
    size_t at = text.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at, line.empty() ? "" : line + "\r\n");
    SetFileText(text);
  }
  static std::u16string Text(SettingsSession* s, uint32_t id) {
    char16_t buffer[600] = {};
    ReadSettingString(s, FindSettingById(s, id), buffer);
    return buffer;
  }
};

TEST_F(SettingsFiles, AWholeFileSavedByOneLibraryRestoresInTheOthersOnAnyPrinterOfTheDriver) {
  ASSERT_TRUE(InstallPrinter("Office HLCS 2", SampleModel().c_str(), nullptr, ModuleDir().c_str()));
  HANDLE second = Open(u"Office HLCS 2");
  ASSERT_NE(second, nullptr);
  for (Library saver : {Library::Constraint, Library::UserInterface, Library::Graphics}) {
    for (Library restorer : {Library::Constraint, Library::UserInterface, Library::Graphics}) {
      LibraryScope scope(saver);
      SettingsSession* a = FullSession(printer_);
      ASSERT_NE(a, nullptr);
      SetSetting(a, Setting::dmOrientation, 2);
      WriteSettingString(a, FindSettingById(a, Setting::pdmHFFontName), u"Courier");
      ASSERT_EQ(SaveSettingsFile(a, printer_, kFile, 0), 1);
      EXPECT_EQ(FileText().rfind("[HLCS TV15C170]\r\nRstVersion=322\r\nRstMachine=138\r\n", 0), 0u);
      LibraryScope other(restorer);
      SettingsSession* b = FullSession(second);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(RestoreSettingsFile(b, second, kFile, 0), 1);
      EXPECT_EQ(GetLoadResult(b), LoadResult::Loaded);
      EXPECT_EQ(GetSetting(b, Setting::dmOrientation), 2u);
      EXPECT_EQ(Text(b, Setting::pdmHFFontName), u"Courier");
      EXPECT_EQ(static_cast<uint8_t>(GetSetting(b, Setting::pdmPresetNo)), 255);
      EXPECT_EQ(std::u16string(GetPrinterName(b)), u"Office HLCS 2");  // the driver's name was only lent
    }
  }
  ClosePrinter(second);
}

TEST_F(SettingsFiles, TheHeaderDecidesAndAnOlderMinorVersionIsConverted) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, 0), 1);
  const std::string saved = FileText();
  struct Case {
    const char* key;
    const char* line;  // the key's new line, or "" to remove it
    uint32_t loadResult;
    int answer;
  } cases[] = {
      // Loaded files answer 0 here: their wdmConvertVersion key is taken out.
      {"RstVersion", "RstVersion=310", LoadResult::Loaded, 0},
      {"RstVersion", "RstVersion=290", LoadResult::HeaderRefused, 0},
      {"RstVersion", "", LoadResult::HeaderRefused, 0},
      {"RstMachine", "RstMachine=1", LoadResult::HeaderRefused, 0},
      {"RstLanguage", "RstLanguage=9", LoadResult::HeaderRefused, 0},
      {"RstOSKind", "RstOSKind=7", LoadResult::Loaded, 0},
  };
  for (const Case& c : cases) {
    SetFileText(saved);
    EditKey(c.key, c.line);
    EditKey("wdmConvertVersion", "");
    EditKey("dmOrientation", "dmOrientation=2");
    SetSetting(s, Setting::dmOrientation, 1);
    SetSetting(s, Setting::wdmConvertVersion, 0);
    EXPECT_EQ(RestoreSettingsFile(s, printer_, kFile, 0), c.answer) << c.line;
    EXPECT_EQ(GetLoadResult(s), c.loadResult) << c.line;
    EXPECT_EQ(GetSetting(s, Setting::dmOrientation), c.loadResult == LoadResult::Loaded ? 2u : 1u) << c.line;
    // The model's conversion rule ran up to this version for the older file only.
    EXPECT_EQ(GetSetting(s, Setting::wdmConvertVersion), std::string(c.line) == "RstVersion=310" ? 322u : 0u);
  }
  EXPECT_EQ(IsSameMajorVersion(310, 322), 1);
  EXPECT_EQ(IsSameMajorVersion(290, 322), 0);
}

TEST_F(SettingsFiles, RestoresInARowReadTheFileOnceUntilAStepMayHaveWrittenFiles) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  struct Case {
    uint32_t flags;
    const char* version;
    uint32_t id, value;
    int reads;  // of three restores
  } cases[] = {
      {FileFlag::CustomSize, "RstVersion=322", Setting::wdmFreeSizeWidth, 5000, 1},
      // An older section runs the model's conversion, which may write files.
      {FileFlag::CustomSize, "RstVersion=310", Setting::wdmFreeSizeWidth, 5000, 3},
      // A whole restore's last steps may write files.
      {0, "RstVersion=322", Setting::dmOrientation, 2, 3},
  };
  for (const Case& c : cases) {
    SetSetting(s, c.id, c.value);
    ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, c.flags), 1);
    EditKey("RstVersion", c.version);
    IniReadCount count(kFile);
    {
      SettingsFileReads reads(s, kFile);
      for (int i = 0; i < 3; ++i) {
        SetSetting(s, c.id, 1);
        reads.Restore(printer_, c.flags);
        EXPECT_EQ(GetLoadResult(s), LoadResult::Loaded) << c.flags << " " << c.version;
        EXPECT_EQ(GetSetting(s, c.id), c.value) << c.flags << " " << c.version;
      }
    }
    EXPECT_EQ(count.reads(), c.reads) << c.flags << " " << c.version;
  }
}

TEST_F(SettingsFiles, AFileThatCannotBeReadChangesNothingAndIsNotCreated) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  SetSetting(s, Setting::pdmPresetNo, 3);
  EXPECT_EQ(RestoreSettingsFile(s, printer_, u"C:\\missing.rst", 0), 0);
  EXPECT_EQ(GetLoadResult(s), LoadResult::Unreadable);
  EXPECT_EQ(GetFileAttributesW(u"C:\\missing.rst"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetSetting(s, Setting::pdmPresetNo), 3u);  // and no step after the transfer ran
  EXPECT_EQ(RestoreSettingsFile(s, printer_, u"relative.rst", 0), 0);
  EXPECT_EQ(GetLoadResult(s), LoadResult::Loaded);  // a path without a drive letter is not used
}

// Without the global mutex (its creation failed for memory) a file is neither read nor written, rather than read or
// written unserialised; the next restore creates the mutex and reads it.
TEST_F(SettingsFiles, WithoutTheGlobalMutexAFileIsNeitherReadNorWritten) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, 0), 1);
  const std::string saved = FileText();
  SetSetting(s, Setting::dmOrientation, 2);
  auto withoutMutex = [](auto call) {
    CloseGlobalMutex();  // the next lock creates it: that creation fails
    HlcsFailAllocations(0, 1);
    const int answer = call();
    HlcsFailAllocations(0, 0);
    return answer;
  };
  EXPECT_EQ(withoutMutex([&] { return SaveSettingsFile(s, printer_, kFile, 0); }), 0);
  EXPECT_TRUE(FileText() == saved);  // nothing written
  EXPECT_EQ(withoutMutex([&] { return RestoreSettingsFile(s, printer_, kFile, 0); }), 0);
  EXPECT_EQ(GetLoadResult(s), LoadResult::Unreadable);
  EXPECT_EQ(GetSetting(s, Setting::dmOrientation), 2u);
  EXPECT_EQ(RestoreSettingsFile(s, printer_, kFile, 0), 1);
  EXPECT_EQ(GetSetting(s, Setting::dmOrientation), 1u);
}

TEST_F(SettingsFiles, SecretsAndTheSessionsOwnSettingsNeverComeFromOrGoToAFile) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  const uint32_t secrets[] = {Setting::pdmJOBPassword,      Setting::pdmStoredPassword,  Setting::pdmPausePrintFileName,
                              Setting::pdmSavePrintFileName, Setting::pdmSavePrintPassword, Setting::pdmDiskSpace,
                              Setting::pdmPrintAndSavePassword, Setting::pdmPrintAndSaveFileName,
                              Setting::wdmAuthenticationPassword, Setting::wdmChkAuthenticationNetworkKey};
  for (uint32_t id : secrets) {
    SettingRow* row = FindSettingById(s, id);
    if (IsAddressType(row->Type())) WriteSettingString(s, row, u"1234");
    else WriteSetting(s, row, 1234);
  }
  // Every write keeps them out: a whole file, a preset file and a file of the whole-settings form.
  for (uint32_t flags : {0u, 4u, 0x8000u, 0x8004u}) {
    SetFileText("");
    ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, flags), 1) << flags;
    const std::string text = FileText();
    for (uint32_t id : secrets)
      EXPECT_EQ(text.find(U8(GetSettingName(s, id)) + "="), std::string::npos) << flags << " " << id;
  }
  // The special settings and the operating-system kind of the session are kept through a restore.
  ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, 0), 1);
  const uint64_t special = GetSetting(s, Setting::wdmSpecial1 + 7), osKind = GetSetting(s, Setting::pdmOSKind);
  EditKey("wdmSpecial8", "wdmSpecial8=5");
  EXPECT_EQ(FileText().find("\npdmOSKind="), std::string::npos);
  EXPECT_EQ(RestoreSettingsFile(s, printer_, kFile, 0), 1);
  EXPECT_EQ(GetSetting(s, Setting::wdmSpecial1 + 7), special);
  EXPECT_EQ(GetSetting(s, Setting::pdmOSKind), osKind);
}

TEST_F(SettingsFiles, ALockedSettingThatDiffersRefusesTheWholeFile) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, 0), 1);
  const uint64_t tray = GetSetting(s, Setting::dmDefaultSource);
  EditKey("dmOrientation", "dmOrientation=2");
  SetSetting(s, Setting::pdmLock000InfoBitTray, 1);
  EXPECT_EQ(RestoreSettingsFile(s, printer_, kFile, 0), 1);  // the same tray: loaded
  EXPECT_EQ(GetLoadResult(s), LoadResult::Loaded);
  SetSetting(s, Setting::dmOrientation, 1);
  EditKey("dmDefaultSource", "dmDefaultSource=" + std::to_string(tray == 4 ? 1 : 4));
  // The user-interface library also says which setting refused it.
  std::vector<UINT> messages;
  static std::vector<UINT>* shown = &messages;
  CoreVariant ui = FormOf(Library::UserInterface);
  ui.showWarningWithText = [](SettingsSession*, HWND, UINT id, const char16_t*) { shown->push_back(id); };
  CoreProcessAttach(nullptr, &ui);
  EXPECT_EQ(RestoreSettingsFile(s, printer_, kFile, 0), 0);
  EXPECT_EQ(GetLoadResult(s), LoadResult::LockRefused);
  EXPECT_EQ(GetSetting(s, Setting::dmOrientation), 1u);  // nothing was taken
  EditKey("RstMachine", "RstMachine=1");
  RestoreSettingsFile(s, printer_, kFile, 0);
  EXPECT_EQ(messages, (std::vector<UINT>{12041, 10023}));
  RestoreSettingsFile(s, printer_, kFile, 0x8000);  // a whole-settings form without the message
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(SettingsFiles, ARefusedFileGivesNoPrinterItemKeys) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  const uint32_t flag = 1;
  ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFlag"), REG_BINARY,
                                           reinterpret_cast<LPBYTE>(const_cast<uint32_t*>(&flag)), 4));
  SetSetting(s, Setting::pdmPrnFuncAuthenticationMode, 1);
  ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, 0), 1);
  EXPECT_NE(FileText().find("\npdmPrnFuncAuthenticationMode=1\r\n"), std::string::npos);
  SetSetting(s, Setting::pdmPrnFuncAuthenticationMode, 0);
  EditKey("RstLanguage", "RstLanguage=9");
  EXPECT_EQ(RestoreSettingsFile(s, printer_, kFile, 0), 0);
  EXPECT_EQ(GetLoadResult(s), LoadResult::HeaderRefused);
  EXPECT_EQ(GetSetting(s, Setting::pdmPrnFuncAuthenticationMode), 0u);
  EditKey("RstLanguage", "RstLanguage=" + std::to_string(GetSetting(s, Setting::pdmLanguageID)));
  EXPECT_EQ(RestoreSettingsFile(s, printer_, kFile, 0), 1);
  EXPECT_EQ(GetSetting(s, Setting::pdmPrnFuncAuthenticationMode), 1u);
}

TEST_F(SettingsFiles, AWholeSaveAlsoWritesThePrinterItemsFile) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(GetSetting(s, Setting::pdmFontTableNum), 3u);
  SetSetting(s, Setting::pdmLock001InfoBitColor, 1);
  ASSERT_EQ(SaveSettingsFile(s, printer_, kFile, 0), 1);
  const std::string items = ReadHostFile(root_.Host("c/_hlcs/TV00C172.txt"));
  EXPECT_EQ(items.rfind("[HLCSPrnSection]\r\npdmFontTableNum=0\r\n", 0), 0u);  // the font lists are no items
  EXPECT_NE(items.find("\npdmLockInfoLockInfo=1\r\n"), std::string::npos);  // any lock set
  EXPECT_NE(items.find("\nwdmMedia16NameCharSet="), std::string::npos);
  EXPECT_EQ(items.find("pdmServerLogCode"), std::string::npos);
  EXPECT_EQ(GetSetting(s, Setting::pdmFontTableNum), 3u);  // and the session keeps its lists
  EXPECT_EQ(GetSetting(s, Setting::pdmLockInfoLockInfo), 0u);
}

TEST_F(SettingsFiles, TheFlagsSelectTheSectionAndTheRows) {
  SettingsSession* s = FullSession(printer_);
  ASSERT_NE(s, nullptr);
  const std::string language = std::to_string(GetSetting(s, Setting::pdmLanguageID));
  SetFileText("[us]\r\ndmOrientation=2\r\nwdmOvlPath=C:\\overlay\r\npdmFunc2SelectJobComplete=1\r\ndmSize=1\r\n"
              "[HLCSRsdSection]\r\nRstVersion=322\r\nRstMachine=138\r\nRstLanguage=" + language +
              "\r\ndmOrientation=2\r\npdmHFFontName=Mono\r\n");
  const uint64_t size = GetSetting(s, Setting::dmSize);
  SetSetting(s, Setting::pdmFunc2SelectJobComplete, 0);
  // The language section, block 3 only (the keys the file lacks make the answer 0).
  EXPECT_EQ(TransferSettingsSection(s, printer_, kFile, FileFlag::Read | FileFlag::LanguageRead | FileFlag::WorkBlock), 0);
  EXPECT_EQ(Text(s, Setting::wdmOvlPath), u"C:\\overlay");
  EXPECT_EQ(GetSetting(s, Setting::dmOrientation), 1u);
  // The language section without the DEVMODE header fields and the notices.
  EXPECT_EQ(TransferSettingsSection(s, printer_, kFile, FileFlag::Read | FileFlag::LanguageRead), 0);
  EXPECT_EQ(GetSetting(s, Setting::dmOrientation), 2u);
  EXPECT_EQ(GetSetting(s, Setting::dmSize), size);
  EXPECT_EQ(GetSetting(s, Setting::pdmFunc2SelectJobComplete), 0u);
  // "HLCSRsdSection" gives the preset group only (pdmHFFontName is in it, dmOrientation not).
  SetSetting(s, Setting::dmOrientation, 1);
  TransferSettingsSection(s, printer_, kFile, FileFlag::Read | FileFlag::RsdSection);
  EXPECT_EQ(Text(s, Setting::pdmHFFontName), u"Mono");
  EXPECT_EQ(GetSetting(s, Setting::dmOrientation), 1u);
}

}  // namespace
}  // namespace hlcs::test
