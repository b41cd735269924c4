// Least bodies of functions other features build, which the presets call until those land.
#pragma once

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

// TODO(kinds): PaintSettingsSummary comes with the settings summary; until then the box keeps its text.
void PaintSettingsSummary(core::SettingsSession* s, core::UiPage* page, core::UiControl* c);

}  // namespace hlcs::ui
