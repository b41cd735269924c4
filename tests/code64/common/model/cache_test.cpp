// Tests of the model image cache file beside the model file, and of sessions loading their model image.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>

#include "hlcs/platform_test.h"
#include "model/model_cache.h"
#include "model/model_files.h"
#include "model/model_image.h"
#include "model_test_support.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"
#include "win/file.h"
#include "win/spooler.h"

namespace hlcs::test {
namespace {

using namespace core;

// The same model file is named twice: this path goes through the Windows file calls, and the host
// path below it, resolved by Host(), is for reading and writing the bytes directly. The cache file
// shares folder and stem and differs in its extension.
constexpr const char16_t* kModelPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.dat";
const char* kModelHost = "c/Windows/System32/spool/drivers/x64/3/TV15C170.dat";
const char* kCacheHost = "c/Windows/System32/spool/drivers/x64/3/TV15C170.BCS";

// The items of the sample model.
constexpr int kSampleItems = 360;

// Follows a linked list: the header's first-item link leads to an item, and each item begins with
// the link to the next, until a null link. An image whose first link is null counts 0, which is
// how a test tells a hand-made cache file from a real compile.
int CountItems(const void* image) {
  int n = 0;
  for (const uint8_t* it = LoadRef(static_cast<const uint8_t*>(image) + kHdrFirstItem); it; it = LoadRef(it)) ++n;
  return n;
}

// Looks at the host's file system directly, past the Windows file calls. Anything stat finds
// counts, a directory as well as a file.
bool HostExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// SetLastWrite - sets a file's last-write time to another file's plus `ticks` (100 ns units).
void SetLastWrite(const char16_t* path, const char16_t* like, int64_t ticks) {
  // The assertions below return from this helper only, not from the test that called it. Both
  // files must exist already, because OPEN_EXISTING creates nothing.
  HANDLE from = CreateFileW(reinterpret_cast<LPCWSTR>(like), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(from, INVALID_HANDLE_VALUE);
  FILETIME t{};
  ASSERT_TRUE(GetFileTime(from, nullptr, nullptr, &t));
  CloseHandle(from);
  // The two halves are joined before adding so that a carry or borrow crosses them. With a low
  // half of 0 and ticks of -1, the low half becomes 0xFFFFFFFF and the high half drops by one. A
  // negative tick count wraps in unsigned arithmetic, which amounts to subtracting.
  uint64_t v = (uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime) + ticks;
  t.dwLowDateTime = static_cast<DWORD>(v);
  t.dwHighDateTime = static_cast<DWORD>(v >> 32);
  HANDLE to = CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(to, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(to, nullptr, nullptr, &t));
  CloseHandle(to);
}

// Each test installs the sample model as a printer of its own and opens sessions through Open().
// Images stay in a process-wide cache between sessions, so a test calls FreeModelImageCache
// whenever the next open is to go back to the files, as a new process would.
class ModelCacheTest : public SysRootTest {
 protected:
  void SetUp() override {
    // An image left by an earlier test in this process would otherwise answer the first open, and
    // neither the model file nor the cache file would be looked at.
    FreeModelImageCache();
    std::string model = SourceDir() + "/samples/models/TV15C170.dat";
    ASSERT_TRUE(InstallPrinter("Office", model.c_str(), nullptr, ModuleDir().c_str())) << GetLastError();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(u"Office")), &printer_, nullptr));
  }
  void TearDown() override {
    FreeModelImageCache();
    // googletest runs TearDown even after a failed assertion in SetUp, so the printer may never
    // have been opened.
    if (printer_) ClosePrinter(printer_);
  }
  // Open - a session in open mode 1 for the printer; its model image, or nullptr when it cannot open.
  const void* Open(uint32_t flags = 0) {
    SettingsSession* s = CreateSettingsSession(printer_, printer_, 0, 1 | flags, kKindConstraint, 0, nullptr, nullptr);
    if (!s) return nullptr;
    // The pointer is read before the session goes and is used after it: the process-wide cache
    // keeps the image, not the session. It is good until the next FreeModelImageCache, and the
    // caller must not free it.
    const void* image = s->modelImage;
    DestroySettingsSession(s, 5);
    return image;
  }
  std::string Host(const char* relative) { return root_.Host(relative); }
  HANDLE printer_ = nullptr;
};

TEST_F(ModelCacheTest, SessionsShareTheImageAndTheCompileWritesTheCacheFile) {
  const void* first = Open();
  ASSERT_TRUE(first);
  EXPECT_EQ(CountItems(first), kSampleItems);
  EXPECT_TRUE(HostExists(Host(kCacheHost)));
  // Equal addresses show that the second session got the image already in memory, even with
  // another open flag.
  EXPECT_EQ(Open(kFlagNoMutex), first);
  // A later process finds the cache file and gets the same model from it.
  FreeModelImageCache();
  const void* loaded = Open();
  ASSERT_TRUE(loaded);
  std::string text = SampleModelText();
  ImageHolder compiled(CompileModelBytes(text.data(), text.size()));
  EXPECT_EQ(DescribeImage(static_cast<const uint8_t*>(loaded)), DescribeImage(compiled.p));
}

TEST_F(ModelCacheTest, CacheFileIsUsedOnlyWhenNotOlderThanTheText) {
  ASSERT_TRUE(Open());
  FreeModelImageCache();
  // A hand-made cache file without items tells a load from a compile; it records the text as the
  // compile did.
  std::string compiled = ReadHostFile(Host(kCacheHost));
  // The header gives the offset of the source record, which is the last kSourceRecord bytes of the
  // file. The check below holds the layout to that, since the tail is copied as it stands into the
  // hand-made file.
  uint32_t source = Load32(compiled.data() + kHdrSource);
  ASSERT_EQ(source + kSourceRecord, compiled.size());
  std::string minimal(15960, '\0');
  // This is the version 9.00 in two-byte characters. The explicit length of 8 keeps the embedded
  // zeros, and the literal is split because "\00" would be read as one octal escape and swallow
  // the digit.
  minimal.replace(0, 8, std::string("9\0.\0" "0\0" "0\0", 8));
  minimal += compiled.substr(source);
  // The size is stored after the record is appended because it covers the record too. The record
  // now begins at 15960, right behind the zeroed part, so its offset is rewritten as well.
  Store32(minimal.data() + kHdrImageSize, static_cast<uint32_t>(minimal.size()));
  Store32(minimal.data() + kHdrSource, 15960);
  WriteHostFile(Host(kCacheHost), minimal);
  std::u16string cache = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.BCS";
  // Equal times still count as not older, so the file without items is loaded and the count is 0.
  // One tick less, 100 ns, makes it older below, and the full 360 items come from a compile.
  SetLastWrite(cache.c_str(), kModelPath, 0);
  const void* same = Open();
  ASSERT_TRUE(same);
  EXPECT_EQ(CountItems(same), 0);
  FreeModelImageCache();
  SetLastWrite(cache.c_str(), kModelPath, -1);
  const void* older = Open();
  ASSERT_TRUE(older);
  EXPECT_EQ(CountItems(older), kSampleItems);
  EXPECT_GT(ReadHostFile(Host(kCacheHost)).size(), minimal.size());  // compiled and written back
}

// The model's version is seven-bit text, read without the ANSI code page's tables: a machine whose code page cannot be
// had (here one it lacks) still finds the cache file of the model's version, takes it and keeps it.
TEST_F(ModelCacheTest, TheCacheFileIsTakenWhereTheAnsiCodePageCannotBeHad) {
  ASSERT_TRUE(Open());
  FreeModelImageCache();
  const std::string cached = ReadHostFile(Host(kCacheHost));
  ASSERT_TRUE(HlcsSetMachineValue("acp", "59999"));
  const void* loaded = Open();
  // The code page is put back before anything is asserted, so a failed open cannot leave the
  // setting behind for later tests.
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(CountItems(loaded), kSampleItems);
  EXPECT_TRUE(ReadHostFile(Host(kCacheHost)) == cached) << "the cache file was removed or written anew";
}

TEST_F(ModelCacheTest, DamagedCacheFileIsCompiledOverAndReplaced) {
  ASSERT_TRUE(Open());
  FreeModelImageCache();
  std::string bytes = ReadHostFile(Host(kCacheHost));
  std::string good = bytes;
  Store64(bytes.data() + kHdrFirstItem, bytes.size() - 4);  // an item that would run past the end
  WriteHostFile(Host(kCacheHost), bytes);
  // Dated 10 ticks after the model, the damaged file passes the age test, so only the check of its
  // contents can refuse it.
  SetLastWrite(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.BCS", kModelPath, 10);
  const void* image = Open();
  ASSERT_TRUE(image);
  EXPECT_EQ(CountItems(image), kSampleItems);
  EXPECT_EQ(ReadHostFile(Host(kCacheHost)), good);
  // Cut short or of the wrong size: refused the same way.
  FreeModelImageCache();
  // The header still states the full size while 100 bytes are gone from the end, where the source
  // record lies.
  WriteHostFile(Host(kCacheHost), good.substr(0, good.size() - 100));
  ASSERT_TRUE(Open());
  EXPECT_EQ(ReadHostFile(Host(kCacheHost)), good);
}

TEST_F(ModelCacheTest, AFailedWriteLeavesTheOldCacheFileWhole) {
  ASSERT_TRUE(Open());
  FreeModelImageCache();
  std::string good = ReadHostFile(Host(kCacheHost));
  // One tick older than the model makes the next open compile and try to write. The session must
  // still get its image, and the outdated file must stay byte for byte.
  SetLastWrite(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.BCS", kModelPath, -1);
  ASSERT_EQ(mkdir((Host(kCacheHost) + ".tmp").c_str(), 0755), 0);  // the new cache file cannot be made
  const void* image = Open();
  ASSERT_TRUE(image);
  EXPECT_EQ(CountItems(image), kSampleItems);
  EXPECT_EQ(ReadHostFile(Host(kCacheHost)), good);
}

TEST_F(ModelCacheTest, OtherVersionsRemoveTheCacheFileAndWriteNone) {
  ASSERT_TRUE(Open());
  FreeModelImageCache();
  std::string text = SampleModelText();
  // Both version lines are 18 characters long, so the text keeps its size. If the sample lost this
  // line, find would return npos and replace would throw.
  text.replace(text.find("*FileVersion: 9.00"), 18, "*FileVersion: 9.01");
  WriteHostFile(Host(kModelHost), text);
  SetLastWrite(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.BCS", kModelPath, 10);
  const void* image = Open();
  ASSERT_TRUE(image);
  EXPECT_EQ(CountItems(image), kSampleItems);
  EXPECT_FALSE(HostExists(Host(kCacheHost)));
  FreeModelImageCache();
  ASSERT_TRUE(Open());
  EXPECT_FALSE(HostExists(Host(kCacheHost)));
}

// LastWrite / SetLastWriteTo - a file's last-write time as one number, and setting it.
uint64_t LastWrite(const char16_t* path) {
  HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME t{};
  GetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
  return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime;
}
void SetLastWriteTo(const char16_t* path, uint64_t time) {
  HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // FILETIME holds the low half first; the cast cuts the time to its lower 32 bits.
  FILETIME t{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
}

constexpr const char16_t* kCachePath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C170.BCS";

// The sample with another default paper: the same size, other bytes.
std::string SampleWithA5() {
  std::string text = SampleModelText();
  const std::string from = "DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4";
  text.replace(text.find(from), from.size(), "DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A5");
  return text;
}

TEST_F(ModelCacheTest, TheCacheRecordsTheTextItWasCompiledFrom) {
  ASSERT_TRUE(Open());
  std::string cache = ReadHostFile(Host(kCacheHost));
  std::string text = SampleModelText();
  // The record sits at the very end of the file and ties the image to its text by size, last-write
  // time and checksum. The image size in the header counts the record as well.
  uint32_t at = Load32(cache.data() + kHdrSource);
  ASSERT_EQ(at + kSourceRecord, cache.size());
  EXPECT_EQ(Load32(cache.data() + kHdrImageSize), cache.size());
  EXPECT_EQ(Load64(cache.data() + at + kSourceSize), text.size());
  EXPECT_EQ(Load64(cache.data() + at + kSourceLastWrite), LastWrite(kModelPath));
  EXPECT_EQ(Load64(cache.data() + at + kSourceChecksum), ModelTextChecksum(text.data(), text.size()));
}

TEST_F(ModelCacheTest, TheCacheIsUsedOnlyForTheTextItWasBuiltFrom) {
  ASSERT_TRUE(Open());
  const uint64_t compiledAt = LastWrite(kModelPath);
  const std::string a5 = SampleWithA5();
  // Compiled straight from bytes in memory, with no cache file involved, this is the image that
  // each case must arrive at.
  ImageHolder wanted(CompileModelBytes(a5.data(), a5.size()));
  struct Case {
    const char* what;
    // Counted in 100 ns units: -864000000000 is 86,400 seconds, so the restored copy is dated one
    // day earlier.
    int64_t textTime;  // relative to the text the cache was compiled from
  } cases[] = {
      {"other bytes of the same size and time", 0},
      {"a restored copy dated before the cache file", -864000000000ll},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreeModelImageCache();
    // Text and time both go back to the sample, so each round starts alike whatever cache file the
    // round before left.
    WriteHostFile(Host(kModelHost), SampleModelText());
    SetLastWriteTo(kModelPath, compiledAt);
    ASSERT_TRUE(Open());  // the cache of the sample, as compiled
    FreeModelImageCache();
    WriteHostFile(Host(kModelHost), a5);
    // In the first case size and time both match the record, and only the checksum tells the texts
    // apart. In the second the cache file is newer than the text, so an age test alone would
    // accept it.
    SetLastWriteTo(kModelPath, compiledAt + c.textTime);
    const void* image = Open();
    ASSERT_TRUE(image);
    EXPECT_TRUE(DescribeImage(wanted.p) == DescribeImage(static_cast<const uint8_t*>(image)));
  }
}

TEST_F(ModelCacheTest, ACacheFileOfAnotherModelIsNotUsed) {
  ASSERT_TRUE(Open());
  FreeModelImageCache();
  const std::string a5 = SampleWithA5();
  WriteHostFile(Host("c/other/TV15C170.dat"), a5);
  // Compiling this file leaves its cache file beside it, which the next line copies over the
  // printer's own. The returned image belongs to the caller and is freed at once, as only the file
  // is wanted.
  FreeModelImage(CompileModelFile(nullptr, u"C:\\other\\TV15C170.dat", true));
  WriteHostFile(Host(kCacheHost), ReadHostFile(Host("c/other/TV15C170.BCS")));
  SetLastWrite(kCachePath, kModelPath, 10);
  const void* image = Open();
  ASSERT_TRUE(image);
  std::string text = SampleModelText();
  ImageHolder sample(CompileModelBytes(text.data(), text.size()));
  EXPECT_TRUE(DescribeImage(sample.p) == DescribeImage(static_cast<const uint8_t*>(image)));
}

TEST_F(ModelCacheTest, BadModelFilesFailOrOpenEmptyWithoutCrash) {
  WriteHostFile(Host(kModelHost), "");
  EXPECT_FALSE(Open());
  std::string binary;
  // A fixed formula gives the same junk bytes on each run: i = 1 gives 7919 >> 3 = 989, whose low
  // byte is 0xDD. The largest product, about 792 million, still fits an int.
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  WriteHostFile(Host(kModelHost), binary);
  const void* image = Open();
  ASSERT_TRUE(image);
  EXPECT_EQ(CountItems(image), 0);
  FreeModelImageCache();
  std::string text = SampleModelText();
  // The text is cut just before the copies option, and an item block that never closes is put at
  // the end. The 48 items ahead of it must survive.
  WriteHostFile(Host(kModelHost), text.substr(0, text.find("*OpenUI *KPD_IDC_PRESET_EDIT_COPIES")) + "*Item 9: {\n");
  image = Open();
  ASSERT_TRUE(image);
  EXPECT_EQ(CountItems(image), 48);  // what stands before the unterminated block
  FreeModelImageCache();
  ASSERT_EQ(remove(Host(kModelHost).c_str()), 0);
  EXPECT_FALSE(Open());
}

}  // namespace
}  // namespace hlcs::test
