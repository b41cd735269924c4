// Costs of the stored settings on the installed sample printer: a whole-settings file saved and restored beside
// one plain read of the same file, a mode-0 open with stored settings (cold and cached) and a save of the
// device configuration with nothing changed.
#include <benchmark/benchmark.h>

#include "devmode/stored_settings.h"
#include "sample_printer.h"
#include "storage/ini_text.h"
#include "storage/settings_files.h"

using namespace hlcs::core;
using hlcs::bench::SamplePrinter;

namespace {

constexpr char16_t kFile[] = u"C:\\bench.rsd";

// One read of the whole-settings file into memory, the floor of a restore.
void BM_ReadSettingsFileOnce(benchmark::State& state) {
  SamplePrinter p;
  SettingsSession* s = p.session();
  if (!s || !SaveSettingsFile(s, p.printer(), kFile, 0)) return state.SkipWithError("no settings file");
  for (auto _ : state) {
    IniText text = ReadWholeFile(kFile, 0);
    benchmark::DoNotOptimize(text.text);
    FreeIniText(&text);
  }
}
BENCHMARK(BM_ReadSettingsFileOnce)->Unit(benchmark::kMicrosecond);

// A whole-settings restore: one read, one pass over the keys, then the lists and derived settings.
void BM_RestoreWholeSettings(benchmark::State& state) {
  SamplePrinter p;
  SettingsSession* s = p.session();
  if (!s || !SaveSettingsFile(s, p.printer(), kFile, 0)) return state.SkipWithError("no settings file");
  for (auto _ : state)
    if (!RestoreSettingsFile(s, p.printer(), kFile, 0)) return state.SkipWithError("restore failed");
}
BENCHMARK(BM_RestoreWholeSettings)->Unit(benchmark::kMicrosecond);

// A whole-settings save: the file's section in one profile call, and the printer-items file key by key.
void BM_SaveWholeSettings(benchmark::State& state) {
  SamplePrinter p;
  SettingsSession* s = p.session();
  if (!s) return state.SkipWithError("no session");
  for (auto _ : state)
    if (!SaveSettingsFile(s, p.printer(), kFile, 0)) return state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveWholeSettings)->Unit(benchmark::kMicrosecond);

// A preset save: one section in one profile call, without the printer-items file.
void BM_SavePresetSettings(benchmark::State& state) {
  SamplePrinter p;
  SettingsSession* s = p.session();
  if (!s) return state.SkipWithError("no session");
  for (auto _ : state)
    if (!SaveSettingsFile(s, p.printer(), kFile, FileFlag::Preset)) return state.SkipWithError("save failed");
}
BENCHMARK(BM_SavePresetSettings)->Unit(benchmark::kMicrosecond);

// A mode-0 open that builds its record and loads the stored settings, and its free.
void BM_OpenWithStoredSettingsCold(benchmark::State& state) {
  SamplePrinter p(kKindApplication);
  if (!p.session()) return state.SkipWithError("no session");
  SaveStoredSettings(p.session(), p.printer(), 2, kSaveForce);  // every block-2 value is stored
  for (auto _ : state) {
    SettingsSession* s = CreateSettingsSession(p.printer(), p.printer(), 0, 0, kKindApplication, 0, nullptr, nullptr);
    if (!s) return state.SkipWithError("open failed");
    DestroySettingsSession(s, CloseMode::Free);
  }
}
BENCHMARK(BM_OpenWithStoredSettingsCold)->Unit(benchmark::kMicrosecond);

// The same open served from the session cache, and the close that parks it again.
void BM_OpenWithStoredSettingsCached(benchmark::State& state) {
  SamplePrinter p(kKindApplication);
  if (!p.session()) return state.SkipWithError("no session");
  SaveStoredSettings(p.session(), p.printer(), 2, kSaveForce);
  CloseSettingsSession(
      CreateSettingsSession(p.printer(), p.printer(), 0, kFlagReuseAnyFlags, kKindApplication, 0, nullptr, nullptr));
  for (auto _ : state) {
    SettingsSession* s =
        CreateSettingsSession(p.printer(), p.printer(), 0, kFlagReuseAnyFlags, kKindApplication, 0, nullptr, nullptr);
    if (!s) return state.SkipWithError("open failed");
    CloseSettingsSession(s);
  }
}
BENCHMARK(BM_OpenWithStoredSettingsCached)->Unit(benchmark::kMicrosecond);

// A save of the device configuration in a mode-0 session with nothing changed: it writes nothing.
void BM_SaveUnchangedDeviceConfiguration(benchmark::State& state) {
  SamplePrinter p(kKindApplication);
  SettingsSession* s = p.session();
  if (!s) return state.SkipWithError("no session");
  for (auto _ : state) SaveStoredSettings(s, p.printer(), 2, 0);
}
BENCHMARK(BM_SaveUnchangedDeviceConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
