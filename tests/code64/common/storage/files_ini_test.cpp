// File and INI utilities on real files in the system root: tests, copies, times, short reads,
// installer-file copies from the driver directory, sanitised INI access, locale defaults and model name.
#include <gtest/gtest.h>
#include <string>

#include "printer_fixture.h"
#include "record/access.h"
#include "storage/files.h"
#include "storage/ini.h"
#include "storage/platform_services.h"

using namespace hlcs::core;
using hlcs::test::kDriverDir;

namespace {

std::u16string Str(const char16_t* s) { return s ? s : u"(null)"; }

class FilesTest : public hlcs::test::PrinterTest {
 protected:
  // Writes a file by its Windows path (the folder must exist).
  static bool Write(const std::u16string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == bytes.size();
  }
  // Sets a file's last-write time (100 ns ticks).
  static bool SetWriteTime(const std::u16string& path, uint64_t ticks) {
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    BOOL ok = SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return ok;
  }
};

TEST_F(FilesTest, TestsDeletesAndCopies) {
  const std::u16string a = u"C:\\a.txt", b = u"C:\\b.txt", dir = u"C:\\folder";
  EXPECT_EQ(0, FileExists(a.c_str()));
  ASSERT_TRUE(Write(a, "hello"));
  EXPECT_EQ(1, FileExists(a.c_str()));

  EXPECT_EQ(1, CopyFileWithAttributes(a.c_str(), b.c_str(), 0));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(b.c_str()));
  EXPECT_EQ(0, CopyFileWithAttributes(a.c_str(), b.c_str(), 1));  // exists
  EXPECT_EQ(0, CopyFileWithAttributes(u"C:\\missing", b.c_str(), 0));

  // A read-only file goes; a delete that fails is reported as such.
  ASSERT_TRUE(SetFileAttributesW(b.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(1, DeleteFileForce(b.c_str()));
  EXPECT_EQ(0, FileExists(b.c_str()));
  EXPECT_EQ(0, DeleteFileForce(b.c_str()));
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  EXPECT_EQ(0, DeleteFileForce(dir.c_str()));
  EXPECT_EQ(0, DeleteFileForce(nullptr));
  // A file another handle holds without delete sharing stays, and the failure is reported.
  HANDLE held = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_EQ(0, DeleteFileForce(a.c_str()));
  EXPECT_EQ(1, FileExists(a.c_str()));
  CloseHandle(held);
  EXPECT_EQ(1, DeleteFileForce(a.c_str()));
}

TEST_F(FilesTest, FileTimesAndShortReads) {
  const std::u16string a = u"C:\\a.txt", b = u"C:\\b.txt";
  ASSERT_TRUE(Write(a, "12345"));
  ASSERT_TRUE(Write(b, "x"));
  const uint64_t t = 133000000000000000ull;
  ASSERT_TRUE(SetWriteTime(a, t));
  ASSERT_TRUE(SetWriteTime(b, t));
  EXPECT_EQ(1, CompareFileTimes(a.c_str(), b.c_str(), 0));
  EXPECT_EQ(1, CompareFileTimes(a.c_str(), b.c_str(), 1));
  ASSERT_TRUE(SetWriteTime(b, t + 1));  // one tick newer
  EXPECT_EQ(0, CompareFileTimes(a.c_str(), b.c_str(), 0));
  EXPECT_EQ(1, CompareFileTimes(a.c_str(), b.c_str(), 1));
  EXPECT_EQ(0, CompareFileTimes(b.c_str(), a.c_str(), 1));
  EXPECT_EQ(0, CompareFileTimes(a.c_str(), b.c_str(), 2));
  EXPECT_EQ(0, CompareFileTimes(a.c_str(), u"C:\\missing", 1));

  HANDLE h = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  char buf[100];
  EXPECT_EQ(5, ReadFileBytes(h, buf, sizeof buf));  // the bytes actually read, not the count asked
  EXPECT_EQ(0, ReadFileBytes(h, buf, sizeof buf));
  CloseHandle(h);
  EXPECT_EQ(-1, ReadFileBytes(h, buf, sizeof buf));
  EXPECT_EQ(-1, ReadFileBytes(INVALID_HANDLE_VALUE, buf, 4));
}

TEST_F(FilesTest, InstallerFilesAreCopiedFromTheDriverDirectory) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  const std::u16string source = std::u16string(kDriverDir) + u"TVINST.INI";
  const std::u16string target = u"C:\\Windows\\System32\\TVINST.INI";
  DeleteFileW(source.c_str());  // the installed driver's copy
  EXPECT_EQ(0, CopyDriverFile(s, u"TVINST.INI", nullptr, 1));  // no source yet
  ASSERT_TRUE(Write(source, "[x]\r\n"));
  const uint64_t t = 133000000000000000ull;
  ASSERT_TRUE(SetWriteTime(source, t));
  // Mode 1: copied when missing, left alone when present.
  EXPECT_EQ(1, CopyDriverFile(s, u"TVINST.INI", nullptr, 1));
  EXPECT_EQ(1, FileExists(target.c_str()));
  ASSERT_TRUE(Write(target, "changed"));
  EXPECT_EQ(1, CopyDriverFile(s, u"TVINST.INI", nullptr, 1));
  // Mode 2: nothing to copy while the target is as new as the source, and a newer target is kept.
  ASSERT_TRUE(SetWriteTime(target, t));
  EXPECT_EQ(0, CopyDriverFile(s, u"TVINST.INI", nullptr, 2));
  ASSERT_TRUE(SetWriteTime(target, t + 10));
  EXPECT_EQ(0, CopyDriverFile(s, u"TVINST.INI", nullptr, 2));
  EXPECT_EQ(0, CompareFileTimes(target.c_str(), source.c_str(), 1));  // still the newer file
  ASSERT_TRUE(SetWriteTime(target, t - 10));
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(1, CopyDriverFile(s, u"TVINST.INI", nullptr, 2));
  EXPECT_EQ(1, CompareFileTimes(source.c_str(), target.c_str(), 0));
  // Another source name, and a source that is its own target.
  EXPECT_EQ(1, CopyDriverFile(s, u"OTHER.INI", u"TVINST.INI", 1));
  EXPECT_EQ(1, FileExists(u"C:\\Windows\\System32\\OTHER.INI"));
  EXPECT_EQ(1, CopyDriverFileTo(s, source.c_str(), nullptr, 2));

  // To a full path: compare mode 0 copies whenever the times differ.
  const std::u16string elsewhere = u"C:\\_copy.ini";
  EXPECT_EQ(1, CopyDriverFileToPath(s, elsewhere.c_str(), u"TVINST.INI", 2, 0));
  EXPECT_EQ(0, CopyDriverFileToPath(s, elsewhere.c_str(), u"TVINST.INI", 2, 0));
  ASSERT_TRUE(SetWriteTime(elsewhere, t + 5));  // newer, but different
  EXPECT_EQ(1, CopyDriverFileToPath(s, elsewhere.c_str(), u"TVINST.INI", 2, 0));
  EXPECT_EQ(0, CopyDriverFileToPath(s, u"C:\\nosuch.ini", nullptr, 2, 0));  // source named after the target
  EXPECT_EQ(0, CopyDriverFileToPath(s, nullptr, nullptr, 2, 0));
}

TEST_F(FilesTest, IniSectionsHaveBracketsReplacedAndWritesAreSeenAtOnce) {
  const std::u16string ini = u"C:\\t.ini";
  ASSERT_TRUE(Write(ini, "[P,1,]\r\nCount=7\r\nName=seven\r\n"));
  EXPECT_EQ(7, IniGetInt(u"P[1]", u"Count", 0, ini.c_str()));
  char16_t buf[32];
  EXPECT_EQ(5u, IniGetString(u"P[1]", u"Name", u"none", buf, 32, ini.c_str()));
  EXPECT_EQ(u"seven", Str(buf));

  EXPECT_EQ(1, IniWriteString(u"Q]2[", u"Key", u"v", ini.c_str()));
  int seen = hlcs::test::RunInChild([&] {
    char16_t out[8] = {};
    GetPrivateProfileStringW(u"Q,2,", u"Key", u"", out, 8, ini.c_str());
    return out[0] == u'v' ? 0 : 1;
  });
  EXPECT_EQ(0, seen);
  EXPECT_EQ(1, IniWriteString(u"Q]2[", u"Key", nullptr, ini.c_str()));  // no value deletes the key
  EXPECT_EQ(3u, IniGetString(u"Q]2[", u"Key", u"def", buf, 32, ini.c_str()));
  EXPECT_EQ(1, IniWriteString(u"P[1]", nullptr, nullptr, ini.c_str()));  // no key deletes the section
  EXPECT_EQ(-1, IniGetInt(u"P[1]", u"Count", -1, ini.c_str()));
}

TEST_F(FilesTest, IniReadsOfMissingFilesAndRefusedSectionsGiveTheDefault) {
  char16_t buf[8];
  EXPECT_EQ(42, IniGetInt(u"s", u"k", 42, u"C:\\missing.ini"));
  EXPECT_EQ(3u, IniGetString(u"s", u"k", u"abc", buf, 8, u"C:\\missing.ini"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\dir.ini", nullptr));  // not a file that can be read
  EXPECT_EQ(42, IniGetInt(u"s", u"k", 42, u"C:\\dir.ini"));
  EXPECT_EQ(0, IniWriteString(u"s", u"k", u"v", u"C:\\dir.ini"));

  // A section name that does not fit the 261-character copy names no section.
  const std::u16string ini = u"C:\\t.ini";
  std::u16string longSection(300, u's');
  EXPECT_EQ(0, IniWriteString(longSection.c_str(), u"k", u"v", ini.c_str()));
  EXPECT_EQ(0, FileExists(ini.c_str()));
  EXPECT_EQ(9, IniGetInt(longSection.c_str(), u"k", 9, ini.c_str()));
  for (auto& c : buf) c = u'#';
  EXPECT_EQ(7u, IniGetString(longSection.c_str(), u"k", u"default", buf, 8, ini.c_str()));
  EXPECT_EQ(u"default", Str(buf));
  // A printer name of 260 characters still names its own section.
  std::u16string longest = std::u16string(258, u'p') + u"[]";
  EXPECT_EQ(1, IniWriteString(longest.c_str(), u"k", u"v", ini.c_str()));
  EXPECT_EQ(1u, IniGetString((std::u16string(258, u'p') + u",,").c_str(), u"k", u"", buf, 8, ini.c_str()));
  // So does a section copy the heap refuses.
  ASSERT_TRUE(Write(ini, "[s]\r\nk=1\r\n"));
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(5, IniGetInt(u"s", u"k", 5, ini.c_str()));
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(0, IniWriteString(u"s", u"k", u"2", ini.c_str()));
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(1, IniGetInt(u"s", u"k", 5, ini.c_str()));
}

TEST_F(FilesTest, LocaleDefaultsFollowTheCountryCode) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  s->record = AllocRecord();
  struct Case {
    const char* country;
    int code, unit, paper;
  } cases[] = {{"1", 1, 1, 1}, {"52", 5, 1, 1}, {"20", 2, 1, 1}, {"81", 0, 0, 9}, {"49", 0, 0, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    HlcsSetMachineValue("country", c.country);
    EXPECT_EQ(c.code, GetLocaleCountryCode(s));
    ApplyLocaleDefaults(s);
    EXPECT_EQ(c.code, s->work->localeCountry);
    EXPECT_EQ(c.unit, s->work->defaultUnit);
    EXPECT_EQ(c.paper, s->work->defaultPaper);
    EXPECT_EQ(static_cast<uint64_t>(c.code), GetSetting(s, Setting::pdmLocaleID));
  }
}

TEST_F(FilesTest, ModelNameFromTheModelIni) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(nullptr, GetModelNameFromIni(s));
  const std::u16string ini = std::u16string(kDriverDir) + u"TV15D172.ini";
  ASSERT_TRUE(Write(ini, "[Models]\r\nHLCS TV15C170=Corvex A10\r\n"));
  EXPECT_EQ(u"Corvex A10", Str(GetModelNameFromIni(s)));
  ASSERT_TRUE(Write(ini, "[Models]\r\nHLCS TV15C170=" + std::string(40, 'm') + "\r\n"));
  EXPECT_EQ(std::u16string(32, u'm'), Str(GetModelNameFromIni(s)));  // 33 characters with the terminator
}

}  // namespace
