// hlcs printer add|list|remove run as a process: output, errors and exit codes.

#include <filesystem>

#include "hlcs/spooler_test.h"
#include "tool_runner.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

std::string Model() { return SourceDir() + "/samples/models/TV15C170.dat"; }

using PrinterCommandTest = SysRootTest;

TEST_F(PrinterCommandTest, AddListRemove) {
  ToolRun add = RunTool({"printer", "add", "Office HLCS 1", "--model", Model()});
  ASSERT_EQ(0, add.code) << add.err;
  ASSERT_EQ(0, RunTool({"printer", "add", "Office HLCS 2", "--model", Model(), "--port", root_.Host("c/out.prn")}).code);
  ToolRun list = RunTool({"printer", "list"});
  EXPECT_EQ(0, list.code);
  EXPECT_EQ("Office HLCS 1\nOffice HLCS 2\n", list.out);

  ToolRun sample = RunTool({"printer", "add", "Sample Printer"});
  EXPECT_EQ(sample.code, 0) << sample.err;
  ToolRun dup = RunTool({"printer", "add", "office hlcs 1", "--model", Model()});
  EXPECT_EQ(1, dup.code);
  EXPECT_NE(std::string::npos, dup.err.find("exists already")) << dup.err;
  EXPECT_EQ(1, std::count(dup.err.begin(), dup.err.end(), '\n'));

  EXPECT_EQ(0, RunTool({"printer", "remove", "Office HLCS 1"}).code);
  EXPECT_EQ("Office HLCS 2\nSample Printer\n", RunTool({"printer", "list"}).out);
  ToolRun gone = RunTool({"printer", "remove", "Office HLCS 1"});
  EXPECT_EQ(1, gone.code);
  EXPECT_EQ("hlcs: no printer named 'Office HLCS 1'\n", gone.err);
}

TEST_F(PrinterCommandTest, UsageErrorsAndFailuresHaveOneLineAndTheirExitCode) {
  std::string notADir = root_.Host("plain-file");
  WriteHostFile(notADir, "x");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, const char*>> env;
    int code;
    const char* text;
  } cases[] = {
      {{}, {}, 2, "usage: hlcs"},
      {{"bogus"}, {}, 2, "unknown command 'bogus'"},
      {{"printer"}, {}, 2, "missing subcommand"},
      {{"printer", "frob"}, {}, 2, "unknown subcommand 'frob'"},
      {{"printer", "add", "P", "--model"}, {}, 2, "--model needs a file"},
      {{"printer", "add", "P", "--model", Model(), "--colour"}, {}, 2, "unknown option '--colour'"},
      {{"printer", "list", "extra"}, {}, 2, "unexpected argument 'extra'"},
      {{"printer", "remove"}, {}, 2, "needs a printer name"},
      {{"printer", "add", "P", "--model", "/no/such/model.dat"}, {}, 1, "model file /no/such/model.dat not found"},
      {{"printer", "add", "P", "--model", Model()}, {{"HLCS_SYSROOT", notADir.c_str()}}, 1, "is not a folder"},
      {{"printer", "list"}, {{"HLCS_SYSROOT", nullptr}, {"HOME", nullptr}}, 1, "no system root"},
      {{"printer", "list"}, {{"HLCS_SYSROOT", "/no/such/root"}}, 1, "no system root at /no/such/root"},
      {{"printer", "add", "a\\b", "--model", Model()}, {}, 1, "cannot be used"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    ToolRun r = RunTool(c.args, c.env);
    EXPECT_EQ(c.code, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
    if (!c.args.empty()) {
      EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    }
  }
  ToolRun help = RunTool({"--help"});
  EXPECT_EQ(0, help.code);
  EXPECT_NE(std::string::npos, help.out.find("printer add NAME [--model FILE]"));
}

TEST_F(PrinterCommandTest, DamagedStoreIsReportedByList) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P", "--model", Model()}).code);
  char path[1024];
  ASSERT_GT(HlcsGetPrinterStoreFile(nullptr, "P", path, sizeof path), 0);
  WriteHostFile(path, "garbage\n");
  ToolRun list = RunTool({"printer", "list"});
  EXPECT_EQ(1, list.code);
  EXPECT_NE(std::string::npos, list.err.find("damaged")) << list.err;
  EXPECT_EQ("garbage\n", ReadHostFile(path));
}

}  // namespace
}  // namespace hlcs::test
