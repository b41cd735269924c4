// Benchmarks of the capability answers: each capability query over the sample and the generated large model,
// every option list of the application table, and every finishing condition, reported per answer.
#include <benchmark/benchmark.h>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "record/access.h"
#include "record/exc_tables.h"
#include "record/setting_ids.h"
#include "rules/capability_queries.h"
#include "rules/finishing_rules.h"
#include "rules/option_lists.h"

namespace {

using namespace hlcs;
using namespace hlcs::core;

constexpr int kLargeBlocks = 2000;

// PerItem - the time of one iteration divided by n.
benchmark::Counter PerItem(double n) {
  return benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each capability query of the device-capabilities worker, with its entries, as that caller asks it: over the
// sample (large:0) and the generated large model (large:1).
void BM_CapabilityQuery(benchmark::State& state) {
  bench::ModelSession m(state.range(0) ? bench::GeneratedModel(kLargeBlocks) : bench::Sample());
  if (!m.ok()) return state.SkipWithError("model session not opened");
  SettingsSession* s = m.s;
  // The names come from the installed printer's resource library, as in a session on a printer.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  char16_t name[] = u"Office";
  if (!test::InstallPrinter("Office", (test::SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                            test::ModuleDir().c_str()) ||
      !OpenPrinterW(name, &printer, &defaults))
    return state.SkipWithError("sample printer not installed");
  HANDLE opened = s->printer;
  s->printer = printer;
  std::vector<uint16_t> numbers(64);
  std::vector<char16_t> names(64 * 64);
  std::vector<PaperSizeEntry> sizes(64);
  std::vector<int32_t> resolutions(128);
  std::vector<uint32_t> values(64);
  auto query = [&]() -> int {
    switch (state.range(1)) {
      case 0: return EnumBins(s, numbers.data());
      case 1: return EnumBinNames(s, names.data(), 24);
      case 2: return EnumPapers(s, numbers.data(), Setting::dmPaperSize);
      case 3: return EnumPaperNames(s, names.data(), 64, Setting::dmPaperSize);
      case 4: return EnumPaperSizes(s, sizes.data(), Setting::dmPaperSize);
      case 5: return EnumResolutionsEx(s, resolutions.data(), kResolutionPairs);
      case 6: return EnumResolutionCodes(s, resolutions.data());
      case 7: return EnumOptionValues(s, values.data(), Setting::pdmMediaType);
      case 8: return GetCustomSizeExtent(s, nullptr, kExtentLargest) != 0;
      default: return GetMaxCopies(s);
    }
  };
  int answer = 0;
  for (auto _ : state) {
    answer = query();
    benchmark::ClobberMemory();
  }
  if (answer <= 0) state.SkipWithError("the query did not answer");
  if (state.range(1) == 1 && !names[0]) state.SkipWithError("no bin name loaded");
  s->printer = opened;
  ClosePrinter(printer);
}
// query: 0 bins, 1 bin names, 2 papers, 3 paper names, 4 paper sizes, 5 resolution pairs, 6 resolution codes,
// 7 option values, 8 largest extent, 9 copies.
BENCHMARK(BM_CapabilityQuery)->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, 9, 1)})->ArgNames({"large", "query"});

// Every option list of the table: its values, then its names, as the application interface asks them.
void BM_EveryOptionList(benchmark::State& state) {
  bench::ModelSession m;
  if (!m.ok()) return state.SkipWithError("model session not opened");
  const ExcOptionRow* rows = GetExcOptionTable();
  std::vector<int32_t> values(64);
  std::vector<char> names(2048);
  int lists = 0;
  for (int i = 0; i < GetExcOptionCount(); ++i) lists += rows[i].values != nullptr;
  for (auto _ : state) {
    for (int i = 0; i < GetExcOptionCount(); ++i) {
      if (!rows[i].values) continue;
      uint32_t count = 0, size = 0;
      const auto item = static_cast<uint32_t>(rows[i].settingId);
      ListOptionValues(m.s, item, static_cast<uint32_t>(values.size()), values.data(), &count);
      ListOptionNames(m.s, item, static_cast<uint32_t>(names.size()), names.data(), &size);
      benchmark::DoNotOptimize(count + size);
    }
  }
  state.counters["lists"] = lists;
  state.counters["per_list"] = PerItem(lists);
}
BENCHMARK(BM_EveryOptionList);

// Every finishing condition 723 to 914 against the current settings: a finisher installed, a paper in a tray.
void BM_EveryFinishingCondition(benchmark::State& state) {
  bench::ModelSession m;
  if (!m.ok()) return state.SkipWithError("model session not opened");
  SettingsSession* s = m.s;
  for (auto [id, v] : {std::pair<uint32_t, uint64_t>{Setting::pdmOutputOption2TypeFinMF, 1},
                       {Setting::pdmOutputOption2TypeFIN1EU, 1}, {Setting::dmDefaultSource, 1},
                       {Setting::pdmTray1Paper, 9}, {Setting::pdmOutPaperSize, 9}, {Setting::pdmStapleType, 33},
                       {Setting::pdmPunchType, 1}})
    SetSetting(s, id, v);
  constexpr int kFirst = 723, kLast = 914;
  for (auto _ : state) {
    int holding = 0;
    for (int id = kFirst; id <= kLast; ++id) holding += EvalFinishingCondition(s, static_cast<uint16_t>(id));
    benchmark::DoNotOptimize(holding);
  }
  state.counters["per_condition"] = PerItem(kLast - kFirst + 1);
}
BENCHMARK(BM_EveryFinishingCondition);

}  // namespace
