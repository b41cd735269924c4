// Runs the host command as a process for the tool tests, capturing its output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "root_listing.h"
#include "sysroot_fixture.h"

namespace hlcs::test {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
  long maxRssKb = 0;  // the run's peak resident memory
  double cpuSeconds = 0;  // the run's processor time, user and system
};

// A run of the host command started and not yet waited for.
struct StartedTool {
  pid_t pid = -1;
  std::string dir;  // where its standard output and error go
};

// StartTool - starts the host command with the given arguments and environment changes (a value of nullptr removes
// the variable), its standard output and error into files of a folder of its own; FinishTool waits for it. A run
// that has not ended after a minute is killed. A limit of addressSpaceBytes (0: none) is the most memory it may map,
// as `ulimit -v` sets it.
inline StartedTool StartTool(const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, const char*>>& env = {},
                             size_t addressSpaceBytes = 0) {
  static int calls = 0;
  StartedTool started;
  started.dir = std::filesystem::temp_directory_path() /
                ("hlcs-tool-" + std::to_string(getpid()) + "-" + std::to_string(calls++));
  std::filesystem::create_directories(started.dir);
  const std::string outPath = started.dir + "/out", errPath = started.dir + "/err";
  fflush(stdout);
  fflush(stderr);
  started.pid = fork();
  if (started.pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [k, v] : env) {
      if (v) setenv(k.c_str(), v, 1);
      else unsetenv(k.c_str());
    }
    if (addressSpaceBytes) {
      const rlimit limit{addressSpaceBytes, addressSpaceBytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv;
    std::string tool = HLCS_TOOL_PATH;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    alarm(60);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  return started;
}

// FinishTool - waits for a started run: its exit code (-1 when it did not exit), outputs and peak memory.
inline ToolRun FinishTool(const StartedTool& started) {
  ToolRun r;
  int status = 0;
  struct rusage usage {};
  wait4(started.pid, &status, 0, &usage);
  r.maxRssKb = usage.ru_maxrss;
  r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadHostFile(started.dir + "/out");
  r.err = ReadHostFile(started.dir + "/err");
  std::filesystem::remove_all(started.dir);
  return r;
}

// RunTool - runs the host command as StartTool starts it and waits for it; stdout, stderr and the run's peak memory
// are captured. A run that has not ended after a minute is killed (code -1).
inline ToolRun RunTool(const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, const char*>>& env = {}) {
  return FinishTool(StartTool(args, env));
}

// Whether the host command runs under the address sanitizer, whose shadow memory no limit of address space leaves
// room for.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The steps in which a test walks the limits of address space, as `ulimit -v` takes them, and its bounds.
constexpr size_t kLimitStepBytes = size_t(250) << 10;
constexpr size_t kLowestLimitBytes = size_t(1) << 20;
constexpr size_t kHighestLimitBytes = size_t(256) << 20;

// LowestLimitWhere - the lowest limit of address space, in steps of `step`, at which `holds` holds of a run, found by
// halving between kLowestLimitBytes and kHighestLimitBytes as though it holds at every limit above it; 0 when it does
// not hold at the highest.
inline size_t LowestLimitWhere(const std::function<bool(size_t limit)>& holds, size_t step = kLimitStepBytes) {
  size_t lo = kLowestLimitBytes / step, hi = kHighestLimitBytes / step;  // in steps: fails at lo, holds at hi
  if (!holds(hi * step)) return 0;
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    (holds(mid * step) ? hi : lo) = mid;
  }
  return hi * step;
}

// LowestStartingLimit - the lowest limit at which the host command starts and reaches its own code: below it the
// program loader itself fails, which no command's code can name.
inline size_t LowestStartingLimit() {
  constexpr size_t kFineStep = size_t(10) << 10;
  return LowestLimitWhere([](size_t limit) { return FinishTool(StartTool({"--version"}, {}, limit)).code == 0; },
                          kFineStep);
}

// The finest step of a limit of address space: the system maps whole pages, so limits within one page act alike.
inline size_t PageBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// MemorySweep - runs `step` at each limit of address space from a step below `from` down to the lowest at which the
// host command starts, in steps of kLimitStepBytes; from `from` down to `pagesDownTo` (when given) at every page, so
// that a window of limits narrower than a step is not stepped over there.
inline void MemorySweep(size_t from, const std::function<void(size_t limit)>& step, size_t pagesDownTo = 0) {
  const size_t lowest = LowestStartingLimit();
  ASSERT_GT(lowest, 0u);
  const size_t fineEnd = pagesDownTo ? pagesDownTo : from;
  for (size_t limit = from; limit > lowest;) {
    limit -= limit > fineEnd && limit - fineEnd >= PageBytes() ? PageBytes() : kLimitStepBytes;
    if (limit < lowest || limit >= from) break;
    step(limit);
  }
}

// NamesMemory - whether a failed run said one line on standard error, naming memory, and nothing on standard output.
inline ::testing::AssertionResult NamesMemory(const ToolRun& r, size_t limit) {
  if (r.code == 1 && r.out.empty() && std::count(r.err.begin(), r.err.end(), '\n') == 1 &&
      r.err.find("out of memory") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at " << (limit >> 10) << " KiB: exit " << r.code << ", out:\n"
                                       << r.out << "err:\n" << r.err;
}

#if defined(__x86_64__)
// TraceeText - the text at an address of a traced process, up to its NUL (some 4 KiB at most), read page by page
// so that a text ending just before an unmapped page is had whole.
inline std::string TraceeText(pid_t thread, unsigned long long address) {
  constexpr size_t kPage = 4096;
  std::string text;
  while (text.size() < kPage) {
    char piece[kPage];
    const size_t length = kPage - (address & (kPage - 1));
    iovec local{piece, length}, remote{reinterpret_cast<void*>(address), length};
    if (process_vm_readv(thread, &local, 1, &remote, 1, 0) != ssize_t(length)) break;
    const size_t end = std::string_view(piece, length).find('\0');
    text.append(piece, end == std::string_view::npos ? length : end);
    if (end != std::string_view::npos) break;
    address += length;
  }
  return text;
}

// RunToolStoppedAtCall - runs the host command traced as a debugger does (with the environment changes StartTool
// takes), stops it as it enters the first system call for which `stopsHere` holds (the thread and its registers),
// runs `atStop` while it stands there, and lets it run on untraced to its end.
inline ToolRun RunToolStoppedAtCall(const std::vector<std::string>& args,
                                    const std::vector<std::pair<std::string, const char*>>& env,
                                    const std::function<bool(pid_t, const user_regs_struct&)>& stopsHere,
                                    const std::function<void()>& atStop) {
  const std::string dir = std::filesystem::temp_directory_path() / ("hlcs-traced-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    for (const auto& [k, v] : env) {
      if (v) setenv(k.c_str(), v, 1);
      else unsetenv(k.c_str());
    }
    std::vector<std::string> copy = args;
    std::vector<char*> argv = {const_cast<char*>(HLCS_TOOL_PATH)};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    alarm(60);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    execv(HLCS_TOOL_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(long{PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE}));
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  std::map<pid_t, bool> inCall;  // each thread stops at a call's entry and again at its exit
  std::set<pid_t> threads = {pid};
  bool ended = false;
  for (;;) {
    const pid_t t = waitpid(-1, &status, __WALL);
    if (t < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      threads.erase(t);
      if ((ended = t == pid)) break;
      continue;
    }
    threads.insert(t);
    const int sig = WSTOPSIG(status);
    if (sig == (SIGTRAP | 0x80) && (inCall[t] = !inCall[t])) {
      user_regs_struct regs{};
      ptrace(PTRACE_GETREGS, t, nullptr, &regs);
      if (stopsHere(t, regs)) {
        atStop();
        // Every other thread is stopped, and all are let go.
        for (pid_t other : threads) {
          if (other == t) continue;
          syscall(SYS_tgkill, pid, other, SIGSTOP);
          while (waitpid(other, &status, __WALL) == other && WIFSTOPPED(status) && WSTOPSIG(status) != SIGSTOP)
            ptrace(PTRACE_SYSCALL, other, nullptr, nullptr);
          ptrace(PTRACE_DETACH, other, nullptr, nullptr);
        }
        ptrace(PTRACE_DETACH, t, nullptr, nullptr);
        break;
      }
    }
    // The program's own signals go on to it; the stops of tracing itself do not.
    const bool own = sig != (SIGTRAP | 0x80) && sig != SIGTRAP && sig != SIGSTOP;
    ptrace(PTRACE_SYSCALL, t, nullptr, reinterpret_cast<void*>(long{own ? sig : 0}));
  }
  ToolRun r;
  if (ended || waitpid(pid, &status, 0) == pid) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadHostFile(dir + "/out");
  r.err = ReadHostFile(dir + "/err");
  std::filesystem::remove_all(dir);
  return r;
}
#endif

// LibraryLoads - how many times a run loaded each file of a folder (ending in '/'), by file name, from its standard
// error under LD_DEBUG=files: the program loader has a line "file=PATH [N];  dynamically loaded by ..." each time.
inline std::map<std::string, int> LibraryLoads(const std::string& log, const std::string& folder) {
  std::map<std::string, int> loads;
  const std::string mark = "\tfile=" + folder;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t name = at + mark.size(), end = log.find('\n', at);
    const std::string line = log.substr(name, end == std::string::npos ? std::string::npos : end - name);
    if (line.find("dynamically loaded by") != std::string::npos) ++loads[line.substr(0, line.find(' '))];
  }
  return loads;
}

}  // namespace hlcs::test
