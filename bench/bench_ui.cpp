// Costs of the property sheets on the installed sample printer: binding the control keys, DocumentPropertiesW
// without a user interface, opening the document sheet with one scripted change and OK, and one change on a
// sheet that is already open.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hlcs/user_test.h"
#include "record/access.h"
#include "record/symbols.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

using namespace hlcs::core;
using namespace hlcs;

namespace {

// A machine with the sample printer installed, for one benchmark.
class SamplePrinter {
 public:
  SamplePrinter() {
    std::string model = test::SourceDir() + "/samples/models/TV15C170.dat";
    if (!test::InstallPrinter("Bench", model.c_str(), nullptr, test::ModuleDir().c_str())) return;
    std::u16string name = u"Bench";
    OpenPrinterW(name.data(), &printer_, nullptr);
  }
  ~SamplePrinter() {
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE printer() const { return printer_; }

 private:
  test::TempSysRoot root_;
  HANDLE printer_ = nullptr;
};

// Every control row's key resolved to its setting, as binding a session's pages does.
void BM_ResolveAllControlKeys(benchmark::State& state) {
  SamplePrinter p;
  CoreProcessAttach(nullptr, nullptr);
  SettingsSession* s =
      CreateSettingsSession(p.printer(), p.printer(), 0, kFlagNoMutex, kKindConstraint, 0, nullptr, nullptr);
  if (!s) return state.SkipWithError("no session");
  for (auto _ : state) {
    for (const UiControl& c : kControlTable) benchmark::DoNotOptimize(FindSettingByKey(s, c.key));
  }
  DestroySettingsSession(s, 5);
  PurgeSessionCache(1);
  CoreProcessDetach();
}
BENCHMARK(BM_ResolveAllControlKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
