// Files and folders: open dispositions and share modes, I/O, times, attributes, copy/move/delete, folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::ReadHostFile;
using hlcs::test::RunInChild;
using hlcs::test::SysRootTest;
using hlcs::test::W;

// Drives the Win32 file calls on paths such as C:\d.txt and checks both the result and the last
// error each call leaves. Open, Put and Get are the shared helpers: Put lays down content, Open
// makes the call under test, and Get reads back what is left. The drive lives in a host folder
// reached through root_.Host, so some tests look at it or change it from the host side, as another
// program would. Tests of shared state repeat a call in a child process. Handles must be closed
// before Put, Get or a delete touches the same file, because an open handle's share mode can
// refuse them.
class FileTest : public SysRootTest {
 protected:
  // The caller owns the returned handle. Its access and share mode count against later opens until
  // it is closed, so an unclosed one makes a later step fail with a sharing violation. The flags
  // argument carries both FILE_FLAG_ and FILE_ATTRIBUTE_ bits.
  static HANDLE Open(const char16_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
  }
  // Replaces the whole file. It shares nothing, so it fails while another handle is reading or
  // writing the file, and it passes no attributes, so it cannot overwrite a hidden or read-only
  // file. An ASSERT in here returns from Put, not from the calling test.
  static void Put(const char16_t* name, const std::string& bytes) {
    HANDLE h = Open(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    CloseHandle(h);
  }
  // Gives "<missing>" for every failed open, a sharing violation included, not just for an absent
  // file. It shares reading but not writing, so a writer still open makes the file look missing.
  // One read of 4096 bytes is made; longer content would be cut.
  static std::string Get(const char16_t* name) {
    HANDLE h = Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[4096];
    DWORD n = 0;
    ReadFile(h, buf, sizeof buf, &n, nullptr);
    CloseHandle(h);
    return std::string(buf, n);
  }
};

TEST_F(FileTest, DispositionsGiveWindowsResultsAndLastErrors) {
  struct Case {
    const char* what;
    bool exists;
    DWORD disposition;
    // Success and error are separate columns because an open can succeed and still report
    // ERROR_ALREADY_EXISTS, as CREATE_ALWAYS and OPEN_ALWAYS do when the file was there.
    bool succeeds;
    DWORD error;
    const char* content;  // afterwards
  } cases[] = {
      {"create new, absent", false, CREATE_NEW, true, 0, ""},
      {"create new, present", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"create always, absent", false, CREATE_ALWAYS, true, 0, ""},
      {"create always, present", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"open existing, absent", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {"open existing, present", true, OPEN_EXISTING, true, 0, "old"},
      {"open always, absent", false, OPEN_ALWAYS, true, 0, ""},
      {"open always, present", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate, absent", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {"truncate, present", true, TRUNCATE_EXISTING, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is ignored: in the first row, or after a row that made no file, there may be
    // nothing to delete.
    DeleteFileW(u"C:\\d.txt");
    if (c.exists) Put(u"C:\\d.txt", "old");
    // A planted value shows whether the open sets the last error itself. A successful "create new,
    // absent" must turn 12345 into 0, not leave it alone.
    SetLastError(12345);
    HANDLE h = Open(u"C:\\d.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds);
    EXPECT_EQ(GetLastError(), c.error);
    // Must come before Get: this handle shares nothing, so Get would answer "<missing>" while it
    // is open.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(Get(u"C:\\d.txt"), c.content);
  }
  // A missing folder on the way, and a bad disposition.
  EXPECT_EQ(Open(u"C:\\nowhere\\d.txt", GENERIC_READ, 0, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
  // OPEN_ALWAYS may make the file but not the folders above it, so the missing folder is what gets
  // reported.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // Dispositions run from 1 (CREATE_NEW) to 5 (TRUNCATE_EXISTING), so 9 is none of them. The last
  // row left d.txt in place, so the failure cannot come from a missing file.
  EXPECT_EQ(Open(u"C:\\d.txt", GENERIC_READ, 0, 9), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A folder opens only with backup semantics.
  EXPECT_EQ(Open(u"C:\\Windows", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Access 0 asks for neither reading nor writing, which is enough to hold a handle to a folder.
  HANDLE dir = Open(u"C:\\Windows", 0, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_NE(dir, INVALID_HANDLE_VALUE);
  CloseHandle(dir);
}

// One handle is used throughout, so each step depends on where the one before left the file
// pointer.
TEST_F(FileTest, ReadWriteSeekSizeAndTruncate) {
  HANDLE h = Open(u"C:\\io.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Ten bytes less four puts the pointer at 6, and the read that follows gets the four bytes left
  // although 16 are asked for.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "6789");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // end of file: success, nothing read
  EXPECT_EQ(n, 0u);
  // The pointer stands at 10 after the reads, so moving back 20 would land at -10. The move is
  // refused with an error of its own, which tells it from other failures that return
  // INVALID_SET_FILE_POINTER.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  LARGE_INTEGER to, at;
  to.QuadPart = 3;
  ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
  EXPECT_EQ(at.QuadPart, 3);
  // Cuts the file at the current pointer, so the seek to 3 just before decides the new size: ten
  // bytes become three.
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts at 7 so that the check for 0 proves GetFileSize wrote the high half.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 3u);
  EXPECT_EQ(high, 0u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 3);
  EXPECT_TRUE(FlushFileBuffers(h));
  ASSERT_TRUE(CloseHandle(h));
  // Nothing is opened between the two closes, so the handle value cannot have been given out again
  // and must be refused as invalid.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  // A read-only handle cannot write, nor a write-only one read.
  h = Open(u"C:\\io.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // The handle is valid and the file exists, so the error must speak of access and not of the
  // handle.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = Open(u"C:\\io.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// Each row holds a first open and tries a second one twice, in this process and then in a child.
// Both must give the same answer, so the record of open files has to be visible across processes.
TEST_F(FileTest, ShareModesHoldWithinAndAcrossProcesses) {
  Put(u"C:\\s.txt", "x");
  struct Case {
    // Two opens fit when each one's share mode allows the other's access. In the fifth row the
    // first writes and shares reading, the second reads and shares writing, so both stand. The
    // fourth row differs in the first share mode being 0, and the second open fails.
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},  // first denies write
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0, false},                  // second denies the reader
      {GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, 0, 0, FILE_SHARE_READ, true},  // attributes only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
    HANDLE first = Open(u"C:\\s.txt", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // The other spelling names the same file, so a conflict has to be found by file and not by the
    // text of the name.
    HANDLE second = Open(u"C:\\S.TXT", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second);
    if (second == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    else
      CloseHandle(second);
    // The second handle is closed by now, so the child competes with the first alone. It answers
    // through its exit code: 1 opened, 2 sharing violation, 3 another error. A refusal for the
    // wrong reason therefore fails the check below.
    int child = RunInChild([&] {
      HANDLE h = Open(u"C:\\s.txt", c.access2, c.share2, OPEN_EXISTING);
      if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 2 : 3;
      CloseHandle(h);
      return 1;
    });
    EXPECT_EQ(child, c.second ? 1 : 2);
    // Needed before the next row: a first open with share mode 0 would refuse the next row's
    // opens.
    CloseHandle(first);
  }
  // A delete is refused while the file is open without delete sharing; closing frees the file.
  HANDLE h = Open(u"C:\\s.txt", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_FALSE(DeleteFileW(u"C:\\s.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  // Share mode 0 succeeds here once no conflicting handle is left in either process. The child
  // ends without closing x, so the delete below also shows that a process's claims end with it.
  EXPECT_EQ(RunInChild([] {
              HANDLE x = Open(u"C:\\s.txt", GENERIC_READ, 0, OPEN_EXISTING);
              return x == INVALID_HANDLE_VALUE ? 2 : 1;
            }),
            1);
  EXPECT_TRUE(DeleteFileW(u"C:\\s.txt"));
}

// With several handles held, a new open must fit every one of them, not just the first or the
// latest. The reader and writer pair is tried in both orders to show that the order of opening
// does not matter.
TEST_F(FileTest, ShareModesAmongSeveralOpensOfOneFile) {
  Put(u"C:\\m.txt", "x");
  constexpr DWORD kR = GENERIC_READ, kW = GENERIC_WRITE;
  constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  struct Mode {
    DWORD access, share;
  };
  struct Case {
    const char* what;
    // Opened in this order and kept open together while the next mode is tried.
    std::vector<Mode> held;
    Mode next;
    bool opens;
  } cases[] = {
      {"one mode denying itself", {{kR, 0}}, {kR, 0}, false},
      {"writers sharing only write", {{kW, FILE_SHARE_WRITE}}, {kW, FILE_SHARE_WRITE}, true},
      {"two readers denying write, then a writer", {{kR, FILE_SHARE_READ}, {kR, FILE_SHARE_READ}}, {kW, kShareRW}, false},
      {"a reader and a writer, then a reader denying write", {{kR, kShareRW}, {kW, kShareRW}}, {kR, FILE_SHARE_READ}, false},
      {"a writer and a reader, then a reader denying write", {{kW, kShareRW}, {kR, kShareRW}}, {kR, FILE_SHARE_READ}, false},
      {"a reader and a writer, then one sharing both", {{kR, kShareRW}, {kW, kShareRW}}, {kR | kW, kShareRW}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<HANDLE> held;
    for (const auto& m : c.held) {
      held.push_back(Open(u"C:\\m.txt", m.access, m.share, OPEN_EXISTING));
      ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    }
    // The same attempt serves this process and the child. It closes its handle on success, so the
    // child meets the held handles and not a leftover of the first attempt. The codes are 1
    // opened, 2 sharing violation, 3 another error.
    auto tryNext = [&c] {
      HANDLE h = Open(u"C:\\m.txt", c.next.access, c.next.share, OPEN_EXISTING);
      if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 2 : 3;
      CloseHandle(h);
      return 1;
    };
    EXPECT_EQ(tryNext(), c.opens ? 1 : 2);
    EXPECT_EQ(RunInChild(tryNext), c.opens ? 1 : 2);
    // Releases the row's handles, since a held mode such as a reader sharing nothing would break
    // the first open of the next row.
    for (HANDLE h : held) CloseHandle(h);
  }
  // Opens that all share delete do not hold a delete back.
  HANDLE h = Open(u"C:\\m.txt", kR, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The handle is still open here, and FILE_SHARE_DELETE in its mode is what lets the delete
  // through.
  EXPECT_TRUE(DeleteFileW(u"C:\\m.txt"));
  CloseHandle(h);
}

TEST_F(FileTest, TheAttributeStoreIsNoWindowsFile) {
  Put(u"C:\\h.txt", "x");
  // Hidden is recorded in the folder's store, so the opens below meet a store that has been
  // written to.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\h.txt", FILE_ATTRIBUTE_HIDDEN));
  for (const char16_t* name : {u"C:\\.hlcs-attrs", u"C:\\.HLCS-ATTRS"}) {
    EXPECT_EQ(Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    // Refused as access denied and not as missing, in either spelling, so a program cannot reach
    // the store by changing case.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
}

TEST_F(FileTest, TimesRoundTripInHundredNanosecondTicks) {
  Put(u"C:\\t.txt", "x");
  HANDLE h = Open(u"C:\\t.txt", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  // The 64-bit tick count is odd, so it is no whole number of microseconds, which are ten ticks
  // each. Storage that rounded to microseconds would change it and fail the checks below.
  FILETIME set{0x12345671u, 0x01D9ABCDu}, got{}, older = set;
  older.dwLowDateTime -= 1;
  // A null pointer leaves that time alone; creation and access time are passed as null, so the
  // last write time is the one set.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(got.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, set.dwHighDateTime);
  // The two differ by a single tick in the low half, the smallest difference the comparison can
  // meet.
  EXPECT_EQ(CompareFileTime(&older, &got), -1);
  EXPECT_EQ(CompareFileTime(&got, &older), 1);
  EXPECT_EQ(CompareFileTime(&got, &set), 0);
  CloseHandle(h);
  // Attribute-only handles read times but cannot set them; GetFileAttributesExW agrees.
  h = Open(u"C:\\t.txt", 0, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  // Tries to set the time one tick earlier. Had it taken effect, the comparison through
  // GetFileAttributesExW below would no longer find the original time.
  EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &older));
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\t.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &set), 0);
  EXPECT_EQ(data.nFileSizeLow, 1u);
}

TEST_F(FileTest, ReadOnlyAndHiddenPersistAndAreEnforced) {
  Put(u"C:\\ro.txt", "keep");
  // A newly written file carries the archive attribute without being asked for it.
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // Asked from another process and in another case: the attributes must be kept outside this
  // process's memory and found by a name without regard to case.
  EXPECT_EQ(RunInChild([] {
              return GetFileAttributesW(u"C:\\RO.TXT") == (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN) ? 1 : 2;
            }),
            1);
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Hidden is passed along so that CREATE_ALWAYS is not refused for lacking it. That leaves
  // read-only as the reason in all three cases.
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
    EXPECT_EQ(Open(u"C:\\ro.txt", GENERIC_WRITE, 0, disposition, FILE_ATTRIBUTE_HIDDEN), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  // The refused CREATE_ALWAYS must fail before it truncates, or "keep" would be gone.
  EXPECT_EQ(Get(u"C:\\ro.txt"), "keep");
  // Drops read-only and keeps hidden, so the next refusal comes from the hidden attribute alone.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_HIDDEN));
  // Overwriting a hidden file needs the hidden attribute asked for.
  EXPECT_EQ(Open(u"C:\\ro.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  // Once set explicitly, the attributes read as normal; the archive bit the new file began with
  // does not come back.
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), (DWORD)FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
  // Attributes of a missing file and of a folder.
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  // The folder is missing here, not just the file, and the error tells the two apart.
  EXPECT_EQ(GetFileAttributesW(u"C:\\no\\ro.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(u"c:\\windows"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileTest, CopyCarriesContentAttributesAndTimes) {
  Put(u"C:\\src.txt", "payload");
  HANDLE h = Open(u"C:\\src.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  FILETIME when{0x11111111u, 0x01D00000u};
  // The time is set before the file turns read-only, because a read-only file refuses the write
  // open this needs.
  SetFileTime(h, nullptr, nullptr, &when);
  CloseHandle(h);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\src.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\Windows\\dst.txt", TRUE));
  EXPECT_EQ(Get(u"C:\\Windows\\dst.txt"), "payload");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\dst.txt"), (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Windows\\dst.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &when), 0);
  // bFailIfExists, a read-only or hidden target, a missing source, a copy onto itself.
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\Windows\\dst.txt", TRUE));
  // The target is also read-only and hidden, yet with bFailIfExists set the existing file is what
  // gets reported. The same copy without the flag gets as far as the attributes and is denied.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\Windows\\dst.txt", FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // Clears both attributes so that Put can overwrite the copy with different content.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Windows\\dst.txt", FILE_ATTRIBUTE_NORMAL));
  Put(u"C:\\Windows\\dst.txt", "old");
  // The source now has the archive attribute and the target was last set to normal, so the check
  // after the copy shows that the source's attributes replace those of an existing target.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\src.txt", FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\Windows\\dst.txt", FALSE));
  EXPECT_EQ(Get(u"C:\\Windows\\dst.txt"), "payload");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Windows\\dst.txt"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(CopyFileW(u"C:\\none.txt", u"C:\\x.txt", FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // Both names mean one file. Opening the target for overwriting would empty the source before it
  // was read, so the copy has to be refused first; the content check below proves it was.
  EXPECT_FALSE(CopyFileW(u"C:\\src.txt", u"C:\\SRC.TXT", FALSE));
  EXPECT_EQ(Get(u"C:\\src.txt"), "payload");
}

TEST_F(FileTest, MoveAndDelete) {
  Put(u"C:\\a.txt", "a");
  Put(u"C:\\b.txt", "b");
  // Marks a.txt alone, so that after the replacing move the attribute shows which file's data
  // b.txt holds.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\a.txt", FILE_ATTRIBUTE_HIDDEN));
  // The target is spelled B.txt while the file is b.txt; it still counts as existing.
  EXPECT_FALSE(MoveFileW(u"C:\\a.txt", u"C:\\B.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get(u"C:\\b.txt"), "a");
  EXPECT_EQ(GetFileAttributesW(u"C:\\b.txt"), (DWORD)FILE_ATTRIBUTE_HIDDEN);  // attributes travel
  EXPECT_EQ(GetFileAttributesW(u"C:\\a.txt"), INVALID_FILE_ATTRIBUTES);
  // The target name matches the source itself, which must not count as an existing file in the
  // way.
  ASSERT_TRUE(MoveFileW(u"C:\\b.txt", u"C:\\B.TXT"));  // a change of case only
  // Looks at the host name, because a lookup through the Windows calls ignores case and could not
  // tell whether the spelling changed.
  EXPECT_EQ(ReadHostFile(root_.Host("c/B.TXT")), "a");
  EXPECT_EQ(GetFileAttributesW(u"C:\\b.txt"), (DWORD)FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(MoveFileW(u"C:\\none", u"C:\\x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFileW(u"C:\\b.txt"));
  EXPECT_FALSE(DeleteFileW(u"C:\\b.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A folder is no file to delete: the answer is access denied, and RemoveDirectoryW is the call
  // for it.
  EXPECT_FALSE(DeleteFileW(u"C:\\Windows"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, FoldersCreateAndRemoveWithWindowsErrors) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"c:\\DATA", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // One level is made per call; a missing parent is an error and is not created on the way.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\No\\Data", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  Put(u"C:\\Data\\f.txt", "x");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Data\\f.txt", FILE_ATTRIBUTE_HIDDEN));  // leaves a store row
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Data"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Data\\f.txt"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  ASSERT_TRUE(DeleteFileW(u"C:\\Data\\F.TXT"));
  // Attribute data was stored for a file in this folder, and what is left of it must not make the
  // folder count as full once its Windows files are gone.
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\data"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\data"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A link to a folder is removed as a link; its target stays.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Target", nullptr));
  Put(u"C:\\Target\\keep.txt", "k");
  // The link is made on the host side, as the tests use no Windows call for it.
  ASSERT_EQ(symlink(root_.Host("c/Target").c_str(), root_.Host("c/Link").c_str()), 0);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Link"), (DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
  // The target folder holds a file, so following the link would fail as not empty or touch
  // keep.txt. Success here and the read below show neither happened.
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\Link"));
  EXPECT_EQ(Get(u"C:\\Target\\keep.txt"), "k");
}

TEST_F(FileTest, AnsiNamesFollowTheMachineCodePage) {
  // The ANSI calls decode names with this setting. Under 932, Shift-JIS, the bytes 93 FA 96 7B are
  // the two characters that Put receives as UTF-8 through W.
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  Put(W("C:\\\xE6\x97\xA5\xE6\x9C\xAC.bmp").c_str(), "BM");  // 日本.bmp
  // The drive letter and the extension also differ in case from the stored name, so decoding and
  // caseless lookup must work together.
  HANDLE h = CreateFileA("c:\\\x93\xFA\x96\x7B.BMP", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[4];
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "BM");
  CloseHandle(h);
  // Passing null takes the setting away again, so that later code page work does not inherit 932.
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
}

}  // namespace

namespace {

// The 16-bit style calls open, seek, read and close as the handle calls do, and answer HFILE_ERROR.
TEST_F(FileTest, SixteenBitStyleCallsReadAnExistingFile) {
  Put(u"C:\\old.bin", "0123456789");
  // Denying write here is what makes the later OF_WRITE open fail while f is held.
  HFILE f = _lopen("c:\\OLD.bin", OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  char buf[8] = {};
  EXPECT_EQ(_lread(f, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Ten bytes less two gives position 8, so the next read gets two bytes although eight are asked
  // for.
  EXPECT_EQ(_llseek(f, -2, FILE_END), 8);
  EXPECT_EQ(_lread(f, buf, 8), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(_lread(f, buf, 8), 0u);
  // Seek origins are 0, 1 and 2, so 7 is refused.
  EXPECT_EQ(_llseek(f, 3, 7), HFILE_ERROR);
  // The share mode keeps writers out while the file is open.
  EXPECT_EQ(_lopen("C:\\old.bin", OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  // _lread returns an unsigned count in which 0 means end of file, so failure is HFILE_ERROR
  // converted to UINT.
  EXPECT_EQ(_lread(f, buf, 1), UINT(HFILE_ERROR));

  // Writing through a read-only open fails; a missing file does not open.
  f = _lopen("C:\\old.bin", OF_READ);
  DWORD n = 0;
  // An HFILE is an int holding a handle value. Widening it through intptr_t lets the handle calls
  // work on the same open file.
  EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(f)), "x", 1, &n, nullptr));
  _lclose(f);
  EXPECT_EQ(_lopen("C:\\missing.bin", OF_READ), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  // The access modes are 0 to 2 (read, write, both), so 3 is refused although the file exists.
  EXPECT_EQ(_lopen("C:\\old.bin", 3), HFILE_ERROR);
  EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
}

TEST_F(FileTest, AFileFoundMissingGetsTheSameAnswersUntilItsFolderChanges) {
  const std::string box = root_.Host("c/Box");
  ASSERT_EQ(mkdir(box.c_str(), 0755), 0);
  hlcs::test::WriteHostFile(box + "/file.txt", "x");
  // A folder last changed long ago, whose change time has settled: the missing names in it are remembered.
  const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  // Done after file.txt is written, because adding a file would move the folder's modification
  // time to the present again.
  ASSERT_EQ(utimensat(AT_FDCWD, box.c_str(), old, 0), 0);
  // Setting the times itself stamps the folder's change time with the present, so the wait lets
  // that moment pass.
  usleep(50'000);
  struct Case {
    const char* what;
    const char16_t* name;
    // Every row is expected to fail, so a single error column is enough. The parameter error of a
    // truncation without write access must win over a name already known missing.
    DWORD access, disposition, error;
  } cases[] = {
      {"a file missing in its folder", u"C:\\Box\\Gone.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"the same, to be truncated", u"C:\\BOX\\gone.TXT", GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND},
      {"a truncation without a write right", u"C:\\Box\\Gone.txt", GENERIC_READ, TRUNCATE_EXISTING,
       ERROR_INVALID_PARAMETER},
      {"below a missing folder", u"C:\\Box\\None\\Gone.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"below a missing folder, made on the way", u"C:\\Box\\None\\Gone.txt", GENERIC_WRITE, OPEN_ALWAYS,
       ERROR_PATH_NOT_FOUND},
      {"below a file", u"C:\\Box\\file.txt\\Gone.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"the attribute store", u"C:\\Box\\.hlcs-attrs", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int look = 0; look < 3; ++look) {  // looked for, then answered from what the looks found
      // Planted before each look, so an answer given from memory has to set the last error just as
      // the first look did.
      SetLastError(12345);
      EXPECT_EQ(Open(c.name, c.access, FILE_SHARE_READ, c.disposition), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // A name known missing is made by an open that may make it, once.
  HANDLE h = Open(u"C:\\Box\\Gone.txt", GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The loop above left an error behind, so this also shows that a successful creation clears it.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  CloseHandle(h);
  EXPECT_EQ(Open(u"C:\\Box\\Gone.txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  // A file another program makes in the folder is found at once.
  ASSERT_EQ(mkdir((box + "/none").c_str(), 0755), 0);
  // The same path was answered with path not found three times above, so remembered answers must
  // give way once the folder changes. The host names are lower case and are still matched.
  hlcs::test::WriteHostFile(box + "/none/gone.txt", "there");
  EXPECT_EQ(Get(u"C:\\Box\\None\\Gone.txt"), "there");
}

TEST_F(FileTest, AReaderSeesTheSizeOtherHandlesWriteWhereItLetsThemWrite) {
  Put(u"C:\\grow.txt", "12345");
  // A reader that shares writing sees what a writer adds; one that does not keeps every writer out.
  HANDLE shared = Open(u"C:\\grow.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  // Asked before the writer comes, so a size remembered from this call would be wrong after the
  // write below.
  EXPECT_EQ(GetFileSize(shared, nullptr), 5u);
  HANDLE writer = Open(u"C:\\grow.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ASSERT_NE(SetFilePointer(writer, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(writer, "678", 3, &n, nullptr));
  LARGE_INTEGER size{};
  // Five bytes plus the writer's three make eight, seen through a handle opened before the write.
  ASSERT_TRUE(GetFileSizeEx(shared, &size));
  EXPECT_EQ(size.QuadPart, 8);
  EXPECT_EQ(SetFilePointer(shared, -1, nullptr, FILE_END), 7u);
  // Leaves the writer as the sole open handle, so the refusal that follows can come from it alone.
  CloseHandle(shared);

  HANDLE alone = Open(u"C:\\grow.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(alone, INVALID_HANDLE_VALUE);  // the writer is still there
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(writer);
  // The same open as before now succeeds, since closing the writer removed the access it did not
  // share.
  alone = Open(u"C:\\grow.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(alone, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(u"C:\\grow.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_EQ(GetFileSize(alone, nullptr), 8u);
  // The end is taken from the grown file: 8 less 2 is 6.
  EXPECT_EQ(SetFilePointer(alone, -2, nullptr, FILE_END), 6u);
  CloseHandle(alone);
}

}  // namespace
