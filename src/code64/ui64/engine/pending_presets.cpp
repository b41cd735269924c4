// Least bodies of functions other features build, which the presets call until those land.
#include "engine/pending_presets.h"

namespace hlcs::ui {

void PaintSettingsSummary(core::SettingsSession*, core::UiPage*, core::UiControl*) {}  // TODO(kinds)

}  // namespace hlcs::ui
