// The first-use check: install stamps and the per-user state machine, a second user's first use, connections made
// ready once, and a renamed printer followed with its settings.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/memory.h"
#include "hlcs/platform_test.h"
#include "hlcs/security_test.h"
#include "setup/driver_paths.h"
#include "setup/entry_helpers.h"
#include "setup/first_use.h"
#include "setup/printer_init.h"
#include "setup/printer_setup.h"
#include "setup_fixture.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_info.h"

namespace hlcs::test {
namespace {

using namespace ui;

class FirstUse : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    core::ForgetPlatformAnswers();
    // The default data folder, empty: the shared INI is kept there, as the printer's set-up makes it.
    CreateDirectoryW(u"C:\\_hlcs", nullptr);
  }
  void TearDown() override {
    HlcsSetProcessUser(nullptr, 0);
    core::ForgetPlatformAnswers();
    SetupTest::TearDown();
  }
  static void PerUser() {
    HlcsSetMachineValue("terminal_server", "1");
    core::ForgetPlatformAnswers();
  }
  // A user logged on: the process acts as the user, whose profile folder exists.
  static void LogOn(const char* user) {
    HlcsSetProcessUser(user, 0);
    CreateDirectoryW((u"C:\\Users\\" + W(user)).c_str(), nullptr);
  }
  static std::u16string Ini(HANDLE printer, int perUser) {
    char16_t path[260] = {};
    EXPECT_TRUE(GetPrinterSettingsIniPath(path, 0, perUser, printer, nullptr));
    return path;
  }
  static std::u16string Key(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
    char16_t text[261] = {};
    core::IniGetString(section.c_str(), key, u"<none>", text, 261, ini.c_str());
    return text;
  }
  static void Put(const std::u16string& ini, const std::u16string& section, const char16_t* key,
                  const char16_t* value) {
    ASSERT_TRUE(core::IniWriteString(section.c_str(), key, value, ini.c_str()));
  }
  static std::string Bytes(const std::u16string& winPath) {
    HANDLE f = CreateFileW(winPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<none>";
    std::string bytes(1 << 20, '\0');
    DWORD read = 0;
    ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(f);
    bytes.resize(read);
    return bytes;
  }
  uint16_t State() {
    uint16_t state = 99;
    EXPECT_EQ(ReadInstallStamps(printer_, &state, nullptr), 1);
    return state;
  }
  const std::u16string section_ = u"Office HLCS 1";
};

TEST_F(FirstUse, OutsidePerUserModeNoStampIsWritten) {
  EXPECT_EQ(WriteInstallStamp(printer_, kInstallNew, kStampSharedFirst, nullptr, nullptr), 1);
  EXPECT_EQ(Key(Ini(printer_, 0), section_, u"DrvInstTime"), u"<none>");
  EXPECT_EQ(Key(Ini(printer_, 0), section_, u"DrvFirstInstTime"), u"<none>");
  EXPECT_EQ(EnsurePrinterInitialized(printer_, kEnsureConnections, nullptr, nullptr), 1);
}

TEST_F(FirstUse, TheStatesOfAUserCopy) {
  PerUser();
  LogOn("alice");
  const std::u16string shared = Ini(printer_, 0), user = Ini(printer_, 1);
  EXPECT_EQ(State(), kUserCopyMissing);  // no user INI
  ASSERT_EQ(WriteInstallStamp(printer_, kInstallNew, kStampSharedFirst, nullptr, nullptr), 1);
  const std::u16string installed = Key(shared, section_, u"DrvInstTime");
  ASSERT_EQ(installed.size(), 14u);
  EXPECT_EQ(Key(shared, section_, u"DrvFirstInstTime"), installed);
  EXPECT_EQ(Key(shared, section_, u"DrvInstType"), u"1");
  EXPECT_EQ(Key(shared, section_, u"DrvInstVersion"), u"9.00");
  CreateDirectoryW(user.substr(0, user.rfind(u'\\')).c_str(), nullptr);
  Put(user, section_, u"DrvInstTime", installed.c_str());
  EXPECT_EQ(State(), kUserCopyMissing);  // no list count: never set up
  Put(user, section_, u"Count", u"0");
  EXPECT_EQ(State(), kUserCopyCurrent);  // the same time
  struct Case {
    const char16_t *userTime, *sharedTime, *first;
    DWORD adminChange;
    uint16_t state;
  } cases[] = {{u"20260101000000", u"20250101000000", u"20250101000000", 0, kUserCopyCurrent},
               {u"20240101000000", u"20250101000000", u"20250101000000", 0, kUserCopyMissing},
               {u"", u"20250101000000", u"20200101000000", 0, kUserCopyMissing},
               {u"20250101000000", u"20260101000000", u"20200101000000", 0, kUserCopyOutdated},
               {u"20250101000000", u"20260101000000", u"20200101000000", 1, kUserCopyAdminChanged},
               {u"20250101000000", u"", u"20200101000000", 1, kUserCopyCurrent},
               {u"20250101000000xx", u"20250101000000yy", u"", 1, kUserCopyCurrent}};
  for (const Case& c : cases) {
    Put(user, section_, u"DrvInstTime", c.userTime);
    Put(shared, section_, u"DrvInstTime", c.sharedTime);
    Put(shared, section_, u"DrvFirstInstTime", c.first);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.adminChange)), sizeof(DWORD)),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(State(), c.state) << U8(c.userTime) << " " << U8(c.sharedTime);
  }
}

TEST_F(FirstUse, AUsersFirstUseBuildsTheCopyOnceAndAReinstallationIsFollowed) {
  PerUser();
  ASSERT_EQ(WriteInstallStamp(printer_, kInstallNew, kStampSharedFirst, nullptr, nullptr), 1);
  LogOn("alice");
  const std::u16string user = Ini(printer_, 1);
  ASSERT_EQ(EnsurePrinterInitialized(printer_, kEnsureConnections, nullptr, nullptr), 1);
  EXPECT_EQ(State(), kUserCopyCurrent);
  EXPECT_EQ(Key(user, section_, u"DrvInstVersion"), u"9.00");
  const std::string built = Bytes(user);
  ASSERT_NE(built, "<none>");
  // The next entry point writes nothing.
  ASSERT_EQ(EnsurePrinterInitialized(printer_, kEnsureConnections, nullptr, nullptr), 1);
  EXPECT_EQ(Bytes(user), built);
  // A second user's first use, in a process of its own.
  const std::u16string shared = Ini(printer_, 0);
  EXPECT_EQ(0, RunInChild([&] {
              LogOn("bob");
              core::ForgetPlatformAnswers();
              const std::u16string bobs = Ini(printer_, 1);
              if (bobs == user || Bytes(bobs) != "<none>") return 1;
              if (EnsurePrinterInitialized(printer_, kEnsureConnections, nullptr, nullptr) != 1) return 2;
              return Bytes(bobs) != "<none>" && State() == kUserCopyCurrent ? 0 : 3;
            }));
  // The shared installation redone later: the copy is outdated, and with the administrator's change mark rebuilt.
  Put(shared, section_, u"DrvInstTime", u"29990101000000");
  EXPECT_EQ(State(), kUserCopyOutdated);
  DWORD change = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD, reinterpret_cast<LPBYTE>(&change),
                            sizeof change),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(State(), kUserCopyAdminChanged);
  EXPECT_EQ(EnsurePrinterInitialized(printer_, kEnsureConnections, nullptr, nullptr), 1);
}

// A reinstallation after the user's copy was built: outdated (2) or changed by the administrator (3), the copy is
// rebuilt, refreshed or re-imported as the settings versions of the copy and the shared INI relate, then stamped
// current; without both versions nothing is written.
TEST_F(FirstUse, AReinstalledPrinterUpgradesTheUsersCopyByItsSettingsVersion) {
  PerUser();
  ASSERT_EQ(WriteInstallStamp(printer_, kInstallNew, kStampSharedFirst, nullptr, nullptr), 1);
  LogOn("alice");
  ASSERT_EQ(EnsurePrinterInitialized(printer_, kEnsureConnections, nullptr, nullptr), 1);
  const std::u16string shared = Ini(printer_, 0), user = Ini(printer_, 1);
  const std::u16string code = GetPrinterLanguageCode(printer_);
  struct Case {
    DWORD adminChange;
    const char16_t *userVersion, *sharedVersion;  // RstVersion of the language sections; null: absent
    bool upgraded;
    const char16_t* userVersionAfter;  // a rebuilt copy takes the model's settings version
  } cases[] = {
      {0, u"222", u"323", true, u"322"},      // an older major version: rebuilt
      {1, u"320", u"322", true, u"320"},      // an older minor version: refreshed
      {0, u"322", u"322", true, u"322"},      // the same version: re-imported
      {1, u"322", nullptr, false, u"322"},    // no shared version: left alone
      {0, nullptr, u"322", false, u"<none>"}, // no version in the copy: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.adminChange << " " << (c.userVersion ? U8(c.userVersion) : "-") << " "
                                    << (c.sharedVersion ? U8(c.sharedVersion) : "-"));
    // Installed in 1999, the copy made in 2000, the printer reinstalled in 2001.
    Put(shared, section_, u"DrvFirstInstTime", u"19990101000000");
    Put(user, section_, u"DrvInstTime", u"20000101000000");
    Put(shared, section_, u"DrvInstTime", u"20010101000000");
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.adminChange)), sizeof(DWORD)),
              DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(core::IniWriteString(code.c_str(), u"RstVersion", c.userVersion, user.c_str()));
    ASSERT_TRUE(core::IniWriteString(code.c_str(), u"RstVersion", c.sharedVersion, shared.c_str()));
    Put(user, section_, u"DrvDefJobMergePath", u"none");
    const uint16_t before = State();
    EXPECT_EQ(before, c.adminChange ? kUserCopyAdminChanged : kUserCopyOutdated);
    const std::string bytes = Bytes(user);
    EXPECT_EQ(EnsurePrinterInitialized(printer_, kEnsureConnections, nullptr, nullptr), 1);
    EXPECT_EQ(Key(user, code, u"RstVersion"), c.userVersionAfter);
    if (c.upgraded) {
      EXPECT_EQ(State(), kUserCopyCurrent);
      const std::u16string merge = Key(user, section_, u"DrvDefJobMergePath");
      EXPECT_EQ(merge.substr(merge.size() - 4), u"\\TMP") << U8(merge);
    } else {
      EXPECT_EQ(State(), before);
      EXPECT_EQ(Bytes(user), bytes);
    }
  }
}

class FirstUseConnection : public FirstUse {
 protected:
  void SetUp() override {
    FirstUse::SetUp();
    ASSERT_TRUE(hlcs::test::AddServerQueue(u"\\\\SRV", u"Queue")) << GetLastError();
    std::u16string unc = u"\\\\SRV\\Queue";
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(unc.data(), &connection_, &use));
  }
  void TearDown() override {
    if (connection_) ClosePrinter(connection_);
    FirstUse::TearDown();
  }
  HANDLE connection_ = nullptr;
  const std::u16string unc_ = u"\\\\SRV\\Queue";
};

TEST_F(FirstUseConnection, AConnectionIsInitialisedOnceAndThenPassesWithoutWriting) {
  const std::u16string shared = Ini(connection_, 0);
  ASSERT_EQ(EnsurePrinterInitialized(connection_, kEnsureConnections, nullptr, nullptr), 1);
  EXPECT_EQ(Key(shared, unc_, u"BatchInstallDone"), u"1");
  EXPECT_EQ(Key(shared, unc_, u"DrvInstVersion"), u"9.00");
  const std::string ready = Bytes(shared);
  ASSERT_EQ(EnsurePrinterInitialized(connection_, kEnsureConnections, nullptr, nullptr), 1);
  EXPECT_EQ(Bytes(shared), ready);
  // Another driver version re-imports and takes this one's version.
  Put(shared, unc_, u"DrvInstVersion", u"8.00");
  ASSERT_EQ(EnsurePrinterInitialized(connection_, kEnsureConnections, nullptr, nullptr), 1);
  EXPECT_EQ(Key(shared, unc_, u"DrvInstVersion"), u"9.00");
}

// A connection whose settings live in the user's folder is brought up to date by the settings version of its section
// in the shared settings INI: missing or of an older major version (rebuilt by a full initialization), of an older
// minor version (its user lists refreshed), or current with another driver version (the install files re-imported);
// a current section of this driver version is left as it is. The section's PresetRefresh tells the three apart: a
// new printer's value from printer data (none here: "0"), a refresh's "1", and a re-import leaves it.
TEST_F(FirstUseConnection, AClientConnectionFollowsTheSettingsVersionOfItsSection) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string unc = unc_;
  ASSERT_TRUE(OpenPrinterW(unc.data(), &admin, &all));
  const std::u16string client = u"%USERPROFILE%";
  ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"_HLCSDirectoryClient"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(client.c_str())),
                            DWORD((client.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(admin);
  const std::u16string shared = Ini(connection_, 0);
  ASSERT_EQ(Key(shared, unc_, u"RstVersion"), u"<none>");  // the first use
  ASSERT_EQ(EnsurePrinterInitialized(connection_, 0, nullptr, nullptr), 1);
  EXPECT_EQ(Key(shared, unc_, u"RstVersion"), u"322");
  EXPECT_EQ(Key(shared, unc_, u"DrvInstVersion"), u"9.00");
  EXPECT_EQ(Key(shared, unc_, u"PresetRefresh"), u"0");
  struct Case {
    const char* name;
    const char16_t *version, *driver;
    const char16_t* presetRefresh;  // after the upgrade, from "unset"
  } const cases[] = {
      {"older settings: refreshed", u"321", u"9.00", u"1"},
      {"another driver: re-imported", u"322", u"8.00", u"unset"},
      {"older major version: rebuilt", u"222", u"9.00", u"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(shared, unc_, u"RstVersion", c.version);
    Put(shared, unc_, u"DrvInstVersion", c.driver);
    Put(shared, unc_, u"PresetRefresh", u"unset");
    ASSERT_EQ(EnsurePrinterInitialized(connection_, 0, nullptr, nullptr), 1);
    EXPECT_EQ(Key(shared, unc_, u"RstVersion"), u"322");
    EXPECT_EQ(Key(shared, unc_, u"DrvInstVersion"), u"9.00");
    EXPECT_EQ(Key(shared, unc_, u"PresetRefresh"), c.presetRefresh);
  }
  const std::string current = Bytes(shared);
  ASSERT_EQ(EnsurePrinterInitialized(connection_, 0, nullptr, nullptr), 1);
  EXPECT_EQ(Bytes(shared), current);
}

TEST_F(FirstUseConnection, PerUserAConnectionIsOnlyMarked) {
  PerUser();
  const std::u16string shared = Ini(connection_, 0);
  Put(shared, unc_, u"Other", u"kept");
  ASSERT_EQ(EnsurePrinterInitialized(connection_, kEnsureConnections, nullptr, nullptr), 1);
  EXPECT_EQ(Key(shared, unc_, u"BatchInstallDone"), u"1");
  EXPECT_EQ(Key(shared, unc_, u"DrvInstVersion"), u"9.00");
  EXPECT_EQ(Key(shared, unc_, u"PackInstallDone"), u"<none>");
}

TEST_F(FirstUse, ARenamedPrinterIsFollowedWithItsSettings) {
  auto* info = static_cast<PRINTER_INFO_2W*>(core::GetPrinterInfo(printer_, 2));
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(WriteHlcsPrinterName(printer_, info), 1);  // as the printer's set-up names it
  EXPECT_EQ(IsPrinterRenamed(printer_, info), 0);
  core::FreeMem(info);
  const std::u16string shared = Ini(printer_, 0);
  const std::u16string folder = shared.substr(0, shared.rfind(u'\\'));
  const std::u16string bidi = folder + u"\\TV00C171.ini";
  Put(shared, section_, u"Mine", u"kept");
  Put(bidi, section_, u"Tray", u"3");
  std::u16string newName = u"P9";
  PRINTER_INFO_2W rename{};
  rename.pPrinterName = newName.data();
  ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&rename), 0)) << GetLastError();
  info = static_cast<PRINTER_INFO_2W*>(core::GetPrinterInfo(printer_, 2));
  EXPECT_EQ(IsPrinterRenamed(printer_, info), 1);
  core::SettingsSession* s = core::CreateSettingsSession(printer_, printer_, 0, core::kFlagNoMutex | 1,
                                                         core::kKindUserInterface, 0, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  // The display values of the settings the rename is followed with.
  core::SetSetting(s, core::Setting::pdmLanguageID, 2);
  core::SetSetting(s, core::Setting::pdmLocaleID, 1);
  core::SetSetting(s, core::Setting::pdmDspUnit, 1);
  char16_t user[260] = {};
  ASSERT_NE(core::DataFolderFile(s, user, 260, u"TV00C170.ini"), nullptr);
  EXPECT_EQ(FollowPrinterRename(s), 1);
  EXPECT_EQ(FollowPrinterRename(s), 0);  // followed once
  core::DestroySettingsSession(s, 5);
  // The new name's display defaults, taken over at once.
  EXPECT_EQ(Key(user, u"P9", u"DispLang"), u"2");
  EXPECT_EQ(Key(user, u"P9", u"DefPaper"), u"1");  // letter in a country of code 1
  EXPECT_EQ(Key(user, u"P9", u"DefUnit"), u"1");
  EXPECT_EQ(Key(user, u"P9", u"HlcsInstDone"), u"1");
  EXPECT_EQ(IsPrinterRenamed(printer_, info), 0);
  core::FreeMem(info);
  EXPECT_EQ(Key(Ini(printer_, 0), u"P9", u"Mine"), u"kept");
  EXPECT_EQ(Key(bidi, u"P9", u"Tray"), u"3");
  EXPECT_EQ(Key(bidi, section_, u"Tray"), u"3");  // the old section stays
  // A printer without the name value counts as renamed; connections never do.
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"HLCSPrinterName")), DWORD(ERROR_SUCCESS));
  info = static_cast<PRINTER_INFO_2W*>(core::GetPrinterInfo(printer_, 2));
  EXPECT_EQ(IsPrinterRenamed(printer_, info), 1);
  EXPECT_EQ(IsPrinterRenamed(printer_, nullptr), 0);
  core::FreeMem(info);
}

TEST_F(FirstUse, TheInstallFlagIsTheCallingThreadsOwn) {
  InstallInProgress installing;
  core::SettingsSession* other = nullptr;
  std::thread([&] {
    other = core::CreateSettingsSession(printer_, printer_, 0, 4, core::kKindUserInterface, 0, nullptr, nullptr);
  }).join();
  core::SettingsSession* own =
      core::CreateSettingsSession(printer_, printer_, 0, 4, core::kKindUserInterface, 0, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(other->work->kind & core::kKindNoUserIni, 0u);
  EXPECT_EQ(own->work->kind & core::kKindNoUserIni, core::kKindNoUserIni);
  core::DestroySettingsSession(other, 5);
  core::DestroySettingsSession(own, 5);
}

}  // namespace
}  // namespace hlcs::test
