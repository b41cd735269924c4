// Settings in the user's display unit, and the custom-size limits in it.
#include "record/user_units.h"

#include "base/units.h"
#include "record/access.h"
#include "record/value_codes.h"

namespace hlcs::core {

// Converts lengths between 1/1200 inch, in which settings and model limits are held, and the
// user's unit of tenths of a millimetre or hundredths of an inch. IsDisplayUnitMm picks the unit
// on each call, so a changed setting takes effect at once; a null session counts as inches. All
// range functions end in RangeToUnit, which does the inward rounding.
int IsDisplayUnitMm(const SettingsSession* s) { return s && GetSetting(s, Setting::pdmDspUnit) == 0 ? 1 : 0; }

uint32_t GetSettingInUserUnits(const SettingsSession* s, uint32_t id, int32_t value) {
  int32_t v = (id & 0xffffu) ? static_cast<int32_t>(GetSettingCode(s, id & 0xffffu)) : value;
  // Stops a negative value before the unsigned cast would turn it into a huge length.
  if (v < 0) return 0;
  return ConvertDotsToUser(IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch, static_cast<uint32_t>(v), kInch1200);
}

uint32_t SetSettingFromUserUnits(SettingsSession* s, uint32_t id, int32_t value) {
  if (value < 0) return 0;
  uint32_t n = ConvertUserToDots(IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch, static_cast<uint32_t>(value),
                                 kInch1200);
  if (id & 0xffffu) SetSettingCode(s, id & 0xffffu, n);
  return n;
}

int GetCustomSizeLimits(const SettingsSession* s, uint32_t id, uint32_t* minimum, uint32_t* maximum) {
  return GetCustomSizeLimitsInUnit(s, id, IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch, minimum, maximum);
}

int GetCustomSizeLimitsInUnit(const SettingsSession* s, uint32_t id, int unit, uint32_t* minimum, uint32_t* maximum) {
  // On a 0 return the outputs are left untouched.
  if (!s || !s->modelInfo || (id != Setting::wdmFreeSizeWidth && id != Setting::wdmFreeSizeLength)) return 0;
  if (unit != kUnitTenthMm && unit != kUnitHundredthInch) return 0;
  uint32_t lo = static_cast<uint32_t>(
      s->modelInfo->Int(id == Setting::wdmFreeSizeWidth ? ModelSlot::FreeWidthMinimum : ModelSlot::FreeLengthMinimum));
  uint32_t hi = static_cast<uint32_t>(
      s->modelInfo->Int(id == Setting::wdmFreeSizeWidth ? ModelSlot::FreeWidthMaximum : ModelSlot::FreeLengthMaximum));
  RangeToUnit(unit, lo, hi, minimum, maximum);
  return 1;
}

void RangeToUserUnits(const SettingsSession* s, uint32_t low, uint32_t high, uint32_t* minimum, uint32_t* maximum) {
  RangeToUnit(IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch, low, high, minimum, maximum);
}

// Converts each end back to check it. In hundredths of an inch (12 dots each), low 1000 converted
// to 83 gives back 996, below the limit, so it becomes 84; high 1005 converted to 84 gives 1008
// and drops to 83.
void RangeToUnit(int unit, uint32_t low, uint32_t high, uint32_t* minimum, uint32_t* maximum) {
  uint32_t umin = Inch1200ToUser(unit, low);
  if (UserToInch1200(unit, umin) < low) ++umin;
  uint32_t umax = Inch1200ToUser(unit, high);
  if (umax > 0 && UserToInch1200(unit, umax) > high) --umax;
  if (minimum) *minimum = umin;
  if (maximum) *maximum = umax;
}

}  // namespace hlcs::core
