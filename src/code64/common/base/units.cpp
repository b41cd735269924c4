// Unit conversions between user units (0.1 mm, 0.01 inch), 1/1200 inch and device dots, exact in integers.
#include "base/units.h"

namespace hlcs::core {
namespace {

uint32_t DotsToInch1200(uint32_t d, uint32_t r) { return r ? 1200u * (d / r) + 1200u * (d % r) / r : 0; }

}  // namespace

// Without truncation to 32 bits, so that the search in ConvertUserToDots ends for every value.
uint64_t UserToInch1200(int unit, uint64_t v) {
  if (unit == kUnitTenthMm) return 1200u * (v / 254u) + 1200u * (v % 254u) / 254u;
  return v * 12u;
}
uint32_t Inch1200ToUser(int unit, uint32_t n) {
  if (unit == kUnitTenthMm) return (n / 1200u) * 254u + (n % 1200u) * 254u / 1200u;
  return n / 12u;
}
uint32_t Inch1200ToDots(uint32_t n, uint32_t r) { return r * (n / 1200u) + r * (n % 1200u) / 1200u; }

uint32_t ConvertUserToDots(int unit, uint32_t value, uint32_t resolution) {
  if (unit != kUnitTenthMm && unit != kUnitHundredthInch) return 0;
  uint32_t n = static_cast<uint32_t>(UserToInch1200(unit, value));
  while (n != 0 && ((n & 1u) || Inch1200ToUser(unit, n) > value)) --n;
  return Inch1200ToDots(n, resolution);
}

uint32_t ConvertDotsToUser(int unit, uint32_t dots, uint32_t resolution) {
  if (unit != kUnitTenthMm && unit != kUnitHundredthInch) return 0;
  uint32_t c = DotsToInch1200(dots, resolution);
  uint32_t i = Inch1200ToUser(unit, c);
  while (UserToInch1200(unit, i) < c && i != 0xffffffffu) ++i;
  return i;
}

int32_t MulDivChecked(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

}  // namespace hlcs::core
