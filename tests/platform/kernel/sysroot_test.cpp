// Windows paths mapped into the system root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <cstring>

#include "hlcs/host.h"
#include "hlcs/platform_test.h"
#include "internal/sysroot.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

using hlcs::test::SysRootTest;

TEST_F(SysRootTest, MapsDrivesCaseInsensitivelyAndFoldsDots) {
  std::string host;
  ASSERT_TRUE(hlcs::MapPath(u"C:\\WINDOWS\\system32\\Spool\\x.ini", host));
  EXPECT_EQ(host, root_.path() + "/c/Windows/System32/spool/x.ini");
  ASSERT_TRUE(hlcs::MapPath(u"c:/windows/../Windows/./temp", host));
  EXPECT_EQ(host, root_.path() + "/c/Windows/Temp");
  ASSERT_TRUE(hlcs::MapPath(u"C:\\..\\..\\etc\\passwd", host));
  EXPECT_EQ(host, root_.path() + "/c/etc/passwd");  // never above the drive
  ASSERT_TRUE(hlcs::MapPath(u"\\\\Server\\Share\\a.txt", host));
  EXPECT_EQ(host, root_.path() + "/unc/server/share/a.txt");
}

TEST_F(SysRootTest, ANameResolvedByCaseFollowsItsFileWhenItIsRenamed) {
  ASSERT_EQ(mkdir(root_.Host("c/Data").c_str(), 0755), 0);
  hlcs::test::WriteHostFile(root_.Host("c/Data/Items.txt"), "x");
  std::string host;
  for (int i = 0; i < 2; ++i) {  // resolved, then answered again while the file stands
    ASSERT_TRUE(hlcs::MapPath(u"C:\\DATA\\ITEMS.TXT", host));
    EXPECT_EQ(host, root_.Host("c/Data/Items.txt"));
  }
  ASSERT_EQ(rename(root_.Host("c/Data/Items.txt").c_str(), root_.Host("c/Data/items.TXT").c_str()), 0);
  ASSERT_TRUE(hlcs::MapPath(u"C:\\DATA\\ITEMS.TXT", host));
  EXPECT_EQ(host, root_.Host("c/Data/items.TXT"));
  ASSERT_EQ(unlink(root_.Host("c/Data/items.TXT").c_str()), 0);
  ASSERT_TRUE(hlcs::MapPath(u"C:\\DATA\\ITEMS.TXT", host));
  EXPECT_EQ(host, root_.Host("c/Data/ITEMS.TXT"));  // a new file takes the name as written
}

// Sets a host path's modification time, as another program or a change within one clock tick can leave it.
void SetMtime(const std::string& host, timespec t) {
  const timespec times[2] = {{0, UTIME_OMIT}, t};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

TEST_F(SysRootTest, AMissingNameIsFoundOnceAnotherProgramCreatesIt) {
  const std::string box = root_.Host("c/Box");
  ASSERT_EQ(mkdir(box.c_str(), 0755), 0);
  std::string host;
  // A folder last changed long ago: its missing names are remembered until the folder changes.
  SetMtime(box, {1'000'000'000, 5});
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(hlcs::MapPath(u"C:\\BOX\\Note.TXT", host));
    EXPECT_EQ(host, box + "/Note.TXT");
  }
  hlcs::test::WriteHostFile(box + "/note.txt", "x");  // made outside the layer
  ASSERT_TRUE(hlcs::MapPath(u"C:\\BOX\\Note.TXT", host));
  EXPECT_EQ(host, box + "/note.txt");
  // A missing folder on the way, created later with a file in it.
  SetMtime(box, {1'000'000'000, 6});
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\SUB\\A.txt", host));
  EXPECT_EQ(host, box + "/SUB/A.txt");
  ASSERT_EQ(mkdir((box + "/sub").c_str(), 0755), 0);
  hlcs::test::WriteHostFile(box + "/sub/a.TXT", "x");
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\SUB\\A.txt", host));
  EXPECT_EQ(host, box + "/sub/a.TXT");
  // The folder replaced by another under the same name and time.
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\sub\\B.txt", host));
  SetMtime(box + "/sub", {1'000'000'000, 7});
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\sub\\B.txt", host));
  ASSERT_EQ(rename((box + "/sub").c_str(), (box + "/old").c_str()), 0);
  ASSERT_EQ(mkdir((box + "/sub").c_str(), 0755), 0);
  hlcs::test::WriteHostFile(box + "/sub/b.txt", "x");
  SetMtime(box + "/sub", {1'000'000'000, 7});
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\sub\\B.txt", host));
  EXPECT_EQ(host, box + "/sub/b.txt");
}

TEST_F(SysRootTest, AMissingNameInAFolderChangedJustNowIsLookedForAgain) {
  // A change within the same clock tick keeps the folder's time: a folder that recent is never trusted.
  const std::string box = root_.Host("c/Box");
  ASSERT_EQ(mkdir(box.c_str(), 0755), 0);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec recent{now.tv_sec + 10, 123};  // "just now" however slowly this test runs
  SetMtime(box, recent);
  std::string host;
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\LATE.txt", host));
  EXPECT_EQ(host, box + "/LATE.txt");
  hlcs::test::WriteHostFile(box + "/late.txt", "x");
  SetMtime(box, recent);
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\LATE.txt", host));
  EXPECT_EQ(host, box + "/late.txt");
}

TEST_F(SysRootTest, AMissingNameIsFoundWhenItsFolderTimeIsPutBack) {
  // An outside program makes the file, then sets the folder's modification time back: the change time still moves.
  const std::string box = root_.Host("c/Box");
  ASSERT_EQ(mkdir(box.c_str(), 0755), 0);
  const timespec old{1'000'000'000, 5};
  SetMtime(box, old);
  usleep(50'000);  // the change time, set just now, settles
  std::string host;
  for (int i = 0; i < 2; ++i) {  // looked for, then answered from the look
    bool missing = false;
    ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\Kept.ini", host, &missing));
    EXPECT_EQ(host, box + "/Kept.ini");
    EXPECT_TRUE(missing);
  }
  hlcs::test::WriteHostFile(box + "/KEPT.INI", "x");
  SetMtime(box, old);
  bool missing = true;
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\Kept.ini", host, &missing));
  EXPECT_EQ(host, box + "/KEPT.INI");
  EXPECT_FALSE(missing);
  // The same Windows path under another root is another file.
  {
    hlcs::test::TempSysRoot other;  // made current
    ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\Kept.ini", host, &missing));
    EXPECT_EQ(host, other.path() + "/c/Box/Kept.ini");
    EXPECT_TRUE(missing);
  }
  setenv("HLCS_SYSROOT", root_.path().c_str(), 1);
  ASSERT_TRUE(HlcsSetSysRoot(root_.path().c_str()));
  ASSERT_TRUE(hlcs::MapPath(u"C:\\Box\\Kept.ini", host, &missing));
  EXPECT_EQ(host, box + "/KEPT.INI");
}

TEST_F(SysRootTest, RejectsBadAndOverlongPaths) {
  std::string host;
  std::u16string longPath = u"C:\\" + std::u16string(300, u'a');
  EXPECT_FALSE(hlcs::MapPath(longPath, host));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
  EXPECT_FALSE(hlcs::MapPath(u"C:\\a?b", host));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
  EXPECT_FALSE(hlcs::MapPath(u"", host));
}

TEST_F(SysRootTest, HostPathsMapBack) {
  std::u16string win;
  ASSERT_TRUE(hlcs::HostToWinPath(root_.path() + "/c/Windows/x.dll", win));
  EXPECT_EQ(win, u"C:\\Windows\\x.dll");
  EXPECT_FALSE(hlcs::HostToWinPath("/etc/passwd", win));
  std::u16string full;
  ASSERT_TRUE(hlcs::FullWinPath(u"c:\\a\\..\\b\\.\\c.txt", full));
  EXPECT_EQ(full, u"C:\\b\\c.txt");
}

// The steps parts above the kernel add to a new root, writing what they saw to the root's log file.
std::string StepLog() { return std::string(HlcsGetSysRoot()) + "/steps.log"; }
bool LogStep(const std::string& root, const char* what, bool result) {
  // Each step runs after the root's own folders are made.
  struct stat st;
  const bool folders = stat((root + "/c/Windows/Temp").c_str(), &st) == 0;
  hlcs::test::WriteHostFile(StepLog(), hlcs::test::ReadHostFile(StepLog()) + what + (folders ? " " : "? "));
  return result;
}
bool StepA(const std::string& root, std::string&) { return LogStep(root, "a", true); }
bool StepB(const std::string& root, std::string&) { return LogStep(root, "b", true); }
bool StepFails(const std::string& root, std::string& why) {
  why = "the step failed";
  return LogStep(root, "fail", false);
}

TEST_F(SysRootTest, ANewRootRunsTheStepsAddedAboveTheKernelInTheirOrder) {
  struct Case {
    std::vector<hlcs::RootSetUp> steps;
    BOOL made;
    const char* log;
  };
  const Case cases[] = {
      {{StepA, StepB}, TRUE, "a b "},
      // The first step that fails fails the root, and the steps after it do not run.
      {{StepA, StepFails, StepB}, FALSE, "a fail "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    const std::string fresh = root_.Host("fresh");
    ASSERT_TRUE(hlcs::MakeHostDirs(fresh));
    // Steps stay for the life of the process: each case adds its own in a child.
    const int rc = hlcs::test::RunInChild([&] {
      for (hlcs::RootSetUp step : c.steps)
        if (!hlcs::AddRootSetUp(step)) return 2;
      HlcsSetSysRoot(fresh.c_str());
      SetLastError(0);
      const BOOL made = HlcsInitSysRoot();
      if (made != c.made) return 3;
      // A root that fails says why.
      char why[64] = {};
      const std::string said = made ? "" : "the step failed";
      if (HlcsGetSysRootFailure(why, sizeof why) != int(said.size()) || why != said) return 5;
      return made || GetLastError() == ERROR_ACCESS_DENIED ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(hlcs::test::ReadHostFile(fresh + "/steps.log"), c.log);
    // The layer's own step came first: the fresh root has its fonts.
    EXPECT_TRUE(std::filesystem::exists(fresh + "/c/Windows/Fonts/LiberationSans-Regular.ttf"));
    std::filesystem::remove_all(fresh);
  }
  // A step that is no function is refused, and the table takes only so many.
  EXPECT_EQ(hlcs::test::RunInChild([] {
              if (hlcs::AddRootSetUp(nullptr)) return 1;
              for (int i = 0; i < 64; ++i)
                if (!hlcs::AddRootSetUp(StepA)) return 0;
              return 2;
            }),
            0);
}

// A lock file of the root that is a link (here to a place outside the root that is not there) is never followed: the
// write it guards fails and nothing is made outside the root, and the root's check names it; once it is gone the
// write goes through.
TEST_F(SysRootTest, ALockFileThatIsALinkIsNeverFollowed) {
  const std::string outside = root_.path() + "-outside";
  struct Case {
    const char* lock;
    std::function<bool()> write;
  } cases[] = {
      {"machine.ini.lock", [] { return HlcsSetMachineValue("acp", "932") != FALSE; }},
      {"registry/machine.hive.lock",
       [] {
         HKEY key = nullptr;
         const LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Locked", 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &key, nullptr);
         if (key) RegCloseKey(key);
         return rc == ERROR_SUCCESS;
       }},
      {"objects/mutex/m-Locked.lock",
       [] {
         HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Locked");
         if (mutex) CloseHandle(mutex);
         return mutex != nullptr;
       }},
  };
  ASSERT_TRUE(HlcsCheckSysRootLocks());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lock);
    const std::string lock = root_.Host(c.lock);
    std::filesystem::create_directories(std::filesystem::path(lock).parent_path());
    std::filesystem::remove(lock);
    std::filesystem::create_symlink(outside, lock);
    EXPECT_FALSE(HlcsCheckSysRootLocks());
    char why[1024] = {};
    HlcsGetSysRootFailure(why, sizeof why);
    EXPECT_EQ("its lock file " + lock + " is a symbolic link", std::string(why));
    EXPECT_FALSE(c.write());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(outside)));
    std::filesystem::remove(lock);
    EXPECT_TRUE(c.write());
  }
  EXPECT_TRUE(HlcsCheckSysRootLocks());
}

TEST(Utf, RoundTripsAndReplacesBadInput) {
  std::u16string text = u"Caf\u00e9 \u65e5\u672c \U0001F5A8";
  EXPECT_EQ(hlcs::FromUtf8(hlcs::ToUtf8(text)), text);
  EXPECT_EQ(hlcs::FromUtf8("\xff" "a"), u"\uFFFDa");
  EXPECT_EQ(hlcs::ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  // Every form that is not UTF-8 is replaced and reported, as MultiByteToWideChar does it: no overlong
  // form passes as the character it spells.
  const char* bad[] = {"\xc1\x81", "\xe0\x81\x81", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "\x80"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    bool invalid = false;
    std::u16string out = hlcs::FromUtf8(b, &invalid);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(std::u16string::npos, out.find(u'A'));
    WCHAR wide[8] = {};
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, b, -1, wide, 8));
    int n = MultiByteToWideChar(CP_UTF8, 0, b, static_cast<int>(strlen(b)), wide, 8);
    EXPECT_EQ(out, std::u16string(wide, static_cast<size_t>(n)));
  }
}

}  // namespace
