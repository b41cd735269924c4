// The device-option code table: the output-tray codes each installed-option setting brings, and its two queries.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

struct DeviceOptionCode {
  int32_t settingId;  // -1 ends the table
  int32_t codeA;
  int32_t codeB;
};

// The table, 35 rows and the end row.
const DeviceOptionCode* GetDeviceOptionCodeTable();
// FindFirstInstalledOption - the first row whose setting is not 0 in the session, or the end row.
const DeviceOptionCode* FindFirstInstalledOption(core::SettingsSession* s);
// IsDeviceOptionCode - 1 when the code is in column B (selector ' ') or column A (any other selector).
int IsDeviceOptionCode(int32_t code, char16_t selector);

}  // namespace hlcs::ui
