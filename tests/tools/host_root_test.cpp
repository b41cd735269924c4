// The host command's system root and its reads of the files it is given, run as a process: a root another command
// makes meanwhile is taken, a root whose lock file is no file is refused, and a pipe that no program writes to is
// refused at once at every file input, whatever the command.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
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

// A lock file of the root replaced by a folder or by a link (to a place outside the root that is not there) locks
// nothing: every command is refused with one line naming it, and neither the root nor the link's target changes.
TEST_F(HostFileTest, ARootWhoseLockFileIsNoFileIsRefused) {
  ASSERT_EQ(0, RunTool({"printer", "add", "P"}).code);
  std::filesystem::create_directories(root_.Host("spooler/jobs"));
  const std::string outside = root_.path() + "-outside", before = RootListing(root_.path());
  struct Case {
    const char* lock;
    bool folder;  // else a link to `outside`
    std::vector<std::string> args;
  } cases[] = {
      {"machine.ini.lock", false, {"printer", "add", "Q"}},
      {"machine.ini.lock", true, {"printer", "list"}},
      {"spooler/store.lock", true, {"printer", "add", "Q"}},
      {"spooler/store.lock", false, {"settings", "P", "dmCopies=2"}},
      {"registry/machine.hive.lock", true, {"printer", "show", "P"}},
      {"spooler/jobs/2.lock", false, {"print", "P", "--test-page"}},
      {"objects/mutex/m-HlcsMutexTse.lock", true, {"print", "P", "--test-page"}},
      {"objects/mutex/.create", false, {"printer", "add", "Q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lock) + (c.folder ? " folder " : " link ") + c.args[0]);
    const std::string lock = root_.Host(c.lock), kept = lock + ".kept";
    const bool there = std::filesystem::exists(lock);
    if (there) std::filesystem::rename(lock, kept);
    if (c.folder) std::filesystem::create_directory(lock);
    else std::filesystem::create_symlink(outside, lock);
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("hlcs: cannot use the system root " + root_.path() + ": its lock file " + lock + " is " +
                  (c.folder ? "a folder" : "a symbolic link") + "\n",
              r.err);
    EXPECT_FALSE(std::filesystem::exists(outside));
    std::filesystem::remove(lock);
    if (there) std::filesystem::rename(kept, lock);
    EXPECT_EQ(before, RootListing(root_.path()));
  }
  EXPECT_EQ("P\n", RunTool({"printer", "list"}).out);
}

#if defined(__x86_64__)
// The first commands on a new machine, run at once: another one makes the root between this one's look for it and
// its own making of it. A folder found there then is the root; a file there is refused with one line.
TEST_F(HostFileTest, ARootAnotherCommandMadeMeanwhileIsTheRoot) {
  const std::string root = root_.Host("new machine");
  auto atRootsMaking = [&](pid_t thread, const user_regs_struct& regs) {
    return (regs.orig_rax == SYS_mkdir && TraceeText(thread, regs.rdi) == root) ||
           (regs.orig_rax == SYS_mkdirat && TraceeText(thread, regs.rsi) == root);
  };
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::string err;  // empty: the printer is added
  } cases[] = {
      {"a folder", [&] { ASSERT_EQ(0, mkdir(root.c_str(), 0777)); }, ""},
      {"a file", [&] { WriteHostFile(root, ""); }, "hlcs: cannot create the system root " + root + ": File exists\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root);
    ToolRun r = RunToolStoppedAtCall({"printer", "add", "A"}, {{"HLCS_SYSROOT", root.c_str()}}, atRootsMaking,
                                     c.meanwhile);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(c.err.empty() ? 0 : 1, r.code);
    if (c.err.empty()) EXPECT_EQ("A\n", RunTool({"printer", "list"}, {{"HLCS_SYSROOT", root.c_str()}}).out);
    else EXPECT_EQ("", ReadHostFile(root));
  }
}
#endif

}  // namespace
}  // namespace hlcs::test
