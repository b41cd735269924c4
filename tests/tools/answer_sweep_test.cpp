// The host commands that answer with names, texts or pictures, run within limits of address space: a name, text or
// picture that memory could not make fails the command with one line naming memory, never an answer with parts
// missing.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "root_listing.h"
#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

// The machine a command is swept on: the sample printer P, and with it a job of one small page printed to its port.
enum Machine { kPrinter, kPrinterWithJob };

struct AnswerSweep {
  const char* arguments;
  Machine machine;
  size_t windowKiB, stepKiB;
};

constexpr AnswerSweep kAnswerSweeps[] = {
#define ANSWER_SWEEP(arguments, machine, windowKiB, stepKiB) {arguments, machine, windowKiB, stepKiB},
#include "answer_sweeps.def"
#undef ANSWER_SWEEP
};

// What a run answered: its exit, its lines and the files it wrote into the output folder.
struct Answer {
  ToolRun run;
  std::string files;
  bool operator==(const Answer& o) const {
    return run.code == o.run.code && run.out == o.run.out && run.err == o.run.err && files == o.files;
  }
};

class AnswerSweepTest : public SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, RunTool({"printer", "add", "P"}).code);
    std::filesystem::create_directories(out_);
  }
  void TearDown() override { std::filesystem::remove_all(out_); }

  // PrepareJob - a job of one page of the smallest paper the printer takes, as the port file holds it.
  void PrepareJob() {
    if (std::filesystem::exists(job_)) return;
    const ToolRun print =
        RunTool({"print", "P", "--test-page", "dmPaperSize=256", "dmPaperWidth=1000", "dmPaperLength=1397"});
    ASSERT_EQ(0, print.code) << print.err;
    std::filesystem::copy_file(root_.Host("c/ProgramData/HLCS/Ports/P.prn"), job_);
  }

  // Arguments - a row's arguments with the job file and the output folder put in.
  std::vector<std::string> Arguments(const AnswerSweep& row) const {
    std::vector<std::string> args;
    std::istringstream words(row.arguments);
    for (std::string word; words >> word;) {
      for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{job}", job_}, {"{out}", out_}})
        if (const size_t at = word.find(mark); at != std::string::npos) word.replace(at, mark.size(), path);
      args.push_back(word);
    }
    return args;
  }

  // Run - a run within the limit (0: none) into an emptied output folder.
  Answer Run(const std::vector<std::string>& args, size_t limit) const {
    for (const auto& e : std::filesystem::directory_iterator(out_)) std::filesystem::remove_all(e.path());
    Answer a{FinishTool(StartTool(args, {}, limit)), {}};
    a.files = RootListing(out_);
    return a;
  }

  const std::string out_ = root_.path() + "-out", job_ = root_.path() + "-job.prn";
};

// Each command at each limit of its window, below the lowest at which it answers whole: the answer it gives without a
// limit, or one line naming memory, no file written and the machine as it was.
TEST_F(AnswerSweepTest, NamesTextsAndPicturesThatMemoryCannotMakeFailTheCommand) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  const size_t starts = LowestStartingLimit();
  ASSERT_GT(starts, 0u);
  const std::string noFiles = RootListing(out_);
  for (const AnswerSweep& row : kAnswerSweeps) {
    SCOPED_TRACE(row.arguments);
    if (row.machine == kPrinterWithJob) {
      ASSERT_NO_FATAL_FAILURE(PrepareJob());
    }
    const std::vector<std::string> args = Arguments(row);
    const Answer whole = Run(args, 0);
    ASSERT_EQ(0, whole.run.code) << whole.run.err;
    const std::string before = RootListing(root_.path());
    const size_t lowest = LowestLimitWhere([&](size_t limit) { return Run(args, limit) == whole; });
    ASSERT_GT(lowest, 0u);
    const size_t step = row.stepKiB << 10, bottom = lowest - std::min(lowest, row.windowKiB << 10);
    for (size_t limit = lowest - step; limit >= bottom && limit >= starts && limit < lowest; limit -= step) {
      const Answer a = Run(args, limit);
      if (a == whole) continue;  // whole here as well: near its lowest limit memory does not fail in one order
      EXPECT_TRUE(NamesMemory(a.run, limit));
      EXPECT_EQ(a.files, noFiles) << (limit >> 10) << " KiB";
      EXPECT_EQ(RootListing(root_.path()), before) << (limit >> 10) << " KiB";
    }
  }
}

}  // namespace
}  // namespace hlcs::test
