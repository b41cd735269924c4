// The device's tray defaults copied once (where the flag lives, the batch-install exception, a user who may not
// write the bidirectional flag), the device-data notification, and the device setup and snapshot files.
#include <string>

#include "record/access.h"
#include "setup/bundles.h"
#include "setup/device_trays.h"
#include "setup/printer_setup.h"
#include "setup_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class DeviceTrays : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    CreateDirectoryW(u"C:\\_hlcs", nullptr);  // the data folder
    ASSERT_TRUE(DataFolderFile(s_, bidiIni_, kPathChars, u"TV00C171.ini"));
    ASSERT_TRUE(bidiIni_[0]);
  }
  void Bytes(const char16_t* name, const std::string& bytes) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())), DWORD(bytes.size())),
              DWORD(ERROR_SUCCESS));
  }
  static std::string Dword(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
  // The bidirectional-state INI's key of the printer (none: the key removed).
  void BidiIni(const char16_t* key, const char16_t* value) {
    IniWriteString(GetPrinterName(s_), key, value, bidiIni_);
  }
  std::u16string Ini(const char16_t* path, const char16_t* section, const char16_t* key) {
    char16_t text[261] = {};
    IniGetString(section, key, u"<none>", text, 261, path);
    return text;
  }
  // The device's defaults in the session and targets that differ from them.
  void DeviceDefaults(uint16_t cover, uint16_t mp, uint16_t reverse, uint16_t chapter) {
    SetSetting(s_, Setting::pdmCoverDefTray, cover);
    SetSetting(s_, Setting::pdmMPDefTray, mp);
    SetSetting(s_, Setting::pdmReverseCoverDefTray, reverse);
    SetSetting(s_, Setting::pdmChapterDefTray1, chapter);
  }
  std::vector<uint64_t> Targets() {
    std::vector<uint64_t> out;
    for (uint32_t id : {Setting::pdmCoverInputTray, Setting::pdmBackCoverInputTray, Setting::pdmMPInputTray,
                        Setting::pdmReverseCoverInputTray, Setting::wdmChapterTray})
      out.push_back(GetSetting(s_, id));
    return out;
  }
  char16_t bidiIni_[kPathChars] = {};
};

TEST_F(DeviceTrays, TheFlagIsReadFromItsPlace) {
  struct Case {
    const char* name;
    const char16_t* ini;  // BidiExFlag in the bidi-state INI, or none
    std::string data;     // printer data BidiExFlag, or none
    uint64_t serverClient;
    int applied;
  } cases[] = {
      {"nowhere", nullptr, "", 0, 0},
      {"printer data bit 0", nullptr, Dword(1), 0, 1},
      {"printer data other bits", nullptr, Dword(6), 0, 0},
      {"the INI's 0 wins over printer data", u"0", Dword(1), 0, 0},
      {"the INI's 1 wins over printer data", u"1", Dword(0), 0, 1},
      {"a connection reads printer data", u"0", Dword(1), 1, 1},
      {"a connection ignores the INI's 1", u"1", Dword(0), 1, 0},
      {"a short value, bit 0 set", nullptr, std::string(1, '\1'), 0, 1},
      {"a value larger than 4 bytes", nullptr, Dword(1) + Dword(1), 0, 0},
  };
  Bytes(u"BidiFlag", Dword(1));  // the user may write the bidirectional flag
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniWriteString(GetPrinterName(s_), nullptr, nullptr, bidiIni_);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"BidiExFlag"));
    if (c.ini) BidiIni(u"BidiExFlag", c.ini);
    if (!c.data.empty()) Bytes(u"BidiExFlag", c.data);
    SetSetting(s_, Setting::pdmServerClientMode, c.serverClient);
    EXPECT_EQ(IsBidiExApplied(s_), c.applied);
  }
}

TEST_F(DeviceTrays, TrayDefaultsAreCopiedOnceAndTheChapterTrayKeptInTheIni) {
  Bytes(u"BidiFlag", Dword(1));
  DeviceDefaults(3, 4, 5, 6);
  ApplyBidiExTrays(s_);
  EXPECT_EQ(Targets(), (std::vector<uint64_t>{3, 3, 4, 5, 6}));
  EXPECT_EQ(Ini(GetUserIniPath(s_), GetPrinterSection(s_), u"wdmChapterTray"), u"6");
  // No INI key: the flag goes to printer data, 4 bytes; the trays are not copied again.
  SetBidiExFlag(s_);
  DWORD type = 0;
  std::string flag;
  ASSERT_TRUE(Value(u"BidiExFlag", type, flag));
  EXPECT_EQ(flag, Dword(1));
  EXPECT_EQ(Ini(bidiIni_, GetPrinterName(s_), u"BidiExFlag"), u"<none>");
  DeviceDefaults(7, 7, 7, 7);
  ApplyBidiExTrays(s_);
  EXPECT_EQ(SetBidiExTray(Setting::pdmCoverInputTray, 7, s_), 0);
  EXPECT_EQ(Targets(), (std::vector<uint64_t>{3, 3, 4, 5, 6}));

  // With the INI's key, the flag is set there and printer data is left alone.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"BidiExFlag"));
  BidiIni(u"BidiExFlag", u"0");
  ApplyBidiExTrays(s_);
  EXPECT_EQ(Targets(), (std::vector<uint64_t>{7, 7, 7, 7, 7}));
  SetBidiExFlag(s_);
  EXPECT_EQ(Ini(bidiIni_, GetPrinterName(s_), u"BidiExFlag"), u"1");
  EXPECT_FALSE(Value(u"BidiExFlag", type, flag));
  EXPECT_EQ(IsBidiExApplied(s_), 1);
}

TEST_F(DeviceTrays, NoTraysForABatchInstallOrAUserWhoCannotWriteTheBidiFlag) {
  DeviceDefaults(3, 4, 5, 6);
  const std::vector<uint64_t> before = Targets();
  // No printer data BidiFlag: it cannot be written back, so nothing is due.
  ApplyBidiExTrays(s_);
  EXPECT_EQ(Targets(), before);
  EXPECT_EQ(IsBidiExApplied(s_), 1);

  Bytes(u"BidiFlag", Dword(1));
  char16_t settingsIni[kPathChars] = {};
  ASSERT_TRUE(DataFolderFile(s_, settingsIni, kPathChars, u"TV15D170.ini"));
  IniWriteString(GetPrinterSection(s_), u"BatchInstRst", u"C:\\batch.rst", settingsIni);
  ApplyBidiExTrays(s_);
  EXPECT_EQ(Targets(), before);
  IniWriteString(GetPrinterSection(s_), u"BatchInstRst", nullptr, settingsIni);

  // A handle that may only read the printer: the flag cannot be rewritten.
  std::u16string name = u"Office HLCS 1";
  PRINTER_DEFAULTSW read{nullptr, nullptr, PRINTER_READ};
  HANDLE readOnly = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &readOnly, &read));
  HANDLE own = s_->printer;
  s_->printer = readOnly;
  EXPECT_EQ(IsBidiExApplied(s_), 1);
  ApplyBidiExTrays(s_);
  EXPECT_EQ(Targets(), before);
  s_->printer = own;
  ClosePrinter(readOnly);
  // The same printer with the right to write gets them.
  ApplyBidiExTrays(s_);
  EXPECT_EQ(Targets(), (std::vector<uint64_t>{3, 3, 4, 5, 6}));
}

TEST_F(DeviceTrays, TheNotificationReachesTheDeviceOptionsModuleAndGivesItsAnswer) {
  SetSetting(s_, Setting::pdmBiDirect, 1);
  EXPECT_EQ(NotifyBidiUpdate(s_, nullptr), 1);
  EXPECT_EQ(GetSetting(s_, Setting::pdmBiDirect), 0u);  // discovery is off in this build: the module clears it
  EXPECT_EQ(UpdateBidiOnSheetOpen(s_, nullptr), 1);
  EXPECT_EQ(QueryDeviceOnRequest(s_, nullptr), 1);
}

TEST_F(DeviceTrays, TheDeviceSetupGoesIntoTheModelsDefaultFileBesideItsOwnKeys) {
  char16_t file[kPathChars] = u"HLCSDEF.rsb";
  MakeDriverRelativePath(file, kPathChars, s_);
  ASSERT_TRUE(IniWriteString(u"us", u"Mine", u"kept", file));
  SetSetting(s_, Setting::pdmCoverDefTray, 9);
  SetSetting(s_, Setting::pdmLogCodeUse, 1);
  EXPECT_EQ(SaveDeviceSetupToDefaultRst(s_), 1);
  EXPECT_EQ(Ini(file, u"us", u"pdmCoverDefTray"), u"9");
  EXPECT_EQ(Ini(file, u"us", u"pdmLogCodeUse"), u"<none>");  // the user code is never part of it
  EXPECT_NE(Ini(file, u"us", u"RstMachine"), u"<none>");
  EXPECT_EQ(Ini(file, u"us", u"RstLanguage"), u"1");
  EXPECT_NE(Ini(file, u"us", u"wdmPrintPostTray1Name"), u"<none>");
  EXPECT_EQ(Ini(file, u"us", u"Mine"), u"kept");
  // A model without a default file: nothing written, no failure.
  char16_t modelIni[kPathChars] = u"TV15D172.ini";
  MakeDriverRelativePath(modelIni, kPathChars, s_);
  IniWriteString(u"us", u"DefaultRst", u"", modelIni);
  SetSetting(s_, Setting::pdmCoverDefTray, 2);
  EXPECT_EQ(SaveDeviceSetupToDefaultRst(s_), 1);
  EXPECT_EQ(Ini(file, u"us", u"pdmCoverDefTray"), u"9");
}

TEST_F(DeviceTrays, ASheetsSettingsFileSaveWritesTheSnapshot) {
  char16_t snapshot[kPathChars] = {};
  ASSERT_TRUE(DataFolderFile(s_, snapshot, kPathChars, u"TV00C172.txt"));
  const std::u16string name = GetPrinterName(s_);
  SetSetting(s_, Setting::pdmMediaType, 3);
  ASSERT_EQ(SaveSettingsFileWithBundle(s_, u"C:\\_hlcs\\mine.rst"), 1);
  EXPECT_EQ(Ini(snapshot, u"HLCSRsdSection", u"pdmMediaType"), u"3");
  EXPECT_EQ(GetPrinterName(s_), name);  // the driver's name stood in only while the snapshot was written
  // A save that fails writes no snapshot.
  SetSetting(s_, Setting::pdmMediaType, 4);
  EXPECT_EQ(SaveSettingsFileWithBundle(s_, u"C:\\no such folder\\mine.rst"), 0);
  EXPECT_EQ(Ini(snapshot, u"HLCSRsdSection", u"pdmMediaType"), u"3");
}

}  // namespace
}  // namespace hlcs::test
