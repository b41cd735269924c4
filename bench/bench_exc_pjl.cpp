// Benchmarks of hlcsexc's constraint interface as an application calls it: one update that the constraints answer
// with a change list, a command base of every command option, and the checked value list of NUP, on the sample
// printer and on a printer of the generated model of about 450 options.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

using namespace hlcs;

constexpr int kLargeBlocks = 430;  // the sample's 20 options and 430 generated ones

// Every option of use mask 1, with values the sample printer takes.
constexpr char kFullBase[] =
    "@PJL SET COLLATE = SORT \r\n@PJL SET OUTBIN = MANUAL \r\n@PJL SET TRAY = ALL \r\n@PJL SET DUPLEX = ON \r\n"
    "@PJL SET STAPLE = OFF \r\n@PJL SET PUNCH = OFF \r\n@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = SAME \r\n@PJL SET COPIES = 1 \r\n"
    "@PJL SET SCALETYPE = OFF \r\n@PJL SET PAPERSCALEH = 100 \r\n@PJL SET PAPERSCALEW = 100 \r\n"
    "@PJL SET BINDING = LEFT \r\n@PJL SET MARGINODD = 0 \r\n@PJL SET MARGINEVEN = 0 \r\n@PJL SET NUP = OFF \r\n"
    "@PJL SET NUPENCLOSURE = OFF \r\n@PJL SET MEDIATYPE = PLAIN \r\n@PJL SET DSTRESOLUTIONH = 600 \r\n"
    "@PJL SET DSTRESOLUTIONW = 600 \r\n@PJL SET SRCRESOLUTIONH = 600 \r\n@PJL SET SRCRESOLUTIONW = 600 \r\n"
    "@PJL SET COLORSELECT = MONO \r\n@PJL SET SIMPLEXBINDING = LEFT \r\n@PJL SET FORCEFEED = ALL \r\n"
    "@PJL SET PUNCHHOLE = JP2 \r\n@PJL SET BOOKLET = OFF \r\n";

struct PjlPrinter {
  test::TempSysRoot root;
  HMODULE module = nullptr;
  void* session = nullptr;
  void(WINAPI* FreeExclusive)(void*) = nullptr;
  int32_t(WINAPI* SetCommandBase)(void*, const char*, int32_t*) = nullptr;
  int32_t(WINAPI* UpdateCommand)(void*, const char*, int32_t*) = nullptr;
  int32_t(WINAPI* GetCommandChange)(void*, int32_t, char*, int32_t*) = nullptr;
  int32_t(WINAPI* GetCommandValue)(void*, const char*, int32_t, int32_t, char*, int32_t*) = nullptr;

  explicit PjlPrinter(int blocks) {
    std::string model = test::SourceDir() + "/samples/models/TV15C170.dat";
    if (blocks) {
      model = root.Host("big.dat");
      test::WriteHostFile(model, bench::GeneratedModel(blocks));
    }
    if (!test::InstallPrinter("Bench", model.c_str(), nullptr, test::ModuleDir().c_str())) return;
    std::filesystem::create_directories(root.Host("c/_hlcs"));
    module = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsexc.dll");
    if (!module) return;
    auto get = reinterpret_cast<void*(WINAPI*)(const char*)>(GetProcAddress(module, "ExcGetExclusive"));
    FreeExclusive = reinterpret_cast<decltype(FreeExclusive)>(GetProcAddress(module, "ExcFreeExclusive"));
    SetCommandBase = reinterpret_cast<decltype(SetCommandBase)>(GetProcAddress(module, "ExcSetCommandBase"));
    UpdateCommand = reinterpret_cast<decltype(UpdateCommand)>(GetProcAddress(module, "ExcUpdateCommand"));
    GetCommandChange = reinterpret_cast<decltype(GetCommandChange)>(GetProcAddress(module, "ExcGetCommandChange"));
    GetCommandValue = reinterpret_cast<decltype(GetCommandValue)>(GetProcAddress(module, "ExcGetCommandValue"));
    if (get) session = get("Bench");
  }
  ~PjlPrinter() {
    if (session) FreeExclusive(session);
    if (module) FreeLibrary(module);
  }
  bool ok(benchmark::State& state) {
    if (session) return true;
    state.SkipWithError("no constraint session");
    return false;
  }
};

// One update of the base whose change list the constraints fill: with thick paper the sample's rules turn duplex
// off, so asking for duplex on is answered with the change list that keeps it off, read as an application reads it.
void BM_UpdateCommand(benchmark::State& state) {
  PjlPrinter p(static_cast<int>(state.range(0)));
  if (!p.ok(state)) return;
  int32_t needed = 0;
  p.SetCommandBase(p.session, kFullBase, &needed);
  char change[4096];
  p.UpdateCommand(p.session, "@PJL SET MEDIATYPE = THICK \r\n", &needed);
  p.GetCommandChange(p.session, sizeof change, change, &needed);
  int64_t lists = 0;
  for (auto _ : state) {
    const int32_t rc = p.UpdateCommand(p.session, "@PJL SET DUPLEX = ON \r\n", &needed);
    if (rc == 1) {
      ++lists;
      p.GetCommandChange(p.session, sizeof change, change, &needed);
    }
    benchmark::DoNotOptimize(rc);
  }
  state.counters["with_change_list"] = static_cast<double>(lists) / static_cast<double>(state.iterations());
}

void BM_SetCommandBase(benchmark::State& state) {
  PjlPrinter p(static_cast<int>(state.range(0)));
  if (!p.ok(state)) return;
  int32_t needed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(p.SetCommandBase(p.session, kFullBase, &needed));
}

void BM_CheckedValuesOfNup(benchmark::State& state) {
  PjlPrinter p(static_cast<int>(state.range(0)));
  if (!p.ok(state)) return;
  int32_t needed = 0;
  p.SetCommandBase(p.session, kFullBase, &needed);
  char list[4096];
  for (auto _ : state) benchmark::DoNotOptimize(p.GetCommandValue(p.session, "NUP", 1, sizeof list, list, &needed));
  state.counters["bytes"] = needed;
}

BENCHMARK(BM_UpdateCommand)->Arg(0)->Arg(kLargeBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetCommandBase)->Arg(0)->Arg(kLargeBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckedValuesOfNup)->Arg(0)->Arg(kLargeBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
