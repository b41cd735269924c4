// Module resources: strings by language, string blocks, bitmaps, raw data and version information.
#include <dlfcn.h>

#include <cstring>

#include "hlcs/platform_test.h"
#include "module_fixture.h"

namespace hlcs::test {
namespace {

// Checks the resource and version calls against the resources built into testmod.dll. SetUp
// installs and loads a copy for each test; the tests then look resources up through module_, or
// query the file's version through path_. Lookups go by type, by id or name and by language, and
// the expected texts, sizes and error codes are fixed in the tests. The last two tests use
// ModuleTest directly, as one damages the file and the other loads the module from outside the
// system root.
class ResourceTest : public ModuleTest {
 protected:
  void SetUp() override {
    // Must come before the load: it sets the log path DllMain writes to and clears
    // HLCS_TESTMOD_FAIL, which would make the module refuse to attach.
    ModuleTest::SetUp();
    path_ = Install("testmod.dll");
    module_ = LoadLibraryW(path_.c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // Freed while the log variable is still set, since the last free runs DllMain's detach.
    FreeLibrary(module_);
    ModuleTest::TearDown();
  }
  // Room for 63 characters and the terminator. The result is cut by the returned count, so a
  // missing string, with count 0, gives an empty one.
  std::u16string String(UINT id) {
    WCHAR buf[64];
    int n = LoadStringW(module_, id, buf, 64);
    return std::u16string(buf, size_t(n));
  }
  std::u16string path_;
  // Null until loaded, because TearDown runs even when an ASSERT in SetUp has failed.
  HMODULE module_ = nullptr;
};

// The low ten bits of an lcid are the primary language: 0x0407 and 0x0807 both give 0x007, German,
// so both reach the texts stored under 0x0007.
TEST_F(ResourceTest, StringsFollowTheUserLanguageWithFallback) {
  struct Case {
    const char* lcid;
    UINT id;
    const char* text;
  } cases[] = {
      {"0x0409", 1, "Hello"},
      {"0x0409", 17, "Second block"},
      {"0x0407", 1, "Hallo"},          // German (Germany) finds German (neutral sublanguage)
      {"0x0807", 17, "Zweiter Block"},  // German (Switzerland) too
      {"0x040C", 1, "Hello"},          // French falls back to English (US)
      {"0x0409", 2, "Tab\there\nand \\ done"},
      {"0x0409", 3, ""},
      {"0x0409", 999, ""},
  };
  for (const auto& c : cases) {
    // The module is already loaded here, so the language has to take effect at the lookup and not
    // at the load.
    ASSERT_TRUE(HlcsSetMachineValue("lcid", c.lcid));
    EXPECT_EQ(U8(String(c.id)), c.text) << c.lcid << " " << c.id;
  }
}

TEST_F(ResourceTest, StringBlocksAreCountedUtf16PerLanguage) {
  // A string block holds 16 ids: 17 / 16 + 1 is block 2 with ids 16 to 31, and id 17 sits in slot
  // 17 % 16 = 1.
  HRSRC r = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(17 / 16 + 1), 0x0007);
  ASSERT_NE(r, nullptr);
  auto* p = static_cast<const WORD*>(LockResource(LoadResource(module_, r)));
  const DWORD size = SizeofResource(module_, r);
  // Strings 16..31: only 17 is set.
  std::u16string texts[16];
  // Each slot is a count word followed by that many UTF-16 units, with no terminator; an unset
  // slot is a single zero word.
  const WORD* at = p;
  for (auto& t : texts) {
    t.assign(reinterpret_cast<const char16_t*>(at + 1), *at);
    at += 1 + *at;
  }
  // The walk must end exactly at the resource's size: 16 counts and the 13 units of "Zweiter
  // Block" make 29 words, or 58 bytes.
  EXPECT_EQ(size_t(reinterpret_cast<const BYTE*>(at) - reinterpret_cast<const BYTE*>(p)), size_t(size));
  EXPECT_EQ(texts[1], u"Zweiter Block");
  EXPECT_EQ(texts[0], u"");
  // Block 9 would hold ids 128 to 143. The string type exists but this block does not, hence the
  // name error and not the type error.
  EXPECT_EQ(FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(9), 0x0409), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ResourceTest, LoadStringPointerFormAndTruncation) {
  const WCHAR* text = nullptr;
  // With a buffer size of 0 the call stores a pointer to the text itself in the buffer argument.
  // That text has no terminator of its own to rely on, so the returned length 12 must bound the
  // read.
  EXPECT_EQ(LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&text), 0), 12);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 12), u"Second block");
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  // Four units hold three characters and the terminator, and the count leaves the terminator out.
  EXPECT_EQ(LoadStringW(module_, 1, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"Hel");
  small[0] = u'x';
  EXPECT_EQ(LoadStringW(module_, 999, small, 4), 0);
  EXPECT_EQ(small[0], 0);
}

TEST_F(ResourceTest, LoadStringAConvertsToTheAnsiPage) {
  ASSERT_TRUE(HlcsSetMachineValue("lcid", "0x0407"));
  char buf[16];
  // Counts are in bytes of the ANSI page: five here, where UTF-8 would need seven.
  EXPECT_EQ(LoadStringA(module_, 4, buf, 16), 5);
  // Split before the e, which is a hex digit and would otherwise join the \xDF escape.
  EXPECT_STREQ(buf, "Gr\xFC\xDF" "e");  // code page 1252
  EXPECT_EQ(LoadStringA(module_, 4, buf, 4), 3);
  EXPECT_STREQ(buf, "Gr\xFC");
  EXPECT_EQ(LoadStringA(module_, 999, buf, 16), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(ResourceTest, BitmapsByIdAndName) {
  struct Case {
    HBITMAP bitmap;
    // Rows of a loaded bitmap are padded to 2 bytes: 5 pixels of 32 bits take 20 bytes, and 9
    // pixels of 1 bit take 9 bits, rounded up to 2 bytes.
    LONG width, height, widthBytes;
    WORD bits;
  } cases[] = {
      {LoadBitmapW(module_, MAKEINTRESOURCEW(100)), 5, 3, 20, 32},
      {LoadBitmapA(module_, "bm_mark"), 9, 4, 2, 1},
      {LoadBitmapW(module_, u"BM_MARK"), 9, 4, 2, 1},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.bitmap, nullptr);
    EXPECT_EQ(GetObjectW(c.bitmap, 0, nullptr), int(sizeof(BITMAP)));
    BITMAP bm;
    ASSERT_EQ(GetObjectW(c.bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
    EXPECT_EQ(bm.bmBitsPixel, c.bits);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_TRUE(DeleteObject(c.bitmap));
    // The handle is dead after the first delete. The two BM_MARK loads are each deleted with
    // success, so each load gives a bitmap of its own.
    EXPECT_FALSE(DeleteObject(c.bitmap));
    EXPECT_EQ(GetObjectW(c.bitmap, sizeof bm, &bm), 0);
  }
  // The resource is the DIB without its file header.
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(100), RT_BITMAP);
  ASSERT_NE(r, nullptr);
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, LockResource(LoadResource(module_, r)), sizeof bih);
  EXPECT_EQ(bih.biSize, 40u);
  // Stored rows are padded to 4 bytes: 16 fits 5 pixels of 24 bits, 15 bytes rounded up, while the
  // 32 bits of the loaded bitmap would need 20.
  EXPECT_EQ(SizeofResource(module_, r), 40u + 16 * 3);
  SetLastError(0);
  EXPECT_EQ(LoadBitmapA(module_, "BM_NONE"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ResourceTest, RawDataAndLookupErrors) {
  // "#7" is the text form of the numeric id 7. The casts give both entries the one type the braced
  // list needs.
  for (LPCWSTR name : {static_cast<LPCWSTR>(MAKEINTRESOURCEW(7)), static_cast<LPCWSTR>(u"#7")}) {
    HRSRC r = FindResourceW(module_, name, RT_RCDATA);
    ASSERT_NE(r, nullptr);
    // An ASSERT, so that memcmp does not read 9 bytes from a shorter resource.
    ASSERT_EQ(SizeofResource(module_, r), 9u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(module_, r)), "raw data\n", 9), 0);
  }
  HRSRC r = FindResourceA(module_, MAKEINTRESOURCEA(7), MAKEINTRESOURCEA(10));
  EXPECT_NE(r, nullptr);
  SetLastError(0);
  // Type 99 is absent altogether, which gives the type error; plainmod.dll below has no resources
  // at all and gives the data error.
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(7), MAKEINTRESOURCEW(99)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  HMODULE plain = LoadLibraryW(Install("plainmod.dll").c_str());
  SetLastError(0);
  EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_EQ(LoadResource(plain, r), nullptr) << "a resource of another module";
  FreeLibrary(plain);
}

TEST_F(ResourceTest, VersionInformationOfAModuleFile) {
  // Starts at 1 so that the 0 expected below must have been written by the call.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  SetLastError(0);
  // A buffer one byte short is refused, not filled with a cut block.
  EXPECT_FALSE(GetFileVersionInfoW(path_.c_str(), 0, size - 1, block.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The queries return pointers into block, so it must outlive fixed, translation and the texts.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &len));
  EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->dwFileType, VFT_DLL);

  DWORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &len));
  EXPECT_EQ(len, 4u);
  // The low word is the language 0x0409 and the high word the code page 0x04B0; the string keys
  // below write the language first, as 040904b0.
  EXPECT_EQ(*translation, 0x04B00409u);

  struct Case {
    const char16_t* key;
    const char16_t* value;
  } strings[] = {{u"\\StringFileInfo\\040904b0\\FileVersion", u"1.1.1.0"},
                 {u"\\StringFileInfo\\040904B0\\CompanyName", u"Example Works"},
                 {u"\\StringFileInfo\\040904b0\\ProductName", u"Test module"}};
  for (const auto& c : strings) {
    WCHAR* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), c.key, reinterpret_cast<LPVOID*>(&text), &len)) << U8(c.key);
    EXPECT_EQ(std::u16string(text), c.value);
    EXPECT_EQ(len, std::u16string(c.value).size() + 1);
  }
  LPVOID any = nullptr;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\Comments", &any, &len));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\04070000\\FileVersion", &any, &len));

  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(Install("plainmod.dll").c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\nothere.dll", &handle), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(ModuleTest, VersionBlockLongerThanItsResourceIsRefused) {
  // A damaged module file: the version block claims more bytes than its resource holds.
  std::u16string path = Install("testmod.dll");
  std::string bytes = ReadHostFile(HostOf(path));
  const std::u16string key = u"VS_VERSION_INFO";
  // The key is stored as UTF-16, so the search takes its 15 characters as 30 raw bytes.
  size_t at = bytes.find(std::string(reinterpret_cast<const char*>(key.data()), key.size() * 2));
  ASSERT_NE(at, std::string::npos);
  // Three words stand before the key, the first being the block's length; these two bytes raise it
  // to 65535.
  bytes[at - 6] = '\xFF';
  bytes[at - 5] = '\xFF';
  // Only the copy in the system root is changed, and it is not loaded in this test.
  WriteHostFile(HostOf(path), bytes);
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
}

TEST_F(ModuleTest, ModuleOutsideTheRootFindsItsOwnVersionAndResources) {
  // As a module loaded straight from the build folder does: its own name, then its version.
  void* dl = dlopen((std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/testmod.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(dl, nullptr);
  // dlopen's handle is not taken for an HMODULE; the module reports its own.
  HMODULE self = reinterpret_cast<HMODULE (*)()>(dlsym(dl, "TestmodSelf"))();
  // Larger than MAX_PATH, since the build folder's host path may be longer than 260 characters.
  WCHAR name[1024];
  ASSERT_GT(GetModuleFileNameW(self, name, 1024), 0u);
  EXPECT_EQ(name[0], u'\\') << "host path with backslashes";
  EXPECT_GT(GetFileVersionInfoSizeW(name, nullptr), 0u);
  WCHAR text[16];
  EXPECT_EQ(LoadStringW(self, 1, text, 16), 5);
  dlclose(dl);
}

}  // namespace
}  // namespace hlcs::test
