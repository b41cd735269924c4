// Installer presets: an installer section applied once and consumed, the user code, IDs and authentication keys
// with their invalid values, the default settings file's marks, and the folders the keys name.
#include <string>

#include "base/wide_text.h"
#include "hlcs/platform_test.h"
#include "hlcs/user_test.h"
#include "record/fixed_fields.h"
#include "session_state.h"
#include "setup/driver_paths.h"
#include "setup/installer_presets.h"
#include "setup_fixture.h"
#include "storage/files.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class InstallerPresets : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    char16_t ini[kPathChars] = {};
    ASSERT_TRUE(GetInstallerIniPathInto(ini, kPathChars));
    ini_ = ini;
    section_ = GetPrinterSectionName(s_, nullptr);
    driverDir_ = GetDriverDirOfInfo(s_, nullptr);
    char16_t user[kPathChars] = {};
    DataFolderFile(s_, user, kPathChars, u"TV00C170.ini");
    userIni_ = user;
    CreateDataFolderForTest();
  }
  void CreateDataFolderForTest() {
    char16_t folder[kPathChars] = {};
    GetDataFolder(s_, folder, kPathChars);
    CreateDirectoryW(folder, nullptr);
  }
  void Installer(const std::string& body) { WriteWindowsFile(ini_, "[Office HLCS 1]\r\n" + body); }
  std::u16string Key(const char16_t* key, const char16_t* file = nullptr) {
    char16_t v[kPathChars] = {};
    IniGetString(section_.c_str(), key, u"<absent>", v, kPathChars, file ? file : ini_.c_str());
    return v;
  }
  std::u16string Text(uint32_t id) {
    char16_t v[kPathChars] = {};
    ReadSettingString(s_, FindSettingById(s_, id), v);
    return v;
  }
  uint32_t PrinterDword(const char16_t* name) {
    uint32_t v = 0;
    GetPrinterDataValue(printer_, &v, sizeof v, name);
    return v;
  }

  std::u16string ini_, section_, driverDir_, userIni_;
};

TEST_F(InstallerPresets, AppliedOnceAndConsumed) {
  // The default file's IDs give way to the installer's; its printer items reach the session.
  WriteWindowsFile(driverDir_ + u"batch.rst",
                   "[us]\r\nRstVersion=322\r\npdmUserID=fileuser\r\npdmOwnerName=FileOwner\r\n"
                   "pdmPrinterMemory=384\r\nwdmPrintPostTray1Name=PostTray\r\n");
  CreateDirectoryW(u"C:\\Spool", nullptr);
  Installer(
      "DefaultRst=batch.rst\r\nSetUserCode=12345678\r\nSetUserID=user01\r\nSetOwnerID=Owner One\r\n"
      "SetAuthenticationNetworkKey=secret42\r\nSetAuthenticationUserName=alice\r\nSpoolDirectory=C:\\Spool\r\n");
  ASSERT_TRUE(HasInstallerPresets(s_));
  EXPECT_TRUE(HasInstallerPresetsForPrinter(u"Office HLCS 1"));

  EXPECT_EQ(ApplyInstallerPresets(s_), 1);
  ApplyDefaultRstFile(0, s_, 0);

  EXPECT_EQ(Text(Setting::pdmLogCode), u"12345678");
  EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), 1u);
  EXPECT_EQ(Text(Setting::pdmUserID), u"user01");
  EXPECT_EQ(Text(Setting::pdmOwnerName), u"Owner One");
  EXPECT_EQ(GetSetting(s_, Setting::pdmPrinterMemory), 384u);
  EXPECT_EQ(Text(Setting::wdmPrintPostTray1Name), u"PostTray");
  EXPECT_EQ(GetSetting(s_, Setting::pdmPrnFuncAuthenticationMode), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmPrnFuncAuthenticationSecureMode), 1u);
  char16_t spool[kPathChars] = {};
  ASSERT_TRUE(GetPrinterDataValue(printer_, spool, sizeof spool, u"SpoolDirectory"));
  EXPECT_EQ(std::u16string(spool), u"C:\\Spool");

  // Every one-shot key is gone, the network key's value with it; the record of what was done stays.
  const std::string after = ReadWindowsFile(ini_);
  for (const char* gone : {"SetUserCode", "SetUserID", "SetOwnerID", "SetAuthentication", "SpoolDirectory",
                           "DefaultRst=", "secret42"})
    EXPECT_EQ(after.find(gone), std::string::npos) << gone << "\n" << after;
  EXPECT_EQ(Key(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Key(u"DrvInstSet"), u"1");
  EXPECT_EQ(Key(u"DefaultRstName"), driverDir_ + u"batch.rst");
  EXPECT_EQ(PrinterDword(u"BatchInstallDone"), 1u);
  EXPECT_TRUE(IsBatchInstallDone(printer_, 0));

  // A second initialisation finds nothing to apply.
  EXPECT_FALSE(HasInstallerPresets(s_));
  EXPECT_FALSE(HasInstallerPresetsForPrinter(u"Office HLCS 1"));
  EXPECT_EQ(ApplyDefaultRstFile(0, s_, 0), 0);
  EXPECT_EQ(ReadWindowsFile(ini_), after);
}

TEST_F(InstallerPresets, UserCodeValues) {
  struct Case {
    const char* line;
    int given, flag;
    const char16_t* code;  // the user code afterwards
    uint64_t use;
  } const cases[] = {
      {"SetUserCode=87654321", 1, 1, u"87654321", 1},
      {"SetUserCode=", 1, 1, u"", 0},
      // Nine digits would be cut to eight and give another user's code: refused whole.
      {"SetUserCode=123456789", 1, 0, u"00000001", 1},
      {"SetUserCode=12a4", 1, 0, u"00000001", 1},
      {"SetUserCode=*", 0, 0, u"00000001", 1},
      {"Other=1", 0, 0, u"00000001", 1},
  };
  for (const Case& c : cases) {
    WriteSettingString(s_, FindSettingById(s_, Setting::pdmLogCode), u"00000001");
    SetSetting(s_, Setting::pdmLogCodeUse, 1);
    Installer(std::string(c.line) + "\r\n");
    int given = -1;
    EXPECT_EQ(ApplyPresetUserCode(ini_.c_str(), section_.c_str(), &given, s_), 1);
    EXPECT_EQ(given, c.given) << c.line;
    EXPECT_EQ(SessionState(s_)->installerSetUserCode, c.flag) << c.line;
    EXPECT_EQ(Text(Setting::pdmLogCode), c.code) << c.line;
    EXPECT_EQ(GetSetting(s_, Setting::pdmLogCodeUse), c.use) << c.line;
    EXPECT_EQ(Key(u"SetUserCode"), u"<absent>") << c.line;
  }
}

TEST_F(InstallerPresets, EmptyUserCodeResetsThePerUserIni) {
  IniWriteString(section_.c_str(), u"UserCode", u"1", userIni_.c_str());
  Installer("SetUserCode=\r\n");
  int given = 0;
  ApplyPresetUserCode(ini_.c_str(), section_.c_str(), &given, s_);
  EXPECT_EQ(Key(u"UserCode", userIni_.c_str()), u"0");
  EXPECT_EQ(Key(u"UserCodeFIX", userIni_.c_str()), u"0");
}

TEST_F(InstallerPresets, IdsAndAuthentication) {
  struct Case {
    const char* body;
    int any;
    uint8_t bits;
    uint64_t mode, secure;
    const char16_t* userId;
  } const cases[] = {
      // A secure mode of 2 is not taken but still forces the mode on.
      {"SetAuthenticationSecureMode=2\r\n", 1, 0, 1, 0, u"keep"},
      {"SetAuthenticationSecureMode=1\r\nSetAuthenticationMode=0\r\n", 1, 3, 1, 1, u"keep"},
      // The network key deletes both mode keys unread and turns both codes on.
      {"SetAuthenticationNetworkKey=\r\nSetAuthenticationMode=0\r\nSetAuthenticationSecureMode=0\r\n", 1, 0xF, 1, 1,
       u"keep"},
      {"SetAuthenticationMode=1\r\n", 1, 1, 1, 0, u"keep"},
      {"SetUserID=toolongid9\r\n", 1, 0, 0, 0, u"keep"},
      {"SetUserID=ab-cd\r\n", 1, 0, 0, 0, u"keep"},
      {"SetUserID=abcd1234\r\n", 1, 0, 0, 0, u"abcd1234"},
      {"SetAuthenticationUserName=\r\n", 1, 0x31, 1, 0, u"keep"},
      {"Other=1\r\n", 0, 0, 0, 0, u"keep"},
  };
  for (const Case& c : cases) {
    SetSetting(s_, Setting::pdmPrnFuncAuthenticationMode, 0);
    SetSetting(s_, Setting::pdmPrnFuncAuthenticationSecureMode, 0);
    WriteSettingString(s_, FindSettingById(s_, Setting::pdmUserID), u"keep");
    Installer(c.body);
    EXPECT_EQ(ApplyPresetUserIds(ini_.c_str(), section_.c_str(), s_), c.any) << c.body;
    EXPECT_EQ(SessionState(s_)->installerAuthBits, c.bits) << c.body;
    EXPECT_EQ(GetSetting(s_, Setting::pdmPrnFuncAuthenticationMode), c.mode) << c.body;
    EXPECT_EQ(GetSetting(s_, Setting::pdmPrnFuncAuthenticationSecureMode), c.secure) << c.body;
    EXPECT_EQ(Text(Setting::pdmUserID), c.userId) << c.body;
    const std::string after = ReadWindowsFile(ini_);
    EXPECT_EQ(after.find("SetAuthentication"), std::string::npos) << after;
    EXPECT_EQ(after.find("SetUserID"), std::string::npos) << after;
  }
}

TEST_F(InstallerPresets, MissingDefaultFileStillMarked) {
  Installer("DefaultRst=C:\\nowhere\\gone.rst\r\n");
  ASSERT_EQ(ApplyInstallerPresets(s_), 1);
  EXPECT_EQ(ApplyDefaultRstFile(0, s_, 0), 0);
  EXPECT_EQ(Key(u"DefaultRstName"), u"C:\\nowhere\\gone.rst");
  EXPECT_EQ(Key(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Key(u"DefaultRst"), u"<absent>");
  EXPECT_EQ(PrinterDword(u"BatchInstallDone"), 1u);
}

TEST_F(InstallerPresets, SectionWithoutDefaultFileMarksDone) {
  Installer("SetOwnerID=Owner\r\n");
  EXPECT_EQ(ApplyInstallerPresets(s_), 0);
  EXPECT_EQ(Key(u"BatchInstallDone"), u"1");
  EXPECT_EQ(PrinterDword(u"BatchInstallDone"), 1u);
  EXPECT_EQ(Key(u"SetOwnerID"), u"<absent>");
  // Without an installer INI nothing is applied.
  DeleteFileW(ini_.c_str());
  EXPECT_EQ(ApplyInstallerPresets(s_), 0);
}

TEST_F(InstallerPresets, FolderKeys) {
  char16_t windows[kPathChars] = {};
  GetWindowsFolder(windows, kPathChars);
  const std::u16string data = std::u16string(windows) + u"\\Data";
  CreateDirectoryW(data.c_str(), nullptr);
  Installer("HLCSDirectory=%SYSTEMROOT%\\Data\r\nHLCSDirectoryClient=\\\\srv\\share\r\n");
  FILETIME before{};
  HANDLE h = CreateFileW(ini_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &before);
  CloseHandle(h);
  PrepareFoldersFromInstallerIni(printer_, section_.c_str(), nullptr);
  char16_t value[kPathChars] = {};
  ASSERT_TRUE(ReadHklmValue(u"SOFTWARE\\TALVO\\HlcsDrv", u"_HLCSDirectory", value, sizeof value));
  EXPECT_EQ(std::u16string(value), data + u"\\_hlcs");
  char16_t client[kPathChars] = {};
  ASSERT_TRUE(GetPrinterDataValue(printer_, client, sizeof client, u"_HLCSDirectoryClient"));
  EXPECT_EQ(std::u16string(client), u"\\\\srv\\share");
  EXPECT_EQ(Key(u"HLCSDirectory"), u"<absent>");
  EXPECT_EQ(Key(u"HLCSDirectoryClient"), u"<absent>");
  FILETIME after{};
  h = CreateFileW(ini_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &after);
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&before, &after), 0);

  // All printers' spool folder cleared by an empty SpoolDirectory.
  Installer("SpoolDirectory=\r\nSpoolDirectoryAll=ON\r\n");
  PrepareSpoolDirectory(ini_.c_str(), section_.c_str(), s_, 0);
  value[0] = u'x';
  ASSERT_TRUE(ReadHklmValue(u"SOFTWARE\\TALVO\\HlcsDrv", u"SpoolDirectory", value, sizeof value));
  EXPECT_EQ(value[0], 0);
  EXPECT_EQ(Key(u"SpoolDirectoryAll"), u"<absent>");

  // A folder that does not exist writes nothing and is still consumed; a missing INI is made empty.
  DeleteFileW(ini_.c_str());
  PrepareSpoolDirectory(ini_.c_str(), section_.c_str(), s_, 0);
  EXPECT_TRUE(FileExists(ini_.c_str()));
}

TEST_F(InstallerPresets, SecondDefaultRstReadIsDriverRelative) {
  // The user code the default file carries is read from the file the first read named, in the driver directory.
  WriteWindowsFile(driverDir_ + u"coded.rst", "[us]\r\nRstVersion=322\r\npdmUserCode=4321\r\n");
  Installer("DefaultRst=coded.rst\r\n");
  SetPdmPrintLog(s_, 1);
  ApplyInstallerPresets(s_);
  ApplyDefaultRstFile(0, s_, 0);
  EXPECT_EQ(Key(u"DefaultRstName"), driverDir_ + u"coded.rst");
  EXPECT_EQ(Key(u"DrvInstSet"), u"1");
  EXPECT_EQ(GetPdmPrintLog(s_), 0);
}

TEST_F(InstallerPresets, BundleAndSettingsFileNames) {
  WriteWindowsFile(driverDir_ + u"b.RSB", "[us]\r\n");
  EXPECT_TRUE(IsRsbBundle((driverDir_ + u"b.RSB").c_str()));
  EXPECT_TRUE(IsExistingSettingsFile((driverDir_ + u"b.RSB").c_str()));
  EXPECT_FALSE(IsRsbBundle(u"C:\\missing.rsb"));
  EXPECT_FALSE(IsRsbBundle((driverDir_ + u"batch.rst").c_str()));
  EXPECT_FALSE(IsExistingSettingsFile(nullptr));
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

TEST_F(InstallerPresets, SharedDefaultBundleAndLists) {
  // The model's default bundle: its settings and printer items reach a printer being set up, without the user codes;
  // after a rename only its printer items do.
  WriteWindowsFile(driverDir_ + u"HLCSDEF.rsb",
                   "[us]\r\nRstVersion=322\r\npdmHFFontPoint=12\r\npdmPrinterMemory=384\r\n"
                   "wdmPrintPostTray1Name=PostTray\r\npdmLogCode=87654321\r\nNumDeficonfiles=0\r\n");
  WriteSettingString(s_, FindSettingById(s_, Setting::pdmLogCode), u"00000001");
  struct Case {
    int kind;
    uint64_t fontPoint;
  } const cases[] = {{0, 12}, {kSharedPresetsAtRename, 8}};
  for (const Case& c : cases) {
    SetSetting(s_, Setting::pdmHFFontPoint, 8);
    SetSetting(s_, Setting::pdmPrinterMemory, 128);
    WriteSettingString(s_, FindSettingById(s_, Setting::wdmPrintPostTray1Name), u"");
    EXPECT_EQ(ApplyInstallerPresetsShared(0, c.kind, s_), 1);
    EXPECT_EQ(GetSetting(s_, Setting::pdmHFFontPoint), c.fontPoint) << c.kind;
    EXPECT_EQ(GetSetting(s_, Setting::pdmPrinterMemory), 384u) << c.kind;
    EXPECT_EQ(Text(Setting::wdmPrintPostTray1Name), u"PostTray") << c.kind;
    EXPECT_EQ(Text(Setting::pdmLogCode), u"00000001") << c.kind;
  }

  // The model's default bundle is imported and marked; the installer's leftover marks go.
  Installer("DefaultRstName=old.rsb\r\nBatchInstallDone=1\r\n");
  EXPECT_EQ(ApplyInstallerPresetsShared(0, 0, s_), 1);
  EXPECT_EQ(Key(u"DefaultRstName"), u"<absent>");
  EXPECT_EQ(Key(u"BatchInstallDone"), u"<absent>");
  const char16_t* settings = GetUserIniPath(s_);
  ASSERT_NE(settings, nullptr);
  const std::u16string settingsIni(settings);
  EXPECT_NE(Key(u"BatchInstallDone", settingsIni.c_str()), u"<absent>");
  EXPECT_EQ(Key(u"DefaultRst", settingsIni.c_str()), driverDir_ + u"HLCSDEF.rsb");
  EXPECT_EQ(PrinterDword(u"BatchInstallDone"), GetPdmBatchInst(s_));

  // A quality list of no entries imports nothing and succeeds; a missing count is no list.
  WriteWindowsFile(driverDir_ + u"q.rsb", "[us]\r\nNumDefqualityfiles=0\r\n");
  EXPECT_EQ(ImportQualityFiles((driverDir_ + u"q.rsb").c_str(), u"us", QualityImport::Installer, s_), 1);
  EXPECT_EQ(ImportQualityFiles((driverDir_ + u"none.rsb").c_str(), u"us", QualityImport::Installer, s_), 1);
  EXPECT_EQ(ImportInstallFiles(s_, 0), 1);
}

// The once-per-printer preset refresh: who is told, who is asked, and what marks it done.
TEST_F(InstallerPresets, PresetRefreshRunsOncePerPrinter) {
  const std::u16string settingsIni(GetUserIniPath(s_));
  struct Case {
    const char* name;
    int mode;
    bool packageInstalled;
    int answer;     // the device options dialog's end (script), 0 for none
    UINT boxes;     // messages 7004 shown
    bool refreshed;
  } cases[] = {
      {"silent", 1, false, 0, 0, true},
      {"informed", 2, false, 0, 1, true},
      {"informed after a package install", 2, true, 0, 0, false},
      {"asked, package installed: silent", 0, true, 0, 0, true},
      {"asked, cancelled", 0, false, IDCANCEL, 1, false},
      {"asked, OK", 0, false, IDOK, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniWriteString(section_.c_str(), u"PresetRefresh", nullptr, settingsIni.c_str());
    IniWriteString(section_.c_str(), u"PackInstallDone", c.packageInstalled ? u"1" : nullptr, settingsIni.c_str());
    SetPrinterDataValue(printer_, "\0\0\0\0", 4, REG_DWORD, u"PresetRefresh");
    HlcsClearMessageBoxCalls();
    // The user reads message 7004, then ends the device options dialog.
    if (c.answer) {
      ASSERT_TRUE(HlcsSetUserScript(c.answer == IDOK ? "answer ok\nok\n" : "answer ok\ncancel\n", nullptr, 0));
    }
    RefreshPresets(s_, c.mode);
    HlcsSetUserAgent(nullptr, nullptr);
    EXPECT_EQ(HlcsGetMessageBoxCallCount(), c.boxes);
    HLCS_MESSAGEBOX_CALL box{};
    if (c.boxes && HlcsGetMessageBoxCall(0, &box)) { EXPECT_EQ(box.style & MB_ICONMASK, UINT(MB_ICONINFORMATION)); }
    EXPECT_EQ(Key(u"PresetRefresh", settingsIni.c_str()), c.refreshed ? u"1" : u"<absent>");
    EXPECT_EQ(PrinterDword(u"PresetRefresh"), c.refreshed ? 1u : 0u);
    // Done once: a second refresh in any mode neither tells nor asks.
    if (c.refreshed) {
      HlcsClearMessageBoxCalls();
      RefreshPresets(s_, 2);
      RefreshPresets(s_, 0);
      EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
    }
  }
}

}  // namespace
}  // namespace hlcs::test
