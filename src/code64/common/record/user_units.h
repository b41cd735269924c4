// Settings in the user's display unit, and the custom-size limits in it.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// IsDisplayUnitMm - 1 when pdmDspUnit shows millimetres, else 0 (inches).
int IsDisplayUnitMm(const SettingsSession* s);
// kNoSetting - the id that asks the unit converters to convert the value itself, reading or writing no setting.
constexpr uint32_t kNoSetting = 0;
// GetSettingInUserUnits - the 1/1200-inch value of setting id & 0xffff (value itself for id 0) in the display unit.
uint32_t GetSettingInUserUnits(const SettingsSession* s, uint32_t id, int32_t value);
// SetSettingFromUserUnits - a display-unit value in 1/1200 inch, written as the code of setting id & 0xffff
// (none for id 0); the converted value.
uint32_t SetSettingFromUserUnits(SettingsSession* s, uint32_t id, int32_t value);
// RangeToUserUnits - a range in 1/1200 inch in the display unit, both ends moved inward to whole units.
void RangeToUserUnits(const SettingsSession* s, uint32_t low, uint32_t high, uint32_t* minimum, uint32_t* maximum);
// RangeToUnit - the same in the given unit (tenths of a millimetre or hundredths of an inch).
void RangeToUnit(int unit, uint32_t low, uint32_t high, uint32_t* minimum, uint32_t* maximum);
// GetCustomSizeLimits - the custom width (wdmFreeSizeWidth) or length (wdmFreeSizeLength) limits in the display
// unit, moved inward to whole units; 0 for another id.
int GetCustomSizeLimits(const SettingsSession* s, uint32_t id, uint32_t* minimum, uint32_t* maximum);
// GetCustomSizeLimitsInUnit - the same limits in a given unit (kUnitTenthMm or kUnitHundredthInch).
int GetCustomSizeLimitsInUnit(const SettingsSession* s, uint32_t id, int unit, uint32_t* minimum, uint32_t* maximum);

}  // namespace hlcs::core
