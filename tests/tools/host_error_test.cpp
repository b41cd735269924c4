// The host's error lines for failures inside the driver, run as a process: the call, the library that did not
// load and the driver's own reason for cancelling a job.
#include <algorithm>
#include <filesystem>
#include <string>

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
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const std::string opening = "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX: Boolean";
  const size_t at = model.find(opening);
  ASSERT_NE(at, std::string::npos);
  model.replace(at, opening.size(), "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEK: Boolean");
  const std::string file = root_.Host("model/TV15C170.dat");
  WriteHostFile(file, model);
  ToolRun add = RunTool({"printer", "add", "P", "--model", file});
  ASSERT_EQ(0, add.code) << add.err;
  ToolRun r = RunTool({"print", "P", "--test-page"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(r.err.find("page 1: cannot start it: StartPage: the printer's model has no item "
                       "KPD_IDC_EDIT_CHOICE_DUPLEX, which its job commands write"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(1u, Lines(r.err)) << r.err;
}

}  // namespace
}  // namespace hlcs::test
