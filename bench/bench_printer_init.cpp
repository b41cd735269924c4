// Costs of the first-use check every entry point runs (a ready local printer, a ready connection, a current
// per-user copy) beside one key read of the settings INI and one printer-information fetch, and of the printer
// initialisations of a new printer, a new connection and a user's copy, with their store writes counted.
#include <benchmark/benchmark.h>

#include <string>

#include "base/memory.h"
#include "core_variant.h"
#include "hlcs/platform_test.h"
#include "sample_printer.h"
#include "setup/driver_paths.h"
#include "setup/first_use.h"
#include "setup/printer_init.h"
#include "storage/ini.h"
#include "storage/printer_info.h"

using namespace hlcs::core;

namespace {

// The sample printer, optionally in per-user mode, with a connection to a printer of the emulated server \\SRV.
struct InitMachine {
  explicit InitMachine(bool perUser) {
    HlcsSetMachineValue("terminal_server", perUser ? "1" : "0");
    ForgetPlatformAnswers();
    if (!printer.session()) return;
    std::u16string server = u"\\\\SRV", queue = u"Queue", port = u"C:\\q.prn", driver = u"HLCS TV15C170";
    PRINTER_INFO_2W add{};
    add.pPrinterName = queue.data();
    add.pPortName = port.data();
    add.pDriverName = driver.data();
    if (HANDLE added = AddPrinterW(server.data(), 2, reinterpret_cast<LPBYTE>(&add))) ClosePrinter(added);
    std::u16string unc = u"\\\\SRV\\Queue";
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    OpenPrinterW(unc.data(), &connection, &use);
    info2 = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer.printer(), 2));
    info3 = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer.printer(), 3));
  }
  ~InitMachine() {
    FreeMem(info2);
    FreeMem(info3);
    if (connection) ClosePrinter(connection);
    ForgetPlatformAnswers();
  }
  bool ok() const { return printer.session() && connection && info2 && info3; }

  hlcs::bench::SamplePrinter printer{kKindUserInterface, &hlcs::ui::kCoreVariant};
  HANDLE connection = nullptr;
  PRINTER_INFO_2W* info2 = nullptr;
  DRIVER_INFO_3W* info3 = nullptr;
};

// The store calls of the timed runs, per run.
struct Calls {
  HLCS_STORE_CALLS total{};
  Calls() {
    HLCS_STORE_CALLS none{};
    HlcsGetStoreCalls(&none, TRUE);
  }
  void Report(benchmark::State& state) {
    HlcsGetStoreCalls(&total, TRUE);
    const double runs = static_cast<double>(state.iterations());
    state.counters["ini_writes"] = total.profileWrites / runs;
    state.counters["data_writes"] = total.printerDataWrites / runs;
    state.counters["ini_reads"] = total.profileReads / runs;
  }
};

void BM_EnsureReadyLocalPrinter(benchmark::State& state) {
  InitMachine m(false);
  if (!m.ok()) return state.SkipWithError("no sample printer");
  hlcs::ui::EnsurePrinterInitialized(m.printer.printer(), 1, m.info2, m.info3);
  Calls calls;
  for (auto _ : state) benchmark::DoNotOptimize(hlcs::ui::EnsurePrinterInitialized(m.printer.printer(), 1, m.info2, m.info3));
  calls.Report(state);
}
BENCHMARK(BM_EnsureReadyLocalPrinter)->Unit(benchmark::kMicrosecond);

void BM_EnsureReadyConnection(benchmark::State& state) {
  InitMachine m(false);
  if (!m.ok()) return state.SkipWithError("no sample printer");
  auto* info2 = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(m.connection, 2));
  hlcs::ui::EnsurePrinterInitialized(m.connection, 1, info2, m.info3);
  Calls calls;
  for (auto _ : state) benchmark::DoNotOptimize(hlcs::ui::EnsurePrinterInitialized(m.connection, 1, info2, m.info3));
  calls.Report(state);
  FreeMem(info2);
}
BENCHMARK(BM_EnsureReadyConnection)->Unit(benchmark::kMicrosecond);

void BM_EnsureCurrentUserCopy(benchmark::State& state) {
  InitMachine m(true);
  if (!m.ok()) return state.SkipWithError("no sample printer");
  hlcs::ui::EnsurePrinterInitialized(m.printer.printer(), 1, m.info2, m.info3);
  Calls calls;
  for (auto _ : state) benchmark::DoNotOptimize(hlcs::ui::EnsurePrinterInitialized(m.printer.printer(), 1, m.info2, m.info3));
  calls.Report(state);
}
BENCHMARK(BM_EnsureCurrentUserCopy)->Unit(benchmark::kMicrosecond);

// The yardsticks: one key of the printer's settings INI, one printer-information fetch.
void BM_OneIniKeyRead(benchmark::State& state) {
  InitMachine m(false);
  if (!m.ok()) return state.SkipWithError("no sample printer");
  char16_t ini[260] = {}, text[64] = {};
  hlcs::ui::GetPrinterSettingsIniPath(ini, 0, 0, m.printer.printer(), m.info2);
  for (auto _ : state) benchmark::DoNotOptimize(IniGetString(u"Bench", u"DrvInstVersion", u"", text, 64, ini));
}
BENCHMARK(BM_OneIniKeyRead)->Unit(benchmark::kMicrosecond);

void BM_PrinterInfoFetch(benchmark::State& state) {
  InitMachine m(false);
  if (!m.ok()) return state.SkipWithError("no sample printer");
  for (auto _ : state) {
    void* info = GetPrinterInfo(m.printer.printer(), 2);
    benchmark::DoNotOptimize(info);
    FreeMem(info);
  }
}
BENCHMARK(BM_PrinterInfoFetch)->Unit(benchmark::kMicrosecond);

// The initialisations of a new printer (kind 1), a new connection (kind 2) and a user's copy (kind 6).
void BM_InitializeKind(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  InitMachine m(kind == hlcs::ui::kInitUserCopy);
  if (!m.ok()) return state.SkipWithError("no sample printer");
  HANDLE printer = kind == hlcs::ui::kInitConnection ? m.connection : m.printer.printer();
  auto* info2 = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  Calls calls;
  for (auto _ : state) {
    hlcs::ui::InstallInProgress installing;
    if (kind == hlcs::ui::kInitUserCopy) installing.End();
    benchmark::DoNotOptimize(hlcs::ui::InitializePrinterSettings(printer, nullptr, kind, info2, m.info3));
  }
  calls.Report(state);
  FreeMem(info2);
}
BENCHMARK(BM_InitializeKind)->Arg(1)->Arg(2)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
