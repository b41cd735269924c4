// Costs of building a default record from the model and of merging a full DEVMODE into a session,
// on the installed sample printer.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/record_build.h"
#include "devmode/record_merge.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"

using namespace hlcs::core;
using namespace hlcs;

namespace {

// A machine with the sample printer installed and a session of it in open mode 0, for one benchmark.
class SamplePrinter {
 public:
  SamplePrinter() {
    CoreProcessAttach(nullptr, nullptr);
    std::string model = test::SourceDir() + "/samples/models/TV15C170.dat";
    if (!test::InstallPrinter("Bench", model.c_str(), nullptr, test::ModuleDir().c_str())) return;
    std::u16string name = u"Bench";
    if (!OpenPrinterW(name.data(), &printer_, nullptr)) return;
    session_ = CreateSettingsSession(printer_, printer_, 0, kFlagNoMutex, kKindConstraint, 0, nullptr, nullptr);
  }
  ~SamplePrinter() {
    DestroySettingsSession(session_, 5);
    PurgeSessionCache(1);
    CoreProcessDetach();
    if (printer_) ClosePrinter(printer_);
  }
  SettingsSession* session() const { return session_ && session_->record ? session_ : nullptr; }

 private:
  test::TempSysRoot root_;
  HANDLE printer_ = nullptr;
  SettingsSession* session_ = nullptr;
};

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
