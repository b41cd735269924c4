// The device-option code table: the output-tray codes each installed-option setting brings, and its two queries.
#include "device_options.h"

#include "record/access.h"

namespace hlcs::ui {

namespace {

// Pairs installed-option settings with two columns of codes. Both queries below walk this one
// table from the top and stop at the row whose settingId is -1, so new rows belong above that one.
constexpr DeviceOptionCode kDeviceOptionCodes[] = {
#define DEVICE_OPTION_CODE(id, a, b) {id, a, b},
#include "tables/device_option_codes.def"
#undef DEVICE_OPTION_CODE
    {-1, -1, -1},
};
static_assert(sizeof kDeviceOptionCodes / sizeof kDeviceOptionCodes[0] == 36, "35 rows and the end row");

}  // namespace

const DeviceOptionCode* GetDeviceOptionCodeTable() { return kDeviceOptionCodes; }

// Without a session or record no row matches and the caller gets the end row, never null;
// settingId -1 tells it nothing was found.
const DeviceOptionCode* FindFirstInstalledOption(core::SettingsSession* s) {
  const DeviceOptionCode* row = kDeviceOptionCodes;
  for (; row->settingId != -1; ++row)
    if (s && s->record && core::GetSetting(s, static_cast<uint32_t>(row->settingId)) != 0) return row;
  return row;
}

int IsDeviceOptionCode(int32_t code, char16_t selector) {
  for (const DeviceOptionCode* row = kDeviceOptionCodes; row->settingId != -1; ++row)
    if ((selector == u' ' ? row->codeB : row->codeA) == code) return 1;
  return 0;
}

}  // namespace hlcs::ui
