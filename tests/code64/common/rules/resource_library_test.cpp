// The session's resource library as a printer's session loads it: read as data from the driver directory, and
// none at all when the model's name reaches outside that directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/model_cache.h"
#include "record/session.h"
#include "root_listing.h"
#include "rules/resource_library.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

constexpr char kDriverHost[] = "c/Windows/System32/spool/drivers/x64/3/";
constexpr char kSampleName[] = "\"HLCSRSXX.DLL\"";

class ResourceLibrary : public SysRootTest {
 protected:
  // Each test's model is read anew: the process keeps the images of the models it read.
  void SetUp() override { FreeModelImageCache(); }
  void TearDown() override {
    if (s_) DestroySettingsSession(s_, CloseMode::Free);
    if (printer_) ClosePrinter(printer_);
    FreeModelImageCache();
  }
  // Installs a printer of the sample model with the model's resource-library name replaced, and opens a session
  // for it as the spooler's callers do.
  void Open(const std::string& libraryName) {
    std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
    const size_t at = model.find(kSampleName);
    ASSERT_NE(at, std::string::npos);
    model.replace(at, sizeof kSampleName - 1, "\"" + libraryName + "\"");
    const std::string file = root_.Host("model.dat");
    WriteHostFile(file, model);
    ASSERT_TRUE(InstallPrinter("Office", file.c_str(), nullptr, ModuleDir().c_str()));
    std::u16string name = u"Office";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    s_ = CreateSettingsSession(printer_, printer_, 0, 1, kKindConstraint, 0, nullptr, nullptr);
    ASSERT_NE(s_, nullptr);
  }

  HANDLE printer_ = nullptr;
  SettingsSession* s_ = nullptr;
};

TEST_F(ResourceLibrary, TheModelsLibraryIsReadAsData) {
  Open("HLCSRSXX.DLL");
  HMODULE m = LoadResourceDll(s_);
  ASSERT_NE(m, nullptr);
  char16_t text[64] = {};
  EXPECT_GT(LoadStringW(m, 29, text, 64), 0);
  // Its code is not mapped: the library's own entry point is not found in it.
  EXPECT_EQ(GetProcAddress(m, "DllMain"), nullptr);
}

TEST_F(ResourceLibrary, ANameReachingOutsideTheDriverDirectoryLoadsNoLibrary) {
  // A library of resources placed where every user may write, and a model that names it.
  const std::string planted = root_.Host("c/Users/Public/EVILRSus.DLL");
  std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
  Open("..\\..\\..\\..\\..\\..\\Users\\Public\\EVILRSXX.DLL");
  std::filesystem::copy_file(root_.Host(std::string(kDriverHost) + "HLCSRSus.DLL"), planted);
  const std::string before = RootListing(root_.path());
  EXPECT_EQ(std::u16string(GetResourceDllPath(s_)), u"");
  EXPECT_EQ(LoadResourceDll(s_), nullptr);
  EXPECT_EQ(RootListing(root_.path()), before);
}

}  // namespace
}  // namespace hlcs::test
