// Mutexes: ownership and recursion, exclusion across threads and processes, abandonment,
// names, and the access check against the creator's descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <thread>

#include "hlcs/platform_test.h"
#include "hlcs/security_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::RunInChild;
using hlcs::test::W;

class Mutex : public hlcs::test::SysRootTest {
 protected:
  void TearDown() override { HlcsSetProcessUser(nullptr, 0); }
};

// A descriptor with a NULL DACL: anyone may open the object with any access.
struct OpenToEveryone {
  SECURITY_DESCRIPTOR sd{};
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), &sd, FALSE};
  OpenToEveryone() {
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
  }
  OpenToEveryone(const OpenToEveryone&) = delete;
  OpenToEveryone& operator=(const OpenToEveryone&) = delete;
};

// Waits on h from a new thread; the thread ends without releasing anything it took.
DWORD WaitFromThread(HANDLE h, DWORD ms) {
  DWORD r = 0;
  std::thread([&] {
    r = WaitForSingleObject(h, ms);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
  }).join();
  return r;
}

TEST_F(Mutex, OwnerTakesAgainAndReleasesOncePerTake) {
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"Global\\Recursion"}) {
    SCOPED_TRACE(name ? "named" : "unnamed");
    HANDLE h = CreateMutexW(nullptr, FALSE, name);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);

    ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    // Another thread may neither take it nor release it.
    EXPECT_EQ(WaitFromThread(h, 30), WAIT_TIMEOUT);
    BOOL released = TRUE;
    DWORD error = 0;
    std::thread([&] {
      released = ReleaseMutex(h);
      error = GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, (DWORD)ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitFromThread(h, 0), WAIT_TIMEOUT);  // still held once
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitFromThread(h, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_TRUE(CloseHandle(h));
  }
}

TEST_F(Mutex, WaitsHonourTheTimeout) {
  HANDLE h = CreateMutexW(nullptr, TRUE, u"Timed");
  ASSERT_NE(h, nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitFromThread(h, 120), WAIT_TIMEOUT);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(110));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));

  // A waiter gets it as soon as the owner lets go.
  std::atomic<DWORD> got{0xFFFF};
  std::thread waiter([&] {
    got = WaitForSingleObject(h, 5000);
    ReleaseMutex(h);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(got.load(), 0xFFFFu);
  ReleaseMutex(h);
  waiter.join();
  EXPECT_EQ(got.load(), WAIT_OBJECT_0);
  CloseHandle(h);
}

TEST_F(Mutex, WaitFailures) {
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7777), 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReleaseMutex(reinterpret_cast<HANDLE>(0x7777)));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  // A handle without SYNCHRONIZE cannot wait.
  HANDLE h = CreateMutexExW(nullptr, u"NoWait", 0, MUTEX_MODIFY_STATE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);  // closed
}

TEST_F(Mutex, NamesAndNamespaces) {
  HANDLE a = CreateMutexW(nullptr, FALSE, u"Global\\Shared");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  // "Global\", "Local\" and no prefix name one object on this machine.
  HANDLE b = CreateMutexW(nullptr, TRUE, u"Local\\Shared");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitFromThread(b, 0), WAIT_OBJECT_0);  // an existing mutex ignores the initial-owner request
  HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, u"Shared");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitFromThread(b, 0), WAIT_TIMEOUT);
  ReleaseMutex(c);  // same owner thread, any handle
  EXPECT_EQ(WaitFromThread(c, 0), WAIT_OBJECT_0);

  // Names after the namespace prefix compare case-sensitively; the prefix does not.
  HANDLE other = CreateMutexW(nullptr, FALSE, u"shared");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  CloseHandle(other);
  HANDLE same = CreateMutexW(nullptr, FALSE, u"GLOBAL\\Shared");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  CloseHandle(same);

  struct {
    const char16_t* name;
    DWORD error;
  } refused[] = {{u"Missing", ERROR_FILE_NOT_FOUND}, {u"Global\\", ERROR_INVALID_NAME},
                 {u"a\\b", ERROR_PATH_NOT_FOUND}};
  for (auto r : refused) {
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, r.name), nullptr);
    EXPECT_EQ(GetLastError(), r.error) << hlcs::test::U8(r.name);
  }
  // The longest name, of characters the host file name must escape, is one object.
  std::u16string longest(MAX_PATH, u'\u00E9');
  HANDLE l = CreateMutexW(nullptr, FALSE, longest.c_str());
  ASSERT_NE(l, nullptr);
  HANDLE l2 = OpenMutexW(SYNCHRONIZE, FALSE, longest.c_str());
  EXPECT_NE(l2, nullptr);
  longest.back() = u'e';
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, longest.c_str()), nullptr);
  CloseHandle(l);
  CloseHandle(l2);
  std::u16string tooLong(MAX_PATH + 1, u'x');
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, tooLong.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);

  // The object ends with its last handle.
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Shared"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(Mutex, NamedMutexExcludesAnotherProcess) {
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Exclusion");
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);  // again, its own thread

  auto childWaits = [](DWORD ms) {
    return RunInChild([ms] {
      HANDLE c = CreateMutexW(nullptr, FALSE, u"Global\\Exclusion");
      if (!c || GetLastError() != ERROR_ALREADY_EXISTS) return 10;
      DWORD r = WaitForSingleObject(c, ms);
      if (r == WAIT_OBJECT_0 && !ReleaseMutex(c)) return 11;
      return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 1 : 12;
    });
  };
  EXPECT_EQ(childWaits(50), 1);
  ReleaseMutex(h);
  EXPECT_EQ(childWaits(50), 1);  // still held once
  ReleaseMutex(h);
  EXPECT_EQ(childWaits(INFINITE), 0);

  // The child's release left it free and not abandoned.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  ReleaseMutex(h);
  CloseHandle(h);
}

TEST_F(Mutex, TwoProcessesTakingItInTurnNeverHoldItTogether) {
  // Each process adds one to a counter file again and again, reading it and writing it back apart while it holds
  // the mutex (taken twice, as nested holds take it): an addition lost means both held it at once.
  const std::string counter = root_.Host("counter");
  hlcs::test::WriteHostFile(counter, std::string(sizeof(int), '\0'));
  constexpr int kRounds = 150;
  auto addRounds = [counter] {
    HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Counter");
    if (!h) return 1;
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0 || WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0)
        return 2;
      int fd = open(counter.c_str(), O_RDWR);
      int value = -1;
      if (fd < 0 || pread(fd, &value, sizeof value, 0) != sizeof value) return 3;
      ++value;
      usleep(50);
      if (pwrite(fd, &value, sizeof value, 0) != sizeof value) return 4;
      close(fd);
      if (!ReleaseMutex(h) || !ReleaseMutex(h)) return 5;
    }
    CloseHandle(h);
    return 0;
  };
  // The child is forked while this process has one thread, and both start adding together.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    char c;
    _exit(read(go[0], &c, 1) == 1 ? addRounds() : 6);
  }
  ASSERT_GT(child, 0);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_EQ(addRounds(), 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(go[0]);
  close(go[1]);
  int total = 0;
  const std::string bytes = hlcs::test::ReadHostFile(counter);
  ASSERT_EQ(bytes.size(), sizeof total);
  std::memcpy(&total, bytes.data(), sizeof total);
  EXPECT_EQ(total, 2 * kRounds);
}

TEST_F(Mutex, MadeAgainItRewritesItsDescriptorFileOnlyWhenTheDescriptorDiffers) {
  const std::string file = root_.Host("objects/mutex/m-Remade.sd");
  auto inode = [&] {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  auto make = [](LPSECURITY_ATTRIBUTES sa) {
    HANDLE h = CreateMutexW(sa, FALSE, u"Remade");
    const DWORD made = GetLastError();
    CloseHandle(h);  // its only handle: the object ends
    return h && made == ERROR_SUCCESS;
  };
  ASSERT_TRUE(make(nullptr));
  const auto first = inode();
  const std::string bytes = hlcs::test::ReadHostFile(file);
  ASSERT_NE(first, 0u);
  // Made again by the same user: the same descriptor, and the file as it was.
  ASSERT_TRUE(make(nullptr));
  EXPECT_EQ(inode(), first);
  // Made again with a NULL DACL: the file holds the new descriptor, which decides what another process may open.
  OpenToEveryone open;
  HANDLE h = CreateMutexW(&open.sa, FALSE, u"Remade");
  ASSERT_NE(h, nullptr);
  EXPECT_NE(hlcs::test::ReadHostFile(file), bytes);
  EXPECT_EQ(RunInChild([] {
              HlcsSetProcessUser("bob", 0);
              return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Remade") ? 0 : 1;
            }),
            0);
  CloseHandle(h);
}

// A writer killed between writing the descriptor file aside and renaming it leaves the aside; the next open of the
// object takes away those of writers that ended, and no other.
TEST_F(Mutex, AsidesOfItsDescriptorFileThatEndedWritersLeftGoWhenTheObjectIsOpened) {
  const std::string folder = root_.Host("objects/mutex");
  std::filesystem::create_directories(folder);
  auto aside = [&](const char* stem, long pid) { return folder + "/m-" + stem + ".sd.tmp" + std::to_string(pid); };
  auto leave = [](const std::string& path) { return std::ofstream(path).good() ? 0 : 1; };
  // Left by a process that has ended, for this object and for another.
  long ended = 0;
  ASSERT_EQ(RunInChild([&] {
              return leave(aside("Left", getpid())) + leave(aside("Other", getpid()));
            }),
            0);
  const std::string prefix = "m-Left.sd.tmp";
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (const std::string name = e.path().filename().string(); name.rfind(prefix, 0) == 0)
      ended = std::stol(name.substr(prefix.size()));
  ASSERT_NE(ended, 0);
  const std::string running = aside("Left", getpid());  // a writer that runs: its aside stays
  ASSERT_EQ(leave(running), 0);
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, u"Left");  // not there yet: the open fails, and clears all the same
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(std::filesystem::exists(aside("Left", ended)));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(aside("Other", ended)));
  h = CreateMutexW(nullptr, FALSE, u"Other");
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(std::filesystem::exists(aside("Other", ended)));
  CloseHandle(h);
  std::filesystem::remove(running);
}

TEST_F(Mutex, ChildWaitsWithoutTimeoutUntilReleased) {
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Handover");
  ASSERT_NE(h, nullptr);
  std::atomic<bool> taken{false};
  std::thread owner([&] {
    WaitForSingleObject(h, INFINITE);
    taken = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ReleaseMutex(h);
  });
  while (!taken) std::this_thread::yield();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunInChild([] {
              HANDLE c = OpenMutexW(SYNCHRONIZE, FALSE, u"Handover");
              return c && WaitForSingleObject(c, INFINITE) == WAIT_OBJECT_0 ? 0 : 1;
            }),
            0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  owner.join();
  CloseHandle(h);
}

TEST_F(Mutex, AbandonedByADyingProcess) {
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Abandoned");
  ASSERT_NE(h, nullptr);
  // The child takes the mutex and ends without releasing it.
  ASSERT_EQ(RunInChild([] {
              HANDLE c = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\Abandoned");
              return c && WaitForSingleObject(c, 0) == WAIT_OBJECT_0 ? 0 : 1;
            }),
            0);
  EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_ABANDONED);
  // The waiter owns it now, and the abandonment is reported once.
  EXPECT_EQ(WaitFromThread(h, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(h));
  CloseHandle(h);
}

TEST_F(Mutex, ALockFileCutShortOrDamagedInUseIsSurvived) {
  HANDLE h = CreateMutexW(nullptr, FALSE, u"Global\\Cut");
  ASSERT_NE(h, nullptr);
  const std::string lock = root_.Host("objects/mutex/m-Cut.lock");
  // Another process's try: 0 took it (free, not abandoned), 1 abandoned, 2 held, 3 failed.
  auto childTries = [] {
    return RunInChild([] {
      HANDLE c = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\Cut");
      const DWORD r = c ? WaitForSingleObject(c, 0) : WAIT_FAILED;
      if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(c);
      return r == WAIT_OBJECT_0 ? 0 : r == WAIT_ABANDONED ? 1 : r == WAIT_TIMEOUT ? 2 : 3;
    });
  };
  // Another program rewrites the lock file in place while this process owns the mutex.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"emptied", ""}, {"cut inside its owner record", std::string(20, '\0')},
               {"overwritten", std::string(64, '\xA5')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    const int fd = open(lock.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    close(fd);
    EXPECT_EQ(childTries(), 2);  // still excluded
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(childTries(), 0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(h));
  }
  CloseHandle(h);
}

TEST_F(Mutex, AbandonedByADyingThread) {
  for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"ThreadDeath"}) {
    SCOPED_TRACE(name ? "named" : "unnamed");
    HANDLE h = CreateMutexW(nullptr, FALSE, name);
    ASSERT_NE(h, nullptr);
    DWORD took = 0;
    std::thread([&] { took = WaitForSingleObject(h, 0); }).join();  // ends holding it
    ASSERT_EQ(took, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitFromThread(h, 0), WAIT_OBJECT_0);
    CloseHandle(h);
  }
}

// The descriptor the driver creates its mutex with: Everyone may wait and release,
// Administrators and LocalSystem have full access.
struct DriverDescriptor {
  SECURITY_DESCRIPTOR sd{};
  alignas(8) BYTE acl[256]{};
  PSID everyone = nullptr, admins = nullptr, system = nullptr;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), &sd, FALSE};
  DriverDescriptor() {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins);
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    auto* list = reinterpret_cast<PACL>(acl);
    InitializeAcl(list, sizeof acl, ACL_REVISION);
    AddAccessAllowedAce(list, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, everyone);
    AddAccessAllowedAce(list, ACL_REVISION, MUTEX_ALL_ACCESS, admins);
    AddAccessAllowedAce(list, ACL_REVISION, GENERIC_ALL, system);
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, list, FALSE);
  }
  ~DriverDescriptor() {
    FreeSid(everyone);
    FreeSid(admins);
    FreeSid(system);
  }
};

TEST_F(Mutex, CreatorDescriptorDecidesWhatOthersMayOpen) {
  HlcsSetProcessUser("Admin", 1);
  DriverDescriptor d;
  HANDLE h = CreateMutexW(&d.sa, FALSE, u"Global\\Guarded");
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);

  // A second, ordinary user: wait-and-release access only.
  int rc = RunInChild([] {
    HlcsSetProcessUser("bob", 0);
    const DWORD use = SYNCHRONIZE | MUTEX_MODIFY_STATE;
    HANDLE o = OpenMutexW(use, FALSE, u"Global\\Guarded");
    if (!o) return 1;
    HANDLE e = CreateMutexExW(nullptr, u"Global\\Guarded", 0, use);
    if (!e || GetLastError() != ERROR_ALREADY_EXISTS) return 2;
    if (WaitForSingleObject(o, 20) != WAIT_TIMEOUT) return 3;  // the parent holds it
    if (CreateMutexW(nullptr, FALSE, u"Global\\Guarded") || GetLastError() != ERROR_ACCESS_DENIED) return 4;
    if (OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Global\\Guarded") || GetLastError() != ERROR_ACCESS_DENIED) return 5;
    if (OpenMutexW(GENERIC_ALL, FALSE, u"Global\\Guarded") || GetLastError() != ERROR_ACCESS_DENIED) return 6;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  ReleaseMutex(h);

  // Another administrator gets full access; an ordinary user takes it through its limited handle.
  EXPECT_EQ(RunInChild([] {
              HlcsSetProcessUser("carol", 1);
              HANDLE full = CreateMutexW(nullptr, FALSE, u"Global\\Guarded");
              return full && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1;
            }),
            0);
  EXPECT_EQ(RunInChild([] {
              HlcsSetProcessUser("bob", 0);
              HANDLE o = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\Guarded");
              if (!o || WaitForSingleObject(o, INFINITE) != WAIT_OBJECT_0) return 1;
              return ReleaseMutex(o) ? 0 : 2;
            }),
            0);
  CloseHandle(h);
}

TEST_F(Mutex, DescriptorsWithoutAndWithNullDacl) {
  // No descriptor: only the creating user (and LocalSystem) may open it.
  HlcsSetProcessUser("alice", 0);
  HANDLE mine = CreateMutexW(nullptr, FALSE, u"Private");
  ASSERT_NE(mine, nullptr);
  // A NULL DACL: anyone may open it with any access.
  OpenToEveryone open;
  HANDLE shared = CreateMutexW(&open.sa, FALSE, u"Open");
  ASSERT_NE(shared, nullptr);

  auto opens = [](const char* user, const char16_t* name) {
    std::string u = user;
    std::u16string n = name;
    return RunInChild([u, n] {
      HlcsSetProcessUser(u.c_str(), 0);
      HANDLE h = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, n.c_str());
      return h ? 0 : GetLastError() == ERROR_ACCESS_DENIED ? 1 : 2;
    });
  };
  EXPECT_EQ(opens("alice", u"Private"), 0);
  EXPECT_EQ(opens("bob", u"Private"), 1);
  EXPECT_EQ(opens("bob", u"Open"), 0);

  // An invalid descriptor is refused before anything is made.
  SECURITY_DESCRIPTOR bad{};
  bad.Revision = 3;
  SECURITY_ATTRIBUTES badSa{sizeof badSa, &bad, FALSE};
  EXPECT_EQ(CreateMutexW(&badSa, FALSE, u"Bad"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SECURITY_DESCR);
  CloseHandle(mine);
  CloseHandle(shared);
}

TEST_F(Mutex, DamagedStoredDescriptorGrantsNothing) {
  OpenToEveryone open;
  HANDLE h = CreateMutexW(&open.sa, FALSE, u"Stored");
  ASSERT_NE(h, nullptr);
  const std::string file = root_.Host("objects/mutex/m-Stored.sd");
  const std::string good = hlcs::test::ReadHostFile(file);
  ASSERT_GE(good.size(), 20u);
  EXPECT_EQ(RunInChild([] { return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Stored") ? 0 : 1; }), 0);

  // Each damage leaves a descriptor that must be refused, never read out of bounds.
  auto with = [&](size_t at, std::string bytes) {
    std::string s = good;
    s.resize(std::max(s.size(), at + bytes.size()));
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const std::string damaged[] = {
      good.substr(0, 10),                              // truncated header
      with(3, std::string("\x00", 1)),                 // no longer self-relative, no pointers
      with(4, std::string("\xF0\x00\x00\x00", 4)),   // owner beyond the end
      with(4, std::string("\x15\x00\x00\x00", 4)),   // owner misaligned
      with(0, std::string("\x02", 1)),                 // unknown revision
      good.substr(0, good.size() - 4),                 // owner or group cut short
  };
  for (const std::string& bytes : damaged) {
    hlcs::test::WriteHostFile(file, bytes);
    // Another process reads the stored descriptor (this one keeps what it read at creation).
    EXPECT_EQ(RunInChild([] {
                HANDLE again = OpenMutexW(SYNCHRONIZE, FALSE, u"Stored");
                return !again && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
              }),
              0);
  }
  CloseHandle(h);
}

}  // namespace
