// The document-start event and the spooler's job check of the sample printer, each as hlcsui's caller makes it:
// STARTDOC (the first-use check and the job texts sent to the device with escape 122) on a DC of the printer,
// and DevQueryPrintEx (a session and a merge of the job's DEVMODE, and the form match) per job.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "sample_printer.h"
#include "win/windows.h"

namespace {

constexpr char16_t kUiLibrary[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll";

// The printer's configuration library, as the DC API and the spooler load it.
class ConfigLibrary {
 public:
  ConfigLibrary() : module_(LoadLibraryW(kUiLibrary)) {}
  ~ConfigLibrary() {
    if (module_) FreeLibrary(module_);
  }
  template <class F>
  F Entry(const char* name) const {
    return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
  }

 private:
  HMODULE module_;
};

void BM_StartDocEvent(benchmark::State& state) {
  hlcs::bench::SamplePrinter machine;
  ConfigLibrary ui;
  auto event = ui.Entry<PFN_DrvDocumentEvent>("DrvDocumentEvent");
  HDC dc = CreateDCW(nullptr, u"Bench", nullptr, nullptr);
  if (!machine.printer() || !event || !dc) {
    state.SkipWithError("no printer, DC or document-event entry");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(event(machine.printer(), dc, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr));
  DeleteDC(dc);
}
BENCHMARK(BM_StartDocEvent)->Unit(benchmark::kMicrosecond);

void BM_DevQueryPrintEx(benchmark::State& state) {
  hlcs::bench::SamplePrinter machine;
  ConfigLibrary ui;
  auto query = ui.Entry<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  DWORD needed = 0;
  GetPrinterW(machine.printer(), 2, nullptr, 0, &needed);
  std::vector<uint64_t> info(needed / 8 + 1);
  if (!query || !GetPrinterW(machine.printer(), 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed) ||
      !reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode) {
    state.SkipWithError("no job check or printer DEVMODE");
    return;
  }
  const DEVMODEW* stored = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
  const auto* b = reinterpret_cast<const BYTE*>(stored);
  std::vector<uint64_t> job((stored->dmSize + stored->dmDriverExtra) / 8 + 1);
  for (auto _ : state) {
    std::memcpy(job.data(), b, size_t(stored->dmSize) + stored->dmDriverExtra);
    DEVQUERYPRINT_INFO q{sizeof q, 1, machine.printer(), reinterpret_cast<DEVMODEW*>(job.data()), nullptr, 0, 0};
    benchmark::DoNotOptimize(query(&q));
  }
}
BENCHMARK(BM_DevQueryPrintEx)->Unit(benchmark::kMicrosecond);

}  // namespace
