// The host's error lines for failures inside the driver, run as a process: the call, the library that did not
// load and the driver's own reason for cancelling a job.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "hlcs/spooler_test.h"
#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

using HostErrorTest = SysRootTest;

constexpr char kDriverFolder[] = "c/Windows/System32/spool/drivers/x64/3/";

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

TEST_F(HostErrorTest, ASheetThatDoesNotOpenNamesTheCallAndTheLibrary) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P"}).code);
  std::filesystem::remove(root_.Host(std::string(kDriverFolder) + "HLCSRSus.DLL"));
  for (const char* kind : {"--document", "--preferences"}) {
    SCOPED_TRACE(kind);
    ToolRun r = RunTool({"sheet", "P", kind});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(r.err.find("did not open: DocumentPropertiesW: cannot load "
                         "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\HLCSRSus.DLL: the library file, or one it "
                         "needs, is missing (error 126)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(1u, Lines(r.err)) << r.err;
  }
}

TEST_F(HostErrorTest, AJobTheDriverCancelsNamesTheModelItemItLacks) {
  // One letter changed in the duplex item's opening statement: the item is not read, but the job header writes it.
  // printer add refuses such a model, so it is changed under the installed printer.
  ToolRun add = RunTool({"printer", "add", "P"});
  ASSERT_EQ(0, add.code) << add.err;
  const std::string installed = root_.Host("c/Windows/System32/spool/drivers/x64/3/TV15C170.dat");
  std::string model = ReadHostFile(installed);
  const std::string opening = "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX: Boolean";
  const size_t at = model.find(opening);
  ASSERT_NE(at, std::string::npos);
  model.replace(at, opening.size(), "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEK: Boolean");
  WriteHostFile(installed, model);
  ToolRun r = RunTool({"print", "P", "--test-page"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(r.err.find("page 1: cannot start it: StartPage: the printer's model has no item "
                       "KPD_IDC_EDIT_CHOICE_DUPLEX, which its job commands write"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(1u, Lines(r.err)) << r.err;
}

// A damaged driver store file keeps the printer from being used: every command that meets it names the file.
TEST_F(HostErrorTest, ADamagedDriverFileIsNamed) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P"}).code);
  char path[1024];
  ASSERT_GT(HlcsGetDriverStoreFile("HLCS TV15C170", path, sizeof path), 0);
  ASSERT_TRUE(std::filesystem::exists(path));
  WriteHostFile(path, "garbage\n");
  const std::string named = std::string("the store file ") + path + " of its driver 'HLCS TV15C170' is damaged";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"settings", "P"}, {"caps", "P"}, {"print", "P", "--test-page"}, {"sheet", "P"}, {"printer", "show", "P"}}) {
    SCOPED_TRACE(args[0]);
    const auto before = RootListing(root_.path());
    ToolRun r = RunTool(args);
    EXPECT_EQ(1, r.code);
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_EQ(1u, Lines(r.err)) << r.err;
    EXPECT_EQ(before, RootListing(root_.path()));
  }
  EXPECT_EQ("garbage\n", ReadHostFile(path));
}

// Each failure is one line on standard error with exit 1, each bad usage one with exit 2, and neither changes the
// machine.
TEST_F(HostErrorTest, EachCommandFailsWithOneLineAndItsExitCode) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P"}).code);
  // The item interface's first opening writes the user's set-up stamps, as an application's first use does: done
  // here, so that each failure below leaves the machine exactly as it was.
  ASSERT_EQ(0, RunTool({"exc", "caps", "P", "17"}).code);
  const std::string fixtures = SourceDir() + "/tests/fixtures/models/";
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"exc", "status", "P", "1"}, 1, "hlcs exc: status item 1 cannot be read: "},
      {{"model", "check", fixtures + "unterminated_block.dat"}, 1, "the statement of line 6 is not finished"},
      {{"settings", "P", "--bogus"}, 2, "unknown option '--bogus'"},
      {{"sheet", "P", "--document", "--device"}, 2, "choose one sheet"},
      {{"sheet", "P", "--device", "--preferences"}, 2, "choose one sheet"},
      {{"printer", "repair", "Nope"}, 1, "no printer named 'Nope'"},
      {{"printer", "repair", "\\\\SRV\\Q"}, 1, "no printer named '\\\\SRV\\Q'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto before = RootListing(root_.path());
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code);
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(1u, Lines(r.err)) << r.err;
    EXPECT_EQ(before, RootListing(root_.path()));
  }
}

}  // namespace
}  // namespace hlcs::test
