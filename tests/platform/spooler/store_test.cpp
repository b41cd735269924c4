// The spooler's store: damaged files are reported and left as they are.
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
