// The resource compiler run as the build runs it: good input compiles, bad input stops with a located error.
#include <stdio.h>
#include <sys/wait.h>

#include "module_fixture.h"

namespace hlcs::test {
namespace {

class HlcsrcTest : public SysRootTest {
 protected:
  // Runs hlcsrc on a manifest in a fresh folder; its exit code and its messages.
  int Run(const std::string& manifest, std::string& messages) {
    std::string dir = root_.Host("rc");
    MakeHostDirs(dir);
    WriteHostFile(dir + "/m.rcm", manifest);
    std::string cmd = std::string(HLCS_TEST_BINARY_DIR) + "/bin/hlcsrc " + dir + "/m.rcm " + dir + "/out.cpp " + dir +
                      "/out.d 2>&1";
    messages.clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) messages += buf;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Put(const std::string& name, const std::string& bytes) { WriteHostFile(root_.Host("rc/" + name), bytes); }
};

TEST_F(HlcsrcTest, CompilesAManifestAndListsItsInputs) {
  MakeHostDirs(root_.Host("rc"));
  Put("en.txt", "\xEF\xBB\xBF" "0\tzero\r\n# comment\n65535\tlast\n");  // byte-order mark, CRLF
  Put("raw.bin", std::string("\0\1\2", 3));
  std::string messages;
  ASSERT_EQ(Run("# resources\n\nSTRINGS 0409 en.txt\nRCDATA NAME_1 raw.bin\n", messages), 0) << messages;
  std::string source = ReadHostFile(root_.Host("rc/out.cpp"));
  EXPECT_NE(source.find("HlcsModuleResources"), std::string::npos);
  std::string dep = ReadHostFile(root_.Host("rc/out.d"));
  EXPECT_NE(dep.find("en.txt"), std::string::npos);
  EXPECT_NE(dep.find("raw.bin"), std::string::npos);
  EXPECT_NE(dep.find("m.rcm"), std::string::npos);
}

TEST_F(HlcsrcTest, BadInputStopsWithFileAndLine) {
  MakeHostDirs(root_.Host("rc"));
  Put("ok.txt", "1\tfine\n");
  Put("notab.txt", "1 text without tab\n");
  Put("escape.txt", "# c\n1\tbad \\q escape\n");
  Put("badid.txt", "x1\ttext\n");
  Put("bigid.txt", "65536\ttext\n");
  Put("twice.txt", "5\ta\n5\tb\n");
  Put("utf8.txt", "1\t\xC3\n");
  Put("fake.bmp", "not a bitmap at all, just text that is long enough to pass size checks.....");
  Put("v.txt", "fixed.FileVersion=1.2.3\n");
  Put("v2.txt", "no equals sign\n");
  struct Case {
    const char* manifest;
    const char* message;
  } cases[] = {
      {"STRINGS 0409 ok.txt\nICON 1 x.ico\n", "m.rcm:2: unknown statement 'ICON'"},
      {"BITMAP 0 fake.bmp\n", "m.rcm:1: bad resource id '0'"},
      {"RCDATA 70000 ok.txt\n", "m.rcm:1: bad resource id '70000'"},
      {"RCDATA bad/name ok.txt\n", "m.rcm:1: bad resource id 'bad/name'"},
      {"RCDATA 1\n", "m.rcm:1: expected 'RCDATA <id> <file>'"},
      {"STRINGS 0409 missing.txt\n", "m.rcm:1: cannot read input file"},
      {"STRINGS zz ok.txt\n", "m.rcm:1: bad language id 'zz'"},
      {"STRINGS 0409 notab.txt\n", "notab.txt:1: expected '<id><TAB><text>'"},
      {"STRINGS 0409 escape.txt\n", "escape.txt:2: unknown escape '\\q'"},
      {"STRINGS 0409 badid.txt\n", "badid.txt:1: bad string id 'x1'"},
      {"STRINGS 0409 bigid.txt\n", "bigid.txt:1: bad string id '65536'"},
      {"STRINGS 0409 twice.txt\n", "twice.txt:2: string id 5 given twice"},
      {"STRINGS 0409 utf8.txt\n", "utf8.txt:1: bad UTF-8 text"},
      {"BITMAP 1 fake.bmp\n", "fake.bmp: not a BMP file"},
      {"RCDATA 1 ok.txt\nRCDATA 1 ok.txt\n", "m.rcm:2: RCDATA 1 given twice"},
      {"VERSION v.txt\n", "v.txt:1: bad version '1.2.3'"},
      {"VERSION v2.txt\n", "v2.txt:1: expected '<key>=<value>'"},
      {"VERSION ok.txt extra\n", "m.rcm:1: expected 'VERSION <file>'"},
  };
  for (const auto& c : cases) {
    std::string messages;
    EXPECT_EQ(Run(c.manifest, messages), 1) << c.manifest;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.manifest << " gave: " << messages;
  }
}

}  // namespace
}  // namespace hlcs::test
