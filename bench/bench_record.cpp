// Costs of building a default record from the model and of merging a full DEVMODE into a session,
// on the installed sample printer.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/record_build.h"
#include "devmode/record_merge.h"
#include "sample_printer.h"

using namespace hlcs::core;
using hlcs::bench::SamplePrinter;

namespace {

// A session of the installed printer opened in mode 0 with its default record, and freed: the printer and
// driver facts, the model image from the process cache, the record and the rule modules.
void BM_OpenSessionWithDefaultRecord(benchmark::State& state) {
  SamplePrinter p;
  if (!p.session()) return state.SkipWithError("no session");
  for (auto _ : state) {
    SettingsSession* s = CreateSettingsSession(p.printer(), p.printer(), 0, kFlagNoMutex, kKindConstraint, 0,
                                               nullptr, nullptr);
    if (!s || !s->record) return state.SkipWithError("open failed");
    DestroySettingsSession(s, CloseMode::Free);
  }
}
BENCHMARK(BM_OpenSessionWithDefaultRecord)->Unit(benchmark::kMicrosecond);

// The default record of open mode 0: every setting from the model, the public part validated,
// the repair walk, the state bytes.
void BM_CreateDefaultRecord(benchmark::State& state) {
  SamplePrinter p;
  SettingsSession* s = p.session();
  if (!s) return state.SkipWithError("no session");
  for (auto _ : state) {
    SettingsRecord* r = CreateSettingsRecord(s, 0);
    benchmark::DoNotOptimize(r);
    FreeMem(r);
  }
}
BENCHMARK(BM_CreateDefaultRecord)->Unit(benchmark::kMicrosecond);

// A full 1,236-byte DEVMODE of this driver merged as a document-properties conversion does.
void BM_MergeFullDevmode(benchmark::State& state) {
  SamplePrinter p;
  SettingsSession* s = p.session();
  if (!s) return state.SkipWithError("no session");
  std::vector<uint8_t> dm(s->record->bytes, s->record->bytes + kDevmodeSize);
  int16_t landscape = 2;
  std::memcpy(dm.data() + 76, &landscape, 2);
  for (auto _ : state) {
    if (!MergeSettings(s, dm.data(), kDevmodeSize, 0x4000008)) return state.SkipWithError("merge failed");
  }
}
BENCHMARK(BM_MergeFullDevmode)->Unit(benchmark::kMicrosecond);

}  // namespace
