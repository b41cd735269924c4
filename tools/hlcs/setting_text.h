// Settings as the host command prints them: "field=value" lines by field name.
#pragma once

#include <string>

#include "record/session.h"

namespace hlcs::tool {

// IsShownSetting - the list-pointer settings hold addresses of the process, not values.
bool IsShownSetting(const core::SettingRow* row);
// SettingValueText - a setting's value as printed: texts as UTF-8, signed types signed.
std::string SettingValueText(const core::SettingsSession* s, const core::SettingRow* row);
// ShowSetting - prints "field=value" and a line feed.
void ShowSetting(const core::SettingsSession* s, const core::SettingRow* row);

}  // namespace hlcs::tool
