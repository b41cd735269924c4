// Fuzz target: the constraint interface of hlcsexc loaded from the driver folder of the sample printer. The
// input is PJL SET text: it goes to the line parser, then as a command base, then line by line as updates, and
// each name it parses is asked for its values with and without the check.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sample_printer.h"
#include "fuzz_root.h"
#include "pjl_text.h"
#include "win/windows.h"

namespace {

struct Api {
  void*(WINAPI* GetExclusive)(const char*);
  int32_t(WINAPI* SetCommandBase)(void*, const char*, int32_t*);
  int32_t(WINAPI* UpdateCommand)(void*, const char*, int32_t*);
  int32_t(WINAPI* GetCommandChange)(void*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetCommandValue)(void*, const char*, int32_t, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetPrinterOption)(void*, const char*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetPrinterValue)(void*, const char*, int32_t, char*, int32_t*);
};
Api g_api{};
void* g_session = nullptr;

template <typename F>
void Bind(HMODULE module, F& f, const char* name) {
  f = reinterpret_cast<F>(GetProcAddress(module, name));
  if (!f) abort();
}

void Setup() {
  if (g_session) return;
  hlcs::fuzz::MakeRoot("exc_pjl");
  hlcs::fuzz::InstallSamplePrinter();
  HMODULE module = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsexc.dll");
  if (!module) abort();
  Bind(module, g_api.GetExclusive, "ExcGetExclusive");
  Bind(module, g_api.SetCommandBase, "ExcSetCommandBase");
  Bind(module, g_api.UpdateCommand, "ExcUpdateCommand");
  Bind(module, g_api.GetCommandChange, "ExcGetCommandChange");
  Bind(module, g_api.GetCommandValue, "ExcGetCommandValue");
  Bind(module, g_api.GetPrinterOption, "ExcGetPrinterOption");
  Bind(module, g_api.GetPrinterValue, "ExcGetPrinterValue");
  g_session = g_api.GetExclusive("Fuzz");
  if (!g_session) abort();
}

// Ask - an answer by the buffer protocol, into a buffer of exactly the size asked for.
template <typename F>
void Ask(F call) {
  int32_t needed = 0;
  if (call(0, nullptr, &needed) != 1 || needed <= 0 || needed > (1 << 24)) return;
  std::string out(static_cast<size_t>(needed), '\0');
  call(needed, out.data(), &needed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  const std::string text(reinterpret_cast<const char*>(data), size);
  char name[hlcs::exc::kPjlTokenBytes], value[hlcs::exc::kPjlTokenBytes];
  for (const char* p = text.c_str();;) {
    const int used = hlcs::exc::ParsePjlSetLine(p, name, value);
    if (used <= 0) break;
    p += used;
  }
  int32_t needed = 0;
  g_api.SetCommandBase(g_session, text.c_str(), &needed);
  Ask([](int32_t r, char* d, int32_t* n) { return g_api.GetCommandChange(g_session, r, d, n); });
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    start = end;
    g_api.UpdateCommand(g_session, line.c_str(), &needed);
    Ask([](int32_t r, char* d, int32_t* n) { return g_api.GetCommandChange(g_session, r, d, n); });
    if (hlcs::exc::ParsePjlSetLine(line.c_str(), name, value) <= 0) continue;
    for (int check = 0; check < 2; ++check)
      Ask([&](int32_t r, char* d, int32_t* n) { return g_api.GetCommandValue(g_session, name, check, r, d, n); });
    Ask([&](int32_t r, char* d, int32_t* n) { return g_api.GetPrinterOption(g_session, name, r, d, n); });
    Ask([&](int32_t r, char* d, int32_t* n) { return g_api.GetPrinterValue(g_session, name, r, d, n); });
  }
  return 0;
}
