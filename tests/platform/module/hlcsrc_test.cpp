// The resource compiler run as the build runs it: good input compiles, bad input stops with a located error.
#include <stdio.h>
#include <sys/wait.h>

#include "module_fixture.h"

namespace hlcs::test {
namespace {

// Drives the hlcsrc program through the shell on small manifests and judges it by its exit code
// and printed messages. Put lays input files in the rc folder; Run then writes the manifest beside
// them, starts the tool and collects its output. Put makes no folder itself, so both tests make rc
// before their first Put. One test wants exit code 0 and looks into the two output files; the
// other walks a table of faulty inputs, where each must give exit code 1 and its own message.
class HlcsrcTest : public SysRootTest {
 protected:
  // Runs hlcsrc on a manifest in a fresh folder; its exit code and its messages.
  int Run(const std::string& manifest, std::string& messages) {
    std::string dir = root_.Host("rc");
    MakeHostDirs(dir);
    WriteHostFile(dir + "/m.rcm", manifest);
    // popen reads standard output alone, so 2>&1 folds the error stream in; without it, messages
    // printed there would not reach the caller.
    std::string cmd = std::string(HLCS_TEST_BINARY_DIR) + "/bin/hlcsrc " + dir + "/m.rcm " + dir + "/out.cpp " + dir +
                      "/out.d 2>&1";
    messages.clear();
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) messages += buf;
    int status = pclose(p);
    // pclose gives a wait status: exit code 1 arrives as 256, and WEXITSTATUS takes it out. No
    // process can exit with -1, so a run that did not start or was killed matches neither the 0
    // nor the 1 the tests ask for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Put(const std::string& name, const std::string& bytes) { WriteHostFile(root_.Host("rc/" + name), bytes); }
};

TEST_F(HlcsrcTest, CompilesAManifestAndListsItsInputs) {
  MakeHostDirs(root_.Host("rc"));
  // The literal is split because a hex escape takes in every hex digit after it: \xBF0 would be
  // one oversized escape. Ids 0 and 65535 are the ends of the accepted range; bigid.txt below
  // steps just past it.
  Put("en.txt", "\xEF\xBB\xBF" "0\tzero\r\n# comment\n65535\tlast\n");  // byte-order mark, CRLF
  // The length 3 is needed: without it the string would end at its first NUL and the file would be
  // empty.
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
  // 0xC3 opens a two-byte UTF-8 sequence, but a newline follows where the second byte belongs.
  Put("utf8.txt", "1\t\xC3\n");
  // At 75 bytes it is longer than the 14 + 40 bytes of the usual BMP headers, so it must be
  // refused for its content.
  Put("fake.bmp", "not a bitmap at all, just text that is long enough to pass size checks.....");
  Put("v.txt", "fixed.FileVersion=1.2.3\n");
  Put("v2.txt", "no equals sign\n");
  Put("d1.rc", "1 DIALOGEX 0, 0, 10, 10\nSTYLE WS_POPUP\n| WS_CHILDE\nBEGIN\nEND\n");
  Put("d2.rc", "1 DIALOGEX 0, 0, 10, 10\nLTEXT \"x\", 1, 0, 0, 1, 1\n");
  Put("d3.rc", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\nSLIDER 5, 0, 0, 1, 1\nEND\n");
  Put("d4.rc", "DIALOG 1 0, 0\n");
  Put("d5.rc", "1 DIALOGEX 0, 0, 10, 10\nBEGIN\nLTEXT \"open, 1, 0, 0, 1, 1\nEND\n");
  // Sound by itself; the case names it twice in one manifest, so id 5 clashes at the second
  // statement.
  Put("d6.rc", "5 DIALOGEX 0, 0, 10, 10\nBEGIN\nEND\n");
  Put("m1.rc", "1 MENU\nBEGIN\nEND\n");
  Put("m2.rc", "1 MENU\nBEGIN\nMENUITEM \"x\", 1, BOLD\nEND\n");
  Put("m3.rc", "1 MENU\nBEGIN\nPOPUP \"p\"\nBEGIN\nMENUITEM \"x\", 70000\nEND\nEND\n");
  Put("cut.cur", std::string("\0\0\2\0\1\0\x10\x10\2\0\3\0\5\0\x40\0\0\0\x16\0\0\0", 22));
  // The message is a part of the output, starting at the bare file name, so the folder the tool
  // may print before it does not matter.
  struct Case {
    const char* manifest;
    const char* message;
  } cases[] = {
      {"STRINGS 0409 ok.txt\nMENU 1 x.rc\n", "m.rcm:2: unknown statement 'MENU'"},
      {"DIALOGS d1.rc\n", "d1.rc:3: unknown name 'WS_CHILDE'"},
      {"DIALOGS d2.rc\n", "d2.rc:2: expected BEGIN"},
      {"DIALOGS d3.rc\n", "d3.rc:3: unknown control statement 'SLIDER'"},
      {"DIALOGS d4.rc\n", "d4.rc:1: expected '<id> DIALOGEX'"},
      {"DIALOGS d5.rc\n", "d5.rc:3: a string without its closing quote"},
      {"DIALOGS d6.rc\nDIALOGS d6.rc\n", "d6.rc: a dialog or menu given twice"},
      {"DIALOGS m1.rc\n", "m1.rc:3: a menu without items"},
      {"DIALOGS m2.rc\n", "m2.rc:3: unknown menu option"},
      {"DIALOGS m3.rc\n", "m3.rc:5: menu command out of range"},
      {"ICON 1 ok.txt\n", "ok.txt: not an icon file"},
      {"CURSOR 1 cut.cur\n", "cut.cur: image outside the file"},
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
    // Exactly 1 is asked for, so a crash or the shell's 127 for a program not found does not pass
    // as a refusal.
    EXPECT_EQ(Run(c.manifest, messages), 1) << c.manifest;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.manifest << " gave: " << messages;
  }
}

}  // namespace
}  // namespace hlcs::test
