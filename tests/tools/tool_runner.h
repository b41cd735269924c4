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
};

// RunTool - runs the host command with the given arguments and environment changes
// (a value of nullptr removes the variable); stdout, stderr and the run's peak memory are captured. A run that has
// not ended after a minute is killed (code -1).
inline ToolRun RunTool(const std::vector<std::string>& args, const std::vector<std::pair<std::string, const char*>>& env = {}) {
  std::string dir = std::filesystem::temp_directory_path() / ("hlcs-tool-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string outPath = dir + "/out", errPath = dir + "/err";
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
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
  ToolRun r;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.maxRssKb = usage.ru_maxrss;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadHostFile(outPath);
  r.err = ReadHostFile(errPath);
  std::filesystem::remove_all(dir);
  return r;
}

}  // namespace hlcs::test
