// A thread's drives mapped to an emulated print server's own tree and back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "hlcs/server_tree.h"
#include "hlcs/spooler_test.h"
#include "internal/sysroot.h"
#include "sysroot_fixture.h"
#include "win/kernel.h"

namespace {

using hlcs::ServerTreeScope;
using hlcs::test::SysRootTest;

// Sets a host folder's modification time, so that its state counts as settled.
void SetOldMtime(const std::string& host) {
  const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

std::string Mapped(const char16_t* winPath) {
  std::string host;
  return hlcs::MapPath(winPath, host) ? host : "<fails>";
}

TEST_F(SysRootTest, AServerScopeMapsDrivesButNotSharesAndEndsAsItBegan) {
  const std::string own = root_.Host("c/_hlcs/x.ini");
  {
    ServerTreeScope tree("Srv-1");
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(Mapped(u"C:\\_hlcs\\x.ini"), root_.Host("servers/srv-1/c/_hlcs/x.ini"));
    EXPECT_EQ(Mapped(u"d:\\y"), root_.Host("servers/srv-1/d/y"));
    EXPECT_EQ(Mapped(u"\\\\host\\share\\z"), root_.Host("unc/host/share/z"));
    EXPECT_STREQ(HlcsCurrentServerTree(), "srv-1");
    // Only the tree's own drives have Windows names.
    std::u16string win;
    ASSERT_TRUE(hlcs::HostToWinPath(root_.Host("servers/srv-1/c/_hlcs/x.ini"), win));
    EXPECT_EQ(win, u"C:\\_hlcs\\x.ini");
    EXPECT_FALSE(hlcs::HostToWinPath(own, win));
    {
      ServerTreeScope self(nullptr);  // this machine's own work inside the server's
      EXPECT_EQ(Mapped(u"C:\\_hlcs\\x.ini"), own);
      ServerTreeScope other("SRV2");
      EXPECT_EQ(Mapped(u"C:\\a"), root_.Host("servers/srv2/c/a"));
    }
    EXPECT_EQ(Mapped(u"C:\\_hlcs\\x.ini"), root_.Host("servers/srv-1/c/_hlcs/x.ini"));
  }
  EXPECT_EQ(Mapped(u"C:\\_hlcs\\x.ini"), own);
  EXPECT_STREQ(HlcsCurrentServerTree(), "");

  // A file written in the scope lands in the server's tree only.
  ASSERT_EQ(HlcsAddPrintServer("SRV"), static_cast<DWORD>(ERROR_SUCCESS));  // a new server has its drive
  {
    ServerTreeScope tree("SRV");
    HANDLE h = CreateFileW(u"C:\\made.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(h);
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\made.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(hlcs::test::ReadHostFile(root_.Host("servers/srv/c/made.txt")), "");
  char folder[512];
  ASSERT_GT(HlcsGetServerTree("SRV", folder, sizeof folder), 0);
  EXPECT_EQ(std::string(folder), root_.Host("servers/srv"));
}

TEST_F(SysRootTest, ALeftCookieUnwindsInnerScopesAndBadNamesSwitchNothing) {
  const int outer = HlcsEnterServerTree("A");
  const int inner = HlcsEnterServerTree("B");
  ASSERT_GE(outer, 0);
  ASSERT_GT(inner, outer);
  HlcsLeaveServerTree(outer);  // an early return that skipped the inner leave
  EXPECT_EQ(Mapped(u"C:\\f"), root_.Host("c/f"));
  HlcsLeaveServerTree(inner);  // already gone: nothing happens
  HlcsLeaveServerTree(-1);
  EXPECT_EQ(Mapped(u"C:\\f"), root_.Host("c/f"));

  for (const char* bad : {"a\\b", "a/b", "a,b", "sixteen-chars-xx", "\xff"}) {
    SetLastError(0);
    ServerTreeScope tree(bad);
    EXPECT_FALSE(tree.ok()) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << bad;
    EXPECT_EQ(Mapped(u"C:\\f"), root_.Host("c/f")) << bad;
  }
  // A name of dots or odd characters stays one folder below the servers' folder.
  ServerTreeScope dots("..");
  ASSERT_TRUE(dots.ok());
  EXPECT_EQ(Mapped(u"C:\\f"), root_.Host("servers/%2E%2E/c/f"));
}

TEST_F(SysRootTest, TheMappingBelongsToTheThreadThatSwitchedIt) {
  ServerTreeScope tree("SRV");
  std::string seen;
  std::thread other([&] { seen = Mapped(u"C:\\f"); });
  other.join();
  EXPECT_EQ(seen, root_.Host("c/f"));
  EXPECT_EQ(Mapped(u"C:\\f"), root_.Host("servers/srv/c/f"));
}

TEST_F(SysRootTest, ANameMissingInOneTreeIsLookedForAgainInAnother) {
  // The same settled folder in both trees; the name is missing in this machine's and present in the server's.
  const std::string own = root_.Host("c/Box"), server = root_.Host("servers/srv/c/Box");
  ASSERT_EQ(HlcsAddPrintServer("SRV"), static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(server.c_str(), 0755), 0);
  hlcs::test::WriteHostFile(server + "/KEPT.INI", "x");
  SetOldMtime(own);
  SetOldMtime(server);
  usleep(50'000);  // the change times, set just now, settle
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Mapped(u"C:\\Box\\Kept.ini"), own + "/Kept.ini");  // looked for, then kept
  {
    ServerTreeScope tree("SRV");
    EXPECT_EQ(Mapped(u"C:\\Box\\Kept.ini"), server + "/KEPT.INI");
  }
  EXPECT_EQ(Mapped(u"C:\\Box\\Kept.ini"), own + "/Kept.ini");
}

}  // namespace
