// hlcs exc run as a process: hlcsexc loaded from the driver folder, capability answers and a status item.
#include <algorithm>
#include <string>

#include "sysroot_fixture.h"
#include "tool_runner.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// These tests run the host's exc commands in a process of their own against a fresh machine, and
// judge them by exit code, standard output and standard error. The set-up installs the printer
// Office and writes an interface version into the driver's ini file. All state passes between runs
// through the files below the temporary root, so within one test a later run meets what an earlier
// one left there. Success is mostly matched by fragments of the output, while some refusals are
// compared as whole error texts and by a listing of the root before and after.
class ExcCommandTest : public SysRootTest {
 protected:
  // A fatal assertion here keeps the test's body from running, so no test reports errors that only
  // come from a missing printer.
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "Office"});
    ASSERT_EQ(0, add.code) << add.err;
    // Written by the test process itself; the runs see it because they share the exported system
    // root. It follows the add, so that installing the driver cannot replace it. 16 is also the
    // highest version that --api takes, as BadArguments shows.
    WritePrivateProfileStringW(u"HLCSAPI", u"HLCSAPIVer", u"16",
                               u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15D172.ini");
  }
};

// Ids may be decimal or hexadecimal but are printed in decimal: 0x30000 is 3 x 65536, hence "caps
// 196608". The colon straight after 58 and 196608 is what checks that these items show no name.
TEST_F(ExcCommandTest, CapabilitiesWithListsNamesAndRanges) {
  ToolRun caps = RunTool({"exc", "caps", "Office", "2", "3", "13", "17", "58", "0x30000"});
  ASSERT_EQ(0, caps.code) << caps.err;
  // Each item named by the setting it answers for and what it answers; an item without a handler has no name.
  for (const char* text : {"caps 2 (dmDefaultSource values): 6 values: 7 1 3 2 256 4\n",
                           "caps 3 (dmDefaultSource bin names): 6 names: \"", "caps 13 (custom extent): ",
                           "caps 17 (max copies): 999\n", "caps 58: 0\n", "caps 196608: ", "last error: 0\n"})
    EXPECT_NE(caps.out.find(text), std::string::npos) << text << caps.out;
  // Below version 6 the high ids do not exist.
  ToolRun old = RunTool({"exc", "caps", "Office", "--api", "5", "257"});
  // The id keeps its name in the output and only its answer drops to 0.
  EXPECT_NE(old.out.find("caps 257 (pdmAdjustObject offered): 0\n"), std::string::npos) << old.out;
}

TEST_F(ExcCommandTest, StatusItemShownAndSet) {
  ToolRun get = RunTool({"exc", "status", "Office", "9"});
  ASSERT_EQ(0, get.code) << get.err;
  // Position 0 means that the item's header opens the output, with nothing printed before it.
  EXPECT_EQ(0u, get.out.find("status 9 (dmCopies)\n")) << get.out;
  EXPECT_NE(get.out.find("version=1\nvalue=1\n"), std::string::npos) << get.out;
  ToolRun set = RunTool({"exc", "status", "Office", "9", "value=3"});
  ASSERT_EQ(0, set.code) << set.err;
  // The copies change no other item: a fresh printer's covers and mark sheets start on choices of the model, which
  // the set keeps.
  for (const char* text : {"set: 0\n", "changed:\n", "value=3\n", "last error: 0\n"})
    EXPECT_NE(set.out.find(text), std::string::npos) << text << set.out;
  // 12345 fits the field, so the command sends it and the interface refuses it: exit 1, not the 2
  // of a bad argument. Standard output still carries the call's result, -1, and the last error.
  ToolRun refused = RunTool({"exc", "status", "Office", "2", "value=12345"});
  EXPECT_EQ(1, refused.code);
  EXPECT_EQ("hlcs exc: status item 2 was not set: a value was refused (last error 7)\n", refused.err);
  for (const char* text : {"set: -1\n", "last error: 7\n"})
    EXPECT_NE(refused.out.find(text), std::string::npos) << text << refused.out;
}

// Item 50 has several records, told apart by sub: without arguments sub 0 is shown, and sub=256
// takes a text of its own.
TEST_F(ExcCommandTest, StatusRecordsByField) {
  ToolRun info = RunTool({"exc", "status", "Office", "50"});
  ASSERT_EQ(0, info.code) << info.err;
  for (const char* text : {"status 50 (driver info)\n", "version=1\n", "sub=0\n", "text=\"6.654\"\n"})
    EXPECT_NE(info.out.find(text), std::string::npos) << text << info.out;
  ToolRun track = RunTool({"exc", "status", "Office", "50", "sub=256", "text=TRACK-7"});
  ASSERT_EQ(0, track.code) << track.err;
  for (const char* text : {"set: 0\n", "sub=256\n", "text=\"TRACK-7\"\n"})
    EXPECT_NE(track.out.find(text), std::string::npos) << text << track.out;
  // A text where the field takes a number is a usage error, so the exit is 2.
  ToolRun bad = RunTool({"exc", "status", "Office", "67", "first=x"});
  EXPECT_EQ(2, bad.code);
}

TEST_F(ExcCommandTest, ItemsWithLayoutsByNamedField) {
  // Three fields are given, yet the whole record is printed, including version and overlayPath,
  // which the arguments do not name.
  ToolRun set = RunTool({"exc", "status", "Office", "10", "jobType=3", "flags=1", "userId=Abc1"});
  ASSERT_EQ(0, set.code) << set.err << set.out;
  for (const char* text : {"set: 0\n", "version=3\n", "jobType=3\n", "userId=\"Abc1\"\n", "overlayPath=\"\"\n",
                           "sharedData="})
    EXPECT_NE(set.out.find(text), std::string::npos) << text << set.out;
  ToolRun staple = RunTool({"exc", "status", "Office", "20", "switch=0"});
  ASSERT_EQ(0, staple.code) << staple.err;
  // Only the presence of type is checked, as the arguments do not set it; switch is checked with
  // its value.
  EXPECT_NE(staple.out.find("type="), std::string::npos) << staple.out;
  EXPECT_NE(staple.out.find("switch=0\n"), std::string::npos) << staple.out;
  // A text longer than its field is refused before anything is sent.
  ToolRun longText = RunTool({"exc", "status", "Office", "26", "userId=123456789"});
  EXPECT_EQ(2, longText.code);
  EXPECT_NE(longText.err.find("not a value of the field"), std::string::npos) << longText.err;
}

TEST_F(ExcCommandTest, AggregateBlockByCapability) {
  ToolRun all = RunTool({"exc", "caps", "Office", "--all"});
  ASSERT_EQ(0, all.code) << all.err << all.out;
  // The block prints a list as its count followed by its entries, without the word "values": in "6
  // 7 1 3 2 256 4" the first 6 is the count.
  for (const char* text : {"caps 1 (one): 1\n", "caps 2 (dmDefaultSource values): 6 7 1 3 2 256 4\n",
                           "caps 3 (dmDefaultSource bin names): 6 \"", "caps 17 (max copies): 999\n",
                           "caps 13 (custom extent): (", "caps 124 (custom extent alt 1): (",
                           "caps 126 (pdmFunc2SelectFolding folding): ", "last error: 0\n"})
    EXPECT_NE(all.out.find(text), std::string::npos) << text << all.out;
}

TEST_F(ExcCommandTest, ConstraintInterfaceBaseUpdatesAndValues) {
  const std::string base = root_.Host("base.txt");
  // Lines may end in LF alone in the file: the command ends them with CR LF as PJL needs.
  WriteHostFile(base,
                "@PJL SET APLPAGESIZE = A4\n@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET PAPER = SAME\n"
                "@PJL SET TRAY = ALL\n@PJL SET DUPLEX = ON\n@PJL SET MEDIATYPE = PLAIN\n");
  // The base has DUPLEX = ON with PLAIN. The update to THICK returns 1 and reports DUPLEX = OFF as
  // the change it brings, and the checked values of DUPLEX are then OFF alone: the expected text
  // runs straight on to the TRAY heading, so an ON listed there would fail.
  ToolRun run = RunTool({"exc", "pjl", "Office", base, "--update", "@PJL SET MEDIATYPE = THICK", "--values", "DUPLEX",
                         "--check", "--options", "TRAY", "--value", "TRAYPAPER1", "--watermarks", "text"});
  ASSERT_EQ(0, run.code) << run.err;
  for (const char* text : {"base: 0\n", "corrected base:\n@PJL SET APLPAGESIZE = A4 \n",
                           "update @PJL SET MEDIATYPE = THICK: 1\nchange:\n@PJL SET DUPLEX = OFF \n",
                           "values (checked) of DUPLEX:\n  OFF\noptions of TRAY:\n  ALL\n", "value of TRAYPAPER1: ",
                           "watermarks (text):\n"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text << run.out;
  // Only TRAY of the four required names is set, so the error must list the other three as
  // missing.
  const std::string trayOnly = root_.Host("tray.txt");
  WriteHostFile(trayOnly, "@PJL SET TRAY = ALL\r\n");
  // Taken after both input files are written, since they lie below the root and would otherwise
  // count as changes.
  const std::string before = RootListing(root_.path());
  ToolRun incomplete = RunTool({"exc", "pjl", "Office", trayOnly});
  EXPECT_EQ(1, incomplete.code) << incomplete.err;  // a refused base fails the command
  EXPECT_NE(incomplete.out.find("base: -2\n"), std::string::npos) << incomplete.out;
  EXPECT_EQ("hlcs exc: pjl: the base is incomplete: it does not set APLPAGESIZE, APLPAGELAYOUT, PAPER (every base "
            "sets APLPAGESIZE, APLPAGELAYOUT, PAPER, TRAY)\n",
            incomplete.err);
  // The complete base is used again, so the failure can only come from the update.
  ToolRun refused = RunTool({"exc", "pjl", "Office", base, "--update", "@PJL SET COPIES=5"});
  EXPECT_EQ(1, refused.code);  // a refused update too
  EXPECT_EQ("hlcs exc: pjl: the update '@PJL SET COPIES=5' was refused: not a PJL SET line (@PJL SET NAME = VALUE)\n",
            refused.err);
  ToolRun bad = RunTool({"exc", "pjl", "Office", "--watermarks", "both"});
  EXPECT_EQ(2, bad.code);
  EXPECT_NE(bad.err.find("--watermarks needs text or image"), std::string::npos) << bad.err;
  EXPECT_EQ(RootListing(root_.path()), before);  // no refusal changed the machine
}

// Exit 2 marks arguments the command rejects itself; the unknown printer is the one case with exit
// 1. Names are checked per option: DUPLEX works with --values but is no printer value for --value.
// 4294967296 is one above the largest 32-bit number.
TEST_F(ExcCommandTest, BadArguments) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"exc"}, 2, "exc needs caps, status or pjl"},
      {{"exc", "list"}, 2, "unknown exc command 'list'"},
      {{"exc", "caps"}, 2, "a printer name is needed"},
      {{"exc", "caps", "Office", "--api", "17"}, 2, "--api needs 0 to 16"},
      {{"exc", "caps", "Office", "x"}, 2, "not an item id: 'x'"},
      {{"exc", "status", "Office"}, 2, "status needs an item id"},
      {{"exc", "status", "Office", "9", "colour=2"}, 2, "not a field of the record"},
      {{"exc", "caps", "Nobody"}, 1, "no printer named 'Nobody'"},
      {{"exc", "caps", "Office", "999"}, 2, "not a capability id: '999'"},
      {{"exc", "status", "Office", "900"}, 2, "not a status item id: '900'"},
      // What the interface would answer nothing or something else for is named, not sent.
      {{"exc", "pjl", "Office", "--values", "NOSUCH"}, 2, "--values: no command of the interface is named 'NOSUCH'"},
      {{"exc", "pjl", "Office", "--options", "NOSUCH"}, 2, "--options: no printer option of the interface is named"},
      {{"exc", "pjl", "Office", "--value", "NOSUCH"}, 2, "--value: no printer value of the interface is named 'NOSUCH'"},
      {{"exc", "pjl", "Office", "--value", "DUPLEX"}, 2, "--value: no printer value of the interface is named"},
      {{"exc", "status", "Office", "1", "value=99999999999999"}, 2,
       "not a value of the field: 'value=99999999999999' (a number from 0 to 4294967295)"},
      {{"exc", "status", "Office", "1", "value=-1"}, 2, "not a value of the field: 'value=-1' (a number from 0 to"},
      {{"exc", "status", "Office", "9", "u32[2]=4294967296"}, 2, "not a value of the field: 'u32[2]=4294967296'"},
      {{"exc", "status", "Office", "50", "sub=-1"}, 2, "not a value of the field: 'sub=-1' (a number from 0 to"},
  };
  for (const Case& c : cases) {
    // Listed anew for each case, so a change is blamed on the case that made it. No earlier run
    // here has opened the interface, so a case that opened it and left first-use stamps would fail
    // too.
    const std::string before = RootListing(root_.path());
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code) << c.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // One line end means one line of error, with no usage text or second message after it.
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(RootListing(root_.path()), before) << c.err;
  }
}

}  // namespace
}  // namespace hlcs::test
