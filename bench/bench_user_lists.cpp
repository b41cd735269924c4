// Costs of the user lists on the sample printer: seeding a printer's settings INI from the model INI, repairing it
// from the model, and the refresh after an install (16 presets, 10 quality sets, 20 stamps and the 10 custom sizes),
// each per list entry, with the INI reads and writes of one run counted.
#include <benchmark/benchmark.h>

#include <string>

#include "core_variant.h"
#include "engine/stamps.h"
#include "hlcs/platform_test.h"
#include "record/access.h"
#include "sample_printer.h"
#include "setup/driver_paths.h"
#include "setup/printer_setup.h"
#include "setup/user_list_ops.h"
#include "setup/user_list_seeding.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/settings_files.h"
#include "storage/user_lists.h"

using namespace hlcs::core;

namespace {

// These counts both drive the loops that fill the lists and divide the results, so a changed count
// changes work and divisor together. The exception is kCustomSizes: no loop here writes custom
// sizes, so it must match what the lists really hold.
constexpr int kPresets = 16, kQualitySets = 10, kStamps = 20, kCustomSizes = 10;
constexpr int kRefreshEntries = kPresets + kQualitySets + kStamps + kCustomSizes;

// The sample printer with a seeded settings INI holding the lists.
struct ListMachine {
  // Must stay declared before s: members are initialised in declaration order, and s is taken from
  // this printer.
  hlcs::bench::SamplePrinter printer{kKindUserInterface, &hlcs::ui::kCoreVariant};
  SettingsSession* s = printer.session();
  std::u16string ini, section, model;

  ListMachine() {
    // Without a session the strings stay empty and no list is written, so a benchmark must test s
    // before using anything else here.
    if (!s) return;
    SetSetting(s, Setting::pdmLanguageID, 1);  // "us", the model INI's lists
    ini = GetUserIniPath(s);
    section = GetPrinterSectionOfInfo(s);
    model = hlcs::ui::GetModelIniPathEx(s, nullptr);
    // Seeding comes first, so the loops below add their entries to an INI that already has the
    // model's lists.
    hlcs::ui::SeedUserLists(ini.c_str(), model.c_str(), s, nullptr);
    for (int i = 0; i < kPresets; ++i) {
      const std::u16string n = Number(i), file = u"C:\\_hlcs\\user" + n + u".rst";
      IniWriteString(section.c_str(), (u"PresetList" + n).c_str(), file.c_str(), ini.c_str());
      IniWriteString(section.c_str(), (u"PresetList" + n + u"Name").c_str(), (u"Preset " + n).c_str(), ini.c_str());
      SaveSettingsFile(s, printer.printer(), file.c_str(), FileFlag::Preset);
    }
    IniWriteString(section.c_str(), u"Count", Number(kPresets).c_str(), ini.c_str());
    for (int i = 0; i < kQualitySets; ++i) {
      const std::u16string n = Number(i), file = u"C:\\_hlcs\\quality" + n + u".rst";
      IniWriteString(section.c_str(), (u"QualityList" + n).c_str(), file.c_str(), ini.c_str());
      IniWriteString(section.c_str(), (u"QualityList" + n + u"Name").c_str(), (u"Quality " + n).c_str(), ini.c_str());
      SaveSettingsFile(s, printer.printer(), file.c_str(), FileFlag::Quality);
    }
    IniWriteString(section.c_str(), u"QualityCount", Number(kQualitySets).c_str(), ini.c_str());
    SelectStamp(s, 0);
    for (int i = 0; i < kStamps; ++i) SaveStamp(s, i);
  }
  static std::u16string Number(int n) {
    // Widening one char at a time is enough, because std::to_string of an int gives only ASCII
    // digits and a minus sign.
    const std::string text = std::to_string(n);
    return std::u16string(text.begin(), text.end());
  }
};

// The INI calls of one run and the time per entry as counters.
void Report(benchmark::State& state, const HLCS_STORE_CALLS& calls, int entries) {
  // The calls passed in are sums over all iterations. With 560 writes in 10 iterations and 56
  // entries, ini_writes is 56 and ini_writes_per_entry is 1.
  const double runs = static_cast<double>(state.iterations());
  state.counters["ini_writes"] = calls.profileWrites / runs;
  state.counters["ini_reads"] = calls.profileReads / runs;
  state.counters["ini_writes_per_entry"] = calls.profileWrites / runs / entries;
  // The rate flag scales entries by the iterations and divides by the time; kInvert turns that
  // into time per entry. A 28 ms run over 56 entries shows 0.5 ms.
  state.counters["per_entry"] =
      benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SeedUserLists(benchmark::State& state) {
  ListMachine m;
  if (!m.s) return state.SkipWithError("no sample printer");
  // The stamps come from the model INI here, not from kStamps, since only seeding runs. If the key
  // is absent the divisor is the 10 custom sizes alone.
  const int entries = kCustomSizes + IniGetInt(u"us", u"StampCount", 0, m.model.c_str());
  HLCS_STORE_CALLS calls{};
  HlcsGetStoreCalls(&calls, TRUE);
  HLCS_STORE_CALLS total{};
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass must start without the INI the previous one wrote. The deletion happens while
    // timing is paused, so it costs the result nothing.
    DeleteFileW(m.ini.c_str());
    HlcsGetStoreCalls(&calls, TRUE);
    state.ResumeTiming();
    benchmark::DoNotOptimize(hlcs::ui::SeedUserLists(m.ini.c_str(), m.model.c_str(), m.s, nullptr));
    // The sums rely on the counters starting again at each call with TRUE; the reading taken
    // before the seeding is overwritten here and never added.
    HlcsGetStoreCalls(&calls, TRUE);
    total.profileWrites += calls.profileWrites;
    total.profileReads += calls.profileReads;
  }
  Report(state, total, entries);
}
BENCHMARK(BM_SeedUserLists)->Unit(benchmark::kMillisecond);

void BM_RepairUserListsFromModel(benchmark::State& state) {
  ListMachine m;
  if (!m.s) return state.SkipWithError("no sample printer");
  const int entries = kCustomSizes + kStamps;
  HLCS_STORE_CALLS calls{};
  HlcsGetStoreCalls(&calls, TRUE);
  // The INI is not restored between passes, so from the second pass on the repair works on what
  // the previous one left. With nothing to reset, one reading around the whole loop suffices.
  for (auto _ : state) benchmark::DoNotOptimize(hlcs::ui::RepairUserListsFromModel(m.s));
  HlcsGetStoreCalls(&calls, TRUE);
  Report(state, calls, entries);
}
BENCHMARK(BM_RepairUserListsFromModel)->Unit(benchmark::kMillisecond);

void BM_RefreshUserLists(benchmark::State& state) {
  ListMachine m;
  if (!m.s) return state.SkipWithError("no sample printer");
  HLCS_STORE_CALLS calls{};
  HlcsGetStoreCalls(&calls, TRUE);
  for (auto _ : state) benchmark::DoNotOptimize(hlcs::ui::RefreshUserLists(m.printer.printer(), m.s));
  HlcsGetStoreCalls(&calls, TRUE);
  Report(state, calls, kRefreshEntries);
}
BENCHMARK(BM_RefreshUserLists)->Unit(benchmark::kMillisecond);

// Filling the edit page's stamp combo: every stamp is loaded inside a history step; the cost per stamp should
// stay flat from 8 to 32 stamps.
void BM_FillStampCombo(benchmark::State& state) {
  ListMachine m;
  if (!m.s) return state.SkipWithError("no sample printer");
  const int stamps = static_cast<int>(state.range(0));
  SelectStamp(m.s, 0);
  for (int i = 0; i < stamps; ++i) SaveStamp(m.s, i);
  // The constructor already saved 20 stamps. For 8 the loop rewrites only the first 8, so the
  // count must be lowered here to match the number checked at the end.
  IniWriteString(u"us", u"StampCount", ListMachine::Number(stamps).c_str(), m.ini.c_str());
  HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  UiControl c{};
  c.controlId = 2089;
  c.window = combo;
  c.setting = FindSettingById(m.s, Setting::pdmWmID);
  UiPage page{};
  page.pageId = 1003;
  page.controls = &c;
  page.controlCount = 1;
  HLCS_STORE_CALLS calls{};
  HlcsGetStoreCalls(&calls, TRUE);
  HLCS_STORE_CALLS total{};
  for (auto _ : state) {
    state.PauseTiming();
    // Every pass fills an empty box, which also lets the final check compare the count with one
    // pass's stamps.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    HlcsGetStoreCalls(&calls, TRUE);
    state.ResumeTiming();
    hlcs::ui::StampListProc(m.s, &page, &c, WM_INITDIALOG, 0, 0);
    HlcsGetStoreCalls(&calls, TRUE);
    total.profileWrites += calls.profileWrites;
    total.profileReads += calls.profileReads;
  }
  // Only the last pass is checked. There is no early return, so the window is still destroyed
  // after a failure.
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) != stamps) state.SkipWithError("the combo lacks stamps");
  DestroyWindow(combo);
  Report(state, total, stamps);
}
BENCHMARK(BM_FillStampCombo)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
