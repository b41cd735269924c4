// Fuzz target: hlcsexc's item interface loaded from the driver folder of the sample printer. Each input names a
// call (status get, status set, or the merge of a DEVMODE), an item, a mode and an interface version, and
// carries the record bytes: a status record is allocated at exactly the size the item answers for the record's
// claimed version, a DEVMODE at exactly its declared extent.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sample_printer.h"
#include "fuzz_root.h"
#include "win/windows.h"

namespace {

struct Api {
  uint32_t(WINAPI* Enable)(const char*);
  int32_t(WINAPI* Init)(int32_t, const void*);
  int32_t(WINAPI* GetStatus)(uint32_t, uint32_t, void*, int32_t);
  int32_t(WINAPI* SetStatus)(uint32_t, uint32_t, void*, uint8_t*, int32_t);
  int32_t(WINAPI* GetDevmodeEx)(uint32_t, uint32_t, void*, const void*);
};
Api g_api{};
uint32_t g_session = 0;

template <typename F>
void Bind(HMODULE module, F& f, const char* name) {
  f = reinterpret_cast<F>(GetProcAddress(module, name));
  if (!f) abort();
}

void Setup() {
  if (g_session) return;
  hlcs::fuzz::MakeRoot("exc");
  hlcs::fuzz::InstallSamplePrinter();
  const char16_t* dir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
  WritePrivateProfileStringW(u"HLCSAPI", u"HLCSAPIVer", u"16",
                             (std::u16string(dir) + u"TV15D172.ini").c_str());
  HMODULE module = LoadLibraryW((std::u16string(dir) + u"hlcsexc.dll").c_str());
  if (!module) abort();
  Bind(module, g_api.Enable, "HLCSDrvEnable");
  Bind(module, g_api.Init, "HLCSDrvInit");
  Bind(module, g_api.GetStatus, "HLCSDrvGetStatus");
  Bind(module, g_api.SetStatus, "HLCSDrvSetStatus");
  Bind(module, g_api.GetDevmodeEx, "HLCSDrvGetDevmodeEx");
  g_session = g_api.Enable("Fuzz");
  if (!g_session) abort();
}

template <typename T>
T Take(const uint8_t*& data, size_t& size) {
  T v{};
  size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  const uint8_t selector = Take<uint8_t>(data, size);
  const uint8_t call = selector % 3;
  uint32_t item = Take<uint32_t>(data, size);
  // Half the inputs name an id of the two status ranges (1-79, 257-269), so that every item is reached.
  if (selector & 0x80) item = item % 92 < 79 ? item % 92 + 1 : 257 + item % 92 - 79;
  const int32_t mode = Take<int32_t>(data, size);
  const int32_t version = Take<int32_t>(data, size);
  const int32_t init[2] = {0, version};
  g_api.Init(1, init);
  if (call == 2) {
    // A DEVMODE in a buffer of exactly its declared extent (its size fields need the first 72 bytes).
    if (size < 72) return 0;
    uint16_t dmSize, extra;
    std::memcpy(&dmSize, data + 68, 2);
    std::memcpy(&extra, data + 70, 2);
    size_t extent = size_t{dmSize} + extra;
    if (extent < 72 || extent > size) return 0;
    std::vector<uint8_t> in(data, data + extent), out(1236);
    g_api.GetDevmodeEx(g_session, 8, out.data(), in.data());
    return 0;
  }
  // The record's claimed version decides its size, as the item answers it without a record.
  uint32_t claimed = 0;
  std::memcpy(&claimed, data, size < 4 ? size : 4);
  int32_t bytes = g_api.GetStatus(g_session, item, nullptr, static_cast<int32_t>(claimed));
  // A version newer than the item's is read as its latest: the record is then of the latest size.
  if (bytes < 4) bytes = g_api.GetStatus(g_session, item, nullptr, 0);
  if (bytes < 4 || bytes > (1 << 20)) return 0;
  std::vector<uint8_t> record(static_cast<size_t>(bytes));
  std::memcpy(record.data(), data, size < record.size() ? size : record.size());
  uint8_t changed[64];
  if (call == 0) g_api.GetStatus(g_session, item, record.data(), static_cast<int32_t>(claimed));
  else g_api.SetStatus(g_session, item, record.data(), changed, mode);
  return 0;
}
