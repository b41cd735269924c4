// Modules loaded as data files: resources read from the file, no DllMain, no code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hlcs/module_test.h"
#include "module_fixture.h"

namespace hlcs::test {
namespace {

// A resource refused after its file changed is kept by the process; each test gives it back.
class DataFileTest : public ModuleTest {
 protected:
  void TearDown() override {
    HlcsClearResourceFailure();
    ModuleTest::TearDown();
  }
};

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

// The text of string 1 of a loaded module, "" when it has none.
std::u16string StringOne(HMODULE m) {
  WCHAR text[16] = {};
  return LoadStringW(m, 1, text, 16) > 0 ? std::u16string(text) : std::u16string();
}

std::string BlobText(HMODULE m);

// The bytes of RCDATA 7 of a loaded module: where its table lies.
const void* BlobOf(HMODULE m) {
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(7), RT_RCDATA);
  return r ? LockResource(LoadResource(m, r)) : nullptr;
}

// Sets a host file's modification time, as an installer or a change within one clock tick can leave it.
void SetMtime(const std::string& host, timespec t) {
  const timespec times[2] = {{0, UTIME_OMIT}, t};
  ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

constexpr timespec kOld{1'000'000'000, 5};

// Waits out the clock ticks in which a file's change time was set: its times are then settled.
void Settle() { usleep(40'000); }

// LoadWritten - the module file (Windows path, host file) written with `bytes` and modified at `when` (its times
// settled for an old time), then loaded as a data file.
HMODULE LoadWritten(const std::u16string& path, const std::string& host, const std::string& bytes, timespec when) {
  WriteHostFile(host, bytes);
  SetMtime(host, when);
  if (when.tv_sec == kOld.tv_sec) Settle();
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

TEST_F(DataFileTest, LoadsOfOneFileShareOneTableFreedWithTheLastHandle) {
  const std::u16string path = Install("testmod.dll");
  SetMtime(HostOf(path), kOld);
  Settle();
  HMODULE first = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HMODULE second = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ASSERT_NE(BlobOf(first), nullptr);
  EXPECT_EQ(BlobOf(first), BlobOf(second));  // one copy of the table
  // The table outlives the handle freed first.
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(StringOne(second), u"Hello");
  EXPECT_TRUE(FreeLibrary(second));
  // Loaded again, the file unchanged: its table is the one the first load took, even when its times move later.
  HMODULE again = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(StringOne(again), u"Hello");
  SetMtime(HostOf(path), kOld);
  EXPECT_EQ(BlobText(again), "raw data\n");
  FreeLibrary(again);
  EXPECT_TRUE(Log().empty());
}

// A data file's resources are read-only, as a mapped file's are: a write through a resource pointer faults, whether
// its bytes were read with the load (a file just written) or at their first use (a file whose times have settled).
TEST_F(DataFileTest, ResourcesOfADataFileCannotBeWritten) {
  const std::u16string path = Install("testmod.dll");
  for (bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "settled" : "just written");
    if (settled) {
      SetMtime(HostOf(path), kOld);
      Settle();
    }
    HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    auto* blob = static_cast<volatile uint8_t*>(const_cast<void*>(BlobOf(data)));
    ASSERT_NE(blob, nullptr);
    const uint8_t first = blob[0];
    EXPECT_DEATH(blob[0] = uint8_t(first + 1), "");
    EXPECT_EQ(blob[0], first);
    FreeLibrary(data);
  }
}

// The bytes of RCDATA 7 ("raw data\n") as a handle reads them, or the error it gets.
std::string BlobText(HMODULE m) {
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(7), RT_RCDATA);
  const void* bytes = r ? LockResource(LoadResource(m, r)) : nullptr;
  return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(m, r))
               : "error " + std::to_string(GetLastError());
}

// A resource first asked for after the file changed on disk comes from the file the handle loaded, or is refused when
// those bytes are gone; what the handle read before stays. A file whose times moved without a change of its bytes (a
// touch, the same bytes copied over it, a link) still gives them; a change of bytes is never taken for none, even
// with the file's size and last-write time put back.
TEST_F(DataFileTest, AResourceFirstUsedAfterTheFileChangedComesFromTheLoadedFileOrIsRefused) {
  const std::u16string path = Install("testmod.dll");
  const std::string host = HostOf(path), original = ReadHostFile(host);
  std::string changed = original;
  const size_t at = changed.find("raw data");
  ASSERT_NE(at, std::string::npos);
  changed[at] = 'R';
  // String 1 "Hello" made "Jello": bytes the handle has read before (the blob's are not).
  std::string otherChanged = original;
  const size_t hello = otherChanged.find(std::string("H\0e\0l\0l\0o\0", 10));
  ASSERT_NE(hello, std::string::npos);
  otherChanged[hello] = 'J';
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::string refused = "error " + std::to_string(ERROR_FILE_INVALID);
  const struct {
    const char* how;
    timespec before;
    std::function<void()> change;
    std::string blob;
  } rows[] = {
      {"rewritten in place", kOld, [&] { WriteHostFile(host, changed); }, refused},
      {"cut short", kOld, [&] { WriteHostFile(host, original.substr(0, at)); }, refused},
      {"written aside and renamed over it", kOld,
       [&] {
         WriteHostFile(host + ".new", changed);
         std::filesystem::rename(host + ".new", host);
       },
       "raw data\n"},
      {"removed", kOld, [&] { std::filesystem::remove(host); }, "raw data\n"},
      {"linked under another name, as an install does", kOld,
       [&] {
         std::filesystem::remove(host + ".link");
         std::filesystem::create_hard_link(host, host + ".link");
       },
       "raw data\n"},
      {"touched", kOld, [&] { SetMtime(host, now); }, "raw data\n"},
      {"its own bytes copied over it in place", kOld, [&] { WriteHostFile(host, original); }, "raw data\n"},
      {"rewritten in place at the same size, its time put back", kOld,
       [&] {
         WriteHostFile(host, changed);
         SetMtime(host, kOld);
       },
       refused},
      {"a byte of another resource rewritten in place, its time put back", kOld,
       [&] {
         WriteHostFile(host, otherChanged);
         SetMtime(host, kOld);
       },
       refused},
      // Read whole with the load: a change within the clock tick of the read could keep the file's times.
      {"rewritten in place after a load within its clock tick", {now.tv_sec + 10, 7},
       [&] { WriteHostFile(host, changed); }, "raw data\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    HMODULE held = LoadWritten(path, host, original, row.before);
    ASSERT_EQ(StringOne(held), u"Hello");
    row.change();
    EXPECT_EQ(BlobText(held), row.blob);
    EXPECT_EQ(StringOne(held), u"Hello");
    FreeLibrary(held);
  }
}

// Threads that ask for the resources of one handle at once each get their bytes.
TEST_F(DataFileTest, ResourcesFirstUsedByManyThreadsAtOnceAreReadOnce) {
  const std::u16string path = Install("testmod.dll");
  SetMtime(HostOf(path), kOld);
  Settle();
  HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  const void* blob[8] = {};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      WCHAR text[32] = {};
      if (LoadStringW(data, t % 2 ? 17 : 1, text, 32) <= 0 || BlobText(data) != "raw data\n") ++wrong;
      blob[t] = BlobOf(data);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  for (const void* b : blob) EXPECT_EQ(b, blob[0]);
  FreeLibrary(data);
}

TEST_F(DataFileTest, AFileChangedOnDiskIsReadAgainByTheNextLoad) {
  const std::u16string path = Install("testmod.dll");
  const std::string host = HostOf(path), original = ReadHostFile(host);
  // The module with string 1 "Hello" made "Jello" (UTF-16), of the same size.
  std::string changed = original;
  const std::string hello("H\0e\0l\0l\0o\0", 10);
  size_t at = changed.find(hello);
  ASSERT_NE(at, std::string::npos);
  for (; at != std::string::npos; at = changed.find(hello, at)) changed[at] = 'J';
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec recent{now.tv_sec + 10, 7};
  // Each row: the file's time when first loaded (settled, or within the clock tick of the change), how it changes,
  // and string 1 of the next load, or the error it fails with.
  const struct {
    const char* how;
    timespec before;
    std::function<void()> change;
    std::u16string seen;
    DWORD error;
  } rows[] = {
      {"rewritten in place at the same size, another old time", kOld,
       [&] {
         WriteHostFile(host, changed);
         SetMtime(host, {kOld.tv_sec, kOld.tv_nsec - 1});
       },
       u"Jello", 0},
      {"rewritten in place at the same size, its time put back", kOld,
       [&] {
         WriteHostFile(host, changed);
         SetMtime(host, kOld);
       },
       u"Jello", 0},
      {"rewritten within the clock tick of its read", recent,
       [&] {
         WriteHostFile(host, changed);
         SetMtime(host, recent);
       },
       u"Jello", 0},
      {"written aside and renamed over it", kOld,
       [&] {
         WriteHostFile(host + ".new", changed);
         SetMtime(host + ".new", kOld);
         std::filesystem::rename(host + ".new", host);
       },
       u"Jello", 0},
      {"replaced by a file that is no module", kOld, [&] { WriteHostFile(host, "not a module"); }, u"",
       ERROR_BAD_EXE_FORMAT},
      {"removed", kOld, [&] { std::filesystem::remove(host); }, u"", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    HMODULE held = LoadWritten(path, host, original, row.before);
    ASSERT_EQ(StringOne(held), u"Hello");
    row.change();
    HMODULE next = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_EQ(next == nullptr ? GetLastError() : 0, row.error);
    EXPECT_EQ(StringOne(next), row.seen);
    EXPECT_EQ(StringOne(held), u"Hello");  // a handle keeps the table it was loaded with
    FreeLibrary(held);
    if (next) FreeLibrary(next);
  }
  EXPECT_TRUE(Log().empty());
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
