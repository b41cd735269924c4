// The host command's one-page job as a whole process, as a user runs it: its processor time (user and system, the
// benchmark's time), its peak memory, and how often it maps each library of the driver (1 when each stays loaded
// for the job).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace {

using hlcs::test::RunTool;
using hlcs::test::ToolRun;

// The page a job prints: the office letter (bench/pages), the fixture page.
std::string PageOf(int page) {
  return hlcs::test::SourceDir() + (page == 0 ? "/bench/pages/letter.emf" : "/tests/fixtures/emf/sample-page.emf");
}

void BM_OnePageJob(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  ToolRun add = RunTool({"printer", "add", "Bench"});
  if (add.code != 0) return state.SkipWithError(("printer add failed: " + add.err).c_str());
  const std::vector<std::string> job = {"print", "Bench", PageOf(int(state.range(0)))};
  ToolRun traced = RunTool(job, {{"LD_DEBUG", "files"}});  // also the first job, which makes what a machine keeps once
  if (traced.code != 0) return state.SkipWithError(("print failed: " + traced.err).c_str());
  long peakKb = 0;
  for (auto _ : state) {
    ToolRun run = RunTool(job);
    if (run.code != 0) return state.SkipWithError(("print failed: " + run.err).c_str());
    state.SetIterationTime(run.cpuSeconds);
    peakKb = std::max(peakKb, run.maxRssKb);
  }
  state.counters["peak_MB"] = double(peakKb) / 1024;
  int most = 0;
  for (const auto& loads : hlcs::test::LibraryLoads(traced.err, root.Host("c/Windows/System32/spool/drivers/x64/3/")))
    most = std::max(most, loads.second);
  state.counters["most_loads_of_a_library"] = most;
}
BENCHMARK(BM_OnePageJob)->ArgName("page")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
