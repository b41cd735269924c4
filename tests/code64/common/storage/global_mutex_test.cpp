// The named mutex across processes of different users: both serialise on it, and a plain user
// cannot open it for more than waiting and releasing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

#include "hlcs/platform_test.h"
#include "hlcs/security_test.h"
#include "session/process.h"
#include "session_fixture.h"
#include "storage/global_mutex.h"
#include "win/windows.h"

using namespace hlcs::core;

namespace {

const char16_t kName[] = u"Global\\HlcsMutexTse";

class GlobalMutex : public hlcs::test::SysRootTest {
 protected:
  // The mutex of this test's machine: a handle an earlier test of the process left open holds another machine's.
  void SetUp() override {
    CloseGlobalMutex();
    HlcsSetProcessUser("Admin", 1);
    CoreProcessAttach(nullptr, nullptr);
  }
  void TearDown() override {
    CoreProcessDetach();
    HlcsSetProcessUser(nullptr, 0);
  }
  // Forks a child that runs body as the user Bob (no administrator); its exit code is body's answer.
  // The parent creates (or takes) the mutex before it starts the child, so the child never finds it
  // missing. The child drops the handle it copied with the parent's memory and opens its own, as a
  // process of its own would.
  pid_t StartAsBob(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
      CloseGlobalMutex();
      HlcsSetProcessUser("Bob", 0);
      CoreProcessAttach(nullptr, nullptr);
      _exit(body());
    }
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

}  // namespace

TEST_F(GlobalMutex, ProcessesOfTwoUsersSerialiseOnIt) {
  std::string marker = root_.Host("marker");
  hlcs::test::WriteHostFile(marker, "held");
  LockGlobalMutex(nullptr);  // held before the child looks
  pid_t child = StartAsBob([&] {
    LockGlobalMutex(nullptr);  // waits for the administrator's last release
    int answer = hlcs::test::ReadHostFile(marker) == "released" ? 0 : 1;
    UnlockGlobalMutex(nullptr);
    return answer;
  });
  LockGlobalMutex(nullptr);  // the holding thread may take it again
  Sleep(300);
  UnlockGlobalMutex(nullptr);
  Sleep(100);  // still held once: the child must not get in
  hlcs::test::WriteHostFile(marker, "released");
  UnlockGlobalMutex(nullptr);
  EXPECT_EQ(Wait(child), 0);
}

// A lock whose creation of the mutex fails (memory) fails, holding nothing, rather than letting its work run
// unserialised; the next lock creates it and waits for another process that holds it.
TEST_F(GlobalMutex, ALockTheMutexCouldNotBeCreatedForFailsAndTheNextWaits) {
  HlcsFailAllocations(0, 1);
  EXPECT_FALSE(LockGlobalMutex(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  HlcsFailAllocations(0, 0);
  std::string marker = root_.Host("marker");
  hlcs::test::WriteHostFile(marker, "");
  pid_t child = StartAsBob([&] {
    if (!LockGlobalMutex(nullptr)) return 1;
    hlcs::test::WriteHostFile(marker, "held");
    Sleep(300);
    hlcs::test::WriteHostFile(marker, "released");
    UnlockGlobalMutex(nullptr);
    return 0;
  });
  for (int i = 0; i < 500 && hlcs::test::ReadHostFile(marker) != "held"; ++i) Sleep(10);
  ASSERT_EQ(hlcs::test::ReadHostFile(marker), "held");
  EXPECT_TRUE(LockGlobalMutex(nullptr));  // waits for the child's release
  EXPECT_EQ(hlcs::test::ReadHostFile(marker), "released");
  UnlockGlobalMutex(nullptr);
  EXPECT_EQ(Wait(child), 0);
}

TEST_F(GlobalMutex, APlainUserGetsOnlyWaitAndRelease) {
  LockGlobalMutex(nullptr);  // creates it before the child looks
  UnlockGlobalMutex(nullptr);
  pid_t child = StartAsBob([] {
    HANDLE full = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, reinterpret_cast<LPCWSTR>(kName));
    if (full || GetLastError() != ERROR_ACCESS_DENIED) return 1;
    HANDLE dac = OpenMutexW(WRITE_DAC, FALSE, reinterpret_cast<LPCWSTR>(kName));
    if (dac) return 2;
    HANDLE use = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, reinterpret_cast<LPCWSTR>(kName));
    if (!use) return 3;
    CloseHandle(use);
    LockGlobalMutex(nullptr);  // the driver's own open asks only for these rights
    UnlockGlobalMutex(nullptr);
    return 0;
  });
  EXPECT_EQ(Wait(child), 0);
  HANDLE admin = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, reinterpret_cast<LPCWSTR>(kName));
  EXPECT_NE(admin, nullptr);
  if (admin) CloseHandle(admin);
}
