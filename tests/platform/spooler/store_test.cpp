// The spooler's store: damaged files are reported and left as they are; installation copies the driver's files.
#include <sys/stat.h>

#include <filesystem>

#include "spooler_fixture.h"

namespace hlcs::test {
namespace {

using StoreTest = SpoolerTest;

std::string StoreFile(const char* printer) {
  char path[1024];
  EXPECT_GT(HlcsGetPrinterStoreFile(nullptr, printer, path, sizeof path), 0);
  return path;
}

TEST_F(StoreTest, DamagedPrinterFileIsReportedAndNeverRewritten) {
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(file, c.bytes);
    EXPECT_EQ(nullptr, OpenSample(PRINTER_ACCESS_USE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
    // Installing over it neither succeeds nor replaces it.
    EXPECT_FALSE(HlcsInstallPrinter(kSamplePrinter, SampleModel().c_str(), nullptr, ModuleDir().c_str()));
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
  EXPECT_FALSE(DeletePrinter(h));
  EXPECT_EQ(flipped, ReadHostFile(file));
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
  EXPECT_FALSE(HlcsInstallPrinter("Office HLCS 2", SampleModel().c_str(), nullptr, ModuleDir().c_str()));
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

TEST_F(StoreTest, InstallCopiesModulesStandInsAndModelUnderWindowsNames) {
  // A module folder with the deliverables and one stand-in under its Windows name.
  std::string modules = root_.Host("modules-under-test");
  std::filesystem::create_directories(modules);
  for (const char* m : {"hlcsui.dll", "hlcsgr.dll", "hlcsexc.dll", "lumdat64.dll"})
    std::filesystem::copy_file(ModuleDir() + "/" + m, modules + "/" + m);
  WriteHostFile(modules + "/TV15C124.DLL", "stand-in");
  WriteHostFile(modules + "/notes.txt", "not a module");
  std::string port = root_.Host("c/out/job.prn");
  ASSERT_TRUE(HlcsInstallPrinter("Office HLCS 2", SampleModel().c_str(), port.c_str(), modules.c_str()))
      << GetLastError();

  std::string dir = root_.Host("c/Windows/System32/spool/drivers/x64/3/");
  for (const char* f : {"hlcsui.dll", "hlcsgr.dll", "hlcsexc.dll", "lumdat64.dll", "TV15C124.DLL", "TV15C170.dat",
                        "HLCSus.chm"})
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + f)) << f;
  EXPECT_FALSE(std::filesystem::exists(dir + "notes.txt"));
  EXPECT_EQ(ReadHostFile(SampleModel()), ReadHostFile(dir + "TV15C170.dat"));
  EXPECT_EQ("stand-in", ReadHostFile(dir + "TV15C124.DLL"));

  HANDLE h = Open(u"Office HLCS 2", PRINTER_ACCESS_USE);
  ASSERT_NE(nullptr, h);
  auto drv = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); });
  std::vector<std::u16string> deps;
  for (LPCWSTR s = reinterpret_cast<DRIVER_INFO_3W*>(drv.data())->pDependentFiles; *s; s += hlcs_wcslen(s) + 1)
    deps.push_back(s);
  EXPECT_NE(deps.end(), std::find(deps.begin(), deps.end(), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C124.DLL"));
  // A port inside the root is recorded as its Windows path.
  auto info = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  EXPECT_EQ(u"C:\\out\\job.prn", std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName));
  ClosePrinter(h);
}

TEST_F(StoreTest, InstallRefusesBadInputBeforeCopying) {
  std::string empty = root_.Host("no-modules");
  std::filesystem::create_directories(empty);
  struct Case {
    const char* what;
    const char* name;
    std::string model;
    std::string modules;
    DWORD error;
  } cases[] = {
      {"missing model", "P2", root_.Host("missing.dat"), ModuleDir(), ERROR_FILE_NOT_FOUND},
      {"no modules", "P2", SampleModel(), empty, ERROR_MOD_NOT_FOUND},
      {"duplicate", kSamplePrinter, SampleModel(), ModuleDir(), ERROR_PRINTER_ALREADY_EXISTS},
      {"bad name", "a\\b", SampleModel(), ModuleDir(), ERROR_INVALID_PRINTER_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(HlcsInstallPrinter(c.name, c.model.c_str(), nullptr, c.modules.c_str()));
    EXPECT_EQ(c.error, GetLastError());
  }
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<uint64_t> buf(needed / 8 + 1);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed, &count));
  EXPECT_EQ(1u, count);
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
