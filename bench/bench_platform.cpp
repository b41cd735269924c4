// The platform layer's hot helpers: path mapping and the machine facts the core reads often.
#include <benchmark/benchmark.h>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

static void BM_MachineInt(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  for (auto _ : state) benchmark::DoNotOptimize(HlcsGetMachineInt("acp", 0));
}
BENCHMARK(BM_MachineInt);

static void BM_GetTickCount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GetTickCount());
}
BENCHMARK(BM_GetTickCount);
