// Registry store: writes seen across processes, concurrent writers, and damaged hive files.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "hlcs/platform_test.h"
#include "registry/hive.h"
#include "registry/keyref.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::ReadHostFile;
using hlcs::test::RunInChild;
using hlcs::test::SysRootTest;
using hlcs::test::WriteHostFile;

constexpr const char16_t* kKey = u"SOFTWARE\\TALVO\\HlcsDrv";

LONG WriteDword(const char16_t* name, DWORD v) {
  HKEY k = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  RegCloseKey(k);
  return rc;
}

LONG ReadDword(const char16_t* name, DWORD& v) {
  HKEY k = nullptr;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD size = 4;
  rc = RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
  RegCloseKey(k);
  return rc;
}

class HiveStore : public SysRootTest {};

// DeepHive - a well-formed hive file whose keys nest `depth` levels below the root.
std::string DeepHive(int depth) {
  std::string text = "hlcs-registry 1\nK 0000000000000001 0000000000000000 \n", path;
  text.reserve(size_t(depth) * (depth + 40));
  for (int i = 0; i < depth; ++i) {
    path += i ? "\\a" : "a";
    char head[64];
    snprintf(head, sizeof head, "K %016x 0000000000000000 ", i + 2);
    text += head;
    text += path;
    text += '\n';
  }
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) {
    table[i] = i;
    for (int k = 0; k < 8; ++k) table[i] = (table[i] >> 1) ^ (0xEDB88320u & (0u - (table[i] & 1u)));
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : text) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  char end[16];
  snprintf(end, sizeof end, "end %08x\n", ~crc);
  return text + end;
}

TEST_F(HiveStore, AnotherProcessSeesEachWriteAtOnce) {
  DWORD v = 0;
  ASSERT_EQ(WriteDword(u"Count", 1), ERROR_SUCCESS);
  ASSERT_EQ(ReadDword(u"Count", v), ERROR_SUCCESS);  // this process now holds the tree
  // Same-size rewrites by the child, each read back here straight after.
  for (DWORD i = 2; i < 6; ++i) {
    ASSERT_EQ(RunInChild([i] { return WriteDword(u"Count", i) == ERROR_SUCCESS ? 0 : 1; }), 0);
    ASSERT_EQ(ReadDword(u"Count", v), ERROR_SUCCESS);
    EXPECT_EQ(v, i);
  }
  // And the other way round.
  ASSERT_EQ(WriteDword(u"Count", 42), ERROR_SUCCESS);
  EXPECT_EQ(RunInChild([] {
              DWORD got = 0;
              return ReadDword(u"Count", got) == ERROR_SUCCESS && got == 42 ? 0 : 1;
            }),
            0);
}

TEST_F(HiveStore, AHiveUnchangedForAWhileIsStillReadAnewAfterAnyWrite) {
  // The tree is served without the lock while the file stands as last seen, settled; every kind of write ends that.
  const std::string file = root_.Host("registry/machine.hive");
  const timespec old{1'000'000'000, 5};
  auto settle = [&] {
    const timespec times[2] = {{0, UTIME_OMIT}, old};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    usleep(40'000);  // past the clock ticks of the change time
  };
  DWORD v = 0;
  ASSERT_EQ(WriteDword(u"Count", 1), ERROR_SUCCESS);
  settle();
  for (DWORD i = 2; i < 4; ++i) {  // another process writing through the layer, at the same size
    ASSERT_EQ(ReadDword(u"Count", v), ERROR_SUCCESS);
    ASSERT_EQ(RunInChild([i] { return WriteDword(u"Count", i) == ERROR_SUCCESS ? 0 : 1; }), 0);
    ASSERT_EQ(ReadDword(u"Count", v), ERROR_SUCCESS);
    EXPECT_EQ(v, i);
    settle();
  }
  // An outside program rewriting the file in place at the same size and putting its time back.
  ASSERT_EQ(ReadDword(u"Count", v), ERROR_SUCCESS);
  ASSERT_EQ(RunInChild([] { return WriteDword(u"Count", 9) == ERROR_SUCCESS ? 0 : 1; }), 0);
  const std::string nine = ReadHostFile(file);
  ASSERT_EQ(RunInChild([] { return WriteDword(u"Count", 3) == ERROR_SUCCESS ? 0 : 1; }), 0);
  settle();
  ASSERT_EQ(ReadDword(u"Count", v), ERROR_SUCCESS);
  EXPECT_EQ(v, 3u);
  {
    FILE* f = fopen(file.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(nine.data(), 1, nine.size(), f), nine.size());
    fclose(f);
  }
  const timespec times[2] = {{0, UTIME_OMIT}, old};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_EQ(ReadDword(u"Count", v), ERROR_SUCCESS);
  EXPECT_EQ(v, 9u);
  // Removed: an empty hive.
  ASSERT_EQ(unlink(file.c_str()), 0);
  EXPECT_EQ(ReadDword(u"Count", v), ERROR_FILE_NOT_FOUND);
}

TEST_F(HiveStore, ConcurrentWritersLoseNothing) {
  constexpr int kEach = 60;
  auto writeMany = [](const char* prefix) {
    for (int i = 0; i < kEach; ++i) {
      std::u16string name = hlcs::test::W(prefix + std::to_string(i));
      if (WriteDword(name.c_str(), DWORD(i)) != ERROR_SUCCESS) return 1;
    }
    return 0;
  };
  // Two processes, and two threads in this one, all writing different values of one key.
  // The child is forked before any thread starts, so it inherits no held lock.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(writeMany("child"));
  int threadRc = -1;
  std::thread other([&] { threadRc = writeMany("thread"); });
  EXPECT_EQ(writeMany("parent"), 0);
  other.join();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(threadRc, 0);

  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, DWORD(3 * kEach));
  RegCloseKey(k);
}

// OnSmallStack - runs body on a thread with the stack Windows gives a thread by default (1 MiB).
LONG OnSmallStack(LONG (*body)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1u << 20);
  struct Run {
    LONG (*body)();
    LONG rc;
  } run{body, -1};
  pthread_t t;
  if (pthread_create(&t, &attr, [](void* p) -> void* {
        auto* r = static_cast<Run*>(p);
        r->rc = r->body();
        return nullptr;
      }, &run) != 0)
    return -1;
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  return run.rc;
}

TEST_F(HiveStore, AHiveDeeperThanTheRegistryAllowsIsDamagedNotACrash) {
  std::string file = hlcs::reg::MachineHiveFile();
  std::string deep = DeepHive(5000);
  WriteHostFile(file, deep);
  EXPECT_EQ(0, RunInChild([] {
    LONG write = OnSmallStack([] { return WriteDword(u"Count", 1); });
    LONG read = OnSmallStack([] {
      DWORD v = 0;
      return ReadDword(u"Count", v);
    });
    return write == ERROR_REGISTRY_CORRUPT && read == ERROR_REGISTRY_CORRUPT ? 0 : 1;
  }));
  EXPECT_TRUE(deep == ReadHostFile(file));
  // A hive at the deepest level the registry allows works; no key is created below it.
  WriteHostFile(file, DeepHive(512));
  std::u16string path;
  for (int i = 0; i < 512; ++i) path += i ? u"\\a" : u"a";
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &k));
  HKEY deeper = nullptr;
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExW(k, u"b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr));
  RegCloseKey(k);
}

TEST_F(HiveStore, DamagedHiveIsReportedAndLeftIntact) {
  ASSERT_EQ(WriteDword(u"A", 1), ERROR_SUCCESS);
  std::string file = root_.Host("registry/machine.hive");
  const std::string good = ReadHostFile(file);
  ASSERT_FALSE(good.empty());

  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x01;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      // A size change first: an outside same-size rewrite within one clock tick is not
      // noticed by a process holding the tree (writes through the layer always are).
      {"cut short", good.substr(0, good.size() - 10)},
      {"flipped byte", flipped},
      {"last line lost", good.substr(0, good.rfind("end "))},
      {"not a hive", "garbage\n"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    WriteHostFile(file, c.bytes);
    DWORD v = 0;
    EXPECT_EQ(ReadDword(u"A", v), ERROR_REGISTRY_CORRUPT) << c.what;
    EXPECT_EQ(WriteDword(u"B", 2), ERROR_REGISTRY_CORRUPT) << c.what;
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"Software\\New", &k), ERROR_REGISTRY_CORRUPT) << c.what;
    EXPECT_EQ(ReadHostFile(file), c.bytes) << c.what;
  }
  // Put back, the hive answers again.
  WriteHostFile(file, good);
  DWORD v = 0;
  EXPECT_EQ(ReadDword(u"A", v), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
}

TEST(HiveFormat, RoundTripsAndRejectsStructuralDamage) {
  using namespace hlcs::reg;
  Key root;
  Key& a = AddSubkey(root, u"Odd %name \u00e9", 0x01D0000000000001ull);
  AddSubkey(a, u"Child", 2);
  a.values.push_back(Value{u"", REG_SZ, {'x', 0, 0, 0}});
  a.values.push_back(Value{u"line\nbreak", REG_NONE, {}});
  std::string text = SerializeHive(root);
  Key back;
  ASSERT_TRUE(ParseHive(text, back));
  EXPECT_EQ(SerializeHive(back), text);
  const Key* child = Walk(back, {u"ODD %NAME \u00c9", u"child"});
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->id, a.subkeys[0].id);

  // Lines that are well formed one by one but wrong together, with a correct check sum.
  auto reseal = [](std::string body) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : body) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    char tail[16];
    snprintf(tail, sizeof tail, "end %08x\n", crc ^ 0xFFFFFFFFu);
    return body + tail;
  };
  const std::string head = "hlcs-registry 1\nK 0000000000000001 0000000000000000 \n";
  ASSERT_TRUE(ParseHive(reseal(head), back));
  const char* bad[] = {
      "K 0000000000000002 0000000000000000 A\\B\n",                                        // parent missing
      "K 0000000000000002 0000000000000000 A\nK 0000000000000003 0000000000000000 a\n",  // duplicate key
      "V 00000004 01000000 X\nV 00000004 02000000 x\n",                                  // duplicate value
      "V 00000004 0100000 X\n",                                                          // odd hex
      "V 00000004 01 bad%zz\n",                                                          // bad escape
      "K 0000000000000002 0000000000000000 A\\\\B\n",                                      // empty component
      "X what\n",                                                                        // unknown line
  };
  for (const char* b : bad) EXPECT_FALSE(ParseHive(reseal(head + b), back)) << b;
}

}  // namespace
