// The output channel's pieces: finding the output library beside the driver and putting its folder on PATH,
// the chain handed to a filter, and paths in the Windows folder.
#include <filesystem>
#include <string>

#include "channel.h"
#include "gr64_fixture.h"
#include "storage/plugins.h"

namespace hlcs::test {
namespace {

// The length returned on success leaves out the closing zero; when the buffer is too small it is
// the size needed, so 16384 or more gives "?". An unset PATH reads as an empty string.
std::u16string Path() {
  char16_t buf[16384];
  DWORD n = GetEnvironmentVariableW(u"PATH", buf, 16384);
  return n < 16384 ? std::u16string(buf, n) : u"?";
}

// LocateOutputDll changes the PATH of the whole process, so the fixture saves it before a test and
// puts it back afterwards; otherwise the added folder would reach later tests.
class ChannelTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    ASSERT_NE(Enable(), nullptr);
    char16_t buf[16384];
    DWORD n = GetEnvironmentVariableW(u"PATH", buf, 16384);
    hadPath_ = n > 0 && n < 16384;
    if (hadPath_) savedPath_.assign(buf, n);
  }
  void TearDown() override {
    // Passing null deletes the variable, so a PATH that was not set at the start is unset again
    // instead of left empty.
    SetEnvironmentVariableW(u"PATH", hadPath_ ? savedPath_.c_str() : nullptr);
    GrDeviceTest::TearDown();
  }
  // A printer whose driver file has a path of `length` characters.
  HANDLE PrinterWithDriverPathOf(size_t length) {
    // The folder part is 3 + 100 + 1 + 100 = 204 characters. A backslash and ".DLL" take 5 more,
    // so a length of 240 leaves 31 letters for the file name and 241 leaves 32.
    std::u16string dir = u"C:\\" + std::u16string(100, u'a') + u"\\" + std::u16string(100, u'b');
    std::u16string file = dir + u"\\" + std::u16string(length - dir.size() - 5, u'd') + u".DLL";
    std::string host = root_.Host("c/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + U8(file.substr(dir.size() + 1)));
    // The driver file is created on the host under the same path before the driver is added, so
    // the registration names a file that exists.
    WriteHostFile(host, "x");
    std::u16string name = u"Long " + W(std::to_string(length)), env = u"Windows x64", port = u"C:\\long.prn";
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = name.data();
    di.pEnvironment = env.data();
    di.pDriverPath = di.pDataFile = di.pConfigFile = file.data();
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0)) return nullptr;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = name.data();
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  }

  bool hadPath_ = false;
  std::u16string savedPath_;
};

TEST_F(ChannelTest, TheOutputLibraryIsBesideTheDriverWhoseFolderIsOnPath) {
  const std::u16string dir = kDriverDirW, library = std::u16string(kDriverDirW) + u"\\TV15C124.DLL";
  char16_t path[gr::kPathChars];
  struct Case {
    // "before" is the PATH ahead of the call and "after" the one expected. The folder is appended
    // after a semicolon, even to an empty PATH, and a PATH that already has it in the middle stays
    // as it is. In the last case the result is 4094 characters long.
    const char* what;
    std::u16string before, after;
  } cases[] = {
      {"no PATH", u"", u";" + dir},
      {"the folder inside PATH", u"C:\\A;" + dir + u";C:\\B", u"C:\\A;" + dir + u";C:\\B"},
      {"another folder", u"C:\\A", u"C:\\A;" + dir},
      {"a PATH longer than the first read", std::u16string(5000, u'x'), std::u16string(5000, u'x') + u";" + dir},
      {"a PATH that just fits the first read", std::u16string(4095 - dir.size() - 2, u'x'),
       std::u16string(4095 - dir.size() - 2, u'x') + u";" + dir},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetEnvironmentVariableW(u"PATH", c.before.empty() ? nullptr : c.before.c_str());
    ASSERT_TRUE(gr::LocateOutputDll(dev_, printer_, path, true));
    EXPECT_EQ(std::u16string(path), library);
    EXPECT_EQ(Path(), c.after);
  }
  // With false as the last argument the result is the driver's folder alone, without the library's
  // name.
  ASSERT_TRUE(gr::LocateOutputDll(dev_, printer_, path, false));
  EXPECT_EQ(std::u16string(path), dir);

  // A driver path of 240 characters is searched; one of 241 leaves no room for the library's name.
  for (size_t length : {240u, 241u}) {
    HANDLE h = PrinterWithDriverPathOf(length);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(gr::LocateOutputDll(dev_, h, path, true), length == 240) << length;
    ClosePrinter(h);
  }
}

TEST_F(ChannelTest, TheChainListsTheFiltersThenTheOutputLibrary) {
  char a[] = "C:\\F\\A.DLL", b[] = "C:\\F\\B.DLL";
  // The middle record has no file name and must be skipped without leaving a gap in the chain.
  core::PluginRecord ra{nullptr, nullptr, a, 0, 0}, none{nullptr, nullptr, nullptr, 0, 0}, rb{nullptr, nullptr, b, 0, 0};
  core::PluginRecord* records[] = {&ra, &none, &rb};
  core::PluginList plugins{3, records};
  core::NameList* chain = gr::BuildOutputChain(&plugins, "C:\\D\\OUT.DLL");
  ASSERT_NE(chain, nullptr);
  // The count takes in the closing null: two filters, the output library and the terminator make
  // 4.
  ASSERT_EQ(chain->count, 4u);
  EXPECT_STREQ(chain->names[0], a);
  EXPECT_STREQ(chain->names[1], b);
  EXPECT_STREQ(chain->names[2], "C:\\D\\OUT.DLL");
  EXPECT_EQ(chain->names[3], nullptr);
  core::FreeNameList(chain);
  // A chain has to end in an output library, so without one no list is made, even though there are
  // filters.
  EXPECT_EQ(gr::BuildOutputChain(&plugins, nullptr), nullptr);

  // Before a document no library is loaded, so there is no filter interface.
  EXPECT_FALSE(gr::GetFilterInterface(dev_));
}

TEST_F(ChannelTest, WindowsFolderPathsFitTheirBufferOrAreEmpty) {
  char16_t out[40];
  ASSERT_TRUE(gr::BuildWindowsDirPath(out, 40, u"HLCS.INI"));
  // The 20 are 10 for the folder, 1 for the backslash, 8 for the name and 1 for the closing zero.
  EXPECT_EQ(std::u16string(out), u"C:\\Windows\\HLCS.INI");
  // "C:\Windows" is 10 characters: a name of 8 needs 20.
  EXPECT_TRUE(gr::BuildWindowsDirPath(out, 20, u"HLCS.INI"));
  EXPECT_FALSE(gr::BuildWindowsDirPath(out, 19, u"HLCS.INI"));
  // On failure the buffer is emptied, so a caller that misses the result finds no cut-off path in
  // it.
  EXPECT_EQ(out[0], 0);
  EXPECT_FALSE(gr::BuildWindowsDirPath(out, 40, nullptr));
}

}  // namespace
}  // namespace hlcs::test
