// Fuzz target: hlcsexc's item interface loaded from the driver folder of the sample printer. Each input names a
// call (status get, status set, the merge of a DEVMODE, or the aggregate capability block and its release), an
// item (every status id is reached; the rest of the u32 range too), a mode and an interface version, and carries
// the record bytes: a status record is allocated at exactly the size the item answers for the record's claimed
// version (a size that differs from the item's record layout stops the run), a DEVMODE at exactly its declared
// extent.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exclude/status_records.h"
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
  int32_t(WINAPI* GetCaps)(uint32_t, uint32_t, void*);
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
  Bind(module, g_api.GetCaps, "HLCSDrvGetCaps");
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

// ItemOf - most inputs name a status id (1-79, 257-269); the rest take the raw number.
uint32_t ItemOf(uint32_t raw) {
  const uint32_t pick = raw % 128;
  if (pick < 79) return pick + 1;
  if (pick < 92) return pick - 79 + 257;
  return raw;
}

// LayoutBytes - the size of an item's record version by its layout (a version above the latest reads as the
// latest), 0 for an item without one.
uint32_t LayoutBytes(uint32_t item, uint32_t version) {
  uint32_t bytes = 0, latest = 0;
  for (const auto& r : hlcs::exc::kStatusRecords) {
    if (r.item != item) continue;
    if (r.version == (version ? version : 1)) return r.bytes;
    if (r.version > latest) latest = r.version, bytes = r.bytes;
  }
  return version > latest ? bytes : 0;
}

// LatestSize - the record size of the newest version the item serves at the current interface version, for an
// item whose layouts the table does not list.
int32_t LatestSize(uint32_t item) {
  for (int32_t v = 16; v >= 0; --v)
    if (int32_t bytes = g_api.GetStatus(g_session, item, nullptr, v); bytes >= 4) return bytes;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  const uint8_t call = Take<uint8_t>(data, size) % 4;
  const uint32_t item = ItemOf(Take<uint32_t>(data, size));
  const int32_t mode = Take<int32_t>(data, size);
  const int32_t version = Take<int32_t>(data, size);
  const int32_t init[2] = {0, version};
  g_api.Init(1, init);
  if (call == 3) {
    // The aggregate block at the input's version, released; then a release of an address never handed out.
    const int32_t block = g_api.GetCaps(g_session, 0x80000001u, nullptr);
    if (block > 0 && g_api.GetCaps(g_session, 0x80000002u, reinterpret_cast<void*>(static_cast<uintptr_t>(block))) != 1)
      abort();
    uint8_t foreign[16] = {};
    if (g_api.GetCaps(g_session, 0x80000002u, foreign) != -1) abort();
    return 0;
  }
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
  // The answer for a served version is the layout's size.
  const uint32_t layout = LayoutBytes(item, claimed);
  if (bytes >= 4 && layout && static_cast<uint32_t>(bytes) != layout) abort();
  // A version newer than the item's is read as its latest: the record is then of the latest size.
  if (bytes < 4) bytes = layout ? static_cast<int32_t>(layout) : LatestSize(item);
  if (bytes < 4 || bytes > (1 << 20)) return 0;
  std::vector<uint8_t> record(static_cast<size_t>(bytes));
  std::memcpy(record.data(), data, size < record.size() ? size : record.size());
  uint8_t changed[64];
  if (call == 0) g_api.GetStatus(g_session, item, record.data(), static_cast<int32_t>(claimed));
  else g_api.SetStatus(g_session, item, record.data(), changed, mode);
  return 0;
}
