// The host command's print as a user runs it: `hlcs print` as a process on a scratch machine with the sample printer,
// 300 pages of the photo page (bench/pages/photo.emf, a 1.4 MB metafile each) and of the office letter, each file
// given once a page, as pages per second and the processor time (user and system) the process took a page, and the
// system's part of it (the job's hundreds of megabytes written to the disk).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sysroot_fixture.h"

namespace {

constexpr int kPages = 300;
const char* const kPageFiles[] = {"/bench/pages/photo.emf", "/bench/pages/letter.emf"};

// Runs the host command with the arguments on the machine at `root`, its output thrown away; its exit code, and the
// processor seconds it took into `cpu` (user and system) and `sys` (system alone).
int RunHost(const std::string& root, const std::vector<std::string>& args, double* cpu, double* sys = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("HLCS_SYSROOT", root.c_str(), 1);
    std::vector<std::string> copy = args;
    std::vector<char*> argv{const_cast<char*>(HLCS_TOOL_PATH)};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(HLCS_TOOL_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (sys) *sys = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HostPrint(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  double cpu = 0;
  if (RunHost(root.path(), {"printer", "add", "P"}, &cpu) != 0) {
    state.SkipWithError("the sample printer was not installed");
    return;
  }
  std::vector<std::string> args = {"print", "P"};
  args.insert(args.end(), kPages, hlcs::test::SourceDir() + kPageFiles[state.range(0)]);
  double total = 0, totalSys = 0, sys = 0;
  for (auto _ : state) {
    if (RunHost(root.path(), args, &cpu, &sys) != 0) state.SkipWithError("the job failed");
    total += cpu;
    totalSys += sys;
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
  state.counters["cpu_ms/page"] = total * 1e3 / (double(state.iterations()) * kPages);
  state.counters["sys_ms/page"] = totalSys * 1e3 / (double(state.iterations()) * kPages);
}
BENCHMARK(BM_HostPrint)->ArgName("file")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
