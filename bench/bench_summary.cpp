// Cost of drawing the settings summary of the preset maintenance box: the first 20, 40 and all 81 rows of its
// list built into the text and set on the box (its text is cleared before each draw, so every draw sets it).
#include <benchmark/benchmark.h>

#include <vector>

#include "core_variant.h"
#include "engine/page_tables.h"
#include "engine/settings_summary.h"
#include "record/access.h"
#include "sample_printer.h"

using namespace hlcs::core;
using namespace hlcs::ui;

namespace {

void BM_MaintenanceSummary(benchmark::State& state) {
  hlcs::bench::SamplePrinter printer{kKindUserInterface, &kCoreVariant};
  SettingsSession* s = printer.session();
  if (!s) return state.SkipWithError("no session");
  // Every filtered group shown: watermarks, margins and n-up on.
  for (uint32_t id : {Setting::pdmFuncSelectWaterMark, Setting::pdmFuncSelectMargin, Setting::pdmFuncSelectNup})
    SetSetting(s, id, 1);
  const int rows = static_cast<int>(state.range(0));
  const SummaryAttribute list{kAttrSummaryRows, static_cast<uint16_t>(rows), kMaintenanceSummary.rows};
  HWND box = CreateWindowExW(0, u"EDIT", u"", WS_POPUP | ES_MULTILINE, 0, 0, 300, 400, nullptr, nullptr, nullptr,
                             nullptr);
  UiControl c{};
  c.controlId = 2148;
  c.kind = ControlKind::Edit;
  c.window = box;
  c.attribute = &list;
  for (auto _ : state) {
    SetWindowTextW(box, u"");
    PaintSettingsSummary(s, nullptr, &c);
  }
  state.SetComplexityN(rows);
  DestroyWindow(box);
}
BENCHMARK(BM_MaintenanceSummary)->Arg(20)->Arg(40)->Arg(81)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace
