// Printer identity: printer, connection and driver names, the settings INI, model INI, driver directory
// and resource-library locations, on local printers and on connections to an emulated print server.
#include <gtest/gtest.h>
#include <string>

#include "hlcs/security_test.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "rules/resource_library.h"
#include "session/session_open.h"
#include "storage/identity.h"

using namespace hlcs::core;
using hlcs::test::kDriverDir;

namespace {

std::u16string Str(const char16_t* s) { return s ? s : u"(null)"; }
HANDLE Bogus() { return reinterpret_cast<HANDLE>(0x7777); }

class IdentityTest : public hlcs::test::PrinterTest {};

TEST_F(IdentityTest, ConnectionNamesAreRebuiltFromTheServersPrinterDataOnVistaAndLater) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  ASSERT_TRUE(SetDsString(conn, u"shortServerName", u"SRV"));
  ASSERT_TRUE(SetDsString(conn, u"printerName", u"P1"));
  SettingsSession* s = Session(conn);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(u"\\\\SRV\\P1", Str(GetPrinterName(s)));
  EXPECT_EQ(u"\\\\SRVLONGNAME\\Queue", Str(GetRawPrinterName(s)));
  EXPECT_EQ(u"\\\\SRV\\P1", Str(GetPrinterSectionOfInfo(s)));

  SetOs(5, 1);  // Windows XP keeps the name Windows gives
  SettingsSession* xp = Session(conn, kKindApplication);
  ASSERT_NE(nullptr, xp);
  EXPECT_EQ(u"\\\\SRVLONGNAME\\Queue", Str(GetPrinterName(xp)));
}

TEST_F(IdentityTest, ACachedConnectionSessionIsFoundUnderItsConvertedName) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  ASSERT_TRUE(SetDsString(conn, u"shortServerName", u"SRV"));
  ASSERT_TRUE(SetDsString(conn, u"printerName", u"P1"));
  HlcsSetTickCount(1000);
  SettingsSession* first = CreateSettingsSession(conn, conn, 0, 4 | kFlagReuseAnyFlags, kKindApplication, 0,
                                                 nullptr, nullptr);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(u"\\\\SRV\\P1", Str(first->work->printerName));
  DestroySettingsSession(first, 0);  // parked
  SettingsSession* again = CreateSettingsSession(conn, conn, 0, 4 | kFlagReuseAnyFlags, kKindApplication, 0,
                                                 nullptr, nullptr);
  EXPECT_EQ(first, again);
  if (again) sessions_.push_back(again);
  HlcsReleaseTickCount();
}

TEST_F(IdentityTest, ConnectionNameRewriteNeedsBothValuesAndRoom) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  char16_t name[261] = u"\\\\SRVLONGNAME\\Queue";
  GetConnectionPrinterName(conn, name, 261);  // no printer data yet
  EXPECT_EQ(u"\\\\SRVLONGNAME\\Queue", Str(name));
  ASSERT_TRUE(SetDsString(conn, u"shortServerName", u"SRV"));
  ASSERT_TRUE(SetDsString(conn, u"printerName", u""));
  GetConnectionPrinterName(conn, name, 261);  // an empty value changes nothing
  EXPECT_EQ(u"\\\\SRVLONGNAME\\Queue", Str(name));
  ASSERT_TRUE(SetDsString(conn, u"printerName", u"P1"));
  GetConnectionPrinterName(conn, name, 8);  // "\\SRV\P1" needs 8 characters and the terminator
  EXPECT_EQ(u"\\\\SRVLONGNAME\\Queue", Str(name));
  GetConnectionPrinterName(conn, name, 9);
  EXPECT_EQ(u"\\\\SRV\\P1", Str(name));
  char16_t local[32] = u"Office HLCS 1";
  GetConnectionPrinterName(conn, local, 32);
  EXPECT_EQ(u"Office HLCS 1", Str(local));
  // Values longer than their 260-byte buffer are never read past.
  ASSERT_TRUE(SetDsString(conn, u"printerName", std::u16string(200, u'Q')));
  char16_t again[261] = u"\\\\SRVLONGNAME\\Queue";
  GetConnectionPrinterName(conn, again, 261);
  EXPECT_EQ(u"\\\\SRVLONGNAME\\Queue", Str(again));
}

TEST_F(IdentityTest, ClientSideRenderingNames) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  std::u16string server = u"\\\\srv", csr = u"\\\\CSR|srv\\Queue";
  PRINTER_INFO_2W info{};
  info.pServerName = server.data();
  info.pPrinterName = csr.data();
  char16_t buffer[261];
  // Without printer data the raw name is the answer.
  DeletePrinterDataExW(conn, u"DsSpooler", u"printerName");
  EXPECT_EQ(csr, Str(GetResolvedPrinterNameOf(conn, buffer, 261, &info)));
  ASSERT_TRUE(SetDsString(conn, u"printerName", u"P1"));
  EXPECT_EQ(u"\\\\srv\\P1", Str(GetResolvedPrinterNameOf(conn, buffer, 261, &info)));
  std::u16string noQueue = u"\\\\csr|srv";
  info.pPrinterName = noQueue.data();
  EXPECT_EQ(noQueue, Str(GetResolvedPrinterNameOf(conn, buffer, 261, &info)));
  info.pPrinterName = nullptr;
  EXPECT_EQ(nullptr, ResolveCsrPrinterName(conn, buffer, 261, &info));

  info.pPrinterName = csr.data();
  SettingsSession* s = Session(conn, kKindConstraint, &info);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(u"\\\\srv\\P1", Str(GetResolvedPrinterName(s)));
  SettingsSession* local = Session(printer_);
  ASSERT_NE(nullptr, local);
  EXPECT_EQ(std::u16string(hlcs::test::kLocalPrinter), Str(GetResolvedPrinterName(local)));
}

TEST_F(IdentityTest, DriverNameAndDriverDirectory) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(u"HLCS TV15C170", Str(GetDriverName(s)));
  EXPECT_EQ(std::u16string(kDriverDir), Str(GetDriverDir(s)));
  EXPECT_EQ(std::u16string(kDriverDir) + u"x.ini", Str(GetDriverDirFile(s, u"x.ini")));
  EXPECT_EQ(std::u16string(kDriverDir) + u"TV15D172.ini", Str(GetModelIniPath(s)));

  SettingsSession* none = Session(Bogus());  // no printer information at all
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(u"JP", Str(GetDriverName(none)));
  EXPECT_EQ(u"C:\\Windows\\System32\\spool\\drivers\\w32x86\\2\\", Str(GetDriverDir(none)));
  EXPECT_EQ(u"", Str(GetPrinterName(none)));

  // A model INI named by a full path is used as it is.
  s->modelInfo->slot[51] = reinterpret_cast<uintptr_t>(u"D:\\models\\m.ini");
  EXPECT_EQ(u"D:\\models\\m.ini", Str(GetModelIniPath(s)));
  // A driver directory that does not fit the caller's buffer is not cut.
  char16_t small[12];
  EXPECT_EQ(u"", Str(GetDriverDirOfPrinter(printer_, small, 12)));
  EXPECT_EQ(nullptr, GetDriverDirOfPrinter(printer_, nullptr, 12));
}

TEST_F(IdentityTest, SettingsIniPathInTheDataFolderOrPerUserOnTerminalServers) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(u"C:\\_hlcs\\TV15D170.ini", Str(GetUserIniPath(s)));

  // A terminal server (the suite answers on XP) keeps one settings INI per user.
  SetOs(5, 1);
  HlcsSetMachineValue("terminal_server", "1");
  SettingsSession* ts = Session(printer_, kKindApplication);
  ASSERT_NE(nullptr, ts);
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs\\TV15D170.ini", Str(GetUserIniPath(ts)));
  // Once chosen, the folder stays with the session.
  HlcsSetMachineValue("user", "Other");
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs\\TV15D170.ini", Str(GetUserIniPath(ts)));
  HlcsSetMachineValue("user", nullptr);
  // Sessions of kind 0x40000 use the shared settings INI even there.
  SettingsSession* shared = Session(printer_, kKindUserInterface | kKindNoUserIni);
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(u"C:\\_hlcs\\TV15D170.ini", Str(GetUserIniPath(shared)));
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs\\TV15D170.ini", Str(GetUserIniPathEx(ts, nullptr, nullptr)));

  // A settings INI named by a full path is used unchanged on every system.
  shared->modelInfo->slot[2] = reinterpret_cast<uintptr_t>(u"E:\\fixed.ini");
  EXPECT_EQ(u"E:\\fixed.ini", Str(GetUserIniPath(shared)));
}

TEST_F(IdentityTest, IniFileNameForTheConstraintInterface) {
  char16_t buffer[260];
  EXPECT_EQ(1, ExcGetIniFileNameWorker(buffer, 260, 0, printer_));
  EXPECT_EQ(u"C:\\_hlcs\\TV15D170.ini", Str(buffer));
  EXPECT_EQ(1, ExcGetIniFileNameWorker(buffer, 260, 1, printer_));
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs\\TV15D170.ini", Str(buffer));
  EXPECT_EQ(0, ExcGetIniFileNameWorker(buffer, 12, 0, printer_));
  EXPECT_EQ(u"", Str(buffer));
  EXPECT_EQ(0, ExcGetIniFileNameWorker(nullptr, 260, 0, printer_));
}

TEST_F(IdentityTest, ResourceLibraryCarriesTheSessionLanguage) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  s->record = AllocRecord();
  SetSetting(s, Setting::pdmLanguageID, 1);
  EXPECT_EQ(std::u16string(kDriverDir) + u"TVRESus.DLL", Str(BuildResourceDllPath(s, u"TVRESXX.DLL")));
  SetSetting(s, Setting::pdmLanguageID, 0);
  EXPECT_EQ(std::u16string(kDriverDir) + u"TVRESjp.DLL", Str(BuildResourceDllPath(s, u"TVRESXX.DLL")));
  EXPECT_EQ(u"", Str(BuildResourceDllPath(s, u"X.DLL")));
  EXPECT_EQ(u"", Str(BuildResourceDllPath(s, u"NOEXT")));
  char16_t face[32];
  EXPECT_EQ(u"Arial", Str(GetDefaultFontFace(s, face)));
  EXPECT_EQ(0, IsJapaneseResource(s));

  // With the model's library named, its language code tells the default face.
  static constexpr char16_t kJapaneseFace[] = {0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4, 0x30B7, 0x30C3, 0x30AF, 0};
  struct Case { uint32_t language; int japanese; const char16_t* face; } const cases[] = {
      {1, 0, u"Arial"},  // us
      {0, 1, kJapaneseFace},  // jp
  };
  SettingsSession* full = FullSession(printer_);
  ASSERT_NE(nullptr, full);
  for (const auto& c : cases) {
    SetSetting(full, Setting::pdmLanguageID, c.language);
    EXPECT_EQ(c.japanese, IsJapaneseResource(full)) << hlcs::test::U8(GetResourceDllPath(full));
    EXPECT_EQ(c.face, Str(GetDefaultFontFace(full, face))) << c.language;
  }
}

// The model names a file of the driver directory: a name that reaches elsewhere names no library.
TEST_F(IdentityTest, AResourceLibraryNameWithAFolderOrDriveNamesNothing) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  s->record = AllocRecord();
  SetSetting(s, Setting::pdmLanguageID, 1);
  for (const char16_t* name : {u"..\\..\\..\\Users\\Public\\EVILRSXX.DLL", u"..\\TVRESXX.DLL", u"sub\\TVRESXX.DLL",
                               u"C:\\Users\\Public\\TVRESXX.DLL", u"C:TVRESXX.DLL", u"\\\\host\\share\\TVRESXX.DLL",
                               u"dir/TVRESXX.DLL", u"TVRESXX.DLL:stream", u"..", u""})
    EXPECT_EQ(u"", Str(BuildResourceDllPath(s, name))) << hlcs::test::U8(name);
  EXPECT_EQ(std::u16string(kDriverDir) + u"TV RESus.DLL", Str(BuildResourceDllPath(s, u"TV RESXX.DLL")));
}

TEST_F(IdentityTest, PrinterNamesWithAwkwardCharactersAreKeptWhole) {
  for (std::u16string name : {std::u16string(u"P[1]"), std::u16string(u"A:B?C"), std::u16string(260, u'x'),
                              std::u16string(u"Dru\u00e9cker \u6f22\u5b57")}) {
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    SettingsSession* s = Session(Bogus(), kKindConstraint, &info);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(name, Str(GetPrinterName(s)));
    EXPECT_EQ(name, Str(GetRawPrinterName(s)));
  }
}

}  // namespace
