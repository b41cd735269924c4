// Unit conversions between user units (0.1 mm, 0.01 inch), 1/1200 inch and device dots, exact in integers.
#include "settings/settings.h"

namespace hlcs::core {
namespace {

// Without truncation to 32 bits, so that the search below ends for every value.
uint64_t UserToInch1200(int unit, uint64_t v) {
  // Splitting off whole multiples of 254 loses nothing: the result is still 1200 * v / 254 rounded
  // down. For v = 2100 the quotient is 8 and the remainder 68, so 9600 + 321 = 9921.
  if (unit == kUnitTenthMm) return 1200u * (v / 254u) + 1200u * (v % 254u) / 254u;
  return v * 12u;
}
uint32_t Inch1200ToUser(int unit, uint32_t n) {
  // The same split keeps the intermediate products within 32 bits, where n * 254 taken directly
  // could overflow for a large n.
  if (unit == kUnitTenthMm) return (n / 1200u) * 254u + (n % 1200u) * 254u / 1200u;
  return n / 12u;
}
uint32_t Inch1200ToDots(uint32_t n, uint32_t r) { return r * (n / 1200u) + r * (n % 1200u) / 1200u; }
uint32_t DotsToInch1200(uint32_t d, uint32_t r) { return r ? 1200u * (d / r) + 1200u * (d % r) / r : 0; }

}  // namespace

uint32_t ConvertUserToDots(int unit, uint32_t value, uint32_t resolution) {
  if (unit != kUnitTenthMm && unit != kUnitHundredthInch) return 0;
  // The first guess is stepped down until it is even and converts back to no more than the user's
  // value. With 2100 tenths of a millimetre, 9921 is odd, and 9920 converts back to 2099, so 9920
  // is kept; at a resolution of 600 that is 4960 dots.
  uint32_t n = static_cast<uint32_t>(UserToInch1200(unit, value));
  while (n != 0 && ((n & 1u) || Inch1200ToUser(unit, n) > value)) --n;
  return Inch1200ToDots(n, resolution);
}

uint32_t ConvertDotsToUser(int unit, uint32_t dots, uint32_t resolution) {
  if (unit != kUnitTenthMm && unit != kUnitHundredthInch) return 0;
  uint32_t c = DotsToInch1200(dots, resolution);
  // The rounded-down start is raised until it covers the length, so this direction rounds up and
  // undoes the rounding of ConvertUserToDots. For 9920 at resolution 1200 the start 2099 gives
  // only 9916, so the answer is 2100. A zero resolution ends at 0.
  uint32_t i = Inch1200ToUser(unit, c);
  while (UserToInch1200(unit, i) < c && i != 0xffffffffu) ++i;
  return i;
}

int IsDisplayUnitMm(const SettingsSession* s) { return s && GetSetting(s, Setting::pdmDspUnit) == 0 ? 1 : 0; }

uint32_t GetSettingInUserUnits(const SettingsSession* s, uint32_t id, int32_t value) {
  // An id with zero low 16 bits names no setting, and the value argument is converted instead.
  int32_t v = (id & 0xffffu) ? static_cast<int32_t>(GetSettingCode(s, id & 0xffffu)) : value;
  if (v < 0) return 0;
  return ConvertDotsToUser(IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch, static_cast<uint32_t>(v), kInch1200);
}

uint32_t SetSettingFromUserUnits(SettingsSession* s, uint32_t id, int32_t value) {
  // A negative value returns before the write, so the stored setting keeps its old value.
  if (value < 0) return 0;
  uint32_t n = ConvertUserToDots(IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch, static_cast<uint32_t>(value),
                                 kInch1200);
  if (id & 0xffffu) SetSettingCode(s, id & 0xffffu, n);
  return n;
}

int GetCustomSizeLimits(const SettingsSession* s, uint32_t id, uint32_t* minimum, uint32_t* maximum) {
  if (!s || !s->modelInfo || (id != Setting::wdmFreeSizeWidth && id != Setting::wdmFreeSizeLength)) return 0;
  int unit = IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch;
  uint32_t lo = static_cast<uint32_t>(
      s->modelInfo->Int(id == Setting::wdmFreeSizeWidth ? ModelSlot::FreeWidthMinimum : ModelSlot::FreeLengthMinimum));
  uint32_t hi = static_cast<uint32_t>(
      s->modelInfo->Int(id == Setting::wdmFreeSizeWidth ? ModelSlot::FreeWidthMaximum : ModelSlot::FreeLengthMaximum));
  // The minimum is rounded up so that the offered limit never falls below the model's. In tenths
  // of a millimetre, 1205 first gives 255, which converts back to 1204, so 256 is reported.
  uint32_t umin = Inch1200ToUser(unit, lo);
  if (UserToInch1200(unit, umin) < lo) ++umin;
  uint32_t umax = Inch1200ToUser(unit, hi);
  if (UserToInch1200(unit, umax) > hi) --umax;
  if (minimum) *minimum = umin;
  if (maximum) *maximum = umax;
  return 1;
}

int32_t MulDivChecked(int32_t a, int32_t b, int32_t c) {
  // The -1 for a zero divisor can also be an ordinary quotient, so callers that must tell them
  // apart test c first.
  if (c == 0) return -1;
  return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

}  // namespace hlcs::core
