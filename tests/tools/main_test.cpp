// hlcs's help and version, run as a process: every command and subcommand answers --help with its usage lines.
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

using MainTest = SysRootTest;

TEST_F(MainTest, EveryCommandAndSubcommandAnswersHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* shown;      // a line of the command's usage
    const char* notShown;   // a line of another subcommand, left out
  } cases[] = {
      {{"printer", "--help"}, "  printer add NAME", nullptr},
      {{"printer", "add", "--help"}, "  printer add NAME --server SRV", "  printer list"},
      {{"printer", "repair", "-h"}, "  printer repair NAME", "  printer add"},
      {{"printer", "list", "--help"}, "  printer list", "  printer remove"},
      {{"server", "add", "--help"}, "  server add SRV", nullptr},
      {{"model", "check", "--help"}, "  model check FILE", nullptr},
      {{"job", "decode", "--help"}, "  job decode FILE [--png PREFIX]", nullptr},
      {{"exc", "caps", "--help"}, "  exc caps PRINTER", "  exc status"},
      {{"exc", "pjl", "P", "--help"}, "  exc pjl PRINTER", "  exc caps"},
      {{"status", "--help"}, "      --codes C,C,...", nullptr},
      {{"settings", "P", "--help"}, "  settings PRINTER --save FILE", nullptr},
      {{"caps", "--help"}, "  caps PRINTER", nullptr},
      {{"print", "--help"}, "  print PRINTER (FILE.emf...", nullptr},
      {{"sheet", "P", "--help"}, "  sheet PRINTER", nullptr},
      // The script's actions, and where their syntax is written.
      {{"sheet", "--help"}, "answer, wait, png, paste, menu; their syntax is in\n", nullptr},
      {{"sheet", "--help"}, "src/platform/include/hlcs/user_test.h\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0u, r.out.rfind("usage:\n", 0)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.shown)) << r.out;
    if (c.notShown) {
      EXPECT_EQ(std::string::npos, r.out.find(c.notShown)) << r.out;
    }
  }
  // Help runs nothing: no machine is made.
  EXPECT_FALSE(std::filesystem::exists(root_.Host("spooler/printers")));
}

TEST_F(MainTest, VersionAndUsage) {
  ToolRun version = RunTool({"--version"});
  EXPECT_EQ(0, version.code);
  EXPECT_EQ(0u, version.out.rfind("hlcs ", 0)) << version.out;
  EXPECT_EQ(1u, static_cast<size_t>(std::count(version.out.begin(), version.out.end(), '\n')));
  ToolRun help = RunTool({"--help"});
  EXPECT_EQ(0, help.code);
  EXPECT_NE(std::string::npos, help.out.find("  --version")) << help.out;
  ToolRun none = RunTool({});
  EXPECT_EQ(2, none.code);
  EXPECT_EQ("", none.out);
}

}  // namespace
}  // namespace hlcs::test
