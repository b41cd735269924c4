// The heap an open settings session holds: the growth from 20 to 2,000 sessions of the installed sample printer held
// open at once (open mode 0 with the default record), divided by their number; and the time of one open and free.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "sample_printer.h"

using namespace hlcs::core;
using hlcs::bench::SamplePrinter;

namespace {

size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// OpenHeld - opens sessions until `count` are held; false when an open fails.
bool OpenHeld(HANDLE printer, std::vector<SettingsSession*>& held, size_t count) {
  while (held.size() < count) {
    SettingsSession* s =
        CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindConstraint, 0, nullptr, nullptr);
    if (!s || !s->record) return false;
    held.push_back(s);
  }
  return true;
}

void BM_HeapPerOpenSession(benchmark::State& state) {
  SamplePrinter p;
  if (!p.session()) return state.SkipWithError("no session");
  constexpr size_t kFew = 20, kMany = 2000;
  double perSession = 0;
  for (auto _ : state) {
    std::vector<SettingsSession*> held;
    held.reserve(kMany);
    bool ok = OpenHeld(p.printer(), held, kFew);
    size_t few = HeapInUse();
    ok = ok && OpenHeld(p.printer(), held, kMany);
    size_t many = HeapInUse();
    for (SettingsSession* s : held) DestroySettingsSession(s, CloseMode::Free);
    if (!ok) return state.SkipWithError("open failed");
    perSession = (static_cast<double>(many) - static_cast<double>(few)) / (kMany - kFew);
  }
  state.counters["bytes_per_session"] = perSession;
}
BENCHMARK(BM_HeapPerOpenSession)->Iterations(1)->Unit(benchmark::kMillisecond);

// One session opened as above and freed, while another session of the printer is held open.
void BM_OpenAndFreeSession(benchmark::State& state) {
  SamplePrinter p;
  if (!p.session()) return state.SkipWithError("no session");
  for (auto _ : state) {
    std::vector<SettingsSession*> one;
    if (!OpenHeld(p.printer(), one, 1)) return state.SkipWithError("open failed");
    DestroySettingsSession(one[0], CloseMode::Free);
  }
}
BENCHMARK(BM_OpenAndFreeSession)->Unit(benchmark::kMicrosecond);

}  // namespace
