// Client-side-rendering clean-up: prefixed sections dropped byte-exactly under the system's lead bytes, files left
// alone when nothing is dropped, the rsr walk's done mark, and the job-code registry values.
#include <string>

#include "base/memory.h"
#include "hlcs/file_state.h"
#include "hlcs/platform_test.h"
#include "setup/csr_cleanup.h"
#include "setup/driver_paths.h"
#include "setup_fixture.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_info.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

FILETIME WriteTime(const std::u16string& path) {
  FILETIME t{};
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  return t;
}

// WaitSettled - waits until the path's times are old enough for what is read of it to be kept.
bool WaitSettled(const std::u16string& path) {
  for (int waited = 0; waited < 5000; waited += 10) {
    HLCS_FILE_STATE state{};
    if (HlcsGetFileState(path.c_str(), &state) && state.settled) return true;
    Sleep(10);
  }
  return false;
}

void SetWriteTime(const std::u16string& path, const FILETIME& t) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
}

class CsrFiles : public SysRootTest {
 protected:
  void SetUp() override {
    CreateDirectoryW(u"C:\\csr", nullptr);
  }
  void TearDown() override { HlcsSetMachineValue("acp", "1252"); }
  std::string Strip(const std::string& bytes) {
    WriteWindowsFile(kFile, bytes);
    EXPECT_EQ(StripCsrPrefixInFile(kFile), 1);
    return ReadWindowsFile(kFile);
  }
  static constexpr char16_t kFile[] = u"C:\\csr\\TV15D170.ini";
};

TEST_F(CsrFiles, PrefixedSectionsDropped) {
  struct Case {
    const char* name;
    std::string in, out;
  } const cases[] = {
      {"only the copy goes", "[\\\\CSR|srv\\p1]\r\nA=1\r\n[p1]\r\nA=2\r\n", "[p1]\r\nA=2\r\n"},
      {"order and bytes kept", "[a]\r\nx=1\r\n[\\\\CSR|s\\p]\r\ny\r\n[b]\r\nz=\xe9\r\n", "[a]\r\nx=1\r\n[b]\r\nz=\xe9\r\n"},
      {"to the end", "[a]\r\n[\\\\CSR|x]\r\nk=v", "[a]\r\n"},
      {"case matters", "[\\\\csr|x]\r\n", "[\\\\csr|x]\r\n"},
      {"cut prefix", "[\\\\CS", "[\\\\CS"},
      // Bytes after a NUL are part of the file: kept, and scanned.
      {"past a NUL", std::string("[a]\r\nk=\0v\r\n[\\\\CSR|p]\r\n[b]\r\n", 27), std::string("[a]\r\nk=\0v\r\n[b]\r\n", 16)},
  };
  for (const Case& c : cases) EXPECT_EQ(Strip(c.in), c.out) << c.name;
}

TEST_F(CsrFiles, LeadBytesAreTheSystemCodePages) {
  // 0x81 0x5B: one character in code page 932, a byte and "[" in 1252.
  const std::string in = "[\\\\CSR|x\x81[p1]\r\nk=1\r\n";
  EXPECT_EQ(Strip(in), "[p1]\r\nk=1\r\n");
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  EXPECT_EQ(Strip(in), "");
  // A trail byte 0x5B in a kept section name is not a section start.
  EXPECT_EQ(Strip("[\x95[\\\\CSR|]\r\n"), "[\x95[\\\\CSR|]\r\n");
  // A lead byte that ends the file is kept.
  EXPECT_EQ(Strip("[a]\r\n\x81"), "[a]\r\n\x81");
}

TEST_F(CsrFiles, UntouchedFileNotRewritten) {
  WriteWindowsFile(kFile, "[a]\r\nk=1\r\n");
  const FILETIME before = WriteTime(kFile);
  Sleep(20);
  EXPECT_EQ(StripCsrPrefixInFile(kFile), 1);
  const FILETIME after = WriteTime(kFile);
  EXPECT_EQ(CompareFileTime(&before, &after), 0);
  EXPECT_EQ(StripCsrPrefixInFile(u"C:\\csr\\missing.ini"), 0);
  EXPECT_EQ(ReadWindowsFile(u"C:\\csr\\missing.ini", "<missing>"), "<missing>");
  // No temporary file stays beside a rewritten one.
  Strip("[\\\\CSR|a]\r\n[b]\r\n");
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW(u"C:\\csr\\*", &fd);
  int files = 0;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  EXPECT_EQ(files, 1);
}

TEST_F(CsrFiles, CleanFileReadAgainOnlyWhenChanged) {
  const std::string clean = "[a]\r\nk=1234567\r\n", prefixed = "[\\\\CSR|p]\r\nk=1\r\n";
  ASSERT_EQ(clean.size(), prefixed.size());
  WriteWindowsFile(kFile, clean);
  const FILETIME written = WriteTime(kFile);
  SetWriteTime(kFile, written);  // a whole number of FILETIME ticks, so that it can be put back exactly below
  ASSERT_TRUE(WaitSettled(kFile));
  EXPECT_EQ(StripCsrPrefixInFile(kFile), 1);
  // Unchanged since it was found clean: not opened again (an open would fail while another holds it alone).
  HANDLE alone = CreateFileW(kFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(alone, INVALID_HANDLE_VALUE);
  EXPECT_EQ(StripCsrPrefixInFile(kFile), 1);
  CloseHandle(alone);
  // Rewritten in place to the same size with its write time put back: read again and stripped.
  WriteWindowsFile(kFile, prefixed);
  SetWriteTime(kFile, written);
  EXPECT_EQ(StripCsrPrefixInFile(kFile), 1);
  EXPECT_EQ(ReadWindowsFile(kFile), "");
  // Found clean again, then replaced by another file: read again; then deleted: not read.
  WriteWindowsFile(kFile, clean);
  ASSERT_TRUE(WaitSettled(kFile));
  EXPECT_EQ(StripCsrPrefixInFile(kFile), 1);
  WriteWindowsFile(u"C:\\csr\\other.ini", prefixed);
  ASSERT_TRUE(MoveFileExW(u"C:\\csr\\other.ini", kFile, MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(StripCsrPrefixInFile(kFile), 1);
  EXPECT_EQ(ReadWindowsFile(kFile), "");
  ASSERT_TRUE(DeleteFileW(kFile));
  EXPECT_EQ(StripCsrPrefixInFile(kFile), 0);
}

TEST_F(CsrFiles, FileMissingAtOneCallSeenAtTheNext) {
  // Missing with its folder, then in its folder made since; once made, the next call reads and strips it.
  const std::u16string file = u"C:\\csr\\sub\\TV15D170.ini";
  ASSERT_TRUE(WaitSettled(u"C:\\csr"));
  for (int call = 0; call < 2; ++call) EXPECT_EQ(StripCsrPrefixInFile(file.c_str()), 0) << call;
  ASSERT_TRUE(CreateDirectoryW(u"C:\\csr\\sub", nullptr));
  ASSERT_TRUE(WaitSettled(u"C:\\csr\\sub"));
  for (int call = 0; call < 2; ++call) EXPECT_EQ(StripCsrPrefixInFile(file.c_str()), 0) << call;
  WriteWindowsFile(file, "[\\\\CSR|p]\r\n[a]\r\n");
  EXPECT_EQ(StripCsrPrefixInFile(file.c_str()), 1);
  EXPECT_EQ(ReadWindowsFile(file), "[a]\r\n");
}

class CsrPrinter : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    info_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer_, 2));
    ASSERT_NE(info_, nullptr);
    char16_t ini[kPathChars] = {};
    ASSERT_TRUE(GetPrinterSettingsIniPath(ini, 0, kCsrShared, printer_, info_));
    ini_ = ini;
    folder_ = ini_.substr(0, ini_.rfind(u'\\'));
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    FreeMem(info_);
    SetupTest::TearDown();
  }
  std::u16string Done() {
    char16_t v[16] = {};
    IniGetString(u"COMMON", u"CSRIniCorrectDone", u"<absent>", v, 16, ini_.c_str());
    return v;
  }
  PRINTER_INFO_2W* info_ = nullptr;
  std::u16string ini_, folder_;
};

TEST_F(CsrPrinter, RsrWalkAndDoneMark) {
  WriteWindowsFile(ini_, "[\\\\CSR|s\\p]\r\nk=1\r\n[COMMON]\r\nx=1\r\n");
  EXPECT_EQ(NeedsCsrIniCorrection(printer_, info_, kCsrShared), 2);
  // Without an rsr file the mark is never set.
  EXPECT_EQ(CorrectCsrFiles(printer_, info_, kCsrShared, 1), 0);
  EXPECT_EQ(ReadWindowsFile(ini_), "[COMMON]\r\nx=1\r\n");
  EXPECT_EQ(Done(), u"<absent>");
  const std::u16string stem = ini_.substr(ini_.rfind(u'\\') + 1, 4);
  const std::u16string rsr = folder_ + u"\\" + stem + u"0001.rsr";
  WriteWindowsFile(rsr, "[\\\\CSR|s\\p]\r\n[p]\r\n");
  EXPECT_EQ(CorrectCsrFiles(printer_, info_, kCsrShared, 1), 0);
  EXPECT_EQ(ReadWindowsFile(rsr), "[p]\r\n");
  EXPECT_EQ(Done(), u"1");
  EXPECT_EQ(NeedsCsrIniCorrection(printer_, info_, kCsrShared), 0);
  // The entry's clean-up deletes the mark again.
  EXPECT_EQ(CleanupPrinterData(printer_, info_, 0, kCleanupEntry), 0);
  EXPECT_EQ(Done(), u"<absent>");
  EXPECT_EQ(NeedsCsrIniCorrection(printer_, nullptr, kCsrShared), 0);

  // An rsr file that cannot be stripped (held open by another program) leaves the mark unset.
  WriteWindowsFile(rsr, "[\\\\CSR|s\\p]\r\n[p]\r\n");
  HANDLE held = CreateFileW(rsr.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CorrectCsrFiles(printer_, info_, kCsrShared, 1), 0);
  CloseHandle(held);
  EXPECT_EQ(Done(), u"<absent>");
  EXPECT_EQ(ReadWindowsFile(rsr), "[\\\\CSR|s\\p]\r\n[p]\r\n");
}

TEST_F(CsrPrinter, RsrSearchSeesFilesMadeLater) {
  WriteWindowsFile(ini_, "[COMMON]\r\nx=1\r\n");
  ASSERT_TRUE(WaitSettled(folder_));
  ASSERT_TRUE(WaitSettled(ini_));
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(CorrectCsrFiles(printer_, info_, kCsrShared, 1), 0);
    EXPECT_EQ(Done(), u"<absent>") << "no rsr file, call " << call;
  }
  const std::u16string rsr = folder_ + u"\\" + ini_.substr(ini_.rfind(u'\\') + 1, 4) + u"0002.rsr";
  WriteWindowsFile(rsr, "[\\\\CSR|s\\p]\r\n[p]\r\n");
  EXPECT_EQ(CorrectCsrFiles(printer_, info_, kCsrShared, 1), 0);
  EXPECT_EQ(ReadWindowsFile(rsr), "[p]\r\n");
  EXPECT_EQ(Done(), u"1");
}

TEST_F(CsrPrinter, JobCodeRegistryValues) {
  auto key = [](HKEY hive, const char16_t* item) {
    HKEY k = nullptr;
    std::u16string path = std::u16string(u"SOFTWARE\\TALVO\\JOBCODE\\") + item;
    EXPECT_EQ(RegCreateKeyExW(hive, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              static_cast<LONG>(ERROR_SUCCESS));
    return k;
  };
  auto set = [](HKEY k, const char16_t* name) {
    DWORD one = 1;
    RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  };
  auto has = [](HKEY hive, const char16_t* item, const char16_t* name) {
    std::u16string path = std::u16string(u"SOFTWARE\\TALVO\\JOBCODE\\") + item;
    HKEY k = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD v = 0, size = sizeof v;
    const bool found = RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    return found;
  };
  // JCBillingCode is missing: the walk goes on to the keys after it.
  HKEY user = key(HKEY_CURRENT_USER, u"JCUserName");
  set(user, u"\\\\CSR|a\\p");
  set(user, u"p");
  set(user, u"\\\\CSR|b\\p");
  RegCloseKey(user);
  HKEY machine = key(HKEY_LOCAL_MACHINE, u"JCDriverPDL");
  set(machine, u"\\\\CSR|a\\p");
  set(machine, u"Office HLCS 1");
  RegCloseKey(machine);
  EXPECT_EQ(CleanJobCodeRegistry(), 0);
  EXPECT_EQ(CleanJobCodeDriverInfo(), 0);
  EXPECT_FALSE(has(HKEY_CURRENT_USER, u"JCUserName", u"\\\\CSR|a\\p"));
  EXPECT_TRUE(has(HKEY_CURRENT_USER, u"JCUserName", u"p"));
  EXPECT_FALSE(has(HKEY_CURRENT_USER, u"JCUserName", u"\\\\CSR|b\\p"));
  EXPECT_FALSE(has(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"\\\\CSR|a\\p"));
  // By name: every key of both lists.
  EXPECT_EQ(CleanupPrinterData(printer_, info_, 0, kCleanupByName), 0);
  EXPECT_FALSE(has(HKEY_LOCAL_MACHINE, u"JCDriverPDL", u"Office HLCS 1"));
  EXPECT_TRUE(has(HKEY_CURRENT_USER, u"JCUserName", u"p"));
  EXPECT_EQ(CleanupPrinterData(nullptr, nullptr, 0, kCleanupEntry), 1);
}

TEST_F(CsrPrinter, CsrNames) {
  EXPECT_EQ(IsCsrPrinter(printer_, info_), 0);
  PRINTER_INFO_2W copy = *info_;
  char16_t name[] = u"\\\\csr|SRV\\p";
  copy.pPrinterName = name;
  EXPECT_EQ(IsCsrPrinter(printer_, &copy), 1);
}

}  // namespace
}  // namespace hlcs::test
