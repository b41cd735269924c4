// The host test of the sheets: a process is the shell only when its module is the Windows folder's explorer.exe.
#include <gtest/gtest.h>

#include <string>

#include "base/wide_text.h"
#include "setup/driver_paths.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

using DriverPaths = SysRootTest;

TEST_F(DriverPaths, OnlyTheWindowsFoldersExplorerIsTheShell) {
  char16_t windows[core::kPathChars] = {};
  const UINT n = GetWindowsDirectoryW(reinterpret_cast<LPWSTR>(windows), core::kPathChars);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, core::kPathChars);
  const std::u16string folder = windows;
  std::u16string upper = folder;
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  struct Case {
    std::u16string path;
    bool shell;
  } cases[] = {
      {folder + u"\\explorer.exe", true},
      {upper + u"\\EXPLORER.EXE", true},  // case is ignored
      {u"C:\\Tools\\explorer.exe", false},
      {folder + u"\\System32\\explorer.exe", false},
      {u"explorer.exe", false},
      {folder + u"\\explorer.exe.bak", false},
      {folder + u"\\myexplorer.exe", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::IsShellModulePath(c.path.c_str()), c.shell) << U8(c.path);
  EXPECT_FALSE(ui::IsShellModulePath(nullptr));
  EXPECT_FALSE(ui::IsRunningInExplorer()) << "the test program is not the shell";
}

}  // namespace
}  // namespace hlcs::test
