// hlcsui's services to the shared core: its variant table and the settings services the core calls.
#pragma once

#include "settings/variant.h"

namespace hlcs::ui {

extern const core::CoreVariant kCoreVariant;
// The process-wide "no per-user settings INI" switch set while converting, connecting or initialising.
extern int g_noUserIni;

int SelectDisplayName(core::SettingsSession* s);
int16_t GetDriverHelpLanguageId(core::SettingsSession* s);
int ApplyApplicationSettingsBlock(core::SettingsSession* s, const core::SettingsRecord* incoming);
// The job-information kind of each mask bit (bits 1 ... 8192), in bit order.
int JobInfoKindOfBit(int bitIndex);
int LoadJobInfoFields(core::SettingsSession* s, uint32_t mask);
void SetFontSubstList(core::SettingsSession* s, int16_t count, void* newTable);

}  // namespace hlcs::ui
