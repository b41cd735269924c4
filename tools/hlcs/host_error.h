// The host command's error texts: one line on standard error naming what failed, where (a call, a library, a
// file) and why, and the exit code that goes with it.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace hlcs::tool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// ErrorText - the text of a Win32 error code (host_errors.def), of an error the driver sets of its own (the model
// item it names), or "error N" for a code without a text.
std::string ErrorText(DWORD code);

// DamagedStoreText - the damaged spooler store file that keeps a printer from being used: the printer's own or its
// driver's ("the store file F of ... is damaged (left as it is)"); "" when both read.
std::string DamagedStoreText(std::string_view printer);

// SettingsOpenText - why the settings of a printer did not open: "cannot open the settings of printer 'NAME'", then
// the cause where one is known: a damaged store file of the printer or its driver, else memory where it ran out on the
// calling thread since memoryFailures (HlcsGetMemoryFailures) was counted.
std::string SettingsOpenText(std::string_view printer, unsigned long long memoryFailures);

// DriverCall - a call into the driver whose failure the host explains. Made just before the call, it clears the
// thread's record of failed library loads; Cause then tells why the call failed.
class DriverCall {
 public:
  // printer, when given, is the printer the call works on: a damaged store file of it is the cause then.
  explicit DriverCall(const char* call, std::string_view printer = {});
  // Cause - "CALL: the store file ... is damaged" for a printer whose store or driver store is damaged;
  // "CALL: cannot load LIBRARY: TEXT (error N)" when a library failed to load during the call and the call's error
  // is the loader's, that load's own (out of memory), or none; else "CALL: TEXT (error N)". code is the error the
  // call left.
  std::string Cause(DWORD code) const;

 private:
  const char* call_;
  std::string printer_;
};

// Quoted - a name as error lines quote it: 'NAME', at most its first 60 characters followed by "...".
std::string Quoted(std::string_view name);

// PrinterOpenText - why a printer did not open: "no printer named 'NAME'" or "cannot open printer 'NAME': TEXT".
std::string PrinterOpenText(std::string_view name, DWORD code);

// Failed - "hlcs COMMAND: MESSAGE" on standard error; kExitFailed.
int Failed(const char* command, const std::string& message);
// UsageFailed - "hlcs COMMAND: MESSAGE (see hlcs COMMAND --help)" on standard error; kExitUsage.
int UsageFailed(const char* command, const std::string& message);

}  // namespace hlcs::tool
