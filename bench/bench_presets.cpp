// Costs of the installer-preset import as the application interface runs it (16 listed presets, each tested by a
// settings-file restore) against one such restore, and of merging a chapter into a full list.
#include <benchmark/benchmark.h>

#include <string>

#include "devmode/install_presets.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "rules/settings_file_filters.h"
#include "sample_printer.h"
#include "session/session_open.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/settings_files.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

using namespace hlcs::core;

namespace {

constexpr int kPresets = 16;

// The sample printer's machine with kPresets presets of the printer in its preset list.
struct PresetMachine {
  hlcs::bench::SamplePrinter printer{kKindApplication};
  SettingsSession* s = printer.session();

  PresetMachine() {
    if (!s) return;
    CreateDirectoryW(u"C:\\_hlcs", nullptr);
    CreateDirectoryW(u"C:\\p", nullptr);
    const char16_t* ini = GetUserIniPath(s);
    IniWriteString(GetPrinterSection(s), u"DefaultRst", u"C:\\p\\def.ini", ini);
    IniWriteString(GetLanguageSection(s), u"NumDeficonfiles", u"0", u"C:\\p\\def.ini");
    ResetIniListCount(s);
    for (int i = 0; i < kPresets; ++i) {
      std::u16string path = u"C:\\p\\preset" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".rsd";
      SaveSettingsFile(s, printer.printer(), path.c_str(), FileFlag::Preset);
      AppendIniListEntry(s, path.c_str(), u"preset", u"");
    }
  }
};

void BM_ImportInstallPresets(benchmark::State& state) {
  PresetMachine m;
  if (!m.s) return state.SkipWithError("no sample printer");
  for (auto _ : state) benchmark::DoNotOptimize(ImportInstallPresets(m.s, 0));
  state.counters["per_preset"] = benchmark::Counter(kPresets, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImportInstallPresets)->Unit(benchmark::kMillisecond);

// One test of a preset: the restore the import runs for each listed preset.
void BM_PresetTestRestore(benchmark::State& state) {
  PresetMachine m;
  if (!m.s) return state.SkipWithError("no sample printer");
  for (auto _ : state) benchmark::DoNotOptimize(IsPresetUsable(u"C:\\p\\preseta.rsd", m.s));
}
BENCHMARK(BM_PresetTestRestore)->Unit(benchmark::kMillisecond);

// A page merged into a full list of 999 entries, replacing the entry of its page: one walk over the list.
void BM_ApplyChapterEntriesFullList(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Office");
  SettingsSession* s = CreateSettingsSession(reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), 0, 4,
                                             kKindConstraint, 0, &info, nullptr);
  s->record = AllocRecord();
  SetSetting(s, Setting::wdmChapterMax, kChapterCapacityLimit);
  SetSetting(s, Setting::wdmChapterKind, 1);
  static int32_t pages[kChapterCapacityLimit + 1] = {};
  for (uint32_t i = 0; i < kChapterCapacityLimit; ++i) pages[i] = static_cast<int32_t>(2 * (i + 1));
  if (ApplyChapterEntries(s, nullptr, pages, 0, nullptr) != 0) state.SkipWithError("the list was not filled");
  const int32_t one[] = {1000, 0};
  for (auto _ : state) benchmark::DoNotOptimize(ApplyChapterEntries(s, nullptr, one, 0, nullptr));
  state.counters["entries"] = static_cast<double>(GetSetting(s, Setting::wdmChapterNum));
  DestroySettingsSession(s, 5);
}
BENCHMARK(BM_ApplyChapterEntriesFullList)->Unit(benchmark::kMicrosecond);

}  // namespace
