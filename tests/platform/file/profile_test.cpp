// INI profile functions: lookups, list buffers, deletion rules, byte preservation, encodings, processes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::ReadHostFile;
using hlcs::test::RunInChild;
using hlcs::test::SysRootTest;
using hlcs::test::U8;
using hlcs::test::W;
using hlcs::test::WriteHostFile;

constexpr const char16_t* kIni = u"C:\\Windows\\t.ini";

std::string GetStr(const char16_t* app, const char16_t* key, const char16_t* def = u"<def>",
                   const char16_t* file = kIni) {
  WCHAR buf[256];
  DWORD n = GetPrivateProfileStringW(app, key, def, buf, 256, file);
  return U8(std::u16string(buf, n));
}

// A double-null list as its strings joined by '|'.
std::string List(const WCHAR* buf, DWORD n) {
  std::string out;
  for (DWORD i = 0; i < n; ++i) out += buf[i] ? U8(std::u16string(1, buf[i])) : std::string("|");
  return out;
}

class ProfileTest : public SysRootTest {
 protected:
  std::string host_ = root_.Host("c/Windows/t.ini");
};

TEST_F(ProfileTest, LookupsTrimQuoteAndIgnoreCase) {
  WriteHostFile(host_,
                "; comment\r\n"
                "[Sec]\r\n"
                "Plain=value\r\n"
                "  Spaced   =   padded value   \r\n"
                "Quoted=\"  in quotes  \"\r\n"
                "Single='x'\r\n"
                "Half=\"open\r\n"
                "Empty=\r\n"
                ";Commented=1\r\n"
                "Dup=first\r\n"
                "dup=second\r\n"
                "[ Other ]\n"
                "k=v\n");
  struct Case {
    const char16_t* app;
    const char16_t* key;
    const char* value;
  } cases[] = {
      {u"SEC", u"plain", "value"},         {u"Sec", u"SPACED", "padded value"},
      {u"sec", u"Quoted", "  in quotes  "}, {u"Sec", u"Single", "x"},
      {u"Sec", u"Half", "\"open"},         {u"Sec", u"Empty", ""},  // present but empty: not the default
      {u"Sec", u";Commented", "<def>"},    {u"Sec", u"Dup", "first"},
      {u"other", u"K", "v"},               {u"Sec", u"missing", "<def>"},
      {u"Nope", u"k", "<def>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.app) + "/" + U8(c.key));
    EXPECT_EQ(GetStr(c.app, c.key), c.value);
  }
  EXPECT_EQ(GetStr(u"Sec", u"missing", u"def  "), "def");  // trailing blanks of the default go
  EXPECT_EQ(GetStr(u"Sec", u"missing", nullptr), "");

  WCHAR buf[256];
  DWORD n = GetPrivateProfileStringW(u"Sec", nullptr, u"", buf, 256, kIni);
  EXPECT_EQ(List(buf, n + 1), "Plain|Spaced|Quoted|Single|Half|Empty|Dup|dup||");
  EXPECT_EQ(GetStr(u"Nope", nullptr), "<def>");  // keys of a missing section: the default
  n = GetPrivateProfileSectionNamesW(buf, 256, kIni);
  EXPECT_EQ(List(buf, n + 1), "Sec|Other||");
  n = GetPrivateProfileSectionW(u"other", buf, 256, kIni);
  EXPECT_EQ(List(buf, n + 1), "k=v||");
  EXPECT_EQ(GetPrivateProfileSectionW(u"Nope", buf, 256, kIni), 0u);
}

TEST_F(ProfileTest, SmallBuffersGiveSizeMinusOneAndMinusTwo) {
  WriteHostFile(host_, "[Sec]\r\nPlain=value\r\n[Other]\r\nk=v\r\n");
  WCHAR buf[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"Sec", u"Plain", u"", buf, 4, kIni), 3u);
  EXPECT_EQ(U8(buf), "val");
  EXPECT_EQ(GetPrivateProfileStringW(u"Sec", u"none", u"default", buf, 3, kIni), 2u);
  EXPECT_EQ(U8(buf), "de");
  EXPECT_EQ(GetPrivateProfileStringW(u"Sec", u"Plain", u"", buf, 1, kIni), 0u);
  EXPECT_EQ(buf[0], 0);
  // Lists ("Sec\0Other\0\0" needs 11) cut at size-2 and end in two nulls.
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 11, kIni), 10u);
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buf, 10, kIni), 8u);
  EXPECT_EQ(List(buf, 10), "Sec|Othe||");
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", buf, 6, kIni), 4u);
  EXPECT_EQ(List(buf, 6), "Sec|||");
  EXPECT_EQ(GetPrivateProfileSectionW(u"Other", buf, 4, kIni), 2u);
  EXPECT_EQ(List(buf, 4), "k=||");
}

TEST_F(ProfileTest, IntegersReadLeadingDigits) {
  WriteHostFile(host_, "[N]\r\na=42\r\nb=  17abc\r\nc=abc\r\nd=-5\r\ne=\r\n");
  struct Case {
    const char16_t* key;
    UINT value;
  } cases[] = {{u"a", 42}, {u"B", 17}, {u"c", 0}, {u"d", 0}, {u"e", 0}, {u"missing", 65535}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 65535, kIni), c.value) << U8(c.key);
  EXPECT_EQ(GetPrivateProfileIntW(u"n", u"a", 7, u"C:\\Windows\\missing.ini"), 7u);
}

TEST_F(ProfileTest, WritesChangeOnlyTheirLines) {
  WriteHostFile(host_,
                "; top comment\r\n"
                "[Alpha]\r\n"
                "Key1 = one \r\n"
                "; inner\r\n"
                "key2=two\n"
                "\r\n"
                "[Beta]\n"
                "x=1\n"
                "[Gamma]\r\n"
                "g=1");
  EXPECT_TRUE(WritePrivateProfileStringW(u"Alpha", u"KEY1", u"uno", kIni));      // replaced in place
  EXPECT_TRUE(WritePrivateProfileStringW(u"alpha", u"key3", u"three", kIni));    // end of its section
  EXPECT_TRUE(WritePrivateProfileStringW(u"Beta", u"x", nullptr, kIni));         // NULL value: key goes
  EXPECT_TRUE(WritePrivateProfileStringW(u"GAMMA", nullptr, nullptr, kIni));     // NULL key: section goes
  EXPECT_TRUE(WritePrivateProfileStringW(u"Delta", u"d", u"4", kIni));           // new section at the end
  EXPECT_TRUE(WritePrivateProfileStringW(u"Beta", u"missing", nullptr, kIni));   // nothing to delete
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));      // flush
  EXPECT_EQ(ReadHostFile(host_),
            "; top comment\r\n"
            "[Alpha]\r\n"
            "Key1=uno\r\n"
            "; inner\r\n"
            "key2=two\n"
            "key3=three\r\n"
            "\r\n"
            "[Beta]\n"
            "[Delta]\r\n"
            "d=4\r\n");

  // A last line without a terminator gets one before a key follows it; LF files stay LF.
  WriteHostFile(host_, "[S]\na=1");
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\na=1\nb=2\n");
  // Whole sections: replaced with a double-null list, or deleted with NULL.
  EXPECT_TRUE(WritePrivateProfileSectionW(u"s", u"x=9\0y=8\0", kIni));
  EXPECT_TRUE(WritePrivateProfileSectionW(u"T", u"t=1\0", kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\nx=9\ny=8\n[T]\nt=1\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(u"S", nullptr, kIni));
  EXPECT_EQ(ReadHostFile(host_), "[T]\nt=1\n");
  // A line break would inject lines: refused, file untouched.
  EXPECT_FALSE(WritePrivateProfileStringW(u"T", u"t", u"1\r\n[Evil]", kIni));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ReadHostFile(host_), "[T]\nt=1\n");
}

TEST_F(ProfileTest, FilesAreCreatedFoundByBareNameAndCaseInsensitively) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, u"gone.ini"));  // deleting makes no file
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\gone.ini"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(WritePrivateProfileStringW(u"Drv", u"DrvInstSet", u"1", u"HLCS.ini"));
  EXPECT_EQ(ReadHostFile(root_.Host("c/Windows/HLCS.ini")), "[Drv]\r\nDrvInstSet=1\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(u"drv", u"drvinstset", 0, u"c:\\WINDOWS\\hlcs.INI"), 1u);
  // A missing file reads as all keys missing; a missing folder cannot be written.
  SetLastError(0);
  EXPECT_EQ(GetStr(u"S", u"k", u"dflt", u"C:\\Windows\\none.ini"), "dflt");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\NoDir\\x.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST_F(ProfileTest, UnreadableReadOnlyAndBinaryFiles) {
  // A folder in place of the file reads as empty and cannot be written.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Windows\\dir.ini", nullptr));
  EXPECT_EQ(GetStr(u"S", u"k", u"d", u"C:\\Windows\\dir.ini"), "d");
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\Windows\\dir.ini"));
  // A read-only file reads, refuses writes and keeps its bytes.
  WriteHostFile(host_, "[S]\r\nk=v\r\n");
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetStr(u"S", u"k"), "v");
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", kIni));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\r\nk=v\r\n");
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_NORMAL));
  // Binary bytes: lookups answer, an edit keeps every other byte.
  const std::string head("[S]\x00junk\n\x80\x81=\x00\xFE\n", 15);
  const std::string rest("\xFF\x01[T]\r\nk=v\r\n\x00\x00", 14);
  WriteHostFile(host_, head + rest);
  EXPECT_EQ(GetStr(u"S", u"k"), "v");      // "\xFF\x01[T]" is no section header,
  EXPECT_EQ(GetStr(u"T", u"k"), "<def>");  // so k belongs to [S]
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"1", kIni));
  EXPECT_EQ(ReadHostFile(host_), head + rest + "\nn=1\n");
  EXPECT_EQ(GetStr(u"S", u"n"), "1");
}

TEST_F(ProfileTest, AnsiFilesFollowTheMachineCodePage) {
  WriteHostFile(host_, "[S]\r\nk=caf\xE9\r\n");
  EXPECT_EQ(GetStr(u"S", u"k"), "caf\xC3\xA9");  // 1252: é
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k2", W("na\xC3\xAFve").c_str(), kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\r\nk=caf\xE9\r\nk2=na\xEFve\r\n");

  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  // Shift-JIS: the second byte of U+30BE is ']' and must not end the section name.
  WriteHostFile(host_, "[\x83\x5D]\r\nk=\x93\xFA\x96\x7B\r\n");
  EXPECT_EQ(GetStr(W("\xE3\x82\xBE").c_str(), u"k"), "\xE6\x97\xA5\xE6\x9C\xAC");  // 日本
  EXPECT_TRUE(WritePrivateProfileStringW(W("\xE3\x82\xBE").c_str(), u"j", W("\xE6\x9C\xAC").c_str(), kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(W("\xE6\x97\xA5").c_str(), u"x", u"1", kIni));
  EXPECT_EQ(ReadHostFile(host_), "[\x83\x5D]\r\nk=\x93\xFA\x96\x7B\r\nj=\x96\x7B\r\n[\x93\xFA]\r\nx=1\r\n");
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
}

TEST_F(ProfileTest, Utf16FilesKeepTheirEncoding) {
  auto le = [](const std::u16string& s) {
    std::string out = "\xFF\xFE";
    for (char16_t c : s) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  };
  WriteHostFile(host_, le(u"[S]\r\nk=\u03A9mega\r\n"));
  EXPECT_EQ(GetStr(u"s", u"K"), "\xCE\xA9mega");
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"\u65E5", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"T", u"t", u"1", kIni));
  EXPECT_EQ(ReadHostFile(host_), le(u"[S]\r\nk=\u03A9mega\r\nn=\u65E5\r\n[T]\r\nt=1\r\n"));
}

TEST_F(ProfileTest, AFileChangedBetweenWritesIsReadAgainEvenAtTheSameSize) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", kIni));
  ASSERT_EQ(ReadHostFile(host_), "[S]\r\na=1\r\nb=2\r\n");
  // Another writer changes a value without changing the size, then one adds a section.
  WriteHostFile(host_, "[S]\r\na=7\r\nb=2\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"c", u"3", kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\r\na=7\r\nb=2\r\nc=3\r\n");
  WriteHostFile(host_, "[S]\r\na=7\r\nb=2\r\nc=3\r\n[T]\r\nx=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"1", kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\r\na=1\r\nb=2\r\nc=3\r\n[T]\r\nx=1\r\n");
  // Writes that leave the file as it was (a value it holds, a key it lacks deleted), then another writer.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"1", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"T", u"y", nullptr, kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\r\na=1\r\nb=2\r\nc=3\r\n[T]\r\nx=1\r\n");
  WriteHostFile(host_, "[S]\r\na=5\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", kIni));
  EXPECT_EQ(ReadHostFile(host_), "[S]\r\na=5\r\nb=2\r\n");
}

// Sets a host file's modification time, as another program or a change within one clock tick can leave it.
void SetMtime(const std::string& host, timespec t) {
  const timespec times[2] = {{0, UTIME_OMIT}, t};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

TEST_F(ProfileTest, AFileChangedByAnotherProgramIsReadAnew) {
  // Each row: the file's time before and after another program rewrites it at the same size.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec old{1'000'000'000, 5}, older{1'000'000'000, 4}, recent{now.tv_sec + 10, 7};
  const struct {
    timespec before, after;
  } rows[] = {
      {old, older},   // a settled file given another time
      {old, old},     // a settled file with its time put back: its change time differs
      {recent, recent},  // a file changed within the clock tick of its read: never kept
  };
  for (const auto& row : rows) {
    WriteHostFile(host_, "[S]\r\na=1\r\n");
    SetMtime(host_, row.before);
    usleep(40'000);  // past the clock ticks in which the file's change time was set
    EXPECT_EQ(GetStr(u"S", u"a"), "1");
    EXPECT_EQ(GetStr(u"S", u"a"), "1");
    WriteHostFile(host_, "[S]\r\na=2\r\n");
    SetMtime(host_, row.after);
    EXPECT_EQ(GetStr(u"S", u"a"), "2");
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"a", 0, kIni), 2u);
  }
  // Removed; looked for in a settled folder and made again there by another program.
  ASSERT_EQ(unlink(host_.c_str()), 0);
  SetMtime(root_.Host("c/Windows"), old);
  usleep(40'000);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(GetStr(u"S", u"a"), "<def>");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  }
  WriteHostFile(host_, "[S]\r\na=4\r\n");
  EXPECT_EQ(GetStr(u"S", u"a"), "4");
  // Written through the layer.
  WriteHostFile(host_, "[S]\r\na=1\r\n");
  SetMtime(host_, old);
  usleep(40'000);
  EXPECT_EQ(GetStr(u"S", u"a"), "1");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"3", kIni));
  EXPECT_EQ(GetStr(u"S", u"a"), "3");
}

// A section's listing as "key=value|..." text.
std::string Section(const char16_t* app) {
  WCHAR buf[256];
  DWORD n = GetPrivateProfileSectionW(app, buf, 256, kIni);
  return List(buf, n);
}

TEST_F(ProfileTest, ASectionListedAgainFollowsEveryChangeOfItsFile) {
  const timespec old{1'000'000'000, 5};
  WriteHostFile(host_, "[S]\r\na=1\r\n[T]\r\nx=1\r\n");
  SetMtime(host_, old);
  usleep(40'000);  // settled: the parsed file is kept and its listings with it
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Section(u"S"), "a=1|");
    EXPECT_EQ(Section(u"s"), "a=1|");
    EXPECT_EQ(Section(u"T"), "x=1|");
  }
  // Another program rewrites it at the same size and puts its time back.
  WriteHostFile(host_, "[S]\r\na=2\r\n[T]\r\nx=1\r\n");
  SetMtime(host_, old);
  EXPECT_EQ(Section(u"S"), "a=2|");
  // Written through the layer, by this process and by another one.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"3", kIni));
  EXPECT_EQ(Section(u"S"), "a=2|b=3|");
  EXPECT_EQ(Section(u"T"), "x=1|");
  ASSERT_EQ(RunInChild([] { return WritePrivateProfileStringW(u"T", u"y", u"4", kIni) ? 0 : 1; }), 0);
  EXPECT_EQ(Section(u"T"), "x=1|y=4|");
  EXPECT_EQ(Section(u"S"), "a=2|b=3|");
  // Removed by another program: nothing to list.
  ASSERT_EQ(unlink(host_.c_str()), 0);
  EXPECT_EQ(Section(u"S"), "");
}

TEST_F(ProfileTest, TwoProcessesWritingKeysLoseNothing) {
  constexpr int kKeys = 40;
  auto writeKeys = [](const char* prefix) {
    for (int i = 0; i < kKeys; ++i) {
      std::u16string key = W(prefix + std::to_string(i));
      if (!WritePrivateProfileStringW(u"Shared", key.c_str(), u"1", kIni)) return false;
      WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni);
    }
    return true;
  };
  int rc = RunInChild([&] {
    pid_t other = fork();  // the child is single-threaded, so a second fork is safe here
    if (other == 0) _exit(writeKeys("b") ? 0 : 1);
    bool ok = writeKeys("a");
    int status = 0;
    waitpid(other, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  });
  ASSERT_EQ(rc, 0);
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(GetPrivateProfileIntW(u"Shared", W(prefix + std::to_string(i)).c_str(), 0, kIni), 1u)
          << prefix << i;
}

}  // namespace
