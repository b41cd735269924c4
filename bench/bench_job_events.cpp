// The document-start event and the spooler's job check of the sample printer, each as hlcsui's caller makes it:
// STARTDOC (the first-use check and the job texts sent to the device with escape 122) on a DC of the printer,
// and DevQueryPrintEx (a session and a merge of the job's DEVMODE, and the form match) per job. Then whole jobs
// through the DC API: the job start with its credentials (the job-code library loaded, asked and freed per job,
// or missing: argument 0), and a two-page job whose DEVMODE changes between the pages.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "jobcode_abi.h"
#include "sample_printer.h"
#include "standin_test/jobcode.h"
#include "win/reset_dc.h"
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

// A job of one empty page: StartDoc runs the job start (settings, special values, credentials), EndDoc sends it.
void BM_JobStartWithCredentials(benchmark::State& state) {
  hlcs::bench::SamplePrinter machine;
  using namespace hlcs::standin::test;
  JobCodeScript script;
  for (DWORD kind : {1, 2, 3, 4, 5, 8, 9, 11}) script.items[kind] = {.bytes = Utf16Bytes(u"ABCD1234")};
  script.items[10] = {.bytes = Utf16Bytes(u"password")};
  if (state.range(0)) ScriptJobCode(script);
  else DeleteFileW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TALJC64.DLL");
  HDC dc = CreateDCW(nullptr, u"Bench", nullptr, nullptr);
  if (!machine.printer() || !dc) {
    state.SkipWithError("no printer or DC");
    return;
  }
  DOCINFOW di{sizeof di, u"Bench job", nullptr, nullptr, 0};
  for (auto _ : state) {
    if (StartDocW(dc, &di) <= 0 || StartPage(dc) <= 0 || EndPage(dc) <= 0 || EndDoc(dc) <= 0) {
      state.SkipWithError("the job failed");
      break;
    }
  }
  DeleteDC(dc);
}
BENCHMARK(BM_JobStartWithCredentials)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A two-page job with a DEVMODE change (portrait to landscape) between its pages.
void BM_TwoPagesWithDevmodeChange(benchmark::State& state) {
  hlcs::bench::SamplePrinter machine;
  HDC dc = CreateDCW(nullptr, u"Bench", nullptr, nullptr);
  LONG size = machine.printer() ? DocumentPropertiesW(nullptr, machine.printer(), const_cast<LPWSTR>(u"Bench"), nullptr,
                                                       nullptr, 0)
                                : -1;
  std::vector<uint64_t> dm(size > 0 ? size_t(size) / 8 + 1 : 1);
  auto* landscape = reinterpret_cast<DEVMODEW*>(dm.data());
  if (!dc || size <= 0 ||
      DocumentPropertiesW(nullptr, machine.printer(), const_cast<LPWSTR>(u"Bench"), landscape, nullptr, DM_OUT_BUFFER) !=
          IDOK) {
    state.SkipWithError("no printer, DC or DEVMODE");
    return;
  }
  landscape->dmFields |= DM_ORIENTATION;
  landscape->dmOrientation = DMORIENT_LANDSCAPE;
  DOCINFOW di{sizeof di, u"Bench job", nullptr, nullptr, 0};
  for (auto _ : state) {
    if (StartDocW(dc, &di) <= 0 || StartPage(dc) <= 0 || EndPage(dc) <= 0 || ResetDCW(dc, landscape) != dc ||
        StartPage(dc) <= 0 || EndPage(dc) <= 0 || EndDoc(dc) <= 0) {
      state.SkipWithError("the job failed");
      break;
    }
  }
  DeleteDC(dc);
}
BENCHMARK(BM_TwoPagesWithDevmodeChange)->Unit(benchmark::kMicrosecond);

}  // namespace
