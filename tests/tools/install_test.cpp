// Installing a printer as the host does: the driver's files copied under their Windows names, bad input refused first.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "../platform/spooler/spooler_fixture.h"
#include "printer_install.h"
#include "root_listing.h"

namespace hlcs::test {
namespace {

using InstallTest = SpoolerTest;

TEST_F(InstallTest, InstallCopiesModulesStandInsAndModelUnderWindowsNames) {
  // A module folder with the deliverables and one stand-in under its Windows name.
  std::string modules = root_.Host("modules-under-test");
  std::filesystem::create_directories(modules);
  for (const char* m : {"hlcsui.dll", "hlcsgr.dll", "hlcsexc.dll", "lumdat64.dll"})
    std::filesystem::copy_file(ModuleDir() + "/" + m, modules + "/" + m);
  WriteHostFile(modules + "/TV15C124.DLL", "stand-in");
  WriteHostFile(modules + "/notes.txt", "not a module");
  std::filesystem::create_directories(root_.Host("c/out"));
  std::string port = root_.Host("c/out/job.prn");
  ASSERT_TRUE(InstallPrinter("Office HLCS 2", SampleModel().c_str(), port.c_str(), modules.c_str()))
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

TEST_F(InstallTest, InstallRefusesBadInputBeforeCopying) {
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
    EXPECT_FALSE(InstallPrinter(c.name, c.model.c_str(), nullptr, c.modules.c_str()));
    EXPECT_EQ(c.error, GetLastError());
  }
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<uint64_t> buf(needed / 8 + 1);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed, &count));
  EXPECT_EQ(1u, count);
}

// PortOf - a printer's port as the spooler keeps it.
std::u16string PortOf(const std::string& printer) {
  std::u16string name = W(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return u"(no printer)";
  auto info = TwoCall([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
  ClosePrinter(h);
  return reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName;
}

// Names that differ only in what a default port file name cannot hold, or in case, would share one port file: the
// later printer's is numbered, as the file system compares names.
TEST_F(InstallTest, APrinterWithoutAPortGetsAPortFileNoOtherPrinterUses) {
  const std::u16string ports = u"C:\\ProgramData\\HLCS\\Ports\\";
  struct Case {
    const char* first;
    const char* second;
    const char16_t* stem;
  } cases[] = {
      {"Office (2nd floor)", "Office [2nd floor]", u"Office _2nd floor_"},
      {"Caf\xc3\xa9", "CAF\xc3\x89", u"Caf_"},  // Café and CAFÉ: Caf_ and CAF_ are one file
      {"\xd0\x9f\xd0\xb5\xd1\x87\xd0\xb0\xd1\x82\xd1\x8c", "\xd0\xa1\xd0\xba\xd0\xb0\xd0\xbd\xd0\xb5\xd1\x80",
       u"______"},                                                                  // two Cyrillic names of six
      {"\xe6\x89\x93\xe5\x8d\xb0", "\xe5\x8d\xb0\xe5\x88\xb7", u"__"},  // two CJK names of two
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    ASSERT_TRUE(InstallPrinter(c.first, SampleModel().c_str(), nullptr, ModuleDir().c_str())) << GetLastError();
    ASSERT_TRUE(InstallPrinter(c.second, SampleModel().c_str(), nullptr, ModuleDir().c_str())) << GetLastError();
    EXPECT_EQ(ports + c.stem + u".prn", PortOf(c.first));
    const std::u16string second = PortOf(c.second);
    EXPECT_EQ(0, lstrcmpiW((ports + c.stem + u" (2).prn").c_str(), second.c_str())) << U8(second);
  }
  // A port given as another name's default file, spelt otherwise, is that file too.
  const std::string given = root_.Host("c/programdata/hlcs/ports/./NEXT.prn");
  ASSERT_TRUE(InstallPrinter("Given", SampleModel().c_str(), given.c_str(), ModuleDir().c_str())) << GetLastError();
  ASSERT_TRUE(InstallPrinter("Next", SampleModel().c_str(), nullptr, ModuleDir().c_str())) << GetLastError();
  EXPECT_EQ(ports + u"Next (2).prn", PortOf("Next"));
}

// A print server's printers print into this machine's files through its connections: a printer added later, here or
// on another server, never gets a port file one of them has.
TEST_F(InstallTest, APrinterAddedAfterAPrintServersPrinterGetsAPortFileOfItsOwn) {
  ASSERT_EQ(HlcsAddPrintServer("SRV"), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(HlcsAddPrintServer("SRV2"), DWORD(ERROR_SUCCESS));
  auto add = [&](const char* name, const char* server) {
    std::string detail;
    return install::InstallPrinter(name, SampleModel().c_str(), nullptr, ModuleDir().c_str(), &detail, server,
                                   install::ModulePlacement::kLink);
  };
  ASSERT_EQ(add("Office (A)", "SRV"), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(add("Office {A}", nullptr), DWORD(ERROR_SUCCESS));
  ASSERT_EQ(add("Office [A]", "SRV2"), DWORD(ERROR_SUCCESS));
  const std::u16string ports = u"C:\\ProgramData\\HLCS\\Ports\\";
  EXPECT_EQ(PortOf("\\\\SRV\\Office (A)"), ports + u"Office _A_.prn");
  EXPECT_EQ(PortOf("Office {A}"), ports + u"Office _A_ (2).prn");
  EXPECT_EQ(PortOf("\\\\SRV2\\Office [A]"), ports + u"Office _A_ (3).prn");
}

// A port given must be a file the machine may replace: in a folder that is there (none is made), and not among the
// files the machine runs on. Nothing is installed for a port refused.
TEST_F(InstallTest, APortGivenInAFolderThatIsNotThereOrAmongTheMachinesOwnFilesIsRefused) {
  const std::string driverFile = root_.Host("c/Windows/System32/spool/drivers/x64/3/hlcsui.dll");
  const std::string before = ReadHostFile(driverFile);
  ASSERT_FALSE(before.empty());
  std::filesystem::create_directory_symlink(root_.Host("c/Windows/System32"), root_.Host("c/linked"));
  struct Case {
    std::string port;
    std::string says;
  } cases[] = {
      {root_.Host("c/nowhere/job.prn"), "is in a folder that does not exist: C:\\nowhere"},
      {"/nowhere-" + std::to_string(getpid()) + "/job.prn", "is in a folder that does not exist: /nowhere-"},
      {"C:\\nowhere\\job.prn", "is in a folder that does not exist: C:\\nowhere"},
      {driverFile, "is in the machine's system folder C:\\Windows"},
      {"c:\\windows\\system32\\job.prn", "is in the machine's system folder C:\\Windows"},
      {root_.Host("c/linked/job.prn"), "is in the machine's system folder C:\\Windows"},  // a link to the folder
      {root_.Host("spooler/printers/office hlcs 1.prn"), "is among the machine's own files in "},
      {root_.Host("registry/job.prn"), "is among the machine's own files in "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    std::string detail;
    EXPECT_EQ(install::InstallPrinter(("P" + std::to_string(++n)).c_str(), SampleModel().c_str(), c.port.c_str(),
                                      ModuleDir().c_str(), &detail, nullptr, install::ModulePlacement::kLink),
              DWORD(ERROR_BAD_PATHNAME));
    EXPECT_NE(detail.find(c.says), std::string::npos) << detail;
  }
  EXPECT_FALSE(std::filesystem::exists(root_.Host("c/nowhere")));
  EXPECT_EQ(ReadHostFile(driverFile), before);
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<uint64_t> buf(needed / 8 + 1);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed, &count));
  EXPECT_EQ(count, 1u);
}

TEST_F(InstallTest, CopiesLeftByAKilledInstallAreClearedByTheNext) {
  std::string dir = root_.Host("c/Windows/System32/spool/drivers/x64/3/");
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  std::string stale = dir + ".copy." + std::to_string(gone);
  std::string running = dir + ".copy." + std::to_string(getppid());  // a process that still runs
  WriteHostFile(stale, "half a module");
  WriteHostFile(running, "being copied");
  ASSERT_TRUE(InstallPrinter("Office HLCS 2", SampleModel().c_str(), nullptr, ModuleDir().c_str())) << GetLastError();
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(running));
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_TRUE(e.path().filename().string().rfind(".copy.", 0) != 0 || e.path() == running) << e.path();
}

// An add that fails after it placed its files and registered its driver (here the folder of the default ports cannot
// be made: a file stands at its parent's place) leaves nothing of itself: its model file, the stand-in it brought and
// the driver it registered go, and the stand-in it replaced is the installed one again.
TEST_F(InstallTest, AnAddThatFailsLeavesNothingOfItself) {
  const std::string modules = root_.Host("modules-changed");
  std::filesystem::create_directories(modules);
  for (const auto& e : std::filesystem::directory_iterator(ModuleDir()))
    if (e.is_regular_file()) std::filesystem::create_hard_link(e.path(), modules + "/" + e.path().filename().string());
  std::filesystem::remove(modules + "/TV15C124.DLL");
  WriteHostFile(modules + "/TV15C124.DLL", "another stand-in");  // replaces the installed one
  WriteHostFile(modules + "/NEWSTAND.DLL", "a new stand-in");
  const std::string model = root_.Host("Other.dat");
  WriteHostFile(model, ReadHostFile(SampleModel()));
  std::filesystem::remove_all(root_.Host("c/ProgramData/HLCS"));
  WriteHostFile(root_.Host("c/ProgramData/HLCS"), "no folder");
  const std::string before = RootListing(root_.path());
  EXPECT_FALSE(InstallPrinter("Office HLCS 2", model.c_str(), nullptr, modules.c_str()));
  EXPECT_EQ(RootListing(root_.path()), before);
}

}  // namespace
}  // namespace hlcs::test
