// Unit conversions between user units (0.1 mm, 0.01 inch), 1/1200 inch and device dots, exact in integers.
#pragma once

#include <cstdint>

namespace hlcs::core {

// User units: tenths of a millimetre or hundredths of an inch. At a resolution of kInch1200 a length in
// dots is one in 1/1200 inch.
enum : int { kUnitTenthMm = 1, kUnitHundredthInch = 2 };
constexpr uint32_t kInch1200 = 1200;

// ConvertUserToDots - the largest even 1/1200-inch length not above the user value, in dots; 0 for another unit.
uint32_t ConvertUserToDots(int unit, uint32_t value, uint32_t resolution);
// ConvertDotsToUser - the smallest user value not below the length of the dots; 0 for another unit.
uint32_t ConvertDotsToUser(int unit, uint32_t dots, uint32_t resolution);
// UserToInch1200, Inch1200ToUser - a user value in 1/1200 inch (without truncation to 32 bits) and back,
// rounded down.
uint64_t UserToInch1200(int unit, uint64_t v);
uint32_t Inch1200ToUser(int unit, uint32_t n);
// Inch1200ToDots - a length in 1/1200 inch at r dots per inch, in a form that cannot overflow for lengths in range.
uint32_t Inch1200ToDots(uint32_t n, uint32_t r);
// MulDivChecked - a * b / c in 64-bit arithmetic, or -1 for c == 0.
int32_t MulDivChecked(int32_t a, int32_t b, int32_t c);

}  // namespace hlcs::core
