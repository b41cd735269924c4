// The host command's one-page job as a whole process, as a user runs it: its processor time (user and system, the
// benchmark's time), its peak memory, how often it maps each library of the driver (1 when each stays loaded for
// the job) and how many system calls it makes (each re-read or re-checked store shows there).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace {

using hlcs::test::RunTool;
using hlcs::test::ToolRun;

// The page a job prints: the office letter (bench/pages), the fixture page, the photo page (bench/pages, a 1.4 MB
// metafile whose peak memory shows each copy of it the job keeps).
std::string PageOf(int page) {
  const char* const pages[] = {"/bench/pages/letter.emf", "/tests/fixtures/emf/sample-page.emf",
                               "/bench/pages/photo.emf"};
  return hlcs::test::SourceDir() + pages[page];
}

// SystemCallsOf - the system calls one run of the host command makes, all its threads' included, counted by
// tracing it as a debugger does; -1 when it cannot be traced or does not exit with 0.
long SystemCallsOf(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {HLCS_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> ptrs;
  for (auto& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    execv(ptrs[0], ptrs.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         reinterpret_cast<void*>(long{PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL}));
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  long calls = 0;
  int exitCode = -1;
  std::map<pid_t, bool> inCall;  // each thread stops at a call's entry and again at its exit
  for (;;) {
    const pid_t t = waitpid(-1, &status, __WALL);
    if (t < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (t == pid) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      continue;
    }
    int deliver = 0;
    const int sig = WSTOPSIG(status);
    if (sig == (SIGTRAP | 0x80)) {
      bool& in = inCall[t];
      if (!in) ++calls;
      in = !in;
    } else if (sig != SIGTRAP && sig != SIGSTOP) {
      deliver = sig;  // the program's own signals go on to it
    }
    ptrace(PTRACE_SYSCALL, t, nullptr, reinterpret_cast<void*>(long{deliver}));
  }
  return exitCode == 0 ? calls : -1;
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
  state.counters["system_calls"] = double(SystemCallsOf(job));
}
BENCHMARK(BM_OnePageJob)->ArgName("page")->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
