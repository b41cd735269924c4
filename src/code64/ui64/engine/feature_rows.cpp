// hlcsui's ten feature-module rows: the core's rule side with the page procedures of the property sheets.
#include "feature_rows.h"

#include <iterator>

#include "device_options.h"
#include "modules/rule_module_table.h"
#include "modules/rule_modules.h"
#include "page_hooks.h"
#include "presets.h"
#include "settings_summary.h"
#include "stamps.h"

namespace hlcs::ui {

using namespace core;

namespace {

// The page procedures of features whose pages are not built yet: they see every message and handle none.
// TODO: the colour-profile pages come with the colour-matching feature.
int ColorMatchingPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
// TODO: the user paper-size pages come with the paper-size feature.
int PaperSizePageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
// TODO: the cover, slip-sheet and chapter pages come with the chapters feature.
int ChapterPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
// TODO: the font-substitution pages come with the font-substitution feature.
int FontSubstPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
// TODO: the function-limitation pages come with the limitation feature.
int LockPageProc(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM, void*) { return 0; }
constexpr size_t kPresetRow = 0, kStampRow = 1;
constexpr PageProcedure kPageProcedures[] = {PresetPageProc,       WatermarkPageProc, ColorMatchingPageProc,
                                             PaperSizePageProc,    ChapterPageProc,   DeviceOptionPageProc,
                                             FontSubstPageProc,    StatusPageProc,    LockPageProc,
                                             JobTypePageProc};

// The rows: the core's command and event functions (the presets' and the stamps' own event functions; the
// user-interface forms of the colour, paper-size, chapter, limitation and job-type commands and events come with
// those features) and the page procedures above.
struct UiRows {
  RuleModule rows[std::size(kPageProcedures)];
  UiRows() {
    int count = 0;
    const RuleModule* core = GetRuleModuleTable(&count);
    for (size_t i = 0; i < std::size(rows); ++i) {
      rows[i] = i < size_t(count) ? core[i] : RuleModule{0, nullptr, NoModuleCommand, nullptr, NoModuleEvent};
      rows[i].dialog = reinterpret_cast<void*>(kPageProcedures[i]);
    }
    rows[kPresetRow].event = PresetModuleUiEvent;
    rows[kStampRow].event = WatermarkModuleUiEvent;
  }
};

}  // namespace

const RuleModule* UiRuleModuleTable(int* count) {
  static const UiRows table;
  if (count) *count = int(std::size(table.rows));
  return table.rows;
}

}  // namespace hlcs::ui
