// Searches with wildcards, full and temporary path names, and read-only file mappings.
#include <cstring>
#include <set>
#include <vector>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;
using hlcs::test::U8;
using hlcs::test::WriteHostFile;

// The names a search returns, in order; "<none:N>" when FindFirstFileW fails with N.
std::vector<std::string> Find(const char16_t* pattern) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern, &data);
  // The error number becomes part of the result, so a row can expect a failed search in the same
  // way as a list of names.
  if (h == INVALID_HANDLE_VALUE) return {"<none:" + std::to_string(GetLastError()) + ">"};
  std::vector<std::string> names;
  // FindFirstFileW has already filled in the first entry, so it is stored before FindNextFileW is
  // asked for another.
  do names.push_back(U8(data.cFileName));
  while (FindNextFileW(h, &data));
  // A search that stops for another reason would give a short list that looks complete; this tells
  // the two apart.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

using Names = std::vector<std::string>;

// Names are compared as ordered lists, so the order is checked too: the dot entries first, then
// the names sorted without regard to case, with Sub between readme and TV15a.rsr.
TEST_F(SysRootTest, FindMatchesWildcardsWithoutRegardToCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\P", nullptr));
  for (const char* n : {"TV15a.rsr", "tv15B.RSR", "TV15c.rsd", "readme", "x.ini"})
    WriteHostFile(root_.Host(std::string("c/P/") + n), "data");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\P\\Sub", nullptr));
  ASSERT_TRUE(SetFileAttributesW(u"C:\\P\\x.ini", FILE_ATTRIBUTE_HIDDEN));  // makes an attribute store

  // "*.*" also matches names without a dot, such as readme, while "*." matches just those. Error 2
  // means nothing matched in an existing folder, and error 3 that the folder itself is missing.
  // The attribute store made above must not turn up in a list.
  struct Case {
    const char16_t* pattern;
    Names names;
  } cases[] = {
      {u"C:\\P\\*", {".", "..", "readme", "Sub", "TV15a.rsr", "tv15B.RSR", "TV15c.rsd", "x.ini"}},
      {u"c:\\p\\*.*", {".", "..", "readme", "Sub", "TV15a.rsr", "tv15B.RSR", "TV15c.rsd", "x.ini"}},
      {u"C:\\P\\tv15*.rsr", {"TV15a.rsr", "tv15B.RSR"}},
      {u"C:\\P\\TV15?.RS?", {"TV15a.rsr", "tv15B.RSR", "TV15c.rsd"}},
      {u"C:\\P\\*.", {".", "..", "readme", "Sub"}},
      {u"C:\\P\\sub", {"Sub"}},  // a folder named without a wildcard
      {u"C:\\P\\*.xyz", {"<none:2>"}},
      {u"C:\\Missing\\*", {"<none:3>"}},
      {u"C:\\P\\", {"<none:2>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.pattern));
    EXPECT_EQ(Find(c.pattern), c.names);
  }
  // No "." or ".." in a drive root, and the data of a folder entry.
  std::vector<std::string> root = Find(u"C:\\*");
  EXPECT_EQ(std::set<std::string>(root.begin(), root.end()).count("."), 0u);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(u"C:\\P\\Sub", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW(u"C:\\P\\x.ini", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_HIDDEN);
  // The host file was written with the four bytes "data".
  EXPECT_EQ(data.nFileSizeLow, 4u);
  FindClose(h);
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// Calls with no buffer, with one a character short, and with the exact size. For "C:\x.ini", eight
// characters long, the first two return 9 (the null included) and the last returns 8 (without it).
TEST_F(SysRootTest, FullPathNameAndItsTwoCallSizePattern) {
  struct Case {
    const char16_t* in;
    const char* full;
    const char* filePart;  // nullptr: none
  } cases[] = {
      {u"C:\\Dir\\..\\x.ini", "C:\\x.ini", "x.ini"},
      {u"rel\\a.txt", "C:\\rel\\a.txt", "a.txt"},
      {u"c:/Folder/", "C:\\Folder\\", nullptr},
      {u"C:\\", "C:\\", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.in));
    DWORD need = GetFullPathNameW(c.in, 0, nullptr, nullptr);
    EXPECT_EQ(need, strlen(c.full) + 1);
    std::vector<WCHAR> buf(need);
    // Starts as a non-null value, so the rows without a file part prove that the call writes null
    // there.
    LPWSTR part = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(GetFullPathNameW(c.in, need - 1, buf.data(), &part), need);  // one short: the size again
    EXPECT_EQ(GetFullPathNameW(c.in, need, buf.data(), &part), need - 1);
    EXPECT_EQ(U8(buf.data()), c.full);
    if (c.filePart)
      EXPECT_EQ(U8(part), c.filePart);
    else
      EXPECT_EQ(part, nullptr);
  }
}

TEST_F(SysRootTest, TempPathAndTempFileNames) {
  // The user name set here becomes a folder in the temporary path.
  ASSERT_TRUE(HlcsSetMachineValue("user", "Ann"));
  DWORD need = GetTempPathW(0, nullptr);
  std::vector<WCHAR> path(need);
  ASSERT_EQ(GetTempPathW(need, path.data()), need - 1);
  EXPECT_EQ(U8(path.data()), "C:\\Users\\Ann\\AppData\\Local\\Temp\\");
  // The folder must exist already, as the file names below are created in it.
  EXPECT_EQ(GetFileAttributesW(path.data()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);

  WCHAR name[MAX_PATH];
  // Number 0 asks the call to pick a free number and create the file. Of the prefix "hlcsx" the
  // first three characters are used, hence "hlc" in the check below.
  UINT first = GetTempFileNameW(path.data(), u"hlcsx", 0, name);
  ASSERT_NE(first, 0u);
  std::string made = U8(name);
  EXPECT_EQ(made.rfind("C:\\Users\\Ann\\AppData\\Local\\Temp\\hlc", 0), 0u) << made;
  EXPECT_EQ(made.substr(made.size() - 4), ".TMP");
  EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // created
  WCHAR second[MAX_PATH];
  // The first file still exists, so the same request has to come up with another name.
  ASSERT_NE(GetTempFileNameW(path.data(), u"hlcsx", 0, second), 0u);
  EXPECT_NE(U8(second), made);
  // A given number only names the file: "pre" + hex + ".TMP", nothing created.
  EXPECT_EQ(GetTempFileNameW(u"C:\\Windows", u"ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(U8(name), "C:\\Windows\\ab1A2B.TMP");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
  // With number 0 a file has to be created, which a missing folder prevents; 0 is the failure
  // result.
  EXPECT_EQ(GetTempFileNameW(u"C:\\NoSuchDir", u"ab", 0, name), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST_F(SysRootTest, ReadOnlyMappingOutlivesItsHandles) {
  // Longer than 65536 bytes, the step in which view offsets are allowed, so a second view can
  // start inside the file. The 'Z' marks the first byte of that view.
  std::string content(70000, 'a');
  content[65536] = 'Z';
  WriteHostFile(root_.Host("c/m.bin"), content);
  WriteHostFile(root_.Host("c/empty.bin"), "");
  HANDLE f = CreateFileW(u"C:\\m.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  // A maximum size of 0 takes the size of the file, here 70000 bytes.
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  auto* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Length 0 maps from the offset to the end, here the last 4464 bytes.
  auto* tail = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(tail, nullptr);
  // 100 is no multiple of 65536, so no view can start there.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MAPPED_ALIGNMENT);
  // The mapping was made read-only, so it cannot give a writable view.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  // Both handles go while the views stay in use; each view must keep the mapped content alive
  // until it is unmapped.
  CloseHandle(m);
  CloseHandle(f);
  EXPECT_EQ(std::string(view, content.size()), content);  // still readable
  EXPECT_EQ(tail[0], 'Z');
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(tail));
  // The address is no longer the start of a view after the first unmap.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_ADDRESS);

  // An empty file cannot be mapped; nor can a handle without read access, nor a size past the end.
  f = CreateFileW(u"C:\\empty.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_INVALID);
  CloseHandle(f);
  f = CreateFileW(u"C:\\m.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(f);
  f = CreateFileW(u"C:\\m.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // 80000 is more than the file's 70000 bytes, and a read-only mapping cannot extend the file to
  // fit.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 80000, nullptr), nullptr);
  CloseHandle(f);
}

}  // namespace
