// Test support: a fresh emulated machine per test, and running code in a second process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/windows.h"

namespace hlcs::test {

// A temporary system root, made current (and exported as HLCS_SYSROOT) for the
// life of the object, and removed afterwards.
class TempSysRoot {
 public:
  TempSysRoot();
  ~TempSysRoot();
  TempSysRoot(const TempSysRoot&) = delete;
  TempSysRoot& operator=(const TempSysRoot&) = delete;
  const std::string& path() const { return path_; }
  // The host path of a file below the root ("c/Windows/x.ini").
  std::string Host(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// A test with its own machine.
class SysRootTest : public ::testing::Test {
 protected:
  TempSysRoot root_;
};

// Runs body in a forked child process and returns its exit code (body's result),
// or -1 when the child died. The child sees the same system root.
int RunInChild(const std::function<int()>& body);

// UTF-16 literal helpers for tests.
std::u16string W(const std::string& utf8);
std::string U8(const std::u16string& utf16);
// N - a number's decimal text.
std::u16string N(int64_t n);

// LinesOf - the lines of a text (a log, a dump) that begin with a prefix, without their line ends.
std::vector<std::string> LinesOf(const std::string& text, const std::string& prefix = "");

// Writes and reads whole host files.
void WriteHostFile(const std::string& path, const std::string& bytes);
std::string ReadHostFile(const std::string& path);

// InstallPrinter - installs a printer of this driver as the host command does; false with the last
// error set when it fails. A null or empty moduleDir takes $HLCS_MODULE_DIR.
bool InstallPrinter(const char* printerName, const char* modelFile, const char* port, const char* moduleDir);
// ClearPrinterDriverData - removes the values of the printer's plain data key, such as those its driver wrote
// when the printer was added, and the default data folder its set-up made, so that a test starts from a printer
// that keeps nothing.
void ClearPrinterDriverData(HANDLE printer);
// AddServerQueue - the queue QUEUE of this driver on the emulated print server SERVER ("\\\\SRV"), set up there
// as that server's spooler does; false with the last error set when it fails.
bool AddServerQueue(const char16_t* server, const char16_t* queue);

// The source and module folders of this build.
std::string SourceDir();
std::string ModuleDir();

}  // namespace hlcs::test
