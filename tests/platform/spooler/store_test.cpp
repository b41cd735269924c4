// The spooler's store: damaged files are reported and left as they are, and what a killed writer left is cleared.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "hlcs/host.h"
#include "spooler_fixture.h"

namespace hlcs::test {
namespace {

using StoreTest = SpoolerTest;

std::string StoreFile(const char* printer) {
  char path[1024];
  EXPECT_GT(HlcsGetPrinterStoreFile(nullptr, printer, path, sizeof path), 0);
  return path;
}

// EnumNames - the printers EnumPrintersW lists at level 2, each with " (error)" when its status says so.
std::vector<std::string> EnumNames() {
  DWORD needed = 0, count = 0;
  std::vector<uint64_t> buf;
  while (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(buf.data()),
                        static_cast<DWORD>(buf.size() * 8), &needed, &count)) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    if (needed <= buf.size() * 8) return {};
    buf.resize(needed / 8 + 1);
  }
  std::vector<std::string> out;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    out.push_back(U8(info[i].pPrinterName) + (info[i].Status & PRINTER_STATUS_ERROR ? " (error)" : ""));
  return out;
}

// The store file of a printer name follows the root in use and the server, and a name in another case is the same
// printer: asked again and again, as readers ask it once a value.
TEST_F(StoreTest, APrinterFileFollowsTheRootAndServer) {
  char path[1024];
  const std::string here = StoreFile("Office Jet");
  EXPECT_EQ(here.rfind(root_.path() + "/", 0), 0u) << here;
  EXPECT_EQ(StoreFile("OFFICE JET"), here);
  ASSERT_GT(HlcsGetPrinterStoreFile("Box", "Office Jet", path, sizeof path), 0);
  EXPECT_NE(std::string(path), here);
  {
    TempSysRoot other;  // made current
    const std::string there = StoreFile("Office Jet");
    EXPECT_EQ(there.rfind(other.path() + "/", 0), 0u) << there;
  }
  setenv("HLCS_SYSROOT", root_.path().c_str(), 1);
  ASSERT_TRUE(HlcsSetSysRoot(root_.path().c_str()));
  EXPECT_EQ(StoreFile("Office Jet"), here);
}

// A name whose escaped form runs past a host file name's length (220 characters outside ASCII: nine bytes each) has a
// store file of its own; two such names that differ only at their end are two printers.
TEST_F(StoreTest, LongNamesOutsideAsciiHaveStoreFilesOfTheirOwn) {
  std::string head;
  for (int i = 0; i < 219; ++i) head += "\xe5\x8d\xb0";
  const std::string a = head + "\xe4\xb8\x80", b = head + "\xe4\xb8\x81";
  EXPECT_NE(StoreFile(a.c_str()), StoreFile(b.c_str()));
  EXPECT_LE(std::filesystem::path(StoreFile(a.c_str())).filename().string().size(), 255u);
  auto add = [](const std::string& name) {
    std::u16string wide = W(name), port = u"C:\\out.prn", driver = u"HLCS TV15C170";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = wide.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (h) ClosePrinter(h);
    return h ? ERROR_SUCCESS : GetLastError();
  };
  ASSERT_EQ(add(a), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(add(b), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(add(head + "\xe4\xb8\x80\xe4\xb8\x80"), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));  // 221
  auto sorted = [] {
    std::vector<std::string> names = EnumNames();
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(sorted(), (std::vector<std::string>{kSamplePrinter, a, b}));
  HANDLE h = Open(W(a), PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  EXPECT_EQ(sorted(), (std::vector<std::string>{kSamplePrinter, b}));
}

TEST_F(StoreTest, DamagedPrinterFileIsReportedAndNeverRewritten) {
  ASSERT_TRUE(InstallPrinter("Office HLCS 2", SampleModel().c_str(), nullptr, ModuleDir().c_str()));
  std::string file = StoreFile(kSamplePrinter);
  std::string good = ReadHostFile(file);
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  flipped[good.find("winprint")] = 'W';
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one byte changed", flipped},
      {"cut short", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"foreign text", "not a printer\n"},
      {"another printer's file", ReadHostFile(StoreFile("Office HLCS 2"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(file, c.bytes);
    EXPECT_EQ(nullptr, OpenSample(PRINTER_ACCESS_USE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
    // The list keeps the good printer and names the damaged one (by its file) once, in error.
    EXPECT_EQ((std::vector<std::string>{"office hlcs 1 (error)", "Office HLCS 2"}), EnumNames());
    // Installing over it neither succeeds nor replaces it.
    EXPECT_FALSE(InstallPrinter(kSamplePrinter, SampleModel().c_str(), nullptr, ModuleDir().c_str()));
    EXPECT_EQ(c.bytes, ReadHostFile(file));
  }
  WriteHostFile(file, good);
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  // A handle opened before the damage: writes fail and leave the file alone.
  WriteHostFile(file, flipped);
  DWORD v = 1;
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT),
            SetPrinterDataW(h, const_cast<LPWSTR>(u"Logging"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4));
  EXPECT_EQ(flipped, ReadHostFile(file));
  ClosePrinter(h);
}

TEST_F(StoreTest, ADamagedPrinterOpensOnlyToBeDeleted) {
  std::string file = StoreFile(kSamplePrinter);
  WriteHostFile(file, "not a printer\n");
  HANDLE h = OpenSample(PRINTER_ALL_ACCESS);
  ASSERT_NE(nullptr, h) << GetLastError();
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
  EXPECT_TRUE(DeletePrinter(h)) << GetLastError();
  ClosePrinter(h);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(EnumNames().empty());
}

TEST_F(StoreTest, APrinterFolderThatIsNoFolderIsADamagedStore) {
  std::filesystem::remove_all(root_.Host("spooler/printers"));
  WriteHostFile(root_.Host("spooler/printers"), "a file");
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
}

TEST_F(StoreTest, ALockThatCannotBeTakenSaysWhy) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  std::string lock = root_.Host("spooler/store.lock");
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  EXPECT_FALSE(DeletePrinter(h));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
  std::filesystem::remove(lock);
  if (geteuid() != 0) {  // permissions do not bind the superuser
    std::filesystem::permissions(root_.Host("spooler"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(DeletePrinter(h));
    EXPECT_EQ(static_cast<DWORD>(ERROR_WRITE_PROTECT), GetLastError());
    std::filesystem::permissions(root_.Host("spooler"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  ClosePrinter(h);
}

// What a writer killed between writing its aside and renaming it over its file left (a printer file's, machine.ini's)
// is cleared by the next write into that folder; the aside of a writer that runs stays.
TEST_F(StoreTest, AsidesOfWritersThatEndedAreClearedByTheNextWrite) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), live = std::to_string(getppid());
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  struct Case {
    std::string aside;  // before its writer's process id
    std::function<bool()> write;
  } cases[] = {
      {root_.Host("spooler/printers/.tmp."),
       [&] {
         DWORD v = 1;
         return SetPrinterDataW(h, const_cast<LPWSTR>(u"Written"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) ==
                ERROR_SUCCESS;
       }},
      {root_.Host("machine.ini.tmp."), [] { return HlcsSetMachineValue("acp", "1252") != FALSE; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aside);
    WriteHostFile(c.aside + dead, "left by a killed writer");
    WriteHostFile(c.aside + live, "being written");
    ASSERT_TRUE(c.write());
    EXPECT_FALSE(std::filesystem::exists(c.aside + dead));
    EXPECT_TRUE(std::filesystem::exists(c.aside + live));
  }
  ClosePrinter(h);
}

TEST_F(StoreTest, DamagedDriverFileIsReportedAndNotReplacedByAnInstall) {
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(root_.Host("spooler/drivers"))) file = e.path().string();
  ASSERT_FALSE(file.empty());
  std::string damaged = ReadHostFile(file);
  damaged[damaged.find("hlcsgr")] = 'X';
  WriteHostFile(file, damaged);
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
  ClosePrinter(h);
  EXPECT_FALSE(InstallPrinter("Office HLCS 2", SampleModel().c_str(), nullptr, ModuleDir().c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
  EXPECT_EQ(damaged, ReadHostFile(file));
}

TEST_F(StoreTest, DamagedFormsFileIsReported) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  std::string forms = root_.Host("spooler/forms.db");
  WriteHostFile(forms, "hlcs-forms 1\nform x\ncrc32 00000000\n");
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
  std::u16string name = u"New";
  FORM_INFO_1W form{FORM_USER, name.data(), {10, 10}, {0, 0, 10, 10}};
  EXPECT_FALSE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ("hlcs-forms 1\nform x\ncrc32 00000000\n", ReadHostFile(forms));
  ClosePrinter(h);
}

// Readers keep a decoded store file while the file stays the same one: a change by another process, or a file
// replaced in place, is seen by the next call, also when the copy had been kept long enough to be taken on the
// file's identity alone.
TEST_F(StoreTest, ReadersSeeWhatAnotherProcessChangedAtOnce) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  auto comment = [&] {
    auto info = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    return info.empty() || !p->pComment ? std::string("(none)") : U8(p->pComment);
  };
  auto helpFile = [&] {
    auto info = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); });
    const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    return info.empty() || !d->pHelpFile ? std::string("(none)") : U8(d->pHelpFile);
  };
  auto settle = [&] {
    usleep(150 * 1000);  // longer than a file-time tick: the next read keeps the copy on the identity
    comment();
    helpFile();
  };
  settle();
  const std::string before = comment();
  ASSERT_EQ(0, RunInChild([] {
    HANDLE admin = SpoolerTest::OpenSample();
    if (!admin) return 1;
    auto info = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(admin, 2, b, n, need); });
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    std::u16string text = u"changed by another process";
    p->pComment = text.data();
    p->pSecurityDescriptor = nullptr;
    DWORD v = 7;
    bool ok = SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(p), 0) &&
              SetPrinterDataW(admin, const_cast<LPWSTR>(u"Fresh"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) == 0;
    ClosePrinter(admin);
    return ok ? 0 : 2;
  }));
  EXPECT_NE(before, comment());
  EXPECT_EQ("changed by another process", comment());
  DWORD got = 0, needed = 0, type = 0;
  EXPECT_EQ(0u, GetPrinterDataW(h, const_cast<LPWSTR>(u"Fresh"), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed));
  EXPECT_EQ(7u, got);

  // The driver's file changed by another process: damaged, then put back with another help file.
  settle();
  char dir[1024];
  ASSERT_GT(HlcsGetPrinterStoreFile(nullptr, kSamplePrinter, dir, sizeof dir), 0);
  const std::string driverFolder = std::filesystem::path(dir).parent_path().parent_path() / "drivers";
  std::string driverFile;
  for (const auto& e : std::filesystem::directory_iterator(driverFolder)) driverFile = e.path();
  ASSERT_FALSE(driverFile.empty());
  const std::string good = ReadHostFile(driverFile);
  const std::string oldHelp = helpFile();
  ASSERT_NE("(none)", oldHelp);
  ASSERT_EQ(0, RunInChild([&] {
    WriteHostFile(driverFile + ".new", "not a driver\n");
    return std::rename((driverFile + ".new").c_str(), driverFile.c_str()) == 0 ? 0 : 1;
  }));
  DWORD need = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
  ASSERT_EQ(0, RunInChild([&] {
    WriteHostFile(driverFile, good);
    return 0;
  }));
  EXPECT_EQ(oldHelp, helpFile());
  settle();
  // Rewritten in place, the same size, the same inode: read again as well.
  std::string flipped = good;
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == '0' ? '1' : '0';  // a wrong checksum
  WriteHostFile(driverFile, flipped);
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
  WriteHostFile(driverFile, good);
  ClosePrinter(h);
}

// What this process saved reads back as its file holds it, in this process as in any other: a comment that is no
// UTF-16 (a lone surrogate) comes back with U+FFFD in its place.
TEST_F(StoreTest, ASavedPrinterReadsBackAsItsFileHoldsIt) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  auto setComment = [&](std::u16string text) {
    auto info = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    p->pComment = text.data();
    p->pSecurityDescriptor = nullptr;
    return SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(p), 0);
  };
  auto comment = [](HANDLE printer) {
    auto info = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); });
    return std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pComment);
  };
  const std::u16string kCases[][2] = {{u"plain", u"plain"},
                                      {{u'a', char16_t{0xD800}, u'b'}, {u'a', char16_t{0xFFFD}, u'b'}}};
  for (const auto& c : kCases) {
    ASSERT_TRUE(setComment(c[0])) << GetLastError();
    EXPECT_EQ(c[1], comment(h));
    EXPECT_EQ(0, RunInChild([&] {
      HANDLE other = SpoolerTest::OpenSample(PRINTER_ACCESS_USE);
      const bool same = other && comment(other) == c[1];
      if (other) ClosePrinter(other);
      return same ? 0 : 1;
    }));
  }
  ClosePrinter(h);
}

TEST_F(StoreTest, DeletedPrinterIsGoneForEveryProcess) {
  HANDLE h = OpenSample();
  ASSERT_NE(nullptr, h);
  ASSERT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  EXPECT_EQ(0, RunInChild([] {
    return SpoolerTest::OpenSample(PRINTER_ACCESS_USE) == nullptr && GetLastError() == ERROR_INVALID_PRINTER_NAME ? 0 : 1;
  }));
  EXPECT_FALSE(std::filesystem::exists(StoreFile(kSamplePrinter)));
}

}  // namespace
}  // namespace hlcs::test
