// What the host command costs beyond its answer: the commands that draw nothing load no drawing library, a job loads
// each library of the driver once, and queries leave every file of the machine as it was.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

class HostFootprintTest : public SysRootTest {
 protected:
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "Office", "--port", root_.Host("c/out.prn")});
    ASSERT_EQ(0, add.code) << add.err;
  }
};

// The drawing libraries a run loaded, as the program loader reports the files it loads.
std::vector<std::string> DrawingLibrariesLoaded(const std::vector<std::string>& args) {
  ToolRun run = RunTool(args, {{"LD_DEBUG", "files"}});
  std::vector<std::string> loaded;
  for (const char* library : {"libcairo.so", "libpixman-1.so", "libfreetype.so", "libfontconfig.so"})
    if (run.err.find(std::string("file=") + library) != std::string::npos) loaded.push_back(library);
  return loaded;
}

TEST_F(HostFootprintTest, OnlyTheCommandsThatDrawLoadTheDrawingLibraries) {
  const std::vector<std::vector<std::string>> quiet = {
      {"--help"}, {"printer", "list"}, {"settings", "Office", "dmPaperSize"}, {"caps", "Office"},
      {"exc", "caps", "Office"}};
  for (const auto& args : quiet) EXPECT_EQ(DrawingLibrariesLoaded(args), std::vector<std::string>{}) << args[0];
  // Drawing a job's pages into pictures loads them on the way.
  ASSERT_EQ(0, RunTool({"print", "Office", "--test-page"}).code);
  EXPECT_EQ(DrawingLibrariesLoaded({"job", "decode", root_.Host("c/out.prn"), "--png", root_.Host("page")}).size(), 4u);
  EXPECT_TRUE(std::filesystem::exists(root_.Host("page-1.png")));
}

// A drawing library that cannot be opened fails each command that draws before it reads or writes the machine: one
// line naming the library, exit 1. A broken file of the library's name found first stands for one that is missing.
TEST_F(HostFootprintTest, AMissingDrawingLibraryFailsADrawingCommandWithOneLine) {
  ASSERT_EQ(0, RunTool({"print", "Office", "--test-page"}).code);  // a job to draw
  const std::string libraries = root_.Host("broken-libraries");
  WriteHostFile(libraries + "/libcairo.so.2", "");
  const std::string before = RootListing(root_.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"print", "Office", "--test-page"}, {"sheet", "Office"},
        {"job", "decode", root_.Host("c/out.prn"), "--png", root_.Host("page")}}) {
    SCOPED_TRACE(args[0]);
    ToolRun r = RunTool(args, {{"LD_LIBRARY_PATH", libraries.c_str()}});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(0u, r.err.find("hlcs " + args[0] + (args[0] == "job" ? " decode" : "") +
                             ": drawing library libcairo.so.2: " + libraries + "/libcairo.so.2: "))
        << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(before, RootListing(root_.path()));
  }
}

TEST_F(HostFootprintTest, AJobLoadsEachLibraryOfItsDriverOnce) {
  // A library freed and loaded again within the job is mapped twice.
  const std::string folder = root_.Host("c/Windows/System32/spool/drivers/x64/3/");
  ToolRun run = RunTool({"print", "Office", SourceDir() + "/tests/fixtures/emf/sample-page.emf"}, {{"LD_DEBUG", "files"}});
  ASSERT_EQ(0, run.code) << run.err;
  const std::map<std::string, int> loads = LibraryLoads(run.err, folder);
  EXPECT_EQ(loads.count("hlcsui.dll"), 1u);
  EXPECT_EQ(loads.count("hlcsgr.dll"), 1u);
  for (const auto& [library, times] : loads) EXPECT_EQ(times, 1) << library;
}

// Every file below the root with its identity, size and time of last change. A named mutex's lock file holds its
// live owner record, which each take writes and its release clears: its bytes stand for its time.
std::map<std::string, std::tuple<ino_t, off_t, long long, std::string>> FilesOf(const std::string& root) {
  std::map<std::string, std::tuple<ino_t, off_t, long long, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    const std::string path = entry.path().string();
    const bool lockFile = path.find("/objects/mutex/") != std::string::npos && entry.path().extension() == ".lock";
    files[path] = {st.st_ino, st.st_size, lockFile ? 0 : st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                   lockFile ? ReadHostFile(path) : std::string()};
  }
  return files;
}

TEST_F(HostFootprintTest, QueriesChangeNoFileOfTheMachine) {
  // The first queries may make what a machine keeps once (the named mutex's files, the model's cache file).
  ASSERT_EQ(0, RunTool({"caps", "Office"}).code);
  ASSERT_EQ(0, RunTool({"settings", "Office", "dmPaperSize"}).code);
  const auto before = FilesOf(root_.Host(""));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"caps", "Office"}, {"settings", "Office", "dmPaperSize"}, {"printer", "list"}}) {
    ToolRun run = RunTool(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(FilesOf(root_.Host("")), before) << args[0];
  }
}

}  // namespace
}  // namespace hlcs::test
