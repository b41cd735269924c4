// The job texts of the help language: the string library beside the driver, found by the file-name part of the
// printer's help file and read as a data file.
#include <stdlib.h>

#include <filesystem>

#include "setup/job_texts.h"
#include "setup_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

class JobTexts : public SetupTest {
 protected:
  // The three texts loaded, with a mark left in each first so that emptying shows.
  std::vector<std::u16string> Load(int* loaded = nullptr) {
    char16_t buffers[kJobTextCount][kJobTextChars];
    char16_t* texts[kJobTextCount];
    for (int i = 0; i < kJobTextCount; ++i) {
      buffers[i][0] = u'#';
      buffers[i][1] = 0;
      texts[i] = buffers[i];
    }
    const int n = LoadJobTexts(printer_, texts);
    if (loaded) *loaded = n;
    return {buffers[0], buffers[1], buffers[2]};
  }
};

TEST_F(JobTexts, TheHelpLanguageLibraryGivesTheThreeTexts) {
  static_assert(kJobTextCount == 3 && kJobTextRows[0].key == 731 && kJobTextRows[2].stringId == 15002);
  int loaded = 0;
  EXPECT_EQ(Load(&loaded), (std::vector<std::u16string>{u"", u"", u""}));  // no "HelpFileName" yet
  EXPECT_EQ(loaded, 0);
  ASSERT_EQ(WriteHelpFileName(s_), 1);  // the driver's help file, HLCSus.chm
  EXPECT_EQ(Load(&loaded), (std::vector<std::u16string>{u"Page", u"P.", u"Page No."}));
  EXPECT_EQ(loaded, 3);
  EXPECT_EQ(std::u16string(GetHelpFileLanguageCode(s_)), u"us");
}

TEST_F(JobTexts, OnlyTheFileNamePartOfTheHelpFileIsUsed) {
  struct Case {
    std::u16string help;
    std::u16string library;  // empty: no path
  } cases[] = {
      {u"abcus.chm", std::u16string(kDriverDir) + u"abcus.dll"},
      {u"abc", std::u16string(kDriverDir) + u"dll"},
      {u"..\\..\\..\\Temp\\HLCSus.chm", std::u16string(kDriverDir) + u"HLCSus.dll"},
      {u"\\\\server\\share\\x.chm", std::u16string(kDriverDir) + u"x.dll"},
      {u"D:evil.chm", std::u16string(kDriverDir) + u"evil.dll"},
      {u"a/b.c.chm", std::u16string(kDriverDir) + u"b.c.dll"},
      {std::u16string(250, u'n') + u".chm", u""},  // the path would pass 260 characters
  };
  for (const auto& c : cases) {
    SetText(u"HelpFileName", c.help);
    char16_t path[260];
    const int ok = BuildHelpStringsDllPath(printer_, path, 260);
    EXPECT_EQ(ok ? std::u16string(path) : u"", c.library) << U8(c.help);
  }
  SetText(u"HelpFileName", u"..\\..\\HLCSus.chm");
  EXPECT_EQ(Load()[0], u"Page");
}

TEST_F(JobTexts, TheLibraryIsReadAsDataAndItsCodeNeverRuns) {
  const std::string log = root_.path() + "/dllmain.log";
  setenv("HLCS_TESTMOD_LOG", log.c_str(), 1);
  std::string driverDir;  // the host folder printer add copied the driver into
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path()))
    if (e.path().filename() == "hlcsgr.dll") driverDir = e.path().parent_path().string();
  ASSERT_FALSE(driverDir.empty());
  std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/testmod.dll", driverDir + "/evilus.dll");
  SetText(u"HelpFileName", u"evilus.chm");
  int loaded = -1;
  EXPECT_EQ(Load(&loaded), (std::vector<std::u16string>{u"", u"", u""}));
  EXPECT_EQ(loaded, 0);
  EXPECT_FALSE(std::filesystem::exists(log));  // its DllMain would have logged an attach
  unsetenv("HLCS_TESTMOD_LOG");
}

}  // namespace
}  // namespace hlcs::test
