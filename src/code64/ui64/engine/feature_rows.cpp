// hlcsui's ten feature-module rows: the core's rule side with the page procedures of the property sheets.
#include "feature_rows.h"

#include <iterator>

#include "chapters.h"
#include "color_matching.h"
#include "device_options.h"
#include "font_subst.h"
#include "function_lock.h"
#include "job_type.h"
#include "modules/rule_module_table.h"
#include "modules/rule_modules.h"
#include "page_hooks.h"
#include "paper_sizes.h"
#include "presets.h"
#include "settings_summary.h"
#include "stamps.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr size_t kPresetRow = 0, kStampRow = 1, kColorRow = 2, kPaperSizeRow = 3, kChapterRow = 4, kLockRow = 8,
                 kJobTypeRow = 9;
constexpr PageProcedure kPageProcedures[] = {PresetPageProc,       WatermarkPageProc, ColorMatchingPageProc,
                                             PaperSizePageProc,    ChapterPageProc,   DeviceOptionPageProc,
                                             FontSubstPageProc,    StatusPageProc,    LockPageProc,
                                             JobTypePageProc};

// The rows: the core's command and event functions, the user interface's own where a feature has them, and the
// page procedures above.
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
    // Colour matching: its own commands; the event function stays the core's.
    rows[kColorRow].command = ColorMatchingModuleUiCommand;
    // User paper sizes: the rule side's event function stays.
    rows[kPaperSizeRow].command = PaperSizeModuleUiCommand;
    // Covers and chapters.
    rows[kChapterRow].command = ChapterModuleUiCommand;
    rows[kChapterRow].event = ChapterModuleUiEvent;
    // Function limitation.
    rows[kLockRow].command = LockModuleUiCommand;
    rows[kLockRow].event = LockModuleUiEvent;
    // The job type: its commands, and the hidden-function dialog on its event.
    rows[kJobTypeRow].command = JobTypeModuleUiCommand;
    rows[kJobTypeRow].event = JobTypeModuleUiEvent;
  }
};

}  // namespace

const RuleModule* UiRuleModuleTable(int* count) {
  static const UiRows table;
  if (count) *count = int(std::size(table.rows));
  return table.rows;
}

}  // namespace hlcs::ui
