// The model database: single models and lists registered, blanks skipped, an up-to-date list left alone; the
// expand programs run hidden from the driver directory in their folders and are waited for.
#include <fstream>
#include <string>

#include "hlcs/process_test.h"
#include "setup/driver_paths.h"
#include "setup/model_database.h"
#include "setup_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "win/process.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// The tests work over three INI files. The model INI names the models and their ResDll, the
// installer INI holds each model's program and version, and the database in the system directory
// receives the result in a section named after the model. A test edits the first two, calls the
// code under test and reads the third back.
class ModelDatabase : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    model_ = GetModelIniPathEx(s_, nullptr);
    installer_ = GetDriverInstallerIniPath(s_);
    driver_ = GetDriverName(s_);
    char16_t system[260] = {};
    GetSystemDirectoryW(system, 260);
    system_ = system;
    database_ = system_ + u"\\taldb.ini";
    // Ends in a backslash, unlike system_, so file names are appended to it directly.
    driverDir_ = GetDriverDirOfInfo(s_, nullptr);
    // Comes last so that process starts recorded during the base set-up don't enter the count a
    // test checks.
    HlcsClearProcessStarts();
  }
  // The fallback text tells a missing key from one that is present but empty.
  static std::u16string Get(const std::u16string& ini, const std::u16string& section, const char16_t* key) {
    char16_t text[260] = {};
    IniGetString(section.c_str(), key, u"<none>", text, 260, ini.c_str());
    return text;
  }
  // Passing null as the value takes the key away, which is how the tests drop a model list.
  static void Put(const std::u16string& ini, const std::u16string& section, const char16_t* key, const char16_t* value) {
    IniWriteString(section.c_str(), key, value, ini.c_str());
  }
  // The installer INI's keys carry the suffix 32; registration writes the same values to the
  // database as LoadDll and Version.
  void Installer(const char16_t* model, const char16_t* dll, const char16_t* version) {
    Put(installer_, model, u"LoadDll32", dll);
    Put(installer_, model, u"Version32", version);
  }
  // Counts the writes of the database by watching its write time move.
  FILETIME WriteTime() {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(database_.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
  }
  std::u16string model_, installer_, driver_, system_, database_, driverDir_;
};

TEST_F(ModelDatabase, ASingleModelIsRegisteredUnderItsNameWithoutBlanks) {
  // The list has to go first: while Models1 exists the list is used and the single name under
  // Models is ignored.
  Put(model_, driver_, u"Models1", nullptr);  // the sample's list
  Put(model_, u"Models", driver_.c_str(), u"  Office 5000");
  Installer(u"Office 5000", u"hlcsapp.dll", u"1.20");
  ASSERT_EQ(RegisterModelDb(s_), 1);
  EXPECT_EQ(Get(database_, u"Office 5000", u"LoadDll"), u"hlcsapp.dll");
  EXPECT_EQ(Get(database_, u"Office 5000", u"ResDll"), u"lumdat64.dll");
  EXPECT_EQ(Get(database_, u"Office 5000", u"Version"), u"1.20");
  // A changed version is registered again; a database in step stays as it is.
  Installer(u"Office 5000", u"hlcsapp.dll", u"1.30");
  EXPECT_EQ(UpdateModelDatabaseIni(s_), 1);
  EXPECT_EQ(Get(database_, u"Office 5000", u"Version"), u"1.30");
  Put(database_, u"Office 5000", u"Version", u"1.30 ");  // differs: back to what the installer says
  UpdateModelDatabaseIni(s_);
  EXPECT_EQ(Get(database_, u"Office 5000", u"Version"), u"1.30");
  char16_t dll[64], res[64], version[64];
  // Buffer sizes are passed in characters, not bytes: 64 for an array of 64 char16_t.
  ASSERT_EQ(ReadModelDbEntry(dll, 64, res, 64, version, 64, database_.c_str(), s_), 1);
  EXPECT_EQ(std::u16string(res), u"lumdat64.dll");
  ASSERT_EQ(ReadInstallerModelEntry(dll, 64, version, 64, s_), 1);
  EXPECT_EQ(std::u16string(dll), u"hlcsapp.dll");
}

TEST_F(ModelDatabase, TheInstalledDriverFilesRegisterTheirModel) {
  // As printer add installs them: the model INI's list and library, the installer INI's program and version.
  ASSERT_EQ(Get(model_, driver_, u"Models1"), u"HLCS Office C170");
  ASSERT_EQ(RegisterModelDb(s_), 1);
  EXPECT_EQ(Get(database_, u"HLCS Office C170", u"LoadDll"), u"hlcsexc.dll");
  EXPECT_EQ(Get(database_, u"HLCS Office C170", u"ResDll"), u"lumdat64.dll");
  EXPECT_EQ(Get(database_, u"HLCS Office C170", u"Version"), u"9.00");
  char16_t loadDll[64] = {}, version[16] = {};
  EXPECT_EQ(ReadInstallerModelEntry(loadDll, 64, version, 16, s_), 0);  // no single model
}

TEST_F(ModelDatabase, AListTakesEachModelsOwnDeviceLibraryAndIsRegisteredOnce) {
  // A decoy: with a list present this name must get no section in the database, which is checked
  // below.
  Put(model_, u"Models", driver_.c_str(), u"Ignored");
  Put(model_, driver_, u"Models1", u"Office A");
  // The leading blank must be dropped from list entries too, or the section would not be found as
  // Office B.
  Put(model_, driver_, u"Models2", u" Office B");
  Put(model_, u"Office A", u"ResDll", u"resa.dll");
  Put(model_, u"Office B", u"ResDll", u"resb.dll");
  Installer(u"Office A", u"a.dll", u"2");
  Installer(u"Office B", u"b.dll", u"3");
  ASSERT_EQ(RegisterModelDb(s_), 1);
  EXPECT_EQ(Get(database_, u"Office A", u"ResDll"), u"resa.dll");
  EXPECT_EQ(Get(database_, u"Office B", u"ResDll"), u"resb.dll");
  EXPECT_EQ(Get(database_, u"Office B", u"Version"), u"3");
  EXPECT_EQ(Get(database_, u"Ignored", u"ResDll"), u"<none>");
  // In step: a check writes nothing.
  const FILETIME before = WriteTime();
  // Lets the clock move on, so a rewrite would show as a later time. Without the pause, a write
  // within the same clock tick could leave both times equal and go unnoticed.
  Sleep(20);
  ASSERT_EQ(CheckAllModelsDb(s_), 1);
  const FILETIME after = WriteTime();
  EXPECT_EQ(CompareFileTime(&before, &after), 0);
  // The first model out of step: registration brings both back.
  Put(database_, u"Office A", u"LoadDll", u"old.dll");
  Put(database_, u"Office B", u"Version", u"0");
  ASSERT_EQ(CheckAllModelsDb(s_), 1);
  EXPECT_EQ(Get(database_, u"Office A", u"LoadDll"), u"a.dll");
  EXPECT_EQ(Get(database_, u"Office B", u"Version"), u"3");
  // No list: the single-model path.
  Put(model_, driver_, u"Models1", nullptr);
  // 1 covers both a list in step and a list just repaired; 0 reports that there was no list to
  // check.
  EXPECT_EQ(CheckAllModelsDb(s_), 0);
}

TEST_F(ModelDatabase, ExpandProgramsRunHiddenInTheirFoldersAndAreWaitedFor) {
  // Checked first so that a missing helper program shows here and not as a missing output file
  // further down.
  ASSERT_TRUE(std::ifstream(ModuleDir() + "/hlcsexp.exe").good());
  {
    HANDLE h = CreateFileW((driverDir_ + u"hlcsexp.pak").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const char body[] = "unpacked.txt\nhello";
    DWORD n = 0;
    // The first line names the file to unpack and the rest is its content. The terminating zero is
    // left out, 18 bytes in all, because the unpacked text is compared by its exact length with
    // hello.
    WriteFile(h, body, sizeof body - 1, &n, nullptr);
    // The file was opened without sharing, so it must be closed before the expand programs can
    // read it.
    CloseHandle(h);
  }
  Put(model_, u"Expand File", u"SystemDirfiles", u"2");
  Put(model_, u"Expand File", u"SystemDir1", u"hlcsexp.exe");
  Put(model_, u"Expand File", u"SystemDir2", u"");
  Put(model_, u"Expand File", u"DriverDirfiles", u"2");
  Put(model_, u"Expand File", u"DriverDir1", u"hlcsexp.exe");
  Put(model_, u"Expand File", u"DriverDir2", u"..\\System32\\hlcsexp.exe");  // not from the driver directory
  ExpandInstallFiles(s_);
  // Four entries are listed but two start: SystemDir2 is empty and DriverDir2 points outside the
  // driver directory.
  ASSERT_EQ(HlcsGetProcessStartCount(), 2u);
  HLCS_PROCESS_START start{};
  ASSERT_TRUE(HlcsGetProcessStart(0, &start));
  EXPECT_EQ(std::u16string(start.program), driverDir_ + u"hlcsexp.exe");
  // The entry's key picks only the working folder; the program itself still comes from the driver
  // directory.
  EXPECT_EQ(std::u16string(start.currentDirectory), system_);
  EXPECT_EQ(start.showWindow, SW_HIDE);
  EXPECT_TRUE(start.started);
  // Waited for: the programs' files are there when the call returns.
  for (const std::u16string& folder : {system_ + u"\\", driverDir_}) {
    HANDLE h = CreateFileW((folder + u"unpacked.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char text[16] = {};
    DWORD n = 0;
    ReadFile(h, text, sizeof text, &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::string(text, n), "hello");
    h = CreateFileW((folder + u"hlcsexp.log").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char log[512] = {};
    // One byte is held back so the zeroed buffer stays terminated, since the log is searched as a
    // C string.
    ReadFile(h, log, sizeof log - 1, &n, nullptr);
    CloseHandle(h);
    EXPECT_NE(std::string(log).find(" 0\n"), std::string::npos) << log;  // hidden
  }
}

TEST(Processes, ExitCodesWaitsAndMissingPrograms) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to its command line, so this has to be a writable array and not a
  // literal.
  char16_t line[] = u"x";
  SetLastError(0);
  EXPECT_FALSE(CreateProcessW(u"C:\\missing.exe", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HlcsRecordProcessStartsOnly(TRUE);
  // Drops the failed start above, so the count of 1 belongs to the next call alone: a start that
  // returns FALSE is still recorded.
  HlcsClearProcessStarts();
  EXPECT_FALSE(CreateProcessW(u"C:\\missing.exe", line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // Switched back before the test ends, since other tests need their programs really to run.
  HlcsRecordProcessStartsOnly(FALSE);
  EXPECT_EQ(HlcsGetProcessStartCount(), 1u);
}

}  // namespace
}  // namespace hlcs::test
