// A filter plug-in for the tests of the graphics library: it opens the output library at the end of its chain
// and passes the job on to it, logging its calls (FakeFilterLog). The machine value "test.fakefilter.fault"
// set to "open" makes its Open fail.
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "hlcs/platform_test.h"
#include "output_abi.h"
#include "win/windows.h"

namespace {

// Hands its host a table of functions that relay a print job to another library. Open loads that
// library and stores its exports in a heap-allocated Channel, whose pointer is the handle the
// later calls cast back. StartDoc obtains the inner handle that writes, page calls and EndDoc pass
// on, so it must come before them. The calls add lines to one mutex-guarded log, which outlives
// the channels and is never cleared here.
struct Log {
  std::mutex mu;
  std::string text;
};

Log& TheLog() {
  static Log l;
  return l;
}

void Record(const std::string& line) {
  std::lock_guard<std::mutex> hold(TheLog().mu);
  TheLog().text += line + "\n";
}

// The next library of the chain and its channel.
struct Channel {
  HMODULE next = nullptr;
  // Null until StartDoc succeeds.
  HANDLE inner = nullptr;
  SPL_WRITE_PRINTER write = nullptr;
  SPL_CHANNEL startPage = nullptr, endPage = nullptr, endDoc = nullptr, close = nullptr;
};

template <typename F>
F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

BOOL Open(HANDLE* out, char** chain) {
  int count = 0;
  while (chain && chain[count]) ++count;
  std::string last = count ? chain[count - 1] : "";
  // Logged before the failure checks, so a refused Open shows too. Without a backslash
  // find_last_of gives npos, and adding 1 wraps to 0, keeping the whole name.
  Record("Open chain=" + std::to_string(count) + " next=" + last.substr(last.find_last_of('\\') + 1));
  char fault[32] = {};
  if (HlcsGetMachineValue("test.fakefilter.fault", fault, sizeof fault) >= 0 && std::strcmp(fault, "open") == 0)
    return FALSE;
  auto* ch = new (std::nothrow) Channel;
  // Checks run left to right: a chain of one entry fails before anything is loaded, so the failure
  // path has only the Channel to delete.
  if (!ch || count < 2 || !(ch->next = LoadLibraryA(chain[count - 1]))) {
    delete ch;
    return FALSE;
  }
  ch->write = Proc<SPL_WRITE_PRINTER>(ch->next, kSplWritePrinterExport);
  ch->startPage = Proc<SPL_CHANNEL>(ch->next, kSplStartPageExport);
  ch->endPage = Proc<SPL_CHANNEL>(ch->next, kSplEndPageExport);
  ch->endDoc = Proc<SPL_CHANNEL>(ch->next, kSplEndDocExport);
  ch->close = Proc<SPL_CHANNEL>(ch->next, kSplCloseExport);
  *out = ch;
  return TRUE;
}

BOOL StartDoc(HANDLE h, HANDLE printer, DWORD job) {
  Record("StartDoc");
  auto* ch = static_cast<Channel*>(h);
  auto start = Proc<SPL_START_DOC>(ch->next, kSplStartDocExExport);
  ch->inner = start ? start(printer, job) : nullptr;
  return ch->inner != nullptr;
}

BOOL Write(HANDLE h, LPVOID bytes, DWORD count, LPDWORD written) {
  Record("Write " + std::to_string(count));
  auto* ch = static_cast<Channel*>(h);
  // A missing export gives FALSE instead of a call through null.
  return ch->write && ch->write(ch->inner, bytes, count, written);
}

BOOL StartPage(HANDLE h) {
  Record("StartPage");
  auto* ch = static_cast<Channel*>(h);
  return ch->startPage && ch->startPage(ch->inner);
}

BOOL EndPage(HANDLE h) {
  Record("EndPage");
  auto* ch = static_cast<Channel*>(h);
  return ch->endPage && ch->endPage(ch->inner);
}

BOOL EndDoc(HANDLE h) {
  Record("EndDoc");
  auto* ch = static_cast<Channel*>(h);
  return ch->endDoc && ch->endDoc(ch->inner);
}

BOOL Close(HANDLE h) {
  Record("Close");
  auto* ch = static_cast<Channel*>(h);
  if (ch->close) ch->close(ch->inner);
  // Unloaded only after the close call, whose code lives in that library.
  FreeLibrary(ch->next);
  delete ch;
  return TRUE;
}

// Filled by position: Close, EndDoc, StartPage and EndPage share one signature, so swapping them
// would still compile.
FilterInterface g_interface{0, Open, Close, StartDoc, EndDoc, StartPage, EndPage, Write};

}  // namespace

HLCS_EXPORT BOOL IHLCSGetInterface(DWORD version, FilterInterface** out) {
  Record("Get " + std::to_string(version));
  if (version != kFilterInterfaceVersion || !out) return FALSE;
  *out = &g_interface;
  return TRUE;
}

HLCS_EXPORT void IHLCSDisposeInterface(FilterInterface*) { Record("Dispose"); }

// Returns the full length without the terminator, even when the copy is cut: with 10 characters
// logged and size 4, it copies 3, adds the terminator and returns 10.
HLCS_EXPORT int FakeFilterLog(char* out, int size) {
  std::lock_guard<std::mutex> hold(TheLog().mu);
  int n = int(TheLog().text.size());
  if (out && size > 0) {
    int k = n < size - 1 ? n : size - 1;
    std::memcpy(out, TheLog().text.data(), size_t(k));
    out[k] = 0;
  }
  return n;
}
