// Benchmarks of hlcsexc's item interface as an application calls it: one status set of a single-value item
// (the whole call, with the printer reopened and the stored settings re-read) and one name-list capability, on
// the sample printer and on a printer of the generated large model.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

using namespace hlcs;

struct ExcPrinter {
  test::TempSysRoot root;
  HMODULE module = nullptr;
  uint32_t session = 0;
  uint32_t(WINAPI* Enable)(const char*) = nullptr;
  int32_t(WINAPI* Init)(int32_t, const void*) = nullptr;
  int32_t(WINAPI* GetCaps)(uint32_t, uint32_t, void*) = nullptr;
  int32_t(WINAPI* SetStatus)(uint32_t, uint32_t, void*, uint8_t*, int32_t) = nullptr;

  explicit ExcPrinter(int blocks) {
    std::string model = test::SourceDir() + "/samples/models/TV15C170.dat";
    if (blocks) {
      model = root.Host("big.dat");
      test::WriteHostFile(model, bench::GeneratedModel(blocks));
    }
    if (!test::InstallPrinter("Bench", model.c_str(), nullptr, test::ModuleDir().c_str())) return;
    const std::u16string dir = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    WritePrivateProfileStringW(u"HLCSAPI", u"HLCSAPIVer", u"16", (dir + u"TV15D172.ini").c_str());
    module = LoadLibraryW((dir + u"hlcsexc.dll").c_str());
    if (!module) return;
    Enable = reinterpret_cast<decltype(Enable)>(GetProcAddress(module, "HLCSDrvEnable"));
    Init = reinterpret_cast<decltype(Init)>(GetProcAddress(module, "HLCSDrvInit"));
    GetCaps = reinterpret_cast<decltype(GetCaps)>(GetProcAddress(module, "HLCSDrvGetCaps"));
    SetStatus = reinterpret_cast<decltype(SetStatus)>(GetProcAddress(module, "HLCSDrvSetStatus"));
    session = static_cast<uint32_t>(Enable("Bench"));
    const int32_t record[2] = {0, 16};
    Init(1, record);
  }
  ~ExcPrinter() {
    if (module) FreeLibrary(module);
  }
};

// One set of a single-value item (2: the paper source, 9: copies), alternating between two allowed values.
void BM_SetStatus(benchmark::State& state) {
  ExcPrinter p(static_cast<int>(state.range(1)));
  if (!p.session) return state.SkipWithError("no session");
  const uint32_t item = static_cast<uint32_t>(state.range(0));
  uint32_t values[2] = {1, 2};
  if (item == 2) {
    std::vector<uint32_t> sources(64);
    int n = p.GetCaps(p.session, 2, sources.data());
    if (n < 2) return state.SkipWithError("fewer than two sources");
    values[0] = sources[0], values[1] = sources[1];
  }
  uint8_t changed[64];
  uint32_t record[8] = {1};
  int i = 0;
  for (auto _ : state) {
    record[1] = values[i++ & 1];
    if (p.SetStatus(p.session, item, record, changed, 0) != 0) return state.SkipWithError("set failed");
  }
}
BENCHMARK(BM_SetStatus)->Args({2, 0})->Args({9, 0})->Args({2, 100})->Args({9, 100})->Unit(benchmark::kMicrosecond);

// The paper names (capability 11): the count, then the names.
void BM_PaperNames(benchmark::State& state) {
  ExcPrinter p(static_cast<int>(state.range(0)));
  if (!p.session) return state.SkipWithError("no session");
  std::vector<char> names(256 * 64);
  for (auto _ : state) {
    int n = p.GetCaps(p.session, 11, nullptr);
    if (n <= 0 || n > 256 || p.GetCaps(p.session, 11, names.data()) != n) return state.SkipWithError("no names");
  }
}
BENCHMARK(BM_PaperNames)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
