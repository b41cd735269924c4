// Folders and paths: directory joins, the data folder and per-user folder chains (also on connections),
// file-name expansion and the names of derived settings files.
#include <gtest/gtest.h>
#include <string>

#include "hlcs/security_test.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "rules/settings_file_filters.h"
#include "storage/expand.h"
#include "storage/paths.h"
#include "storage/platform_services.h"

using namespace hlcs::core;
using hlcs::test::kDriverDir;

namespace {

std::u16string Str(const char16_t* s) { return s ? s : u"(null)"; }
HANDLE Bogus() { return reinterpret_cast<HANDLE>(0x7777); }
const std::u16string kSystem = u"C:\\Windows\\System32";

class PathsTest : public hlcs::test::PrinterTest {
 protected:
  // A user whose profile folder does not fit a path buffer: the profile lookup fails.
  static void UseUnreadableProfile() { HlcsSetMachineValue("user", std::string(300, 'u').c_str()); }
};

TEST_F(PathsTest, DirectoryJoinsFitWholeOrLeaveAnEmptyText) {
  char16_t buf[260];
  EXPECT_EQ(kSystem + u"\\a.ini", Str(SystemDirFile(buf, 260, u"a.ini")));
  EXPECT_EQ(u"C:\\Windows\\a.ini", Str(WindowsDirFile(buf, 260, u"a.ini")));
  // "C:\Windows\System32" (19) + "\" + "a.ini" (5) + terminator = 26 characters.
  EXPECT_EQ(kSystem + u"\\a.ini", Str(SystemDirFile(buf, 26, u"a.ini")));
  EXPECT_EQ(u"", Str(SystemDirFile(buf, 25, u"a.ini")));
  EXPECT_EQ(u"", Str(SystemDirFile(buf, 260, std::u16string(240, u'n').c_str())));
  // Missing name or size: the buffer is left as it was.
  std::u16string before = u"keep";
  std::copy(before.c_str(), before.c_str() + 5, buf);
  EXPECT_EQ(before, Str(SystemDirFile(buf, 260, nullptr)));
  EXPECT_EQ(before, Str(SystemDirFile(buf, 0, u"a.ini")));
  EXPECT_EQ(nullptr, SystemDirFile(nullptr, 260, u"a.ini"));

  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(u"C:\\_hlcs\\x.rst", Str(DataFolderFile(s, buf, 260, u"x.rst")));
  EXPECT_EQ(u"C:\\_hlcs\\x.rst", Str(DataFolderFileEx(s, buf, 260, u"x.rst", nullptr)));
  EXPECT_EQ(std::u16string(kDriverDir) + u"x.dll", Str(DriverDirFile(buf, 260, u"x.dll", printer_)));
  EXPECT_EQ(u"", Str(DriverDirFile(buf, 45, u"x.dll", printer_)));
  std::copy(before.c_str(), before.c_str() + 5, buf);
  EXPECT_EQ(before, Str(DriverDirFile(buf, 260, u"x.dll", Bogus())));  // no driver information
  EXPECT_EQ(kSystem.size(), GetSystemDir(s, buf, 260));
}

TEST_F(PathsTest, DataFolderFallsBackToTheSystemDrive) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  char16_t buf[260];
  EXPECT_EQ(8u, GetDataFolder(s, buf, 260));
  EXPECT_EQ(u"C:\\_hlcs", Str(buf));
  EXPECT_EQ(8u, GetDataFolderOfPrinter(buf, 260, printer_));
  EXPECT_EQ(8u, GetDataFolderOrSystemDir(s, buf, 260));
  EXPECT_EQ(0u, GetDataFolder(s, buf, 8));  // "C:\_hlcs" needs 9 characters
  EXPECT_EQ(u"", Str(buf));
  SetOs(4, 0);  // before Windows 2000 the system directory is the folder
  HlcsSetMachineValue("os.platform", "2");
  EXPECT_EQ(kSystem.size(), GetDataFolderOrSystemDirOfPrinter(buf, 260, printer_));
  EXPECT_EQ(kSystem, Str(buf));
}

TEST_F(PathsTest, PerUserFolderAndItsFallbackToTheDataFolder) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  char16_t buf[260];
  EXPECT_GT(GetUserIniFolder(s, buf, 260), 0u);
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs", Str(buf));
  EXPECT_EQ(1, GetUserProfileDir(buf, 260, printer_));
  EXPECT_EQ(u"C:\\Users\\User", Str(buf));

  UseUnreadableProfile();
  EXPECT_EQ(0, GetUserProfileDirEx(buf, 260, printer_, 1, nullptr));
  EXPECT_EQ(1, GetUserProfileDir(buf, 260, printer_));
  EXPECT_EQ(u"C:\\_hlcs", Str(buf));
  EXPECT_GT(GetUserIniFolderOfPrinter(buf, 260, printer_), 0u);
  EXPECT_EQ(u"C:\\_hlcs\\_hlcs", Str(buf));
  HlcsSetMachineValue("user", nullptr);

  // Before Windows 2000: the system directory, talvo\_hlcs and the profile's last component.
  SetOs(4, 0);
  EXPECT_GT(GetUserIniFolderOfPrinter(buf, 260, printer_), 0u);
  EXPECT_EQ(kSystem + u"\\talvo\\_hlcs\\User", Str(buf));
}

TEST_F(PathsTest, ConnectionClientValueNamingTheUserProfile) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  ASSERT_TRUE(SetString(conn, u"_HLCSDirectoryClient", u"%userprofile%\\x"));
  SettingsSession* s = Session(conn);
  ASSERT_NE(nullptr, s);
  char16_t buf[260];
  EXPECT_EQ(1, FindUserHlcsFolder(conn, u"_HLCSDirectoryClient", buf, 260));
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs", Str(buf));
  EXPECT_GT(GetDataFolder(s, buf, 260), 0u);
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs", Str(buf));
  // The folder is had, but does not fit the caller's buffer: no answer, never a cut path.
  EXPECT_EQ(0, FindUserHlcsFolder(conn, u"_HLCSDirectoryClient", buf, 10));
  // A local printer never reads the client value.
  ASSERT_TRUE(SetString(printer_, u"_HLCSDirectoryClient", u"%USERPROFILE%"));
  EXPECT_GT(GetDataFolderOfPrinter(buf, 260, printer_), 0u);
  EXPECT_EQ(u"C:\\_hlcs", Str(buf));
}

TEST_F(PathsTest, DataFolderAndPerUserFolderAnswerOnceWhenTheProfileCannotBeRead) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  ASSERT_TRUE(SetString(conn, u"_HLCSDirectoryClient", u"%USERPROFILE%"));
  SettingsSession* s = Session(conn);
  ASSERT_NE(nullptr, s);
  UseUnreadableProfile();
  char16_t buf[260];
  // The client value names a per-user folder that cannot be had: -1, and the chain goes on.
  EXPECT_EQ(-1, FindUserHlcsFolder(conn, u"_HLCSDirectoryClient", buf, 260));
  EXPECT_EQ(8u, GetDataFolder(s, buf, 260));
  EXPECT_EQ(u"C:\\_hlcs", Str(buf));
  EXPECT_EQ(8u, GetDataFolderOfPrinterEx(buf, 260, conn, nullptr));
  // The per-user folder falls back to that data folder.
  EXPECT_GT(GetUserIniFolderOfPrinter(buf, 260, conn), 0u);
  EXPECT_EQ(u"C:\\_hlcs\\_hlcs", Str(buf));
  EXPECT_GT(GetUserIniFolder(s, buf, 260), 0u);
  EXPECT_EQ(u"C:\\_hlcs\\_hlcs", Str(buf));
  HlcsSetMachineValue("user", nullptr);
}

TEST_F(PathsTest, ClientValuesNamingFoldersThatDoNotExistAreIgnored) {
  HANDLE conn = AddConnection();
  ASSERT_NE(nullptr, conn);
  SettingsSession* s = Session(conn);
  ASSERT_NE(nullptr, s);
  char16_t buf[260];
  for (const char16_t* value : {u"D:\\share\\missing", u"%SYSTEMROOT%\\missing", u"C:\\*", u""}) {
    ASSERT_TRUE(SetString(conn, u"_HLCSDirectoryClient", value));
    EXPECT_EQ(0, FindUserHlcsFolder(conn, u"_HLCSDirectoryClient", buf, 260)) << Str(value).size();
    EXPECT_EQ(8u, GetDataFolder(s, buf, 260));
    EXPECT_EQ(u"C:\\_hlcs", Str(buf));
  }
  // Too long once "\_hlcs" is added.
  ASSERT_TRUE(SetString(conn, u"_HLCSDirectoryClient", u"C:\\" + std::u16string(210, u'd')));
  EXPECT_EQ(0, FindUserHlcsFolder(conn, u"_HLCSDirectoryClient", buf, 260));
}

TEST_F(PathsTest, ParentRelativeNamesWalkUpFromTheSystemDirectory) {
  char16_t buf[260];
  EXPECT_EQ(u"C:\\Windows\\a.ini", Str(ExpandParentRelativePath(buf, 260, u"..\\a.ini")));
  EXPECT_EQ(u"C:\\a.ini", Str(ExpandParentRelativePath(buf, 260, u"..\\..\\a.ini")));
  EXPECT_EQ(u"", Str(ExpandParentRelativePath(buf, 260, u"..\\..\\..\\a.ini")));
  EXPECT_EQ(u"", Str(ExpandParentRelativePath(buf, 10, u"..\\a.ini")));
  EXPECT_EQ(u"C:\\Windows\\a.ini", Str(ExpandParentRelativePath(buf, 17, u"..\\a.ini")));
}

TEST_F(PathsTest, DriverFileNamesExpand) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  const std::u16string drv = kDriverDir;
  struct Case {
    const char16_t* name;
    int result;
    std::u16string expanded;
  } cases[] = {
      {u"D:\\x\\a.rst", 1, u"D:\\x\\a.rst"},
      {u"%windir%\\a.rst", 1, drv + u"\\a.rst"},
      {u"%WINDIR%a.rst", 1, drv + u"a.rst"},
      {u"a.rst", 1, drv + u"a.rst"},
      {u".\\a.rst", 1, drv + u"a.rst"},
      {u"%sysdir%\\a.rst", 1, u"C:\\_hlcs\\\\a.rst"},
      {u"..\\a.ini", 1, u"C:\\Windows\\a.ini"},
      {u"\\\\server\\a.rst", 1, drv + u"\\\\server\\a.rst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hlcs::test::U8(c.name));
    char16_t path[260];
    std::u16string in = c.name;
    std::copy(in.c_str(), in.c_str() + in.size() + 1, path);
    EXPECT_EQ(c.result, ExpandDriverPath(s, path, 260));
    EXPECT_EQ(c.expanded, Str(path));
  }
  // 260 characters or more: failure, unchanged.
  char16_t path[300];
  std::u16string longName(260, u'a');
  std::copy(longName.c_str(), longName.c_str() + 261, path);
  EXPECT_EQ(0, ExpandDriverPath(s, path, 300));
  EXPECT_EQ(longName, Str(path));
  // A result that does not fit 260 characters leaves an empty text.
  std::u16string nearly(250, u'b');
  std::copy(nearly.c_str(), nearly.c_str() + 251, path);
  EXPECT_EQ(0, ExpandDriverPath(s, path, 260));
  EXPECT_EQ(u"", Str(path));
  // Only short extensions make a file path.
  for (const char16_t* name : {u"a", u"a.abcd", u".rst"}) {
    char16_t p[260];
    std::u16string in = name;
    std::copy(in.c_str(), in.c_str() + in.size() + 1, p);
    EXPECT_EQ(0, ExpandDriverFilePath(s, p, 260)) << in.size();
  }
  char16_t ok[260] = u"a.rst";
  EXPECT_EQ(1, ExpandDriverFilePath(s, ok, 260));
}

TEST_F(PathsTest, DerivedSettingsFileNames) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  char16_t buf[260];
  EXPECT_EQ(1, MakeRsdName(buf, u"C:\\drv\\p1.rst", 260));
  EXPECT_EQ(u"C:\\drv\\p1.rsd", Str(buf));
  EXPECT_EQ(1, MakeRsqName(buf, u"C:\\drv.d\\p1.a.rst", 260));
  EXPECT_EQ(u"C:\\drv.d\\p1.a.rsq", Str(buf));
  EXPECT_EQ(1, ReplaceExtension(buf, u"p1.", u"rsd"));
  EXPECT_EQ(u"p1.rsd", Str(buf));
  EXPECT_EQ(0, ReplaceExtension(buf, u"", u"rsd"));
  EXPECT_EQ(0, ReplaceExtension(nullptr, u"p1.rst", u"rsd"));
  EXPECT_EQ(1, MakeRsdNameInDataFolder(s, buf, u"C:\\drv\\p1.rst", 260));
  EXPECT_EQ(u"C:\\_hlcs\\p1.rsq", Str(buf));
  EXPECT_EQ(1, MakeRsrName(s, buf, u"C:\\drv\\p1.rst", 260));
  EXPECT_EQ(u"C:\\_hlcs\\p1.rsr", Str(buf));
  EXPECT_EQ(0, MakeRsdNameInDataFolder(s, buf, (u"C:\\drv\\" + std::u16string(255, u'p') + u".rst").c_str(), 260));
  EXPECT_EQ(u"", Str(buf));

  SetOs(5, 1);  // a terminal server keeps the rsr files per user
  HlcsSetMachineValue("terminal_server", "1");
  SettingsSession* ts = Session(printer_, kKindApplication);
  ASSERT_NE(nullptr, ts);
  EXPECT_EQ(1, MakeRsrName(ts, buf, u"C:\\drv\\p1.rst", 260));
  EXPECT_EQ(u"C:\\Users\\User\\_hlcs\\p1.rsr", Str(buf));
}

TEST_F(PathsTest, SectionNames) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(std::u16string(hlcs::test::kLocalPrinter), Str(GetPrinterSection(s)));
  s->record = AllocRecord();
  SetSetting(s, Setting::pdmLanguageID, 4);
  EXPECT_EQ(u"gm", Str(GetLanguageCodeOfSession(s)));
  EXPECT_EQ(u"gm", Str(GetLanguageSection(s)));
  EXPECT_EQ(s->work->languageCode, GetLanguageSection(s));
}

TEST(ConditionTokens, TokensAreReadOneAtATime) {
  char symbol[8];
  int negated = 0;
  char op = 0;
  const char* text = "  !OptA\t&OptB|  OptC  ";
  int n = ReadConditionToken(text, symbol, 8, &negated, &op);
  EXPECT_STREQ("OptA", symbol);
  EXPECT_EQ(1, negated);
  EXPECT_EQ('&', op);
  text += n;
  n = ReadConditionToken(text, symbol, 8, &negated, &op);
  EXPECT_STREQ("OptB", symbol);
  EXPECT_EQ(0, negated);
  EXPECT_EQ('|', op);
  text += n;
  n = ReadConditionToken(text, symbol, 8, &negated, &op);
  EXPECT_STREQ("OptC", symbol);
  EXPECT_EQ(0, op);
  text += n;
  EXPECT_EQ(0, ReadConditionToken(text, symbol, 8, &negated, &op));
  EXPECT_STREQ("", symbol);
  // A symbol longer than the buffer is reported, never cut into another symbol.
  EXPECT_LT(ReadConditionToken("Opt_Finisher50 & x", symbol, 8, &negated, &op), 0);
  EXPECT_EQ('&', op);
}

}  // namespace
