// Processes: a host program of the machine's file system started in a folder of it, its handle signalled when it
// ends. Tests may have starts recorded only (nothing runs), and read back every start the process asked for.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/process_test.h"
#include "internal/handle.h"
#include "internal/sysroot.h"
#include "sync/waitable.h"
#include "win/kernel.h"
#include "win/process.h"
#include "win/sync.h"

namespace hlcs {
namespace {

// Starts host programs through fork and execve, logs each start that gets past the null-pointer
// check, and answers for their end through waitpid. CreateProcessW resolves program and folder to
// host paths, then forks unless the log is set to record only, and hands back a ProcessObject that
// Wait, ExitCode and Close all query through Reap. The log is shared by CreateProcessW and the
// Hlcs test functions, which take its mutex for each access. HlcsProcessEnded stands apart and
// asks the system about a process id directly.
struct ProcessLog {
  std::mutex lock;
  bool recordOnly = false;
  std::vector<HLCS_PROCESS_START> starts;
  std::vector<std::u16string> texts;  // owned copies the records point into, two per start
};
ProcessLog& Log() {
  static ProcessLog* log = new ProcessLog;  // outlives every static destructor
  return *log;
}

class ProcessObject : public WaitableObject {
 public:
  // A pid of 0, as a recorded-only start has, counts as ended from the beginning: waits succeed at
  // once and the exit code is 0.
  explicit ProcessObject(pid_t pid) : pid_(pid), ended_(pid <= 0) {}
  DWORD Wait(DWORD milliseconds) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      // INFINITE blocks inside waitpid; other timeouts poll every millisecond. Reaping comes
      // before the deadline test, so a timeout of 0 still notices a program that has already
      // ended.
      if (Reap(milliseconds == INFINITE)) return WAIT_OBJECT_0;
      if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= until) return WAIT_TIMEOUT;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  DWORD ExitCode() {
    Reap(false);
    std::lock_guard<std::mutex> hold(lock_);
    return ended_ ? code_ : STILL_ACTIVE;
  }
  BOOL Close() override {
    // A program still running is reaped when it ends, so it leaves no zombie.
    if (!Reap(false)) {
      // The pid is copied because the detached thread may outlive this object.
      const pid_t pid = pid_;
      std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
    return TRUE;
  }

 private:
  // Reap - whether the program has ended (waiting for it when block).
  bool Reap(bool block) {
    // The lock and ended_ ensure that a collected pid is not waited for again: once reaped, the
    // system may give the number to another process.
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_) return true;
    int status = 0;
    pid_t r;
    do r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    ended_ = true;
    // A normal exit keeps its status, so exit(3) gives 3; a program killed by a signal, or a
    // waitpid that fails, gives 1.
    code_ = r < 0 ? 1 : WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1;
    return true;
  }
  std::mutex lock_;
  pid_t pid_;
  bool ended_;
  DWORD code_ = 0;
};

struct ThreadObject : KernelObject {};

// The words of a command line: blank-separated, double quotes grouping.
std::vector<std::u16string> SplitCommandLine(const char16_t* line) {
  // Quotes are dropped and may open or close inside a word: "a b" c"d e" gives two words, a b and
  // cd e. Backslashes are ordinary characters, and an unclosed quote runs to the end of the line.
  std::vector<std::u16string> words;
  if (!line) return words;
  std::u16string word;
  bool quoted = false, any = false;
  for (const char16_t* p = line; *p; ++p) {
    if (*p == u'"') {
      quoted = !quoted;
      // Marks a word as begun even if nothing follows, so an empty pair of quotes yields an empty
      // word.
      any = true;
    } else if (!quoted && (*p == u' ' || *p == u'\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += *p;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

void Record(const std::u16string& program, const std::u16string& folder, const STARTUPINFOW* si, BOOL started) {
  ProcessLog& log = Log();
  std::lock_guard<std::mutex> hold(log.lock);
  HLCS_PROCESS_START start{};
  // 0xFFFF marks a start whose caller gave no show value.
  start.showWindow = si && (si->dwFlags & STARTF_USESHOWWINDOW) ? si->wShowWindow : 0xFFFF;
  start.started = started;
  log.starts.push_back(start);
  // The order matters: start i has its program at 2*i and its folder at 2*i+1, so start 3 reads
  // texts 6 and 7.
  log.texts.push_back(program);
  log.texts.push_back(folder);
}

}  // namespace
}  // namespace hlcs

HLCSAPI BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                                   LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR lpCurrentDirectory,
                                   LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  using namespace hlcs;
  if (!lpProcessInformation || !lpStartupInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::u16string> words = SplitCommandLine(lpCommandLine);
  std::u16string program;
  if (lpApplicationName) program = lpApplicationName;
  else if (!words.empty()) program = words.front();
  // The program's own word goes, since the host path takes its place as argv[0].
  if (!lpApplicationName && !words.empty()) words.erase(words.begin());
  const std::u16string folder = lpCurrentDirectory ? lpCurrentDirectory : u"C:\\";
  std::string hostProgram, hostFolder;
  struct stat st{};
  // Both path checks run before the record-only flag is read, so a missing program or folder fails
  // the same way in either mode.
  if (program.empty() || !MapPath(program, hostProgram) || stat(hostProgram.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    Record(program, folder, lpStartupInfo, FALSE);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!MapPath(folder, hostFolder) || stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Record(program, folder, lpStartupInfo, FALSE);
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  bool recordOnly;
  {
    std::lock_guard<std::mutex> hold(Log().lock);
    recordOnly = Log().recordOnly;
  }
  pid_t pid = 0;
  if (!recordOnly) {
    // Windows has no execute permission: a file of the machine that is a program runs.
    struct stat ps{};
    // Adds only the owner's execute bit, and the changed mode stays on the file.
    if (stat(hostProgram.c_str(), &ps) == 0 && !(ps.st_mode & S_IXUSR)) chmod(hostProgram.c_str(), ps.st_mode | S_IXUSR);
    std::vector<std::string> args{hostProgram};
    for (const auto& w : words) args.push_back(ToUtf8(w));
    // argv and envp point into the strings of args and env, so those vectors must not change from
    // here on. All of it is built before the fork because the child must not allocate memory.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string show = "HLCS_SHOW_WINDOW=" + std::to_string(lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW
                                                                        ? lpStartupInfo->wShowWindow
                                                                        : 0xFFFF);
    std::vector<std::string> env{show, "HLCS_SYSROOT=" + SysRoot()};
    // Inherited values of the two variables are left out, so the child sees only the ones set
    // above; 17 and 13 are the prefix lengths with the equals sign.
    for (char** e = environ; e && *e; ++e)
      if (std::strncmp(*e, "HLCS_SHOW_WINDOW=", 17) != 0 && std::strncmp(*e, "HLCS_SYSROOT=", 13) != 0)
        env.push_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec; no handle of the parent is passed on.
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      // The parent has no word of a failure here or in execve: CreateProcessW still returns TRUE,
      // and the failure shows only as exit code 127.
      if (chdir(hostFolder.c_str()) != 0) _exit(127);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    if (pid < 0) {
      Record(program, folder, lpStartupInfo, FALSE);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
  }
  Record(program, folder, lpStartupInfo, TRUE);
  auto process = std::make_shared<ProcessObject>(pid);
  lpProcessInformation->hProcess = RegisterHandle(process);
  lpProcessInformation->hThread = RegisterHandle(std::make_shared<ThreadObject>());
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid > 0 ? pid : 0);
  // On Linux a process's first thread has the process id as its thread id.
  lpProcessInformation->dwThreadId = lpProcessInformation->dwProcessId;
  return TRUE;
}

HLCSAPI BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto process = hlcs::LookupHandle<hlcs::ProcessObject>(hProcess);
  if (!process || !lpExitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *lpExitCode = process->ExitCode();
  return TRUE;
}

HLCSAPI BOOL HlcsProcessEnded(long pid) {
  if (pid <= 0 || pid == getpid()) return FALSE;
  // Signal 0 sends nothing and only tests for existence. An error other than ESRCH, such as EPERM
  // for another user's process, means that the process exists.
  if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  // Its entry stays until its parent collects it: the state after the name's closing parenthesis tells.
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  char stat[4096];
  const ssize_t n = read(fd, stat, sizeof stat);
  close(fd);
  if (n <= 0) return FALSE;
  const std::string_view text(stat, static_cast<size_t>(n));
  // The last parenthesis is sought because the name may hold some itself: in "12 (a) b) Z 1" the
  // state Z stands two places after the final one.
  const size_t paren = text.rfind(')');
  return paren != std::string_view::npos && paren + 2 < text.size() && (text[paren + 2] == 'Z' || text[paren + 2] == 'X');
}

HLCSAPI void HlcsRecordProcessStartsOnly(BOOL recordOnly) {
  std::lock_guard<std::mutex> hold(hlcs::Log().lock);
  hlcs::Log().recordOnly = recordOnly != FALSE;
}

HLCSAPI UINT HlcsGetProcessStartCount(void) {
  std::lock_guard<std::mutex> hold(hlcs::Log().lock);
  return static_cast<UINT>(hlcs::Log().starts.size());
}

// The text pointers handed out refer to the log's own strings, so they must not be used after
// HlcsClearProcessStarts.
HLCSAPI BOOL HlcsGetProcessStart(UINT index, HLCS_PROCESS_START* out) {
  hlcs::ProcessLog& log = hlcs::Log();
  std::lock_guard<std::mutex> hold(log.lock);
  if (!out || index >= log.starts.size()) return FALSE;
  *out = log.starts[index];
  out->program = log.texts[2 * index].c_str();
  out->currentDirectory = log.texts[2 * index + 1].c_str();
  return TRUE;
}

// Starts and texts are emptied together to keep their indexes paired; the record-only setting
// stays as it was.
HLCSAPI void HlcsClearProcessStarts(void) {
  hlcs::ProcessLog& log = hlcs::Log();
  std::lock_guard<std::mutex> hold(log.lock);
  log.starts.clear();
  log.texts.clear();
}
