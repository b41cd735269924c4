// Costs of reading and writing a setting by id and of opening a settings session, cached and cold.
#include <benchmark/benchmark.h>

#include "hlcs/platform_test.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"

using namespace hlcs::core;

namespace {

HANDLE kPrinter = reinterpret_cast<HANDLE>(1);
PRINTER_INFO_2W MakeInfo() {
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Office");
  return info;
}
const PRINTER_INFO_2W kInfo = MakeInfo();

SettingsSession* OpenRecordSession() {
  SettingsSession* s = CreateSettingsSession(kPrinter, kPrinter, 0, 4, kKindConstraint, 0, &kInfo, nullptr);
  s->record = AllocRecord();
  return s;
}

void BM_GetSettingById(benchmark::State& state) {
  SettingsSession* s = OpenRecordSession();
  SetSetting(s, 12, 3);
  uint32_t id = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(GetSetting(s, id));
  DestroySettingsSession(s, 5);
}
BENCHMARK(BM_GetSettingById)->Arg(12)->Arg(86)->Arg(10434);

void BM_SetSettingById(benchmark::State& state) {
  SettingsSession* s = OpenRecordSession();
  uint32_t id = static_cast<uint32_t>(state.range(0));
  uint64_t v = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SetSetting(s, id, ++v & 0x7f));
  DestroySettingsSession(s, 5);
}
BENCHMARK(BM_SetSettingById)->Arg(12)->Arg(86)->Arg(10434);

// An open that finds its session in the cache, and the close that parks it again.
void BM_OpenCachedSession(benchmark::State& state) {
  CoreProcessAttach(nullptr, nullptr);
  HlcsSetTickCount(1000);
  CloseSettingsSession(CreateSettingsSession(kPrinter, kPrinter, 0, 4 | kFlagReuseAnyFlags, kKindConstraint, 0,
                                             &kInfo, nullptr));
  for (auto _ : state) {
    SettingsSession* s =
        CreateSettingsSession(kPrinter, kPrinter, 0, 4 | kFlagReuseAnyFlags, kKindConstraint, 0, &kInfo, nullptr);
    CloseSettingsSession(s);
  }
  PurgeSessionCache(1);
  HlcsReleaseTickCount();
}
BENCHMARK(BM_OpenCachedSession);

// A cold open (template copy, rows, pages, work area, records) and its free.
void BM_OpenColdSession(benchmark::State& state) {
  for (auto _ : state) {
    SettingsSession* s = CreateSettingsSession(kPrinter, kPrinter, 0, 4, kKindConstraint, 0, &kInfo, nullptr);
    DestroySettingsSession(s, 5);
  }
}
BENCHMARK(BM_OpenColdSession);

}  // namespace
