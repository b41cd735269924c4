// Test support: temporary system roots and child processes.
#include "sysroot_fixture.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hlcs/host.h"
#include "hlcs/platform_test.h"
#include "internal/sysroot.h"
#include "printer_install.h"

namespace hlcs::test {

// Gives each test a machine root of its own in a temporary folder, and the helpers that fill, read
// and clear it. The constructor makes the folder, points both the environment and the running
// process at it, and only then lays out the root. It also resets the clock, allocation and
// last-error state, which belongs to the process and would otherwise carry over from the test
// before. The other functions run code in a child process, convert and split text, and set up
// printers.
TempSysRoot::TempSysRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "hlcs-root-XXXXXX").string();
  // mkdtemp writes the folder's final name over the X's in tmpl, so it needs a writable buffer.
  char* made = mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  setenv("HLCS_SYSROOT", path_.c_str(), 1);
  HlcsSetSysRoot(path_.c_str());
  HlcsInitSysRoot();
  HlcsReleaseTickCount();
  HlcsSetLocalTime(nullptr);
  HlcsFailAllocations(0, 0);
  SetLastError(0);
}

TempSysRoot::~TempSysRoot() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  HlcsFailAllocations(0, 0);
}

int RunInChild(const std::function<int()>& body) {
  // Text still buffered at the fork would be copied into the child and could be printed twice.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int rc = 1;
    try {
      rc = body();
    } catch (...) {
      rc = 99;
    }
    // _exit skips the exit handlers and static destructors inherited from the parent, and flushes
    // no stdio buffers: a body that prints must flush by itself.
    _exit(rc);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Only the low 8 bits of the body's result arrive, so 256 reads as 0; a child ended by a signal
  // gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::u16string W(const std::string& utf8) { return hlcs::FromUtf8(utf8); }

std::string U8(const std::u16string& utf16) { return hlcs::ToUtf8(utf16); }

std::u16string N(int64_t n) { return W(std::to_string(n)); }

std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    at = end + 1;
  }
  return out;
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// A file that cannot be opened reads as empty, the same as a file of no bytes.
std::string ReadHostFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool AddServerQueue(const char16_t* server, const char16_t* queue) {
  std::u16string name = server, queueName = queue, port = u"C:\\q.prn", driver = u"HLCS TV15C170";
  PRINTER_INFO_2W add{};
  add.pPrinterName = queueName.data();
  add.pPortName = port.data();
  add.pDriverName = driver.data();
  HANDLE added = AddPrinterW(name.data(), 2, reinterpret_cast<LPBYTE>(&add));
  if (!added) return false;
  ClosePrinter(added);
  return true;
}

bool InstallPrinter(const char* printerName, const char* modelFile, const char* port, const char* moduleDir) {
  // A test machine's modules are the build's own files, linked rather than copied.
  DWORD rc = install::InstallPrinter(printerName, modelFile, port, moduleDir, nullptr, nullptr,
                                     install::ModulePlacement::kLink);
  // The installer returns its error code; it is stored as the last error so that callers can print
  // GetLastError after a false.
  SetLastError(rc);
  return rc == ERROR_SUCCESS;
}

void ClearPrinterDriverData(HANDLE printer) {
  WCHAR name[256];
  DWORD cbName = 0, cbData = 0, type = 0;
  // The index stays 0 because each deletion moves the remaining values down; counting up would
  // skip every second one. A failed deletion ends the loop, which would otherwise meet the same
  // value forever.
  while (EnumPrinterDataW(printer, 0, name, sizeof name, &cbName, &type, nullptr, 0, &cbData) == ERROR_SUCCESS &&
         DeletePrinterDataW(printer, name) == ERROR_SUCCESS) {
  }
  // The default data folder and the files the driver's set-up wrote there.
  std::error_code ec;
  const char* root = HlcsGetSysRoot();
  // Without the check for an empty root the path would be /c/_hlcs on the host itself.
  if (root && *root) std::filesystem::remove_all(std::string(root) + "/c/_hlcs", ec);
}

std::string SourceDir() { return HLCS_TEST_SOURCE_DIR; }
std::string ModuleDir() { return HLCS_TEST_MODULE_DIR; }

}  // namespace hlcs::test
