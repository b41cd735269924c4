// The authentication plug-in's own page in the device sheet: its user-interface library loaded, asked for the
// page, the page added through the property-sheet host, and everything released when the sheet ends.
#pragma once

#include "pluginui_abi.h"
#include "record/session.h"

namespace hlcs::ui {

// FillPluginPageInfo - the record the plug-in's page is made from.
void FillPluginPageInfo(core::SettingsSession* s, PluginUiPageInfo* info);
// LoadPluginUi - 1 when the printer lists the plug-in, its library (from a full local path) gives an interface
// and an instance, and the page it makes was added to the sheet; else 0 with everything loaded released.
int LoadPluginUi(core::SettingsSession* s);
// FreePluginUi - the instance, the interface and the library released, when they were loaded.
void FreePluginUi(core::SettingsSession* s);

}  // namespace hlcs::ui
