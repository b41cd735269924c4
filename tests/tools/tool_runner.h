// Runs the host command as a process for the tool tests, capturing its output.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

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
// that has not ended after a minute is killed.
inline StartedTool StartTool(const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, const char*>>& env = {}) {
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
