// hlcs server add and printer add --server|connect|disconnect|rename|show run as a process: a printer initialised
// as the spooler does, from the driver's bundle or the installer's presets, a connection made and removed, a rename
// followed, and the errors.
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
  // The settings of the driver's bundle, which the model's defaults leave at 0.
  EXPECT_EQ(RunTool({"settings", "P1", "pdmHFFontPoint"}).out, "pdmHFFontPoint=10\n");

  ASSERT_EQ(RunTool({"printer", "rename", "P1", "P9"}).code, 0);
  show = RunTool({"printer", "show", "P9"});
  ASSERT_EQ(show.code, 0) << show.err;
  EXPECT_TRUE(Has(show.out, "HLCSPrinterName=P9")) << show.out;  // the sheet's first use followed the rename
  EXPECT_EQ(RunTool({"printer", "show", "P1"}).code, 1);
}

// The installer INI's section for a printer about to be added.
void WriteInstallerSection(const TempSysRoot& root, const std::string& body) {
  std::filesystem::create_directories(root.Host("c/Windows/System32"));
  WriteHostFile(root.Host("c/Windows/System32/HLCS.ini"), body);
}

// The installer's user and owner IDs and authentication user name win over those of the default settings file it
// names, whose other settings still apply: the first job carries the installer's user ID and signs in as its user.
TEST_F(PrinterSetupCommandTest, TheInstallersIdsWinOverItsDefaultSettingsFile) {
  WriteInstallerSection(root_, "[P2]\r\nDefaultRst=C:\\ids.rst\r\nSetUserID=user01\r\nSetOwnerID=Owner1\r\n"
                               "SetAuthenticationUserName=alice\r\n");
  WriteHostFile(root_.Host("c/ids.rst"),
                "[us]\r\nRstVersion=322\r\npdmUserID=fileuser\r\npdmOwnerName=FileOwner\r\npdmHFFontPoint=14\r\n"
                "wdmAuthenticationUserName=bob\r\n");
  ASSERT_EQ(RunTool({"printer", "add", "P2"}).code, 0);
  EXPECT_EQ(RunTool({"settings", "P2", "pdmHFFontPoint"}).out, "pdmHFFontPoint=14\n");
  ASSERT_EQ(RunTool({"print", "P2", "--test-page"}).code, 0);
  const std::string job = RunTool({"job", "decode", root_.Host("c/ProgramData/HLCS/Ports/P2.prn")}).out;
  EXPECT_TRUE(Has(job, R"(@PJL SET USERID = \"user01\")")) << job;
  EXPECT_TRUE(Has(job, R"(@PJL SET AUTHENTICATIONUSER = \"alice\")")) << job;
  const std::string installer = ReadHostFile(root_.Host("c/Windows/System32/HLCS.ini"));
  EXPECT_FALSE(Has(installer, "SetUserID")) << installer;
  EXPECT_TRUE(Has(installer, "DefaultRstName=C:\\ids.rst")) << installer;
}

// A bundle saved with a printer's settings brings that printer's installed options and tray names to a printer the
// installer sets up from it.
TEST_F(PrinterSetupCommandTest, ABundleNamedByTheInstallerBringsItsPrinterItems) {
  ASSERT_EQ(RunTool({"printer", "add", "P1"}).code, 0);
  WriteHostFile(root_.Host("s.txt"),
                "answer ok\nselect 2164 #5\nkey 2164 SPACE\nselect 2164 #7\nkey 2164 SPACE\nselect 2617 \"384 MB\"\n"
                "page #3\ntype 2193 \"PostTray\"\nok\n");
  ToolRun sheet = RunTool({"sheet", "P1", "--device", "--script", root_.Host("s.txt")});
  ASSERT_EQ(sheet.code, 0) << sheet.err;
  const std::vector<std::string> fields = {"pdmPrinterMemory", "wdmPrintPostTray1Name"};
  std::vector<std::string> args = {"settings", "P1"};
  args.insert(args.end(), fields.begin(), fields.end());
  const std::string items = RunTool(args).out;
  ASSERT_EQ(items, "pdmPrinterMemory=384 (384 MB)\nwdmPrintPostTray1Name=PostTray\n");
  ToolRun saved = RunTool({"settings", "P1", "--save", root_.Host("c/saved.rst")});
  ASSERT_EQ(saved.code, 0) << saved.err;
  const std::string list = ReadHostFile(root_.Host("c/saved.lst"));
  const size_t at = list.find("DefaultRst=");
  ASSERT_NE(at, std::string::npos) << list;
  WriteInstallerSection(root_, "[P2]\r\n" + list.substr(at, list.find('\n', at) + 1 - at));
  ASSERT_EQ(RunTool({"printer", "add", "P2"}).code, 0);
  args[1] = "P2";
  EXPECT_EQ(RunTool(args).out, items);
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
