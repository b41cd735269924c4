// Cost of the print server's merge check as every document session of a served printer runs it once the server's
// settings are merged, beside one key read of the printer's settings INI copy it consults.
#include <benchmark/benchmark.h>

#include "core_variant.h"
#include "hlcs/platform_test.h"
#include "sample_printer.h"
#include "setup/settings_download.h"
#include "standin_test/serversettings.h"
#include "storage/ini.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "win/windows.h"

using namespace hlcs::core;

namespace {

// The sample printer in per-user mode, served by a print server whose settings it has downloaded and merged.
struct MergedPrinter {
  hlcs::bench::SamplePrinter printer{kKindUserInterface, &hlcs::ui::kCoreVariant};
  SettingsSession* s = printer.session();
  char16_t copy[260] = {};

  MergedPrinter() {
    HlcsSetMachineValue("terminal_server", "1");
    ForgetPlatformAnswers();
    if (!s || !hlcs::standin::test::SetServerSettingsSwitch(1) || !hlcs::ui::CreatePrinterDownloadFolder(s) ||
        !hlcs::ui::GetServerSettingsIniCopy(s, copy, 260)) {
      s = nullptr;
      return;
    }
    IniWriteString(u"tascom", u"TascomFlg", u"2", copy);
    const uint32_t one = 1, two = 2;
    SetPrinterDataBinary(printer.printer(), &one, 4, u"TascomConnection");
    SetPrinterDataBinary(printer.printer(), &two, 4, u"TascomIni");
  }
};

void BM_MergeOnOpenOnceMerged(benchmark::State& state) {
  MergedPrinter m;
  if (!m.s) return state.SkipWithError("no served printer");
  for (auto _ : state) benchmark::DoNotOptimize(hlcs::ui::MergeServerSettingsOnOpen(m.s, nullptr, nullptr));
}
BENCHMARK(BM_MergeOnOpenOnceMerged)->Unit(benchmark::kMicrosecond);

// The test whether the printer is served at all, which the check runs first.
void BM_ServerDownloadEnabled(benchmark::State& state) {
  MergedPrinter m;
  if (!m.s) return state.SkipWithError("no served printer");
  for (auto _ : state) benchmark::DoNotOptimize(hlcs::ui::IsServerDownloadEnabled(m.s));
}
BENCHMARK(BM_ServerDownloadEnabled)->Unit(benchmark::kMicrosecond);

// The one key of the copy the check reads.
void BM_CopyKeyRead(benchmark::State& state) {
  MergedPrinter m;
  if (!m.s) return state.SkipWithError("no served printer");
  for (auto _ : state) benchmark::DoNotOptimize(IniGetInt(u"tascom", u"TascomFlg", 0, m.copy));
}
BENCHMARK(BM_CopyKeyRead)->Unit(benchmark::kMicrosecond);

}  // namespace
