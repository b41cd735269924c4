// hlcs server add and printer add --server|connect|disconnect|rename|show run as a process: a printer initialised
// as the spooler does, a connection made and removed, a rename followed, and the errors.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hlcs/platform_test.h"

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

// Each step's files land in the tree of the machine that does the work: the server sets its printer up in its own
// tree; the client's connection, its users' first use and the disconnection stay in the client's.
TEST_F(PrinterSetupCommandTest, EachFileLandsInTheTreeOfTheMachineThatWritesIt) {
  ASSERT_TRUE(HlcsSetMachineValue("terminal_server", "1"));
  ASSERT_EQ(RunTool({"server", "add", "SRV"}).code, 0);
  ASSERT_TRUE(std::filesystem::create_directories(root_.Host("c/Users/u1")));  // the user's logon made the profile
  const std::string server = "servers/srv/c/", client = "c/", ini = "_hlcs/TV15D170.ini";
  const char* const kAbsent = nullptr;
  struct Check {
    std::string file;
    const char* has;  // a part of its text; kAbsent: no such file
  };
  struct Step {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, const char*>> env;
    std::vector<Check> checks;
  } steps[] = {
      {"server printer add",
       {"printer", "add", "Q", "--server", "SRV"},
       {},
       {{server + ini, "[PrinterInformation]"},
        {server + "_hlcs/TV00C170.ini", ""},
        {server + "Windows/System32/spool/drivers/x64/3/TV15C170.dat", ""},
        {client + ini, kAbsent},
        {client + "_hlcs/TV00C170.ini", kAbsent}}},
      {"client connect",
       {"printer", "connect", "\\\\SRV\\Q"},
       {},
       {{client + ini, "DrvInstVersion=9.00"}, {server + "Users", kAbsent}}},
      {"first use",
       {"printer", "show", "\\\\SRV\\Q"},
       {{"HLCS_USER", "u1"}},
       {{client + "Users/u1/" + ini, ""}, {server + "Users/u1", kAbsent}}},
      {"disconnect",
       {"printer", "disconnect", "\\\\SRV\\Q"},
       {},
       // Per-user mode: the marks go from the spooler account's copy.
       {{client + "Windows/System32/config/systemprofile/" + ini, "BatchInstallDone=0"},
        {server + "Windows/System32/config/systemprofile/_hlcs", kAbsent}}},
  };
  std::string serverIni;
  for (const Step& step : steps) {
    ToolRun run = RunTool(step.args, step.env);
    ASSERT_EQ(run.code, 0) << step.name << ": " << run.err;
    for (const Check& check : step.checks) {
      const std::string host = root_.Host(check.file);
      if (!check.has) {
        EXPECT_FALSE(std::filesystem::exists(host)) << step.name << ": " << check.file;
        continue;
      }
      ASSERT_TRUE(std::filesystem::exists(host)) << step.name << ": " << check.file;
      EXPECT_TRUE(Has(ReadHostFile(host), check.has)) << step.name << ": " << check.file;
    }
    // The server's settings stay as its set-up left them.
    if (serverIni.empty()) serverIni = ReadHostFile(root_.Host(server + ini));
    EXPECT_EQ(ReadHostFile(root_.Host(server + ini)), serverIni) << step.name;
  }
}

TEST_F(PrinterSetupCommandTest, Errors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"server"}, 2, "missing subcommand"},
      {{"server", "add", "A/B"}, 2, "1 to 15 characters"},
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

TEST_F(PrinterSetupCommandTest, OnlyAnAdministratorMakesAPrintServer) {
  ASSERT_EQ(RunTool({"server", "add", "SRV"}).code, 0);
  const auto before = RootListing(root_.path());
  ToolRun refused = RunTool({"server", "add", "S2"}, {{"HLCS_USER", "bob"}, {"HLCS_ADMIN", "0"}});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "hlcs server: cannot add server 'S2': access denied (the machine's user is not an administrator)\n");
  EXPECT_EQ(before, RootListing(root_.path()));
}

}  // namespace
}  // namespace hlcs::test
