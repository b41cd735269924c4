// hlcs server add and printer add --server|connect|disconnect|rename|show run as a process: a printer initialised
// as the spooler does, a connection made and removed, a rename followed, and the errors.
#include <string>

#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

using PrinterSetupCommandTest = SysRootTest;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(PrinterSetupCommandTest, APrinterIsInitialisedAndShown) {
  ASSERT_EQ(RunTool({"printer", "add", "P1"}).code, 0);
  ToolRun show = RunTool({"printer", "show", "P1"});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_TRUE(Has(show.out, "document properties: ok")) << show.out;
  EXPECT_TRUE(Has(show.out, "[PrinterInformation] TALVOINFO=")) << show.out;
  EXPECT_TRUE(Has(show.out, "HLCSPrinterName=P1")) << show.out;
  EXPECT_TRUE(Has(show.out, "DriverName=HLCS TV15C170")) << show.out;
  EXPECT_TRUE(Has(show.out, "model database: present")) << show.out;
  EXPECT_TRUE(Has(show.out, "expand mark: system missing, driver missing")) << show.out;  // the sample runs none

  ASSERT_EQ(RunTool({"printer", "rename", "P1", "P9"}).code, 0);
  show = RunTool({"printer", "show", "P9"});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_TRUE(Has(show.out, "HLCSPrinterName=P9")) << show.out;  // the sheet's first use followed the rename
  EXPECT_EQ(RunTool({"printer", "show", "P1"}).code, 1);
}

TEST_F(PrinterSetupCommandTest, AServerPrinterConnectedAndDisconnected) {
  ASSERT_EQ(RunTool({"server", "add", "SRV"}).code, 0);
  EXPECT_EQ(RunTool({"server", "add", "SRV"}).code, 1);
  ToolRun add = RunTool({"printer", "add", "Q", "--server", "SRV"});
  ASSERT_EQ(add.code, 0) << add.err;
  ToolRun connect = RunTool({"printer", "connect", "\\\\SRV\\Q"});
  ASSERT_EQ(connect.code, 0) << connect.err;
  ToolRun show = RunTool({"printer", "show", "\\\\SRV\\Q"});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_TRUE(Has(show.out, "DrvInstVersion=9.00")) << show.out;
  ASSERT_EQ(RunTool({"printer", "disconnect", "\\\\SRV\\Q"}).code, 0);
  show = RunTool({"printer", "show", "\\\\SRV\\Q"});
  EXPECT_TRUE(Has(show.out, "BatchInstallDone=0")) << show.out;
}

TEST_F(PrinterSetupCommandTest, Errors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"server"}, 2, "missing subcommand"},
      {{"server", "add", "A/B"}, 1, "1 to 15 characters"},
      {{"printer", "add", "P", "--server", "NOSUCH"}, 1, "no server named 'NOSUCH'"},
      {{"printer", "connect", "Q"}, 2, "\\\\SERVER\\PRINTER"},
      {{"printer", "connect", "\\\\SRV\\None"}, 1, "'\\\\SRV\\None'"},
      {{"printer", "rename", "P1"}, 2, "old and the new"},
      {{"printer", "show"}, 2, "needs a printer name"},
      {{"printer", "show", "None"}, 1, "no printer named 'None'"},
  };
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.code, c.code) << c.args.back() << ": " << run.err;
    EXPECT_TRUE(Has(run.err, c.text)) << run.err;
  }
}

}  // namespace
}  // namespace hlcs::test
