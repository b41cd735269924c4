// Costs of the installer-preset import as the application interface runs it (16 listed presets, each tested by a
// settings-file restore) against one such restore, of merging a chapter into a full list, and of repainting the
// preset page's list (each entry drawn with its preset loaded inside a history step).
#include <benchmark/benchmark.h>

#include <string>

#include "core_variant.h"
#include "devmode/install_presets.h"
#include "engine/kinds.h"
#include "engine/page_tables.h"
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
  hlcs::bench::SamplePrinter printer;
  SettingsSession* s = printer.session();

  explicit PresetMachine(uint32_t kind = kKindApplication, const CoreVariant* variant = nullptr)
      : printer(kind, variant) {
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

// A full repaint of the preset page's list: every entry drawn whole, with n presets listed (linear in n).
void BM_PresetListRepaint(benchmark::State& state) {
  PresetMachine m(kKindUserInterface, &hlcs::ui::kCoreVariant);
  if (!m.s) return state.SkipWithError("no sample printer");
  const int n = static_cast<int>(state.range(0));
  constexpr int kCell = 108;
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_MULTICOLUMN,
                              0, 0, kCell * kPresets, kCell, nullptr, nullptr, nullptr, nullptr);
  for (int i = 0; i < n; ++i) {
    const std::u16string key = u"PresetList" + hlcs::test::W(std::to_string(i));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key.c_str()));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(119 + i));
  }
  UiControl c{};
  c.controlId = 2001;
  c.kind = hlcs::ui::ControlKind::PresetList;
  c.relatedControl = 2039;
  c.window = list;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kCell * kPresets, kCell);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      DRAWITEMSTRUCT di{ODT_LISTBOX, 2001, static_cast<UINT>(i), ODA_DRAWENTIRE, 0, list, dc,
                        RECT{i * kCell, 0, (i + 1) * kCell, kCell}, static_cast<ULONG_PTR>(119 + i)};
      benchmark::DoNotOptimize(
          hlcs::ui::DrawPresetListItem(m.s, nullptr, &c, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di)));
    }
  }
  state.SetComplexityN(n);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(list);
}
BENCHMARK(BM_PresetListRepaint)->Arg(4)->Arg(8)->Arg(16)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
