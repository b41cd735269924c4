// The host command's reads of the files it is given, run as a process: a pipe that no program writes to is refused
// at once at every file input, whatever the command.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace hlcs::test {
namespace {

using HostFileTest = SysRootTest;

TEST_F(HostFileTest, APipeThatNoProgramWritesToIsRefusedAtEveryFileInput) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P"}).code);
  const std::string fifo = root_.Host("input.pipe");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::vector<std::vector<std::string>> inputs = {
      {"print", "P", fifo},
      {"print", "P", "--test-page", "--devmode", fifo},
      {"settings", "P", "--restore", fifo},
      {"sheet", "P", "--script", fifo},
      {"status", "--reply", fifo},
      {"job", "decode", fifo},
      {"exc", "pjl", "P", fifo},
      {"model", "check", fifo},
      {"printer", "add", "Q", "--model", fifo},
  };
  // All at once: a command that waits for a writer holds the others up no longer than itself.
  std::vector<StartedTool> started;
  for (const auto& args : inputs) started.push_back(StartTool(args));
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i][0] + " " + inputs[i][1] + " " + inputs[i][2]);
    ToolRun r = FinishTool(started[i]);
    EXPECT_EQ(1, r.code);
    EXPECT_NE(r.err.find("cannot read " + fifo + ": it is a pipe that no program writes to"), std::string::npos)
        << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  }
  EXPECT_NE(0, RunTool({"printer", "show", "Q"}).code);
}

}  // namespace
}  // namespace hlcs::test
