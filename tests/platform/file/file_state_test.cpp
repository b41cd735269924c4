// The one-look file state: identity, size and times of files and folders, the errors of a missing path, and the
// settled mark that lets a caller keep what it read.
#include "hlcs/file_state.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;
using hlcs::test::WriteHostFile;

bool Same(const HLCS_FILE_STATE& a, const HLCS_FILE_STATE& b) {
  return a.device == b.device && a.index == b.index && a.size == b.size && a.writeTimeNs == b.writeTimeNs &&
         a.changeTimeNs == b.changeTimeNs && a.kind == b.kind;
}

TEST_F(SysRootTest, FileStateTellsVersionsApart) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\S", nullptr));
  WriteHostFile(root_.Host("c/S/Data.ini"), "12345");
  // The write time made a whole number of FILETIME ticks, so that putting it back below gives it exactly.
  FILETIME written{};
  HANDLE h = CreateFileW(u"C:\\S\\Data.ini", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
  HLCS_FILE_STATE file{}, folder{}, other{};
  ASSERT_TRUE(HlcsGetFileState(u"C:\\S\\Data.ini", &file));
  EXPECT_EQ(file.kind, DWORD{HLCS_FILE_KIND_FILE});
  EXPECT_EQ(file.size, 5u);
  // Another spelling of the same path names the same file.
  ASSERT_TRUE(HlcsGetFileState(u"c:\\s\\DATA.INI", &other));
  EXPECT_TRUE(Same(file, other));
  ASSERT_TRUE(HlcsGetFileState(u"C:\\S", &folder));
  EXPECT_EQ(folder.kind, DWORD{HLCS_FILE_KIND_FOLDER});
  // Settled once its times lie far enough back.
  bool settled = false;
  for (int waited = 0; waited < 5000 && !settled; waited += 10) {
    Sleep(10);
    settled = HlcsGetFileState(u"C:\\S\\Data.ini", &other) && other.settled;
  }
  EXPECT_TRUE(settled);
  // Same bytes, same size and write time put back: the change time still tells the versions apart.
  h = CreateFileW(u"C:\\S\\Data.ini", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "54321", 5, &n, nullptr));
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
  ASSERT_TRUE(HlcsGetFileState(u"C:\\S\\Data.ini", &other));
  EXPECT_EQ(other.writeTimeNs, file.writeTimeNs);
  EXPECT_EQ(other.size, file.size);
  EXPECT_NE(other.changeTimeNs, file.changeTimeNs);
  // A missing file or folder fails as an open does.
  struct Case {
    const char16_t* path;
    DWORD error;
  } const missing[] = {{u"C:\\S\\none.ini", ERROR_FILE_NOT_FOUND}, {u"C:\\None\\x.ini", ERROR_PATH_NOT_FOUND}};
  for (const Case& c : missing) {
    SetLastError(0);
    EXPECT_FALSE(HlcsGetFileState(c.path, &other));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(HlcsGetFileState(u"C:\\S\\Data.ini", nullptr));
}

}  // namespace
