// Stand-in of the output library: one channel per job, writing the job stream through the spooler's WritePrinter.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "hlcs/platform_test.h"
#include "tv15c124_test.h"
#include "win/windows.h"

namespace {

// A job's channel: the printer handle the graphics engine gave, the job, and the bytes written.
struct Channel {
  HANDLE printer;
  DWORD job;
  unsigned long long written;
};

struct Log {
  std::mutex mu;
  std::string text;
};

// A plain static: the library is unloaded while the process goes on, and its log goes with it.
Log& TheLog() {
  static Log l;
  return l;
}

void Record(const std::string& line) {
  std::lock_guard<std::mutex> hold(TheLog().mu);
  TheLog().text += line + "\n";
}

// The scripted fault: its kind ("load", "start", "fail", "short") and byte count.
std::string Fault(unsigned long long* bytes) {
  char buf[64] = {};
  if (HlcsGetMachineValue(HLCS_OUTPUT_FAULT_KEY, buf, sizeof buf) < 0) return "";
  std::string v = buf;
  size_t colon = v.find(':');
  if (bytes) *bytes = colon == std::string::npos ? 0 : strtoull(v.c_str() + colon + 1, nullptr, 10);
  return v.substr(0, colon);
}

HANDLE Start(HANDLE printer, DWORD job, const char* name) {
  Record(std::string(name) + " " + std::to_string(job));
  if (!printer || Fault(nullptr) == "start") return nullptr;
  return new (std::nothrow) Channel{printer, job, 0};
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && Fault(nullptr) == "load") return FALSE;
  return TRUE;
}
HLCS_DLL_ENTRY_POINT(DllMain)

// DrvSplStartDocEx - opens the channel of a job the spooler has started; NULL when none can be had.
HLCS_EXPORT HANDLE DrvSplStartDocEx(HANDLE hPrinter, DWORD jobId) { return Start(hPrinter, jobId, "StartDocEx"); }
HLCS_EXPORT HANDLE DrvSplStartDoc(HANDLE hPrinter, DWORD jobId) { return Start(hPrinter, jobId, "StartDoc"); }

HLCS_EXPORT BOOL DrvSplStartPage(HANDLE channel) {
  Record("StartPage");
  return channel != nullptr;
}

// DrvSplWritePrinter - writes through the spooler; TRUE only when every byte was written.
HLCS_EXPORT BOOL DrvSplWritePrinter(HANDLE channel, LPVOID bytes, DWORD count, LPDWORD written) {
  Record("Write " + std::to_string(count));
  if (written) *written = 0;
  auto* ch = static_cast<Channel*>(channel);
  if (!ch || !written || (count && !bytes)) return FALSE;
  unsigned long long limit = 0;
  std::string fault = Fault(&limit);
  DWORD allowed = count;
  if ((fault == "fail" || fault == "short") && ch->written + count > limit) {
    if (fault == "fail") return FALSE;
    allowed = DWORD(limit > ch->written ? limit - ch->written : 0);
  }
  DWORD done = 0;
  if (allowed && !WritePrinter(ch->printer, bytes, allowed, &done)) return FALSE;
  ch->written += done;
  *written = done;
  return done == count;
}

HLCS_EXPORT BOOL DrvSplEndPage(HANDLE channel) {
  Record("EndPage");
  return channel != nullptr;
}

HLCS_EXPORT BOOL DrvSplEndDoc(HANDLE channel) {
  Record("EndDoc");
  return channel != nullptr;
}

HLCS_EXPORT BOOL DrvSplClose(HANDLE channel) {
  Record("Close");
  delete static_cast<Channel*>(channel);
  return TRUE;
}

HLCS_EXPORT int HlcsOutputCallLog(char* out, int size) {
  std::lock_guard<std::mutex> hold(TheLog().mu);
  int n = int(TheLog().text.size());
  if (out && size > 0) {
    int k = std::min(n, size - 1);
    memcpy(out, TheLog().text.data(), size_t(k));
    out[k] = 0;
  }
  return n;
}
