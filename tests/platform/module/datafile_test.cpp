// Modules loaded as data files: resources read from the file, no DllMain, no code.
#include "module_fixture.h"

namespace hlcs::test {
namespace {

class DataFileTest : public ModuleTest {};

TEST_F(DataFileTest, ResourcesAreReadWithoutRunningTheModule) {
  const std::u16string path = Install("testmod.dll");
  HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  WCHAR text[16];
  ASSERT_EQ(LoadStringW(data, 1, text, 16), 5);
  EXPECT_EQ(std::u16string(text), u"Hello");
  EXPECT_EQ(GetProcAddress(data, "TestmodAnswer"), nullptr);  // no code to call
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // A second load is its own handle; the module proper loads apart and runs its DllMain.
  HMODULE again = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, data);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_FALSE(FreeLibrary(data));  // gone with its last free
  HMODULE code = LoadLibraryW(path.c_str());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(Log(), std::vector<std::string>{"attach"});
  FreeLibrary(code);
}

TEST_F(DataFileTest, FilesThatAreNotModulesOrHaveNoTableAreRefused) {
  const std::u16string plain = Install("plainmod.dll");  // a module without resources
  EXPECT_EQ(LoadLibraryExW(plain.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.dll", ""},
      {"text.dll", "not a module at all"},
      {"cut.dll", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(40, '\xff')},  // header cut short
  };
  for (const auto& c : cases) {
    const std::u16string win = std::u16string(kDriverDir) + u"\\" + W(c.name);
    WriteHostFile(HostOf(win), c.bytes);
    EXPECT_EQ(LoadLibraryExW(win.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr) << c.name;
  }
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace hlcs::test
